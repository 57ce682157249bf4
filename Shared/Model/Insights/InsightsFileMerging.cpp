// The merge of a run's insights into an insights file, dismissal by identity, and the visible list.
// Kept apart from the record's reading and writing because its steps build on one another in a
// fixed order that matters: later steps compare with what earlier steps left.
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "Model/Insights/InsightsFile.h"
#include "Model/Insights/ListingInsightTexts.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// Keeps the insights that carry no findings of one sort as they are; narrows those that do to the
// findings `keep` accepts (called once per finding, in order), dropping a card left with none.
template <class Finding, class Keep, class Rebuild>
QList<Insight> narrowedFindings(const QList<Insight>& insights,
                                std::optional<QList<Finding>> Insight::*findings, Keep keep,
                                Rebuild rebuild) {
    QList<Insight> kept;
    for (const Insight& insight : insights) {
        if (!(insight.*findings)) {
            kept.append(insight);
            continue;
        }
        QList<Finding> remaining;
        for (const Finding& finding : *(insight.*findings))
            if (keep(finding)) remaining.append(finding);
        if (!remaining.isEmpty()) kept.append(rebuild(insight, remaining));
    }
    return kept;
}

using Kind = Insight::Kind;
using Story = Insight::Kind::Story;
using DateSpan = DayMath::DateSpan;
using Field = ListingCheck::Measurement::Field;
using Launched = std::optional<std::set<QString>>;

// A record streak goes on across a gap of up to this many days between the end of one record run
// and the start of the next.
constexpr qint64 kStreakJoiningGapDays = 2;
// A subjectless episode card gives way to a card of its kind that has a subject fewer than this
// many days away.
constexpr qint64 kSubjectEpisodeDays = 8;

qint64 distance(const QString& a, const QString& b) {
    return std::llabs(DayMath::dayNumber(a) - DayMath::dayNumber(b));
}

DateSpan unionOf(const DateSpan& a, const DateSpan& b) {
    return DateSpan{std::min(a.start, b.start), std::max(a.end, b.end)};
}

Story storyOf(const Insight& insight) {
    return insight.kind().policy().story;
}

// The span a best-day record covers: its record run, or its own day.
DateSpan recordSpan(const Insight& insight) {
    return insight.recordRun.value_or(DateSpan{insight.day, insight.day});
}

bool streaksJoin(const DateSpan& a, const DateSpan& b) {
    return DayMath::dayNumber(a.end) + kStreakJoiningGapDays >= DayMath::dayNumber(b.start) &&
           DayMath::dayNumber(b.end) + kStreakJoiningGapDays >= DayMath::dayNumber(a.start);
}

// Whether a current value still shows the problem a measurement card of this kind reports.
bool stillAProblem(Kind kind, Field field, qint64 v) {
    switch (kind) {
        case Kind::keywordFieldHasRoom:
            return field == Field::keywordLength && v > 0 && v < 90;
        case Kind::keywordsMissing:
            return field == Field::keywordLength && v == 0;
        case Kind::keywordSpaces:
            return field.isSpacing() && v > 0;
        case Kind::subtitleHasRoom:
            return field == Field::subtitleLength && v > 0 && v < 20;
        case Kind::subtitleMissing:
            return field == Field::subtitleLength && v == 0;
        case Kind::descriptionShort:
            return field == Field::descriptionLength && v < 300;
        default:
            return false;
    }
}

// A rebuilt listing card stays only while it still reports something and does not become a
// duplicate of another card of the file.
bool canReplace(const Insight& rebuilt, const QList<Insight>& insights, qsizetype index) {
    if (rebuilt.listingConflicts && rebuilt.listingConflicts->isEmpty()) return false;
    if (rebuilt.listingMeasurements && rebuilt.listingMeasurements->isEmpty()) return false;
    const QString id = rebuilt.id();
    for (qsizetype j = 0; j < insights.size(); ++j)
        if (j != index && insights[j].id() == id) return false;
    return true;
}

