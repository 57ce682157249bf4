// The merge of a run's insights into an insights file, dismissal by identity, and the visible list.
// Kept apart from the record's reading and writing because its steps build on one another in a
// fixed order that matters: later steps compare with what earlier steps left.
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cstdlib>

#include "Model/Insights/InsightsFile.h"
#include "utils/ListExtras.h"
#include "Model/Listing/ListingInsightTexts.h"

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
using DateSpan = DayMath::DateSpan;
using Field = ListingCheck::Measurement::Field;

qint64 distance(const QString& a, const QString& b) {
    return std::llabs(DayMath::dayNumber(a) - DayMath::dayNumber(b));
}

DateSpan unionOf(const DateSpan& a, const DateSpan& b) {
    return DateSpan{std::min(a.start, b.start), std::max(a.end, b.end)};
}

bool isBestDay(Kind kind) {
    return kind == Kind::bestDownloadDayInMonths || kind == Kind::bestRevenueDayInMonths;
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

}  // namespace

QList<Insight> InsightsFile::merging(const QList<Insight>& insights) {
    return merging(insights, MergeInputs());
}

QList<Insight> InsightsFile::merging(const QList<Insight>& newInsights, const MergeInputs& in) {
    const ListingInsightTexts& texts = in.listingTexts ? *in.listingTexts : ListingInsightTexts::standard();
    QList<Insight> working = newInsights;

    // ---- bookkeeping ----
    for (const QString& key : ListingCheck::legacyTitleSubtitleKeys(insights, reviewedAppInfoTexts))
        reportedListingConflicts.insert(key);

    const std::optional<std::set<QString>> launched = launchedPlatforms(in.listing);
    if (!appStoreLaunchReportedPlatforms && launched)
        appStoreLaunchReportedPlatforms = QStringList(launched->begin(), launched->end());

    {
        // New report cards raise the report dates too.
        InsightsFile reports;
        reports.reportGeneratedAt = reportGeneratedAt;
        reports.insights = insights + newInsights;
        reports.raiseReportDates();
        reportGeneratedAt = reports.reportGeneratedAt;
    }

    if (in.eligibleReportOfferCadences) {
        std::set<QString> cadences(in.eligibleReportOfferCadences->begin(),
                                   in.eligibleReportOfferCadences->end());
        eligibleReportOfferCadences = QStringList(cadences.begin(), cadences.end());
    }
    if (std::any_of(newInsights.begin(), newInsights.end(),
                    [](const Insight& i) { return i.kind() == Kind::appStoreLaunch; }))
        appStoreLaunchReported = true;
    if (in.reviewedListingVersionIDs)
        for (const QString& id : *in.reviewedListingVersionIDs)
            if (!reviewedListingVersionIDs.contains(id)) reviewedListingVersionIDs.append(id);
    if (in.reviewedAppInfoTexts)
        for (auto it = in.reviewedAppInfoTexts->begin(); it != in.reviewedAppInfoTexts->end(); ++it)
            reviewedAppInfoTexts.insert(it.key(), it.value());
    for (const Insight& stored : insights)
        if (stored.listingConflicts)
            for (const auto& conflict : *stored.listingConflicts)
                reportedListingConflicts.insert(conflict.key());

    // ---- listing findings of the new insights ----
    working = narrowedFindings(
        working, &Insight::listingConflicts,
        [&](const ListingCheck::Conflict& conflict) {
            return reportedListingConflicts.insert(conflict.key()).second;
        },
        [&](const Insight& insight, const auto& fresh) { return texts.rebuilt(insight, fresh); });
    working = narrowedFindings(
        working, &Insight::listingMeasurements,
        [&](const ListingCheck::Measurement& measurement) {
            const auto seen = listingMeasurementsSeen.constFind(measurement.key());
            return seen == listingMeasurementsSeen.cend() ||
                   (measurement.field.isSpacing() ? measurement.value > *seen : measurement.value < *seen);
        },
        [&](const Insight& insight, const auto& worse) { return texts.rebuilt(insight, worse); });
    if (in.listingMeasurements)
        for (auto it = in.listingMeasurements->begin(); it != in.listingMeasurements->end(); ++it)
            listingMeasurementsSeen.insert(it.key(), it.value());
    working = narrowedFindings(
        working, &Insight::listingJudgments,
        [&](const ListingAICheck::Finding& finding) { return !listingTextsJudged.count(finding.key); },
        [&](const Insight& insight, const QList<ListingAICheck::Finding>& unjudged) {
            return unjudged.size() < insight.listingJudgments->size() ? texts.rebuilt(insight, unjudged)
                                                                      : insight;
        });
    if (in.listingTextsJudged)
        for (const QString& key : *in.listingTextsJudged) listingTextsJudged.insert(key);

    // ---- continuing stories ----
    for (Insight& item : working) {
        const auto run = item.conversionRun();
        if (!run) continue;
        QList<qsizetype> matches;
        for (qsizetype i = 0; i < insights.size(); ++i) {
            const Insight& stored = insights[i];
            if (stored.kind() != item.kind() || stored.subject != item.subject) continue;
            const auto storedRun = stored.conversionRun();
            if (storedRun && storedRun->start <= run->end && storedRun->end >= run->start) matches.append(i);
        }
        if (matches.isEmpty()) continue;
        DateSpan span = *run;
        std::optional<QDateTime> dismissal;
        qsizetype anchor = matches.first();
        for (qsizetype i : matches) {
            const Insight& stored = insights[i];
            span = unionOf(span, *stored.conversionRun());
            if (stored.dismissedAt && (!dismissal || *stored.dismissedAt < *dismissal))
                dismissal = stored.dismissedAt;
            if (stored.day < insights[anchor].day) anchor = i;
        }
        for (qsizetype i : matches) {
            insights[i].setConversionRun(span);
            if (dismissal) insights[i].dismissedAt = dismissal;
        }
        item.day = insights[anchor].day;
        item.setConversionRun(span);
    }

    for (Insight& item : working) {
        if (!isBestDay(item.kind()) || !item.recordRun) continue;
        const DateSpan record = *item.recordRun;
        QList<qsizetype> matches;
        for (qsizetype i = 0; i < insights.size(); ++i) {
            const Insight& stored = insights[i];
            if (stored.kind() != item.kind()) continue;
            const DateSpan storedSpan = stored.recordRun.value_or(DateSpan{stored.day, stored.day});
            if (DayMath::dayNumber(storedSpan.end) + 2 >= DayMath::dayNumber(record.start) &&
                DayMath::dayNumber(record.end) + 2 >= DayMath::dayNumber(storedSpan.start))
                matches.append(i);
        }
        if (matches.isEmpty()) continue;
        DateSpan span = record;
        std::optional<QDateTime> dismissal;
        qsizetype anchor = matches.first();
        for (qsizetype i : matches) {
            const Insight& stored = insights[i];
            span = unionOf(span, stored.recordRun.value_or(DateSpan{stored.day, stored.day}));
            if (stored.dismissedAt && (!dismissal || *stored.dismissedAt < *dismissal))
                dismissal = stored.dismissedAt;
            if (stored.day < insights[anchor].day) anchor = i;
        }
        for (qsizetype i : matches) insights[i].recordRun = span;
        if (dismissal) insights[anchor].dismissedAt = dismissal;
        item.day = insights[anchor].day;
        item.subject = insights[anchor].subject;
        item.recordRun = span;
    }

    // Cards whose episode keeps moving by a few days take the day of the stored card nearby.
    const auto takeNearestDay = [this](Insight& item, qint64 within, bool withoutSubject) {
        const Insight* nearest = nullptr;
        qint64 best = 0;
        for (const Insight& stored : insights) {
            if (stored.kind() != item.kind() || (withoutSubject && stored.subject)) continue;
            const qint64 d = distance(stored.day, item.day);
            if (d < within && (!nearest || d < best)) {
                nearest = &stored;
                best = d;
            }
        }
        if (nearest) item.day = nearest->day;
    };
    for (Insight& item : working) {
        const Kind kind = item.kind();
        if ((kind == Kind::ratingVelocityCollapsed || kind == Kind::ratingVelocityRose) && !item.subject)
            takeNearestDay(item, 29, true);
    }
    for (Insight& item : working)
        if (item.kind() == Kind::lowStarReviewWave) takeNearestDay(item, 8, false);
    for (Insight& item : working)
        if (item.kind() == Kind::crashingDevicesIncreased) takeNearestDay(item, 14, false);

    working = redateRecurringChanges(working);

    // ---- unanswered reviews ----
    if (in.unansweredReviewsReadAt && unansweredReviewsReadAt &&
        *in.unansweredReviewsReadAt < *unansweredReviewsReadAt)
        qsw::removeWhere(working,
                         [](const Insight& i) { return i.kind() == Kind::lowStarReviewsUnanswered; });
    working = regroupUnansweredReviews(working);
    if (in.unansweredReviewsReadAt &&
        (!unansweredReviewsReadAt || *unansweredReviewsReadAt <= *in.unansweredReviewsReadAt)) {
        unansweredReviewsReadAt = in.unansweredReviewsReadAt;
        QSet<QString> carried;
        for (const Insight& item : working)
            if (item.kind() == Kind::lowStarReviewsUnanswered) carried.insert(item.id());
        // The reviews of the cards no new card carries over have been answered.
        qsw::removeWhere(insights, [&](const Insight& stored) {
            return stored.kind() == Kind::lowStarReviewsUnanswered && !stored.dismissedAt &&
                   !carried.contains(stored.id());
        });
    }

    // ---- retiring stored cards ----
    if (!in.recoveredRatingDrops.isEmpty())
        qsw::removeWhere(insights, [&](const Insight& stored) {
            return stored.kind() == Kind::ratingsDroppedAfterVersion && !stored.dismissedAt &&
                   in.recoveredRatingDrops.contains(stored.subject.value_or(QString()));
        });
    if (in.listingMeasurements && !in.listingMeasurements->isEmpty()) recheckListingMeasurements(texts);
    if (in.listingConflictReading) applyConflictReading(*in.listingConflictReading, texts);

    // ---- updating and adding ----
    QHash<QString, qsizetype> byId;
    for (qsizetype i = 0; i < working.size(); ++i) {
        const QString id = working[i].id();
        if (!byId.contains(id)) byId.insert(id, i);
    }
    for (Insight& stored : insights) {
        const auto found = byId.constFind(stored.id());
        if (found == byId.cend()) continue;
        const Insight& fresh = working[*found];
        stored.severity = fresh.severity;
        stored.title = fresh.title;
        stored.detail = fresh.detail;
        stored.presentation = fresh.presentation;
        const Kind kind = stored.kind();
        if (kind == Kind::weeklyDownloadGrowth || kind == Kind::appFeatured ||
            kind == Kind::lowStarReviewWave)
            stored.subject = fresh.subject;
        if (isBestDay(kind) && fresh.recordRun)
            stored.recordRun =
                stored.recordRun ? unionOf(*stored.recordRun, *fresh.recordRun) : *fresh.recordRun;
        if (stored.conversionRun()) stored.setConversionRun(fresh.conversionRun());
    }

    const QSet<QString> storedIds = idsOf(insights);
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
        if (kind == Kind::downloadsMilestone && downloadMilestoneHighWatermark && item.subject &&
            !item.subject->isEmpty()) {
            const auto milestone = integerSubject(*item.subject);
            if (milestone && *milestone <= *downloadMilestoneHighWatermark) continue;
        }
        addedIds.insert(id);
        added.append(item);
    }
    insights.append(added);

    if (in.listingDrafts)
        for (Insight& insight : insights)
            if (!insight.dismissedAt && insight.listingMeasurements)
                insight.listingFixWaiting = ListingCheck::waitingFix(insight, *in.listingDrafts);

    if (appStoreLaunchReportedPlatforms) {
        std::set<QString> platforms(appStoreLaunchReportedPlatforms->begin(),
                                    appStoreLaunchReportedPlatforms->end());
        for (const Insight& insight : added)
            if (const auto platform = insight.launchPlatform()) platforms.insert(*platform);
        for (const QString& platform : in.settledLaunchPlatforms) platforms.insert(platform);
        appStoreLaunchReportedPlatforms = QStringList(platforms.begin(), platforms.end());
    }
    if (in.downloadMilestoneHighWatermark)
        downloadMilestoneHighWatermark =
            std::max(*in.downloadMilestoneHighWatermark, downloadMilestoneHighWatermark.value_or(0));

    // A country conversion drop that the visible list hides (the country went quiet) is not news.
    const QSet<QString> visibleIds = idsOf(visibleInsights());
    qsw::removeWhere(added, [&](const Insight& i) {
        return i.kind() == Kind::territoryConversionDropped && !visibleIds.contains(i.id());
    });
    return added;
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
        const Kind kind = item.kind();
        if (kind != Kind::impressionsDropped && kind != Kind::downloadsDropped &&
            kind != Kind::proceedsDropped && kind != Kind::proceedsRose)
            continue;
        if (storedIds.contains(item.id())) continue;
        const Insight* nearest = nullptr;
        qint64 best = 0;
        for (const Insight& stored : insights) {
            if (stored.kind() != kind || stored.subject != item.subject) continue;
            const qint64 d = distance(stored.day, item.day);
            if (d < 28 && (!nearest || d < best)) {
                nearest = &stored;
                best = d;
            }
        }
        if (nearest) plan.append({i, best, nearest->day});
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
    QList<qsizetype> removals;
    for (qsizetype i = 0; i < insights.size(); ++i) {
        const Insight& insight = insights[i];
        if (insight.dismissedAt || !insight.listingMeasurements) continue;
        QList<ListingCheck::Measurement> kept;
        for (const auto& measurement : *insight.listingMeasurements) {
            const auto seen = listingMeasurementsSeen.constFind(measurement.key());
            if (seen == listingMeasurementsSeen.cend() ||
                stillAProblem(insight.kind(), measurement.field, *seen))
                kept.append(measurement);
        }
        if (kept.size() == insight.listingMeasurements->size()) continue;
        Insight rebuilt = texts.rebuilt(insight, kept);
        if (canReplace(rebuilt, insights, i))
            insights[i] = std::move(rebuilt);
        else
            removals.append(i);
    }
    removeIndexes(insights, removals);
}

