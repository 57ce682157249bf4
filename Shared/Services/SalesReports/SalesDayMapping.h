#pragma once
// Maps one account's archived daily reports into per-app, per-day figures (SalesReportDay): the
// sales report gives downloads, units, refunds and the amounts in US dollars; the subscription report
// the active, paid and free-trial subscriptions; the subscription-event report renewals,
// introductory offers and the day's event list. A metric key is set on a day exactly when a report
// of its kind covers it (an archived table or a day recorded as having no report) and, for the two
// subscription kinds, when the app has rows of that kind anywhere in the archive.
//
// Pure computation over tables in memory: no state survives a call, nothing is written, nothing is
// thrown. Cells that are missing or do not read as numbers count as empty text or 0. Safe on any
// thread; the sales projection runs it off the main thread.
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <set>

#include "Catalog/DailyMetric.h"
#include "Model/Sales/ExchangeRates.h"
#include "Model/Sales/SalesReportDay.h"
#include "Services/Formats/TSVTable.h"

namespace orv {

class SalesDayMapping {
public:
    SalesDayMapping() = delete;

    // One kind's share of the archive: its parsed reports by day and the days it has no report for.
    struct KindInput {
        std::map<QString, TSVTable> tables;
        std::set<QString> emptyDays;
    };
    // App identifier -> day -> figures; an app that got no day is absent.
    using Result = std::map<QString, std::map<QString, SalesReportDay>>;

    static Result map(const KindInput& sales, const KindInput& subscription,
                      const KindInput& subscriptionEvent, const QSet<QString>& appIDs,
                      const ExchangeRates& rates);

    // The metrics one subscription-event row adds its quantity to (possibly none).
    static QList<DailyMetric> eventMetrics(const QString& event, bool isIntroductoryOffer, bool hasOfferType);
    // Product type identifiers counted as first-time downloads: "1", "1F", "1T", "F1".
    static const QSet<QString>& downloadProductTypes();

    // The columns each kind of report gives, from the catalogue: the sales-coverable columns of the
    // sales report and of the subscription report, and the subscription events' own columns.
    static const QList<DailyMetric>& salesMetrics();
    static const QList<DailyMetric>& subscriptionMetrics();
    static const QList<DailyMetric>& eventMetricList();
};

}  // namespace orv