void removeIndexes(QList<Insight>& insights, const QList<qsizetype>& indexes) {
    for (qsizetype k = indexes.size() - 1; k >= 0; --k) insights.removeAt(indexes[k]);
}

// Thins out the listed items of each open listing card to those `keep` holds on to; a card that
// lost some is rebuilt, or goes when the rebuilt card may not replace it (see canReplace).
template <class Item, class Keep>
void keepListingItems(QList<Insight>& insights, std::optional<QList<Item>> Insight::*items,
                      const ListingInsightTexts& texts, const Keep& keep) {
    QList<qsizetype> removals;
    for (qsizetype i = 0; i < insights.size(); ++i) {
        const Insight& insight = insights[i];
        if (insight.dismissedAt || !(insight.*items)) continue;
        QList<Item> kept;
        for (const Item& item : *(insight.*items))
            if (keep(insight, item)) kept.append(item);
        if (kept.size() == (insight.*items)->size()) continue;
        Insight rebuilt = texts.rebuilt(insight, kept);
        if (canReplace(rebuilt, insights, i))
            insights[i] = std::move(rebuilt);
        else
            removals.append(i);
    }
    removeIndexes(insights, removals);
}

QSet<QString> idsOf(const QList<Insight>& insights) {
    QSet<QString> ids;
    for (const Insight& insight : insights) ids.insert(insight.id());
    return ids;
}

