#pragma once
// Maps one account's archived daily reports into per-app, per-day figures (SalesReportDay): the
// sales report gives downloads, units, refunds and the amounts in US dollars; the subscription report
// the active, paid and free-trial subscriptions; the subscription-event report renewals,
// introductory offers and the day's event list. A metric key is set on a day exactly when a report
// of its kind covers it (an archived table or a day recorded as having no report) and, for the two
// subscription kinds, when the app has rows of that kind anywhere in the archive.
//
// The archive is read one day's report at a time, straight into the sums: a year of reports is
// never held parsed at once (a parsed table takes many times its text). Each day is read twice, once
// for what spans days (the apps of in-app purchase SKUs, the apps that have rows of a kind) and once
// to add it up. No state survives a call, nothing is written, nothing is thrown. Cells that are
// missing or do not read as numbers count as empty text or 0. Safe on any thread; the sales
// projection runs it off the main thread.
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "Catalog/DailyMetric.h"
#include "Model/Sales/ExchangeRates.h"
#include "Model/Sales/SalesReportDay.h"
#include "Model/Sales/SalesReportKind.h"
#include "Services/Formats/TSVTable.h"

namespace orv {

class SalesDayMapping {
public:
    SalesDayMapping() = delete;

    // One kind's share of the archive: the days it has a report for, how to read one day's report
    // (nothing for a day that cannot be read: it is left out, as if it had no report), and the days
    // known to have no report.
    struct KindInput {
        QStringList days;
        std::function<std::optional<TSVTable>(const QString& day)> read;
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

    // The columns a report of the kind is told by: those that name a row's app and count it. A table
    // whose header lacks one of them is no report of the kind (another kind's, a page, plain text).
    static const QStringList& reportColumns(SalesReportKind kind);

    // The columns each kind of report gives, from the catalogue: the sales-coverable columns of the
    // sales report and of the subscription report, and the subscription events' own columns.
    static const QList<DailyMetric>& salesMetrics();
    static const QList<DailyMetric>& subscriptionMetrics();
    static const QList<DailyMetric>& eventMetricList();
};

}  // namespace orv