void InsightsFile::applyConflictReading(const ListingCheck::ConflictReading& reading) {
    applyConflictReading(reading, ListingInsightTexts::standard());
}

void InsightsFile::applyConflictReading(const ListingCheck::ConflictReading& reading,
                                        const ListingInsightTexts& texts) {
    if (listingConflictsReadAt && reading.readAt < *listingConflictsReadAt) return;
    listingConflictsReadAt = reading.readAt;
    QList<qsizetype> removals;
    for (qsizetype i = 0; i < insights.size(); ++i) {
        const Insight& insight = insights[i];
        if (insight.dismissedAt || !insight.listingConflicts) continue;
        QList<ListingCheck::Conflict> kept;
        for (const auto& conflict : *insight.listingConflicts) {
            // A conflict can be judged gone only when the part of the listing it lives in was read.
            const bool judged = (!conflict.fields.needsKeywords() || reading.keywordsRead) &&
                                (!conflict.fields.needsAppInfo() || reading.appInfoRead);
            if (!judged || reading.holding.count(conflict.key())) kept.append(conflict);
        }
        if (kept.size() == insight.listingConflicts->size()) continue;
        Insight rebuilt = texts.rebuilt(insight, kept);
        if (canReplace(rebuilt, insights, i))
            insights[i] = std::move(rebuilt);
        else
            removals.append(i);
    }
    removeIndexes(insights, removals);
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
            if (isBestDay(kind) && insight.recordRun) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.day > insight.day &&
                           other.recordRun == insight.recordRun;
                });
            } else if (kind == Kind::weeklyDownloadGrowth) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.day > insight.day && other.subject &&
                           !(*other.subject > insight.day);
                });
            } else if ((kind == Kind::ratingVelocityCollapsed || kind == Kind::ratingVelocityRose) &&
                       !insight.subject) {
                dropped = std::any_of(insights.begin(), insights.end(), [&](const Insight& other) {
                    return other.kind() == kind && other.subject && distance(other.day, insight.day) < 8;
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