// A milestone subject that reads as a decimal integer (optional sign), if it does.
std::optional<qint64> integerSubject(const QString& subject) {
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(subject).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 value = subject.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// The stored card of the same kind nearest by day to `item`, fewer than `within` days away, for
// which `eligible` holds; the first in file order on equal distance.
template <class Eligible>
const Insight* nearestStored(const QList<Insight>& stored, const Insight& item, qint64 within,
                             Eligible eligible) {
    const Insight* nearest = nullptr;
    qint64 best = 0;
    for (const Insight& candidate : stored) {
        if (candidate.kind() != item.kind() || !eligible(candidate)) continue;
        const qint64 d = distance(candidate.day, item.day);
        if (d < within && (!nearest || d < best)) {
            nearest = &candidate;
            best = d;
        }
    }
    return nearest;
}

// ---- bookkeeping ----

// Everything the file records about the run before the new cards are looked at.
void noteRunInputs(InsightsFile& file, const QList<Insight>& newInsights, const InsightsFile::MergeInputs& in,
                   const Launched& launched) {
    for (const QString& key : ListingCheck::legacyTitleSubtitleKeys(file.insights, file.reviewedAppInfoTexts))
        file.reportedListingConflicts.insert(key);

    if (!file.appStoreLaunchReportedPlatforms && launched)
        file.appStoreLaunchReportedPlatforms = QStringList(launched->begin(), launched->end());

    {
        // New report cards raise the report dates too.
        InsightsFile reports;
        reports.reportGeneratedAt = file.reportGeneratedAt;
        reports.insights = file.insights + newInsights;
        reports.raiseReportDates();
        file.reportGeneratedAt = reports.reportGeneratedAt;
    }

    if (in.eligibleReportOfferCadences) {
        std::set<QString> cadences(in.eligibleReportOfferCadences->begin(),
                                   in.eligibleReportOfferCadences->end());
        file.eligibleReportOfferCadences = QStringList(cadences.begin(), cadences.end());
    }
    if (std::any_of(newInsights.begin(), newInsights.end(),
                    [](const Insight& i) { return i.kind() == Kind::appStoreLaunch; }))
        file.appStoreLaunchReported = true;
    if (in.reviewedListingVersionIDs)
        for (const QString& id : *in.reviewedListingVersionIDs)
            if (!file.reviewedListingVersionIDs.contains(id)) file.reviewedListingVersionIDs.append(id);
    if (in.reviewedAppInfoTexts)
        for (auto it = in.reviewedAppInfoTexts->begin(); it != in.reviewedAppInfoTexts->end(); ++it)
            file.reviewedAppInfoTexts.insert(it.key(), it.value());
    for (const Insight& stored : file.insights)
        if (stored.listingConflicts)
            for (const auto& conflict : *stored.listingConflicts)
                file.reportedListingConflicts.insert(conflict.key());
}

// ---- listing findings of the new cards ----

// Keeps of each new listing card only the findings not told before: conflicts not reported yet,
// measurements worse than the last seen, texts the wording check has not judged.
QList<Insight> narrowToUntoldFindings(InsightsFile& file, QList<Insight> working,
                                      const InsightsFile::MergeInputs& in, const ListingInsightTexts& texts) {
    working = narrowedFindings(
        working, &Insight::listingConflicts,
        [&](const ListingCheck::Conflict& conflict) {
            return file.reportedListingConflicts.insert(conflict.key()).second;
        },
        [&](const Insight& insight, const auto& fresh) { return texts.rebuilt(insight, fresh); });
    working = narrowedFindings(
        working, &Insight::listingMeasurements,
        [&](const ListingCheck::Measurement& measurement) {
            const auto seen = file.listingMeasurementsSeen.constFind(measurement.key());
            return seen == file.listingMeasurementsSeen.cend() ||
                   (measurement.field.isSpacing() ? measurement.value > *seen : measurement.value < *seen);
        },
        [&](const Insight& insight, const auto& worse) { return texts.rebuilt(insight, worse); });
    // Recorded only now, so that the test above compares with the values of earlier runs.
    if (in.listingMeasurements)
        for (auto it = in.listingMeasurements->begin(); it != in.listingMeasurements->end(); ++it)
            file.listingMeasurementsSeen.insert(it.key(), it.value());
    working = narrowedFindings(
        working, &Insight::listingJudgments,
        [&](const ListingAICheck::Finding& finding) { return !file.listingTextsJudged.count(finding.key); },
        [&](const Insight& insight, const QList<ListingAICheck::Finding>& unjudged) {
            return unjudged.size() < insight.listingJudgments->size() ? texts.rebuilt(insight, unjudged)
                                                                      : insight;
        });
    if (in.listingTextsJudged)
        for (const QString& key : *in.listingTextsJudged) file.listingTextsJudged.insert(key);
    return working;
}

// ---- continuing stories ----

// What the stored cards of one story share once a new card joins them.
struct JoinedStory {
    DateSpan span;                               // the new span and every matched span together
    std::optional<QDateTime> earliestDismissal;  // a story the user dismissed stays dismissed
    qsizetype anchor;                            // the match with the earliest day: the story's card
};

template <class SpanOf>
JoinedStory joinStory(const QList<Insight>& stored, const QList<qsizetype>& matches, const DateSpan& span,
                      SpanOf spanOf) {
    JoinedStory joined{span, std::nullopt, matches.first()};
    for (qsizetype i : matches) {
        const Insight& match = stored[i];
        joined.span = unionOf(joined.span, spanOf(match));
        if (match.dismissedAt &&
            (!joined.earliestDismissal || *match.dismissedAt < *joined.earliestDismissal))
            joined.earliestDismissal = match.dismissedAt;
        if (match.day < stored[joined.anchor].day) joined.anchor = i;
    }
    return joined;
}

template <class Matches>
QList<qsizetype> indexesWhere(const QList<Insight>& stored, Matches matches) {
    QList<qsizetype> indexes;
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (matches(stored[i])) indexes.append(i);
    return indexes;
}

// A new card whose run overlaps stored runs of its kind and subject continues them: all of them
// take the joined run and the earliest dismissal, and the new card takes the story card's day.
void joinOverlappingRuns(QList<Insight>& stored, QList<Insight>& working) {
    for (Insight& item : working) {
        const auto run = item.conversionRun();
        if (!run) continue;
        const QList<qsizetype> matches = indexesWhere(stored, [&](const Insight& candidate) {
            if (candidate.kind() != item.kind() || candidate.subject != item.subject) return false;
            const auto storedRun = candidate.conversionRun();
            return storedRun && storedRun->start <= run->end && storedRun->end >= run->start;
        });
        if (matches.isEmpty()) continue;
        const JoinedStory joined =
            joinStory(stored, matches, *run, [](const Insight& match) { return *match.conversionRun(); });
        for (qsizetype i : matches) {
            stored[i].setConversionRun(joined.span);
            if (joined.earliestDismissal) stored[i].dismissedAt = joined.earliestDismissal;
        }
        item.day = stored[joined.anchor].day;
        item.setConversionRun(joined.span);
    }
}

// A new best-day record run that follows or precedes stored records of its kind by a short gap
// continues their streak: all take the joined run, the story card the earliest dismissal, and the
// new card the story card's day and subject.
void joinRecordStreaks(QList<Insight>& stored, QList<Insight>& working) {
    for (Insight& item : working) {
        if (storyOf(item) != Story::recordStreak || !item.recordRun) continue;
        const DateSpan record = *item.recordRun;
        const QList<qsizetype> matches = indexesWhere(stored, [&](const Insight& candidate) {
            return candidate.kind() == item.kind() && streaksJoin(recordSpan(candidate), record);
        });
        if (matches.isEmpty()) continue;
        const JoinedStory joined = joinStory(stored, matches, record, recordSpan);
        for (qsizetype i : matches) stored[i].recordRun = joined.span;
        Insight& anchor = stored[joined.anchor];
        if (joined.earliestDismissal) anchor.dismissedAt = joined.earliestDismissal;
        item.day = anchor.day;
        item.subject = anchor.subject;
        item.recordRun = joined.span;
    }
}

// Cards whose episode keeps moving by a few days take the day of the stored card nearby.
void takeNearbyEpisodeDays(const QList<Insight>& stored, QList<Insight>& working) {
    for (Insight& item : working) {
        const Kind::Policy& policy = item.kind().policy();
        const bool subjectless = policy.story == Story::subjectlessEpisode;
        if (policy.story != Story::nearbyEpisode && !(subjectless && !item.subject)) continue;
        const Insight* nearest =
            nearestStored(stored, item, policy.nearbyDays,
                          [&](const Insight& candidate) { return !subjectless || !candidate.subject; });
        if (nearest) item.day = nearest->day;
    }
}

// ---- unanswered reviews ----

void carryUnansweredReviews(InsightsFile& file, QList<Insight>& working,
                            const InsightsFile::MergeInputs& in) {
    // A reading older than the one already applied tells nothing.
    if (in.unansweredReviewsReadAt && file.unansweredReviewsReadAt &&
        *in.unansweredReviewsReadAt < *file.unansweredReviewsReadAt)
        qsw::removeWhere(working,
                         [](const Insight& i) { return i.kind() == Kind::lowStarReviewsUnanswered; });
    working = file.regroupUnansweredReviews(working);
    if (in.unansweredReviewsReadAt &&
        (!file.unansweredReviewsReadAt || *file.unansweredReviewsReadAt <= *in.unansweredReviewsReadAt)) {
        file.unansweredReviewsReadAt = in.unansweredReviewsReadAt;
        QSet<QString> carried;
        for (const Insight& item : working)
            if (item.kind() == Kind::lowStarReviewsUnanswered) carried.insert(item.id());
        // The reviews of the cards no new card carries over have been answered.
        qsw::removeWhere(file.insights, [&](const Insight& stored) {
            return stored.kind() == Kind::lowStarReviewsUnanswered && !stored.dismissedAt &&
                   !carried.contains(stored.id());
        });
    }
}

// ---- retiring stored cards ----

void retireSettledCards(InsightsFile& file, const InsightsFile::MergeInputs& in,
                        const ListingInsightTexts& texts) {
    if (!in.recoveredRatingDrops.isEmpty())
        qsw::removeWhere(file.insights, [&](const Insight& stored) {
            return stored.kind() == Kind::ratingsDroppedAfterVersion && !stored.dismissedAt &&
                   in.recoveredRatingDrops.contains(stored.subject.value_or(QString()));
        });
    if (in.listingMeasurements && !in.listingMeasurements->isEmpty()) file.recheckListingMeasurements(texts);
    if (in.listingConflictReading) file.applyConflictReading(*in.listingConflictReading, texts);
}

// ---- updating and adding ----

// A stored card that a new card reports again takes its wording; its own history (day, creation,
// dismissal, listing findings) stays.
void refreshStoredCards(QList<Insight>& stored, const QList<Insight>& working) {
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < working.size(); ++i) {
        const QString id = working[i].id();
        if (!byId.contains(id)) byId.insert(id, i);
    }
    for (Insight& card : stored) {
        const auto found = byId.constFind(card.id());
        if (found == byId.cend()) continue;
        const Insight& fresh = working[*found];
        card.severity = fresh.severity;
        card.title = fresh.title;
        card.detail = fresh.detail;
        card.presentation = fresh.presentation;
        const Kind::Policy& policy = card.kind().policy();
        // The identity has no subject, so a new subject is news for the same card.
        if (policy.identity == Kind::Identity::day) card.subject = fresh.subject;
        if (policy.story == Story::recordStreak && fresh.recordRun)
            card.recordRun = card.recordRun ? unionOf(*card.recordRun, *fresh.recordRun) : *fresh.recordRun;
        if (card.conversionRun()) card.setConversionRun(fresh.conversionRun());
    }
}

