/*
 * Turns three kinds of daily report into one shared map of app, day and figures. `map()` runs a
 * `Mapper` through the sales, subscription and event passes, then takes the result out. Each pass
 * goes through `KindReports` twice: the first reading gathers what must be known before any day is
 * summed, the second fills the covered days' keys and adds the rows. Passes reach a day's record
 * through `m_result[app][day]`, which creates it on first use, so figures of different kinds for
 * the same app and day meet in one record.
 */
#include "Services/SalesReports/SalesDayMapping.h"

#include <QHash>
#include <cmath>
#include <functional>

#include "Catalog/MetricDescriptor.h"

namespace orv {

namespace {

using Row = TSVTable::Row;

// Report cells lose spaces and tabs at both ends (Unicode space separators included), never more.
QString trimmedCell(const Row& row, const QString& column) {
    // A column the report lacks gives empty text, so callers test `isEmpty()` for both a missing
    // column and a blank cell.
    const std::optional<QString> cell = row[column];
    if (!cell) return {};
    const auto blank = [](QChar c) {
        return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    qsizetype start = 0;
    qsizetype end = cell->size();
    while (start < end && blank(cell->at(start))) ++start;
    while (end > start && blank(cell->at(end - 1))) --end;
    // For a cell of blanks only, `start` has reached `end` and the slice has length 0. A cell of
    // tab, space, "1F", space gives "1F".
    return cell->sliced(start, end - start);
}

double numberIn(const Row& row, const QString& column) {
    return row.number({column});
}

// A column the report does not have adds 0, so a report that names only some of the columns still
// sums those it has.
double sumOf(const Row& row, const QStringList& columns) {
    double sum = 0;
    for (const QString& column : columns) sum += numberIn(row, column);
    return sum;
}

// One kind's reports, read a day at a time. The first pass finds the days that read; the second
// reads only those again.
class KindReports {
public:
    // Keeps a reference, not a copy: the input must outlive this object.
    explicit KindReports(const SalesDayMapping::KindInput& input) : m_input(input) {}

    // Calls `visit(day, table)` for every day whose report reads, in day order.
    template <typename Visit>
    void firstPass(Visit&& visit) {
        m_readable.clear();
        // Calling an empty `std::function` would throw. A kind without a reader still gives its
        // empty days, and `report()` never gets as far as `read` because `m_readable` stays empty.
        if (!m_input.read) return;
        for (const QString& day : m_input.days) {
            std::optional<TSVTable> table = m_input.read(day);
            if (!table) continue;
            // Only the day's name is remembered. The table dies at the end of this turn of the
            // loop, so a visitor must copy what it wants to keep.
            m_readable.insert(day);
            visit(day, *table);
        }
    }
    // The days a report or the record of an empty day covers, ascending.
    std::set<QString> coveredDays() const {
        // A day that is both recorded as empty and readable counts once. A day whose report did
        // not read is covered only if it is also in `emptyDays`.
        std::set<QString> days = m_input.emptyDays;
        days.insert(m_readable.begin(), m_readable.end());
        return days;
    }
    // The day's report again; nothing for a day without one (or one that no longer reads).
    std::optional<TSVTable> report(const QString& day) const {
        // Days that failed in the first pass are not tried again. A day that fails only now is
        // still in `coveredDays()`, so it keeps its filled keys but gets no sums.
        if (!m_readable.count(day)) return std::nullopt;
        return m_input.read(day);
    }

private:
    const SalesDayMapping::KindInput& m_input;
    std::set<QString> m_readable;
};

// Adds the requested apps that have a row of the kind in `table` to `apps`.
void collectAppsWithRows(const TSVTable& table, const QSet<QString>& appIDs, QSet<QString>& apps) {
    // Identifiers are compared after trimming, the same way the summing loops look them up;
    // otherwise an app could be collected here and missed there.
    const QString column = QStringLiteral("App Apple ID");
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const QString app = trimmedCell(table.row(i), column);
        if (appIDs.contains(app)) apps.insert(app);
    }
}

// Holds the sums of one `map()` call. The app set and the rates are references to the caller's
// arguments, so it must not outlive that call.
class Mapper {
public:
    Mapper(const QSet<QString>& appIDs, const ExchangeRates& rates)
        : m_appIDs(appIDs), m_rates(rates), m_dates(rates.sortedDates()) {}

