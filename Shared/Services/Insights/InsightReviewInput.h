#pragma once
// Everything one review of one app hands every detector: the app's stored data as the reviewer read
// it, the review's day and clock, and the cache the detectors of this input share. The full review
// fills every field; the listing review only the listing and what the insights file remembers of
// listings; the reviews review only the reviews (its history flags set so that no detector holds
// back for lack of history).
//
// A plain value record; copying copies the data (the sales days are shared) but keeps the same
// cache. Detectors read it from
// any thread; only `shared` is shared mutable state (see InsightReviewShared).
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <map>
#include <memory>
#include <optional>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/DailySplits.h"
#include "Model/Reviews/ReviewsSnapshot.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Insights/BreakdownNeed.h"
#include "Services/Insights/InsightReviewShared.h"
#include "Services/Storage/AppStoreListing.h"

namespace orv {

struct InsightReviewInput {
    QString appID;
    QString appName;
    QString today;  // the UTC day of `now`, "yyyy-MM-dd"
    QDateTime now;  // when the review started; detectors date their cards with it
    // Without the sales-report days (see withSalesReports).
    DailyMetricsByDay daily;
    // The stored history reaches back to the app's first downloads (sales), so firsts and records can
    // be told.
    bool hasCompleteDownloadHistory = false;
    bool hasCompleteSalesHistory = false;
    // The app's timeline events, imported releases included.
    QList<AppEvent> events;
    // The app's entry in the public App Store lookup.
    std::optional<AppStoreListing> appStoreListing;
    std::optional<ListingSnapshot> listing;
    std::optional<ReviewsSnapshot> reviews;
    // What the insights file remembers of earlier listing reviews.
    QSet<QString> reviewedListingVersionIDs;
    QMap<QString, QString> reviewedAppInfoTexts;
    // Report name -> breakdown file, for the reports the registry's detectors need. Detectors read
    // them through dailySplits only.
    std::map<QString, BreakdownFile> breakdowns;
    // The breakdowns the detectors read (BreakdownNeed) as tables, in place of the files: the full
    // review reads these alone (ReviewBreakdowns). dailySplits answers from them first.
    std::map<BreakdownNeed, std::shared_ptr<const DailySplits>> splits;
    // The app's average-rating file: day -> average.
    QMap<QString, double> ratingAverages;
    // The app's days of the sales-report projection as the merges read them (ReviewSalesDays: every
    // day's figures, the splits only where the merged days take them); shared, never changed.
    std::shared_ptr<const SalesMetricsFile::Days> salesReportDays =
        std::make_shared<const SalesMetricsFile::Days>();
    // The sales import of the app's account has completed at least once.
    bool salesReportsComplete = false;
    std::shared_ptr<InsightReviewShared> shared = std::make_shared<InsightReviewShared>();

    // The UTC day of a time, "yyyy-MM-dd".
    static QString dayOf(const QDateTime& time);

    // The breakdown as a table: the one held in `splits`, else made from the report's file (what
    // dailyTotals gives of it); null when neither is there.
    std::shared_ptr<const DailySplits> dailySplits(const BreakdownNeed& need) const;

    // The input with the sales-report days merged in (mergingSalesReports), computed once per input
    // and kept in its cache; this input itself when it has no sales-report days. Valid as long as
    // this input's cache lives.
    const InsightReviewInput& withSalesReports() const;
    // The merge behind withSalesReports: the days, breakdowns and tables completed from the sales
    // reports (SalesMetricsFile::mergeBreakdown, mergeSplits), the
    // history flags raised when the sales reports reach back at least 30 days before the app's first
    // activity (and the import has completed), and a cache of its own.
    InsightReviewInput mergingSalesReports() const;
};

}  // namespace orv