// The new cards the file does not hold yet, once each, in working order.
QList<Insight> admittedCards(const InsightsFile& file, const QList<Insight>& working,
                             const Launched& launched) {
    const QSet<QString> storedIds = idsOf(file.insights);
    QSet<QString> addedIds;
    QList<Insight> added;
    for (const Insight& item : working) {
        const QString id = item.id();
        if (storedIds.contains(id) || addedIds.contains(id)) continue;
        const Kind kind = item.kind();
        if (kind == Kind::unknown) continue;
        if (kind == Kind::appStoreLaunch) {
            if (!launched) continue;
            const auto platform = item.launchPlatform();
            if (platform && launched->count(*platform)) continue;
        }
        if (kind == Kind::downloadsMilestone && file.downloadMilestoneHighWatermark && item.subject &&
            !item.subject->isEmpty()) {
            const auto milestone = integerSubject(*item.subject);
            if (milestone && *milestone <= *file.downloadMilestoneHighWatermark) continue;
        }
        addedIds.insert(id);
        added.append(item);
    }
    return added;
}

// What the file records about the run once the cards are in.
void noteMergeOutcome(InsightsFile& file, const QList<Insight>& added, const InsightsFile::MergeInputs& in) {
    if (in.listingDrafts)
        for (Insight& insight : file.insights)
            if (!insight.dismissedAt && insight.listingMeasurements)
                insight.listingFixWaiting = ListingCheck::waitingFix(insight, *in.listingDrafts);

    if (file.appStoreLaunchReportedPlatforms) {
        std::set<QString> platforms(file.appStoreLaunchReportedPlatforms->begin(),
                                    file.appStoreLaunchReportedPlatforms->end());
        for (const Insight& insight : added)
            if (const auto platform = insight.launchPlatform()) platforms.insert(*platform);
        for (const QString& platform : in.settledLaunchPlatforms) platforms.insert(platform);
        file.appStoreLaunchReportedPlatforms = QStringList(platforms.begin(), platforms.end());
    }
    if (in.downloadMilestoneHighWatermark)
        file.downloadMilestoneHighWatermark =
            std::max(*in.downloadMilestoneHighWatermark, file.downloadMilestoneHighWatermark.value_or(0));
}