    // Adds up the sales reports. The SKU table has to be complete before the first row is summed:
    // a purchase on day 2 whose app row appears only on day 5 is still matched to its app.
    void salesPass(const SalesDayMapping::KindInput& input) {
        // In-app purchases name their app by its SKU in "Parent Identifier", possibly on another day.
        QHash<QString, QString> appBySKU;
        KindReports reports(input);
        reports.firstPass([&](const QString&, const TSVTable& table) {
            for (qsizetype i = 0; i < table.rows.size(); ++i) {
                const Row row = table.row(i);
                const QString sku = trimmedCell(row, QStringLiteral("SKU"));
                const QString appleID = trimmedCell(row, QStringLiteral("Apple Identifier"));
                // Only a row without a parent describes an app, so purchases never enter the table
                // under their own SKU. If a SKU turns up more than once, the row read last wins.
                // Apps that were not requested are entered too; `salesRow` filters them out.
                if (trimmedCell(row, QStringLiteral("Parent Identifier")).isEmpty() && !sku.isEmpty() &&
                    !appleID.isEmpty())
                    appBySKU.insert(sku, appleID);
            }
        });

        // Every requested app gets the sales keys on every covered day, with or without rows. The
        // other two passes do this only for apps that have rows of their kind.
        for (const QString& day : reports.coveredDays()) {
            for (const QString& app : m_appIDs)
                m_result[app][day].fillMissing(SalesDayMapping::salesMetrics());
            const std::optional<TSVTable> table = reports.report(day);
            // A day recorded as empty has no table; its filled keys are all it gets.
            if (!table) continue;
            for (qsizetype i = 0; i < table->rows.size(); ++i) salesRow(table->row(i), day, appBySKU);
        }
    }

    void subscriptionPass(const SalesDayMapping::KindInput& input) {
        // No column may stand in both this list and `freeColumns`: active subscriptions are the
        // sum of the two, so a shared column would count twice.
        static const QStringList paidColumns = {
            QStringLiteral("Active Standard Price Subscriptions"),
            QStringLiteral("Active Pay Up Front Introductory Offer Subscriptions"),
            QStringLiteral("Active Pay As You Go Introductory Offer Subscriptions"),
            QStringLiteral("Pay Up Front Promotional Offer Subscriptions"),
            QStringLiteral("Pay As You Go Promotional Offer Subscriptions"),
            QStringLiteral("Pay Up Front Offer Code Subscriptions"),
            QStringLiteral("Pay As You Go Offer Code Subscriptions"),
            QStringLiteral("Pay Up Front Win-back Offers"),
            QStringLiteral("Pay As You Go Win-back Offers"),
        };
        static const QStringList freeColumns = {
            QStringLiteral("Active Free Trial Introductory Offer Subscriptions"),
            QStringLiteral("Free Trial Promotional Offer Subscriptions"),
            QStringLiteral("Free Trial Offer Code Subscriptions"),
            QStringLiteral("Free Trial Win-back Offers"),
        };
        // Complete before any day is filled, so an app whose first row is on day 9 has its keys
        // from the first covered day on.
        QSet<QString> apps;
        KindReports reports(input);
        reports.firstPass(
            [&](const QString&, const TSVTable& table) { collectAppsWithRows(table, m_appIDs, apps); });
        for (const QString& day : reports.coveredDays()) {
            for (const QString& app : apps)
                m_result[app][day].fillMissing(SalesDayMapping::subscriptionMetrics());
            const std::optional<TSVTable> table = reports.report(day);
            if (!table) continue;
            for (qsizetype i = 0; i < table->rows.size(); ++i) {
                const Row row = table->row(i);
                const QString app = trimmedCell(row, QStringLiteral("App Apple ID"));
                // `apps` holds requested apps only, so this one test also drops rows of apps
                // nobody asked for.
                if (!apps.contains(app)) continue;
                const double paid = sumOf(row, paidColumns);
                const double free = sumOf(row, freeColumns);
                const auto territory = row[QStringLiteral("Country")];
                const auto device = row[QStringLiteral("Device")];
                SalesReportDay& record = m_result[app][day];
                // With 42 in the paid columns and 5 in the free ones, the row adds 47 active, 42
                // paid and 5 trials.
                record.add(DailyMetric::activeSubscriptions, paid + free, territory, device);
                record.add(DailyMetric::paidSubscriptions, paid, territory, device);
                record.add(DailyMetric::freeTrials, free, territory, device);
            }
        }
    }

