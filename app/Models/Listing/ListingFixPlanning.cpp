/*
 * Works out before-and-after texts for listing fields and sorts each request by its outcome.
 * plan() merges the requests, looks up the record and localization for each target and runs
 * apply() on the current text. Requests for written text wait in `writing` until complete() gets
 * the texts; it looks up each place again, so it can work with a fresher source than plan() had.
 * changeAt() builds the changes for both steps, and all that passes between them is the Plan
 * value.
 */
#include "app/Models/Listing/ListingFixPlanning.h"

#include <QSet>
#include <algorithm>

#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "Model/Listing/ListingAICheck.h"
#include "utils/Check.h"

namespace orv {

namespace {

using Field = ListingFix::Field;
using Edit = ListingFix::Edit;

// Composes accents, so "é" as one code point and "e" with a combining accent compare equal. Used
// for comparisons and keys; a change keeps the text's own form.
QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

QStringList spaceWords(const QString& term) {
    return term.split(u' ', Qt::SkipEmptyParts);
}

// removeWords and removeRepeats: the terms with the payload's words dropped (all of them, or every
// meeting after the first).
QString withoutWords(const QString& keywords, const QStringList& payload, bool keepFirst) {
    QSet<QString> forms;
    for (const QString& word : payload) forms.insert(ListingCheck::normalizedWord(word));
    // Shared by all terms, so a repeat counts across the whole list. With payload "photo", the
    // keywords "photo,photo editor" become "photo,editor" when the first is kept and "editor" when
    // not.
    QSet<QString> met;
    QStringList terms;
    for (const QString& term : ListingFixPlanning::keywordTerms(keywords)) {
        QStringList kept;
        for (const QString& word : spaceWords(term)) {
            const QString form = ListingCheck::normalizedWord(word);
            if (!forms.contains(form)) {
                kept.append(word);
            } else if (keepFirst && !met.contains(form)) {
                met.insert(form);
                kept.append(word);
            }
        }
        // A term that lost its last word goes in as an empty string; joinedKeywords drops it, so
        // no stray comma is left.
        terms.append(kept.join(u' '));
    }
    return ListingFixPlanning::joinedKeywords(terms);
}

QString replacedAt(const QString& text, const QList<qsizetype>& positions, qsizetype length,
                   const QString& fix) {
    QString out = text;
    // Positions must ascend. Working from the back keeps the earlier offsets valid when the fix
    // has another length: for "colr colr" with fix "color", replacing at 5 first leaves 0 right,
    // while starting at 0 would move the second word to 6.
    for (auto at = positions.crbegin(); at != positions.crend(); ++at) out.replace(*at, length, fix);
    return out;
}

// The typo's word as a whole word: within its context wherever that context stands, else its one
// occurrence. The fix goes in literally.
QString corrected(QString text, const ListingAICheck::Typo& typo) {
    if (typo.word.isEmpty()) return text;
    if (typo.context) {
        if (typo.context->isEmpty()) return text;
        // The fix is made inside a copy of the context, then that copy replaces the context in the
        // text. A text that no longer holds the context in the same letter case stays as it is.
        const QString context =
            replacedAt(*typo.context, ListingAICheck::wholeWordPositions(typo.word, *typo.context),
                       typo.word.size(), typo.fix);
        return text.replace(*typo.context, context, Qt::CaseSensitive);
    }
    const QList<qsizetype> positions = ListingAICheck::wholeWordPositions(typo.word, text);
    // Without a context, two occurrences give no way to tell which one was meant, so neither is
    // touched.
    if (positions.size() != 1) return text;
    return replacedAt(text, positions, typo.word.size(), typo.fix);
}

struct Place {
    ListingFix::Record record;
    ListingFix::Localization localization;
};

std::optional<Place> placeOf(const ListingFix::Target& target, const ListingFix::Source& source) {
    const auto record = source.record(target.field, target.platform);
    if (!record) return std::nullopt;
    const auto localization = ListingFix::Source::localization(target.locale, *record);
    if (!localization) return std::nullopt;
    return Place{*record, *localization};
}

ListingFix::Change changeAt(const ListingFix::Target& target, const QString& before, const QString& after,
                            const Place& place) {
    ListingFix::Change change;
    change.target = target;
    change.before = before;
    change.after = after;
    change.versionString = place.record.versionString;
    // Editable is tested first, so a promotional text in an editable record does not count as
    // going live now. A record that fits neither branch leaves resourceID at its default.
    if (place.record.editable) {
        change.resourceID = place.localization.resourceID;
    } else if (place.record.isLive && target.field == Field::promotionalText) {
        change.resourceID = place.localization.resourceID;
        change.goesLiveNow = true;
    }
    return change;
}

}  // namespace

QStringList ListingFixPlanning::keywordTerms(const QString& keywords) {
    QStringList terms;
    for (const QString& piece : keywords.split(u',', Qt::SkipEmptyParts)) {
        const QString term = ListingText::trimmed(piece);
        if (!term.isEmpty()) terms.append(term);
    }
    return terms;
}

QString ListingFixPlanning::joinedKeywords(const QStringList& terms) {
    QStringList kept;
    for (const QString& term : terms) {
        const QString trimmed = ListingText::trimmedSpaces(term);
        if (!trimmed.isEmpty()) kept.append(trimmed);
    }
    return kept.join(u',');
}

QString ListingFixPlanning::unixLineBreaks(const QString& text) {
    QString out = text;
    // The pairs must go first; otherwise the lone CR step would turn the one break in "a\r\nb"
    // into two line feeds.
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    return out;
}

QString ListingFixPlanning::singleLine(const QString& text) {
    return unixLineBreaks(text).replace(u'\n', u' ');
}

std::optional<QString> ListingFixPlanning::apply(const Edit& edit, const QString& current) {
    switch (edit.kind) {
        case Edit::Kind::replace:
            return edit.text;
        case Edit::Kind::write:
            return std::nullopt;
        case Edit::Kind::removeWords:
            return withoutWords(current, edit.words, false);
        case Edit::Kind::removeRepeats:
            return withoutWords(current, edit.words, true);
        case Edit::Kind::correct: {
            QString text = current;
            // Each typo is applied to the result of the one before, so the order of the list can
            // decide what a later word or context still finds.
            for (const ListingAICheck::Typo& typo : edit.typos) text = corrected(text, typo);
            return text;
        }
        case Edit::Kind::all: {
            QString text = current;
            for (const Edit& step : edit.edits) {
                const auto next = apply(step, text);
                if (!next) return std::nullopt;
                text = *next;
            }
            return text;
        }
        case Edit::Kind::tidyKeywordSpaces: {
            // A comma anywhere means that commas separate the terms and spaces belong to them:
            // "photo editor , camera" becomes "photo editor,camera". Without one, the spaces are
            // the separators and "photo editor" becomes "photo,editor".
            const QString trimmed = ListingText::trimmed(current);
            if (trimmed.contains(u',')) return joinedKeywords(keywordTerms(current));
            return trimmed.split(u' ', Qt::SkipEmptyParts).join(u',');
        }
    }
    return std::nullopt;
}

QList<ListingFix::Request> ListingFixPlanning::merged(const QList<ListingFix::Request>& requests) {
    QList<ListingFix::Request> out;
    QHash<QString, qsizetype> at;
    for (const ListingFix::Request& request : requests) {
        const ListingFix::Target& target = request.target;
        const QString platform =
            ListingFix::isAppInfoField(target.field) ? QString() : nfc(target.platform.value_or(QString()));
        const QString key =
            ListingFix::rawValue(target.field) + u'|' + platform + u'|' + nfc(target.locale).toCaseFolded();
        const auto found = at.constFind(key);
        if (found != at.cend()) {
            // The later request takes over whole, with its own spelling of the locale, but keeps
            // the earlier position: "en-US", "de", "en-us" for one field come out as "en-us",
            // "de".
            out[*found] = request;
        } else {
            at.insert(key, out.size());
            out.append(request);
        }
    }
    return out;
}

ListingFixPlanning::Plan ListingFixPlanning::plan(const QList<ListingFix::Request>& requests,
                                                  const ListingFix::Source& source) {
    Plan plan;
    for (const ListingFix::Request& request : merged(requests)) {
        const auto place = placeOf(request.target, source);
        if (!place) {
            plan.leftOut.append(request.target);
            continue;
        }
        const QString current = place->localization.text(request.target.field).value_or(QString());
        // Tested before apply(), which has no text for a write; the request would otherwise end up
        // as already fixed.
        if (request.edit.isWrite()) {
            plan.writing.append(request);
            continue;
        }
        const QString next = apply(request.edit, current).value_or(current);
        if (next == current || nfc(next) == nfc(current))
            plan.alreadyFixed.append(request.target);
        else
            plan.changes.append(changeAt(request.target, current, next, *place));
    }
    return plan;
}

ListingFixPlanning::Plan ListingFixPlanning::complete(const Plan& plan,
                                                      const QHash<ListingFix::Target, QString>& written,
                                                      const ListingFix::Source& source) {
    Plan done = plan;
    done.writing.clear();
    for (const ListingFix::Request& request : plan.writing) {
        // Looked up by the target as it stands in plan.writing, so the caller must key the texts
        // with that same target.
        const auto text = written.constFind(request.target);
        if (text == written.cend()) continue;
        const auto place = placeOf(request.target, source);
        if (!place) continue;
        const QString current = place->localization.text(request.target.field).value_or(QString());
        if (*text == current || nfc(*text) == nfc(current))
            done.alreadyFixed.append(request.target);
        else
            done.changes.append(changeAt(request.target, current, *text, *place));
    }
    const QStringList platforms = source.platforms();
    // Orders by field, then the primary locale ahead of others, then platform. With platforms A
    // and B, a description's changes run primary A, primary B, other locales A, other locales B.
    // An absent or unknown platform ranks with the first one.
    const auto sortKey = [&](const ListingFix::Change& change) {
        const int field = int(ListingFix::allFields().indexOf(change.target.field));
        const int primary =
            change.target.locale.compare(source.primaryLocale, Qt::CaseInsensitive) == 0 ? 0 : 1;
        const qsizetype at = change.target.platform ? platforms.indexOf(*change.target.platform) : -1;
        return std::tuple<int, int, qsizetype>(field, primary, at < 0 ? 0 : at);
    };
    // Two further locales on one platform have equal keys; the stable sort keeps those in request
    // order, planned changes ahead of the written ones.
    std::stable_sort(done.changes.begin(), done.changes.end(),
                     [&](const auto& a, const auto& b) { return sortKey(a) < sortKey(b); });
    // One change per id, so no save carries one attribute twice: the requests were merged before
    // planning, and a second change here is a fault of the caller.
    QSet<QString> ids;
    for (const ListingFix::Change& change : done.changes) ids.insert(change.id());
    QSW_CHECK(ids.size() == done.changes.size());
    return done;
}

}  // namespace orv