// The added cards worth telling: a country conversion drop that the visible list hides (the
// country went quiet) is not news.
QList<Insight> news(const InsightsFile& file, QList<Insight> added) {
    const QSet<QString> visibleIds = idsOf(file.visibleInsights());
    qsw::removeWhere(added, [&](const Insight& i) {
        return i.kind() == Kind::territoryConversionDropped && !visibleIds.contains(i.id());
    });
    return added;
}

}  // namespace

QList<Insight> InsightsFile::merging(const QList<Insight>& insights) {
    return merging(insights, MergeInputs());
}

// Each pass works on what the passes before it left: the working list starts as the new cards.
QList<Insight> InsightsFile::merging(const QList<Insight>& newInsights, const MergeInputs& in) {
    const ListingInsightTexts& texts = in.listingTexts ? *in.listingTexts : ListingInsightTexts::standard();
    const Launched launched = launchedPlatforms(in.listing);

    noteRunInputs(*this, newInsights, in, launched);
    QList<Insight> working = narrowToUntoldFindings(*this, newInsights, in, texts);

    joinOverlappingRuns(insights, working);
    joinRecordStreaks(insights, working);
    takeNearbyEpisodeDays(insights, working);
    working = redateRecurringChanges(working);

    carryUnansweredReviews(*this, working, in);
    retireSettledCards(*this, in, texts);

    refreshStoredCards(insights, working);
    const QList<Insight> added = admittedCards(*this, working, launched);
    insights.append(added);
    noteMergeOutcome(*this, added, in);
    return news(*this, added);
}

