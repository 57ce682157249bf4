#pragma once
// The metric catalogue: one row per daily metric column, in catalogue order. Everything else about
// the columns is derived from these rows: the DailyMetric cases and their keys, the DailyMetrics
// fields, the MetricDescriptor table, the daily columns of each analytics report (ReportSpec), the
// reports the sales reports can stand in for and the optional columns the product offers. A new
// column is one row here and, when an analytics report supplies it, its rule in the report readers
// (ReportMetricExtractors); the build and the catalogue's invariant tests catch a piece left out.
//
// ORV_METRIC_CATALOGUE(ROW) calls ROW once per column with six arguments:
//   name          the DailyMetric case, the DailyMetrics field and the JSON key, all spelled alike
//   availability  reportedDays: a plain number on every day with report data (0 when nothing was
//                 reported); optionalReading: a reading that may be missing, which is not 0
//   source        report(R::x): the analytics report x; reportOrSales(R::x): the same, and the sales
//                 reports can supply it too; ratingsSweep(); integration(C::x): a connected analytics
//                 provider through the canonical metric x; salesReport()
//   dates         how days combine into a period: sum(), snapshot(), dailyAverage(),
//                 rollingUniqueCount(days)
//   categories    how a breakdown's categories relate to the total: sum, notComparable, unavailable
//   offered       offered(n): the n-th optional column the product offers (integration columns only
//                 while a provider is available); notOffered
// The arguments are read by MetricDescriptor.cpp (source, dates, offered as calls on
// metric_catalogue's helpers), by DailyMetric.h and DailyMetrics.h (name and availability).

// clang-format off
#define ORV_METRIC_CATALOGUE(ROW)                                                                                                            \
    /*  name                           availability     source                                                dates                  categories     offered     */ \
    ROW(impressions,                   reportedDays,    report(R::discoveryAndEngagementStandard),            sum(),                 sum,           notOffered)    \
    ROW(uniqueImpressions,             reportedDays,    report(R::discoveryAndEngagementStandard),            sum(),                 sum,           notOffered)    \
    ROW(pageViews,                     reportedDays,    report(R::discoveryAndEngagementStandard),            sum(),                 sum,           notOffered)    \
    ROW(firstTimeDownloads,            reportedDays,    reportOrSales(R::downloadsStandard),                  sum(),                 sum,           notOffered)    \
    ROW(redownloads,                   reportedDays,    report(R::downloadsStandard),                         sum(),                 sum,           notOffered)    \
    ROW(restores,                      reportedDays,    report(R::downloadsStandard),                         sum(),                 sum,           notOffered)    \
    ROW(preOrderDownloads,             reportedDays,    report(R::downloadsStandard),                         sum(),                 sum,           notOffered)    \
    ROW(preOrdersPlaced,               reportedDays,    report(R::preOrdersStandard),                         sum(),                 sum,           notOffered)    \
    ROW(preOrdersCanceled,             reportedDays,    report(R::preOrdersStandard),                         sum(),                 sum,           notOffered)    \
    ROW(units,                         reportedDays,    reportOrSales(R::purchasesStandard),                  sum(),                 sum,           notOffered)    \
    ROW(proceeds,                      reportedDays,    reportOrSales(R::purchasesStandard),                  sum(),                 sum,           notOffered)    \
    ROW(sales,                         reportedDays,    reportOrSales(R::purchasesStandard),                  sum(),                 sum,           notOffered)    \
    ROW(refunds,                       reportedDays,    reportOrSales(R::purchasesStandard),                  sum(),                 sum,           notOffered)    \
    ROW(refundedSales,                 reportedDays,    reportOrSales(R::purchasesStandard),                  sum(),                 sum,           notOffered)    \
    ROW(payingUsers,                   reportedDays,    report(R::purchasesStandard),                         dailyAverage(),        notComparable, notOffered)    \
    ROW(activeSubscriptions,           optionalReading, reportOrSales(R::subscriptionStateStandard),          snapshot(),            sum,           offered(10))   \
    ROW(paidSubscriptions,             optionalReading, reportOrSales(R::subscriptionStateStandard),          snapshot(),            sum,           offered(11))   \
    ROW(freeTrials,                    optionalReading, reportOrSales(R::subscriptionStateStandard),          snapshot(),            sum,           offered(12))   \
    ROW(installations,                 optionalReading, report(R::installationAndDeletionStandard),           sum(),                 sum,           offered(1))    \
    ROW(installationsExcludingUpdates, optionalReading, report(R::installationAndDeletionStandard),           sum(),                 sum,           notOffered)    \
    ROW(deletions,                     optionalReading, report(R::installationAndDeletionStandard),           sum(),                 sum,           offered(2))    \
    ROW(crashes,                       optionalReading, report(R::crashes),                                   sum(),                 sum,           offered(3))    \
    ROW(crashingDevices,               optionalReading, report(R::crashes),                                   dailyAverage(),        notComparable, offered(4))    \
    ROW(appStoreSessions,              optionalReading, report(R::sessionsStandard),                          sum(),                 sum,           offered(5))    \
    ROW(totalSessionDuration,          optionalReading, report(R::sessionsStandard),                          sum(),                 sum,           offered(6))    \
    ROW(uniqueDevices,                 optionalReading, report(R::sessionsStandard),                          dailyAverage(),        notComparable, offered(7))    \
    ROW(optInDownloadingUsers,         optionalReading, report(R::optIn),                                     sum(),                 unavailable,   offered(8))    \
    ROW(usersOptingIn,                 optionalReading, report(R::optIn),                                     sum(),                 unavailable,   offered(9))    \
    ROW(ratingCount,                   optionalReading, ratingsSweep(),                                       snapshot(),            unavailable,   offered(17))   \
    ROW(activeUsers,                   optionalReading, integration(C::dailyActiveUsers),                     rollingUniqueCount(1), unavailable,   offered(18))   \
    ROW(activeUsers7Day,               optionalReading, integration(C::weeklyActiveUsers),                    rollingUniqueCount(7), unavailable,   offered(19))   \
    ROW(activeUsers28Day,              optionalReading, integration(C::monthlyActiveUsers),                   rollingUniqueCount(28),unavailable,   offered(20))   \
    ROW(newUsers,                      optionalReading, integration(C::newUsers),                             sum(),                 unavailable,   offered(21))   \
    ROW(sessions,                      optionalReading, integration(C::sessions),                             sum(),                 unavailable,   offered(22))   \
    ROW(engagementDuration,            optionalReading, integration(C::engagementDuration),                   sum(),                 unavailable,   offered(23))   \
    ROW(subscriptionRenewals,          optionalReading, salesReport(),                                        sum(),                 unavailable,   offered(13))   \
    ROW(subscriptionRenewalsDue,       optionalReading, salesReport(),                                        sum(),                 unavailable,   offered(14))   \
    ROW(introOfferConversions,         optionalReading, salesReport(),                                        sum(),                 unavailable,   offered(15))   \
    ROW(introOffersEnded,              optionalReading, salesReport(),                                        sum(),                 unavailable,   offered(16))
// clang-format on