    void eventPass(const SalesDayMapping::KindInput& input) {
        QSet<QString> apps;
        KindReports reports(input);
        reports.firstPass(
            [&](const QString&, const TSVTable& table) { collectAppsWithRows(table, m_appIDs, apps); });
        for (const QString& day : reports.coveredDays()) {
            for (const QString& app : apps) {
                SalesReportDay& record = m_result[app][day];
                record.fillMissing(SalesDayMapping::eventMetricList());
                // An empty list marks a covered day on which nothing happened. `eventRow` also
                // dereferences this optional without a test, so it must be set before the day's
                // rows are added.
                if (!record.subscriptionEvents) record.subscriptionEvents.emplace();
            }
            const std::optional<TSVTable> table = reports.report(day);
            if (!table) continue;
            for (qsizetype i = 0; i < table->rows.size(); ++i) {
                const Row row = table->row(i);
                const QString app = trimmedCell(row, QStringLiteral("App Apple ID"));
                if (apps.contains(app)) eventRow(row, m_result[app][day]);
            }
        }
    }

    // Moves the sums out, so it must be the last call on the mapper.
    SalesDayMapping::Result take() { return std::move(m_result); }

private:
    // Adds one sales row to its app's day. A row can count as a download, as a purchase, as both
    // or as neither.
    void salesRow(const Row& row, const QString& day, const QHash<QString, QString>& appBySKU) {
        const QString parent = trimmedCell(row, QStringLiteral("Parent Identifier"));
        QString app;
        if (!parent.isEmpty()) {
            const auto found = appBySKU.constFind(parent);
            // A purchase whose parent SKU no readable report ties to an app cannot be assigned, so
            // the row is dropped.
            if (found == appBySKU.constEnd()) return;
            app = *found;
        } else {
            app = trimmedCell(row, QStringLiteral("Apple Identifier"));
        }
        if (!m_appIDs.contains(app)) return;

        const QString productType = trimmedCell(row, QStringLiteral("Product Type Identifier"));
        const double units = numberIn(row, QStringLiteral("Units"));
        const double price = numberIn(row, QStringLiteral("Customer Price"));
        const auto territory = row[QStringLiteral("Country Code")];
        const auto device = row[QStringLiteral("Device")];
        SalesReportDay& record = m_result[app][day];

        // Only positive units count, so a returned copy does not lower the downloads.
        if (SalesDayMapping::downloadProductTypes().contains(productType) && units > 0)
            record.add(DailyMetric::firstTimeDownloads, units, territory, device);
        const bool purchase = productType.startsWith(QLatin1String("IA")) ||
                              productType.startsWith(QLatin1String("FI")) || price != 0;
        // A free download ends here: type "1" with 5 units at price 0 adds 5 downloads and no
        // units sold.
        if (!purchase || units == 0) return;

        record.add(DailyMetric::units, units, territory, device);
        // Units are net and refunds are positive: rows of 3 and -1 give 2 units and 1 refund.
        if (units < 0) record.add(DailyMetric::refunds, -units, territory, device);

        // The sign comes from the units alone. A refund given as price -4.99 and units -1 would
        // otherwise multiply to a sale of +4.99 instead of -4.99.
        const double gross = std::abs(price) * units;
        // Zero needs no conversion and is added even when the currency has no rate. Without a rate
        // a nonzero amount becomes empty and is left out, while the units above stay counted.
        std::optional<double> sales = 0.0;
        if (gross != 0) {
            const auto rate =
                m_rates.rate(trimmedCell(row, QStringLiteral("Customer Currency")), day, m_dates);
            // Rates are currency units per US dollar, hence the division: 18 at a rate of 0.9
            // gives 20.
            sales = rate ? std::optional<double>(gross / *rate) : std::nullopt;
        }
        if (sales) {
            record.add(DailyMetric::sales, *sales, territory, device);
            if (units < 0) record.add(DailyMetric::refundedSales, -*sales, territory, device);
        }

        // Proceeds have their own currency column and so their own rate lookup; they can be added
        // when the sales amount could not be, and the reverse. 3 units at 2.10 with a rate of 0.84
        // give 7.50.
        const double net = units * numberIn(row, QStringLiteral("Developer Proceeds"));
        if (net == 0) {
            record.add(DailyMetric::proceeds, 0, territory, device);
        } else if (const auto rate =
                       m_rates.rate(trimmedCell(row, QStringLiteral("Currency of Proceeds")), day, m_dates)) {
            record.add(DailyMetric::proceeds, net / *rate, territory, device);
        }
    }