QList<Insight> InsightsFile::redateRecurringChanges(QList<Insight> working) const {
    const QSet<QString> storedIds = idsOf(insights);
    const QSet<QString> workingIds = idsOf(working);
    struct Redating {
        qsizetype index;
        qint64 distance;
        QString day;
    };
    QList<Redating> plan;
    for (qsizetype i = 0; i < working.size(); ++i) {
        const Insight& item = working[i];
        const Kind::Policy& policy = item.kind().policy();
        if (policy.story != Story::recurringChange || storedIds.contains(item.id())) continue;
        const Insight* nearest = nearestStored(insights, item, policy.nearbyDays, [&](const Insight& stored) {
            return stored.subject == item.subject;
        });
        if (nearest) plan.append({i, distance(nearest->day, item.day), nearest->day});
    }
    std::stable_sort(plan.begin(), plan.end(),
                     [](const Redating& a, const Redating& b) { return a.distance < b.distance; });
    QSet<QString> redatedIds;
    for (const Redating& step : plan) {
        Insight moved = working[step.index];
        moved.day = step.day;
        const QString id = moved.id();
        if (workingIds.contains(id) || redatedIds.contains(id)) continue;
        working[step.index].day = step.day;
        redatedIds.insert(id);
    }
    return working;
}

QList<Insight> InsightsFile::regroupUnansweredReviews(QList<Insight> working) const {
    for (Insight& item : working) {
        if (item.kind() != Kind::lowStarReviewsUnanswered || !item.reviewIDs) continue;
        const Insight* winner = nullptr;
        for (const Insight& stored : insights) {
            if (stored.kind() != Kind::lowStarReviewsUnanswered) continue;
            const QStringList storedIDs = stored.reviewIDs.value_or(QStringList());
            if (!std::all_of(item.reviewIDs->begin(), item.reviewIDs->end(),
                             [&](const QString& id) { return storedIDs.contains(id); }))
                continue;
            // A dismissed set wins over any standing one, so a dismissal stays; then the latest.
            if (!winner) {
                winner = &stored;
            } else if (stored.dismissedAt.has_value() != winner->dismissedAt.has_value()) {
                if (stored.dismissedAt) winner = &stored;
            } else if (stored.createdAt > winner->createdAt) {
                winner = &stored;
            }
        }
        if (!winner) continue;
        item.day = winner->day;
        item.subject = winner->subject;
        item.reviewIDs = winner->reviewIDs;
    }
    return working;
}

void InsightsFile::recheckListingMeasurements() {
    recheckListingMeasurements(ListingInsightTexts::standard());
}

