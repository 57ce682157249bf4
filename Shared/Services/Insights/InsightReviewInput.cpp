/*
 * Answers a detector's request for a breakdown and builds the variant of the input with
 * sales-report days laid over the stored ones. The merge goes in a fixed order: daily figures
 * first, because the breakdown and table merges read the merged days, then the history flags, and
 * last a new cache. The unmerged input keeps its data; only its cache gains the result.
 */
#include "Services/Insights/InsightReviewInput.h"

#include <QStringList>
#include <cmath>

#include "platform/DayMath.h"

namespace orv {

namespace {

// The sales reports must reach back this many days before the app's first activity for its history
// to count as complete.
constexpr qint64 kSalesHistoryLeadDays = 30;

const QString kWithSalesReportsKey = QStringLiteral("withSalesReports");

// Negative figures and NaN count as activity too; a day without figures, or with zeros only, does
// not.
bool hasActivity(const SalesReportDay& day) {
    for (const auto& [metric, value] : day.metrics)
        if (value != 0 || std::isnan(value)) return true;
    return false;
}

}  // namespace

QString InsightReviewInput::dayOf(const QDateTime& time) {
    const qint64 seconds = time.toSecsSinceEpoch();
    // Rounds down, where plain division would round towards zero and put times before 1970 a day
    // late: second -1 gives day -1, -86400 also -1, and -86401 gives -2.
    const qint64 day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    return DayMath::dayString(day);
}

std::shared_ptr<const DailySplits> InsightReviewInput::dailySplits(const BreakdownNeed& need) const {
    // A held entry wins even if its pointer is null; the report's file is then not consulted.
    if (const auto held = splits.find(need); held != splits.end()) return held->second;
    const auto file = breakdowns.find(need.report);
    if (file == breakdowns.end()) return nullptr;
    // Made anew on each call and not stored, so the caller's pointer keeps it alive.
    return std::make_shared<const DailySplits>(DailySplits::of(file->second, need.dimension, need.metrics));
}

const InsightReviewInput& InsightReviewInput::withSalesReports() const {
    if (salesReportDays->empty()) return *this;
    // Copies of an input share this cache, so changing a copy's data after the merge does not
    // produce a new one.
    const auto merged = shared->value<std::shared_ptr<const InsightReviewInput>>(
        kWithSalesReportsKey,
        [this] { return std::make_shared<const InsightReviewInput>(mergingSalesReports()); });
    // The cache keeps the merged input for as long as this input's cache lives.
    return *merged;
}

InsightReviewInput InsightReviewInput::mergingSalesReports() const {
    if (salesReportDays->empty()) return *this;
    const SalesMetricsFile::Days& sales = *salesReportDays;
    // Field by field, so the day map is not copied only to be replaced.
    InsightReviewInput merged;
    // A field added to the struct must be added here as well, or the merged input silently holds
    // its default.
    merged.appID = appID;
    merged.appName = appName;
    merged.today = today;
    merged.now = now;
    merged.daily = SalesMetricsFile::mergeDaily(daily, sales);
    merged.hasCompleteDownloadHistory = hasCompleteDownloadHistory;
    merged.hasCompleteSalesHistory = hasCompleteSalesHistory;
    merged.events = events;
    merged.appStoreListing = appStoreListing;
    merged.listing = listing;
    merged.reviews = reviews;
    merged.reviewedListingVersionIDs = reviewedListingVersionIDs;
    merged.reviewedAppInfoTexts = reviewedAppInfoTexts;
    merged.breakdowns = breakdowns;
    merged.ratingAverages = ratingAverages;
    merged.splits = splits;
    merged.salesReportDays = salesReportDays;
    merged.salesReportsComplete = salesReportsComplete;

    // Includes reports that have no file yet, since the sales days may be able to supply one.
    QStringList reports;
    for (const auto& [report, file] : breakdowns) reports.append(report);
    for (const QString& report : SalesMetricsFile::breakdownReports())
        if (!reports.contains(report)) reports.append(report);
    for (const QString& report : reports) {
        std::optional<BreakdownFile> base;
        if (const auto held = breakdowns.find(report); held != breakdowns.end()) base = held->second;
        auto completed = SalesMetricsFile::mergeBreakdown(std::move(base), report, merged.daily, sales,
                                                          std::nullopt, std::nullopt, now);
        // Without a result, the entry copied above stays as it was.
        if (completed) merged.breakdowns[report] = std::move(*completed);
    }
    // The tables held apart get the same days laid over them; one the sales days leave alone stays shared.
    std::map<QString, bool> salesSourced;
    // Several needs can name one report, so whether sales days touch it is worked out once per
    // report.
    for (auto& [need, table] : merged.splits) {
        auto known = salesSourced.find(need.report);
        if (known == salesSourced.end())
            known = salesSourced
                        .emplace(need.report,
                                 !SalesMetricsFile::salesSourcedDays(need.report, merged.daily).isEmpty())
                        .first;
        if (!known->second) continue;
        // The table is copied for the merge because the unmerged input points to the same one.
        auto completed =
            SalesMetricsFile::mergeSplits(table ? std::optional<DailySplits>(*table) : std::nullopt,
                                          need.report, need.dimension, need.metrics, merged.daily, sales);
        // On no result the key stays with a null table, so dailySplits answers null for this need.
        table = completed ? std::make_shared<const DailySplits>(std::move(*completed)) : nullptr;
    }

    if (salesReportsComplete) {
        // The early return guarantees at least one day here. This and the loop below rely on the
        // days running in ascending order.
        const QString firstReportDay = sales.begin()->first;
        std::optional<QString> firstActiveDay;
        for (const auto& [day, figures] : sales)
            if (hasActivity(figures)) {
                firstActiveDay = day;
                break;
            }
        // First report on day 19000 and first activity on day 19030 is enough; activity on 19029
        // is not. Without any activity the flags stay as copied, and they are only ever raised.
        if (firstActiveDay && DayMath::dayNumber(*firstActiveDay) - DayMath::dayNumber(firstReportDay) >=
                                  kSalesHistoryLeadDays) {
            merged.hasCompleteDownloadHistory = true;
            merged.hasCompleteSalesHistory = true;
        }
    }
    // Sharing the old cache would serve values computed from unmerged data, and as that cache
    // holds the merged input, the two would keep each other alive.
    merged.shared = std::make_shared<InsightReviewShared>();
    return merged;
}

}  // namespace orv