    // Adds one event row twice over: to the metrics its event stands for and to the day's event
    // list. `record.subscriptionEvents` must already hold a list.
    static void eventRow(const Row& row, SalesReportDay& record) {
        const QString event = trimmedCell(row, QStringLiteral("Event"));
        const double quantity = numberIn(row, QStringLiteral("Quantity"));
        if (event.isEmpty() || quantity == 0) return;
        const QString offerType = trimmedCell(row, QStringLiteral("Subscription Offer Type"));
        const bool hasOfferType = !offerType.isEmpty();
        // An offer type alone does not make the offer introductory; a promotional offer ID or an
        // offer name marks it as another sort.
        const bool introductory = hasOfferType &&
                                  trimmedCell(row, QStringLiteral("Promotional Offer ID")).isEmpty() &&
                                  trimmedCell(row, QStringLiteral("Subscription Offer Name")).isEmpty();
        const auto territory = row[QStringLiteral("Country")];
        for (DailyMetric metric : SalesDayMapping::eventMetrics(event, introductory, hasOfferType))
            record.add(metric, quantity, territory, row[QStringLiteral("Device")]);

        SubscriptionEventCount key;
        key.event = event;
        if (hasOfferType) key.offerType = offerType;
        key.subscription = trimmedCell(row, QStringLiteral("Subscription Name"));
        key.territory = trimmedCell(row, QStringLiteral("Country"));
        QList<SubscriptionEventCount>& events = *record.subscriptionEvents;
        // The device is not part of the key, so 3 renewals on one device and 2 on another,
        // otherwise alike, become one entry of 5. Entries keep the order in which they first
        // appeared.
        for (SubscriptionEventCount& entry : events) {
            if (entry.event == key.event && entry.offerType == key.offerType &&
                entry.subscription == key.subscription && entry.territory == key.territory) {
                entry.count += quantity;
                return;
            }
        }
        key.count = quantity;
        events.append(key);
    }

