/*
 * Turns an insight card's evidence into one list of fix requests, at most one per exact target.
 * Conflicts, measurements and AI findings are worked in that order, and each step appends to the
 * list or works on the request already there. The order counts: a write displaces earlier edits of
 * another kind, while a later edit can't displace a write. conflicts() supplies the words and
 * keywordTargets() the platforms; add() and merged() hold the general joining rule.
 */
#include "app/Models/Listing/ListingFixRequests.h"

#include <QSet>

#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"

namespace orv {

namespace {

using Field = ListingFix::Field;
using Edit = ListingFix::Edit;
using Writing = ListingFix::Writing;
using Conflict = ListingCheck::Conflict;

// The first request for the target: same field, exact locale, same platform.
ListingFix::Request* requestFor(const ListingFix::Target& target, QList<ListingFix::Request>& requests) {
    // The pointer goes into the list itself, so it must be used before anything is appended, which
    // may move the elements. An absent platform and "" differ here, although planning later treats
    // them as one.
    for (ListingFix::Request& request : requests)
        if (request.target.field == target.field && request.target.locale == target.locale &&
            request.target.platform == target.platform)
            return &request;
    return nullptr;
}

// A `write` request that keeps any `write` already there and takes the place of any other edit.
void putWrite(const ListingFix::Target& target, const Writing& writing,
              QList<ListingFix::Request>& requests) {
    // A write already there stays even if its kind differs, so a fill that meets a translation of
    // the same subtitle is dropped.
    ListingFix::Request* existing = requestFor(target, requests);
    if (!existing)
        requests.append({target, Edit::write(writing)});
    else if (!existing->edit.isWrite())
        existing->edit = Edit::write(writing);
}

void addConflict(const Conflict& conflict, const ListingFix::Source& source,
                 QList<ListingFix::Request>& requests) {
    switch (conflict.fields) {
        case Conflict::Fields::keywords:
            // One occurrence is meant to stay, hence removeRepeats; the next group uses
            // removeWords, which leaves none of them in the keywords.
            for (const auto& target :
                 ListingFixRequests::keywordTargets(conflict.locale, conflict.word, source))
                ListingFixRequests::add(target, Edit::removeRepeats({conflict.word}), requests);
            break;
        case Conflict::Fields::keywordsTitle:
        case Conflict::Fields::keywordsSubtitle:
        case Conflict::Fields::wastedKeyword:
            for (const auto& target :
                 ListingFixRequests::keywordTargets(conflict.locale, conflict.word, source))
                ListingFixRequests::add(target, Edit::removeWords({conflict.word}), requests);
            break;
        case Conflict::Fields::titleSubtitle: {
            // Subtitles have no platform, so all such conflicts of one locale meet in one request:
            // "photo" and "editor" end up as a single write that avoids both.
            const ListingFix::Target target{Field::subtitle, conflict.locale, std::nullopt};
            ListingFix::Request* existing = requestFor(target, requests);
            if (!existing) {
                requests.append({target, Edit::write(Writing::avoidTitleWords({conflict.word}))});
            } else if (existing->edit.isWrite()) {
                // Just a write of this kind has a word list to extend; another write, such as a
                // translation, stays and the word is dropped.
                if (existing->edit.writing.kind == Writing::Kind::avoidTitleWords)
                    existing->edit.writing.words.append(conflict.word);
            } else {
                existing->edit = Edit::write(Writing::avoidTitleWords({conflict.word}));
            }
            break;
        }
        case Conflict::Fields::untranslatedSubtitle:
        case Conflict::Fields::untranslatedTitle: {
            const Field field =
                conflict.fields == Conflict::Fields::untranslatedTitle ? Field::name : Field::subtitle;
            putWrite({field, conflict.locale, std::nullopt},
                     Writing::translate(conflict.source.value_or(source.primaryLocale)), requests);
            break;
        }
    }
}

void addMeasurement(const ListingCheck::Measurement& measurement, QList<ListingFix::Request>& requests) {
    // An absent platform becomes "", not an empty optional, so requestFor() matches these targets
    // with others that hold "" and not with those without a platform.
    const QString platform = measurement.platform.value_or(QString());
    switch (measurement.field) {
        case ListingCheck::Measurement::Field::keywordLength:
            putWrite({Field::keywords, measurement.locale, platform}, Writing::fill(), requests);
            break;
        case ListingCheck::Measurement::Field::subtitleLength:
            putWrite({Field::subtitle, measurement.locale, std::nullopt}, Writing::fill(), requests);
            break;
        case ListingCheck::Measurement::Field::descriptionLength:
            ListingFixRequests::add({Field::description, measurement.locale, platform},
                                    Edit::write(Writing::expand()), requests);
            break;
        case ListingCheck::Measurement::Field::spacesBesideCommas:
        case ListingCheck::Measurement::Field::spacesInsteadOfCommas:
            // Both spacing measurements on one target give an `all` of two tidy steps. With "photo
            // editor" the first yields "photo,editor" and the second finds the comma and leaves it
            // as it is.
            ListingFixRequests::add({Field::keywords, measurement.locale, platform},
                                    Edit::tidyKeywordSpaces(), requests);
            break;
    }
}

void addJudgment(const ListingAICheck::Finding& finding, const ListingFix::Source& source,
                 QList<ListingFix::Request>& requests) {
    if (finding.field == ListingAICheck::Field::description) {
        QStringList platforms;
        for (const QString& platform : finding.platforms.value_or(QStringList()))
            if (!platform.isEmpty()) platforms.append(platform);
        // With no usable platform named, the typos go to the description of each platform in the
        // source; a description that lacks the word or its context is left as it is by the
        // correction.
        if (platforms.isEmpty()) platforms = source.platforms();
        for (const QString& platform : platforms)
            ListingFixRequests::add({Field::description, finding.locale, platform},
                                    Edit::correct(finding.typos.value_or(QList<ListingAICheck::Typo>())),
                                    requests);
        return;
    }
    if (!finding.suggestion) return;
    const Field field = finding.field == ListingAICheck::Field::title ? Field::name : Field::subtitle;
    // Has no effect when a conflict or measurement has already asked for a write of this field,
    // since merged() keeps the write.
    ListingFixRequests::add({field, finding.locale, std::nullopt}, Edit::replace(*finding.suggestion),
                            requests);
}

}  // namespace

QList<ListingFix::Request> ListingFixRequests::requests(const Insight& insight,
                                                        const ListingFix::Source& source) {
    QList<ListingFix::Request> requests;
    for (const Conflict& conflict : conflicts(insight, source)) addConflict(conflict, source, requests);
    for (const auto& measurement : insight.listingMeasurements.value_or(QList<ListingCheck::Measurement>()))
        addMeasurement(measurement, requests);
    for (const auto& finding : insight.listingJudgments.value_or(QList<ListingAICheck::Finding>()))
        addJudgment(finding, source, requests);
    return requests;
}

QList<Conflict> ListingFixRequests::conflicts(const Insight& insight, const ListingFix::Source& source) {
    if (insight.listingConflicts) return *insight.listingConflicts;
    QList<Conflict> conflicts;
    const auto kind = Insight::Kind::fromRawValue(insight.rawKind);
    if (!kind) return conflicts;
    if (*kind == Insight::Kind::repeatedListingKeywords) {
        const ListingSnapshot snapshot = source.snapshot();
        QSet<QString> seen;
        const auto append = [&](const QString& locale, Conflict::Fields fields, const QString& word) {
            // The same word can turn up in several versions. One conflict is enough, as
            // keywordTargets() later finds the platforms; without the check the word would join a
            // request's list twice.
            const QString key = ListingCheck::conflictKey(locale, fields, ListingCheck::normalizedWord(word));
            if (seen.contains(key)) return;
            seen.insert(key);
            conflicts.append(Conflict{locale, word, fields, std::nullopt});
        };
        for (const ListingVersion& version : snapshot.versions)
            for (const auto& finding : RepeatedListingKeywordsDetector::findings(snapshot, version)) {
                for (const QString& word : finding.repeatedKeywords)
                    append(finding.locale, Conflict::Fields::keywords, word);
                for (const QString& word : finding.keywordsInTitle)
                    append(finding.locale, Conflict::Fields::keywordsTitle, word);
                for (const QString& word : finding.keywordsInSubtitle)
                    append(finding.locale, Conflict::Fields::keywordsSubtitle, word);
            }
    } else if (*kind == Insight::Kind::subtitleRepeatsTitle) {
        // The entries are compared as they stand with a normalized word, so the subject must hold
        // normalized words without spaces around the commas. An absent or empty subject lets all
        // words through.
        const QStringList entries = insight.subject.value_or(QString()).split(u',', Qt::SkipEmptyParts);
        for (const auto& finding : SubtitleRepeatsTitleDetector::findings(source.snapshot(), {}))
            for (const QString& word : finding.words)
                if (entries.isEmpty() || entries.contains(ListingCheck::normalizedWord(word)))
                    conflicts.append(
                        Conflict{finding.locale, word, Conflict::Fields::titleSubtitle, std::nullopt});
    }
    return conflicts;
}

QList<ListingFix::Target> ListingFixRequests::keywordTargets(const QString& locale, const QString& word,
                                                             const ListingFix::Source& source) {
    const QString form = ListingCheck::normalizedWord(word);
    QList<ListingFix::Target> candidates;
    QList<ListingFix::Target> holding;
    for (const QString& platform : source.platforms()) {
        const ListingFix::Target target{Field::keywords, locale, platform};
        // Added before the locale is looked up, so a platform without this locale still counts in
        // the fallback.
        candidates.append(target);
        const auto localization = ListingFix::Source::localization(locale, source.versions[platform]);
        if (!localization) continue;
        for (const QString& keyword : ListingCheck::words(localization->keywords))
            if (ListingCheck::normalizedWord(keyword) == form) {
                holding.append(target);
                break;
            }
    }
    // If the word is gone from the keywords, the requests go to all platforms, so the card still
    // yields targets that planning can report as fixed, changed or left out.
    return holding.isEmpty() ? candidates : holding;
}

void ListingFixRequests::add(const ListingFix::Target& target, const Edit& edit,
                             QList<ListingFix::Request>& requests) {
    if (ListingFix::Request* existing = requestFor(target, requests))
        existing->edit = merged(existing->edit, edit);
    else
        requests.append({target, edit});
}

Edit ListingFixRequests::merged(const Edit& existing, const Edit& later) {
    using Kind = Edit::Kind;
    // Lists of different kinds must stay apart, as one keeps the first occurrence and the other
    // drops it. Once the existing edit is an `all`, later words become steps of their own:
    // removeRepeats a, removeWords b, removeWords c gives three steps.
    if (existing.kind == later.kind &&
        (existing.kind == Kind::removeWords || existing.kind == Kind::removeRepeats)) {
        Edit edit = existing;
        edit.words += later.words;
        return edit;
    }
    if (existing.kind == Kind::correct && later.kind == Kind::correct) {
        Edit edit = existing;
        edit.typos += later.typos;
        return edit;
    }
    if (existing.isWrite()) {
        if (later.isWrite() && existing.writing.kind == Writing::Kind::avoidTitleWords &&
            later.writing.kind == Writing::Kind::avoidTitleWords)
            return Edit::write(Writing::avoidTitleWords(existing.writing.words + later.writing.words));
        // A written text replaces the whole field, so an edit of the old text would have nothing
        // left to act on.
        return existing;
    }
    // Together with the check above this keeps a write from being added to an `all`, for which
    // apply() would give no text.
    if (later.isWrite()) return later;
    // The later edit joins the existing list, so the steps stay on one level and run in the order
    // they came.
    if (existing.kind == Kind::all) return Edit::all(existing.edits + QList<Edit>{later});
    return Edit::all({existing, later});
}

}  // namespace orv