void InsightsFile::recheckListingMeasurements(const ListingInsightTexts& texts) {
    keepListingItems(insights, &Insight::listingMeasurements, texts,
                     [&](const Insight& insight, const ListingCheck::Measurement& measurement) {
                         const auto seen = listingMeasurementsSeen.constFind(measurement.key());
                         return seen == listingMeasurementsSeen.cend() ||
                                stillAProblem(insight.kind(), measurement.field, *seen);
                     });
}

void InsightsFile::applyConflictReading(const ListingCheck::ConflictReading& reading) {
    applyConflictReading(reading, ListingInsightTexts::standard());
}

void InsightsFile::applyConflictReading(const ListingCheck::ConflictReading& reading,
                                        const ListingInsightTexts& texts) {
    if (listingConflictsReadAt && reading.readAt < *listingConflictsReadAt) return;
    listingConflictsReadAt = reading.readAt;
    keepListingItems(insights, &Insight::listingConflicts, texts,
                     [&](const Insight&, const ListingCheck::Conflict& conflict) {
                         // A conflict can be judged gone only when the part of the listing it lives
                         // in was read.
                         const bool judged = (!conflict.fields.needsKeywords() || reading.keywordsRead) &&
                                             (!conflict.fields.needsAppInfo() || reading.appInfoRead);
                         return !judged || reading.holding.count(conflict.key()) > 0;
                     });
}

QStringList InsightsFile::dismiss(const QStringList& ids, const QDateTime& at) {
    QStringList dismissed;
    for (const QString& id : ids) {
        const auto it =
            std::find_if(insights.begin(), insights.end(), [&](const Insight& i) { return i.id() == id; });
        if (it == insights.end() || it->dismissedAt) continue;
        it->dismissedAt = at;
        dismissed.append(id);
    }
    return dismissed;
}

QList<Insight> InsightsFile::visibleInsights() const {
    QList<Insight> visible;
    for (const Insight& insight : insights) {
        if (!isCurrent(insight)) continue;
        const Kind kind = insight.kind();
        if (insight.listingMeasurements && !insight.listingMeasurements->isEmpty()) {
            // Superseded when newer cards measure every one of its listings.
            const bool superseded = std::all_of(
                insight.listingMeasurements->begin(), insight.listingMeasurements->end(),
                [&](const auto& measurement) {
                    const QString key = measurement.key();
                    return std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                        if (!other.listingMeasurements || !(other.createdAt > insight.createdAt))
                            return false;
                        return std::any_of(other.listingMeasurements->begin(),
                                           other.listingMeasurements->end(),
                                           [&](const auto& m) { return m.key() == key; });
                    });
                });
            if (!superseded) visible.append(insight);
            continue;
        }
        if (kind == Kind::territoryConversionDropped && insight.territoryDeclineRun) {
            const DateSpan run = *insight.territoryDeclineRun;
            const bool wentQuiet = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                return other.kind() == Kind::territoryWentQuiet && other.subject == insight.subject &&
                       other.day >= run.start && other.day <= run.end;
            });
            if (wentQuiet) continue;
        }
        const auto run = insight.conversionRun();
        bool dropped = false;
        if (!run) {
            if (storyOf(insight) == Story::recordStreak && insight.recordRun) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.day > insight.day &&
                           other.recordRun == insight.recordRun;
                });
            } else if (kind == Kind::weeklyDownloadGrowth) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.day > insight.day && other.subject &&
                           !(*other.subject > insight.day);
                });
            } else if (storyOf(insight) == Story::subjectlessEpisode && !insight.subject) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.subject &&
                           distance(other.day, insight.day) < kSubjectEpisodeDays;
                });
            }
        } else {
            dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                return other.kind() == kind && other.subject == insight.subject && other.day > insight.day &&
                       other.conversionRun() == run;
            });
        }
        if (!dropped) visible.append(insight);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });
    return visible;
}

}  // namespace orv