    const QSet<QString>& m_appIDs;
    const ExchangeRates& m_rates;
    // Worked out once, because each rate lookup takes the date list.
    const QStringList m_dates;
    SalesDayMapping::Result m_result;
};

}  // namespace

SalesDayMapping::Result SalesDayMapping::map(const KindInput& sales, const KindInput& subscription,
                                             const KindInput& subscriptionEvent, const QSet<QString>& appIDs,
                                             const ExchangeRates& rates) {
    Mapper mapper(appIDs, rates);
    mapper.salesPass(sales);
    mapper.subscriptionPass(subscription);
    mapper.eventPass(subscriptionEvent);
    return mapper.take();
}

// A renewal counts as both due and done, a lost one only as due: 90 "Renew" and 10 "Cancel"
// without an offer give 90 renewals of 100 due. Introductory offers work the same way with
// conversions and offers ended.
QList<DailyMetric> SalesDayMapping::eventMetrics(const QString& event, bool isIntroductoryOffer,
                                                 bool hasOfferType) {
    if (event == QLatin1String("Renew"))
        return {DailyMetric::subscriptionRenewals, DailyMetric::subscriptionRenewalsDue};
    // A cancellation under an offer is not a renewal due. If the offer is introductory it reaches
    // the offers-ended case below; under any other offer it counts for nothing.
    if (event == QLatin1String("Cancel") && !hasOfferType) return {DailyMetric::subscriptionRenewalsDue};
    if (event == QLatin1String("Billing Retry from Paid Subscription"))
        return {DailyMetric::subscriptionRenewalsDue};
    if (event == QLatin1String("Paid Subscription from Introductory Offer") ||
        (event == QLatin1String("Renewal from Billing Retry") && isIntroductoryOffer))
        return {DailyMetric::introOfferConversions, DailyMetric::introOffersEnded};
    if ((event == QLatin1String("Cancel") && isIntroductoryOffer) ||
        event == QLatin1String("Billing Retry from Introductory Offer"))
        return {DailyMetric::introOffersEnded};
    // Other events, such as "Renewal from Billing Retry" outside an introductory offer, move no
    // metric but still enter the day's event list.
    return {};
}

const QSet<QString>& SalesDayMapping::downloadProductTypes() {
    static const QSet<QString> types = {QStringLiteral("1"), QStringLiteral("1F"), QStringLiteral("1T"),
                                        QStringLiteral("F1")};
    return types;
}

namespace {

// The catalogue's columns that `belongs` picks, in catalogue order.
QList<DailyMetric> catalogueMetrics(const std::function<bool(const MetricDescriptor&)>& belongs) {
    // The callers keep the list in a static, so the catalogue is walked once for each of them.
    QList<DailyMetric> metrics;
    for (const MetricDescriptor& d : MetricDescriptor::all())
        if (belongs(d)) metrics.append(d.metric);
    return metrics;
}

}  // namespace

// Lists only what a report cannot do without. The other columns read by the passes may be missing
// and then count as empty or 0.
const QStringList& SalesDayMapping::reportColumns(SalesReportKind kind) {
    static const QStringList sales{QStringLiteral("Apple Identifier"),
                                   QStringLiteral("Product Type Identifier"), QStringLiteral("Units")};
    static const QStringList subscription{QStringLiteral("App Apple ID"),
                                          QStringLiteral("Active Standard Price Subscriptions")};
    static const QStringList events{QStringLiteral("App Apple ID"), QStringLiteral("Event"),
                                    QStringLiteral("Quantity")};
    switch (kind) {
        case SalesReportKind::sales:
            return sales;
        case SalesReportKind::subscription:
            return subscription;
        case SalesReportKind::subscriptionEvent:
            return events;
    }
    return sales;
}

// This list and `subscriptionMetrics()` split the sales-coverable columns by source report, so no
// metric is in both and none is left out.
const QList<DailyMetric>& SalesDayMapping::salesMetrics() {
    static const QList<DailyMetric> metrics = catalogueMetrics([](const MetricDescriptor& d) {
        return d.salesCoverable && d.sourceReport != AnalyticsReport::subscriptionStateStandard;
    });
    return metrics;
}

const QList<DailyMetric>& SalesDayMapping::subscriptionMetrics() {
    static const QList<DailyMetric> metrics = catalogueMetrics([](const MetricDescriptor& d) {
        return d.salesCoverable && d.sourceReport == AnalyticsReport::subscriptionStateStandard;
    });
    return metrics;
}

const QList<DailyMetric>& SalesDayMapping::eventMetricList() {
    static const QList<DailyMetric> metrics = catalogueMetrics(
        [](const MetricDescriptor& d) { return d.source.kind() == MetricSource::Kind::salesReport; });
    return metrics;
}

}  // namespace orv
