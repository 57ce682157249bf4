#pragma once
// The model behind the Territories tab: for one app and a range (last 7, 30, 90, 365 days or all
// time), per App Store territory, impressions, unique page views, conversion rate, first-time
// downloads, redownloads and sales, with the same figures for the period just before, the columns
// that have data, the totals and the days the territory breakdown does not cover. The conversion rate
// is computed per territory from five reads. Also the map's colour scale and legend.
//
// build() reads nothing itself: the caller passes a reader (the tab passes territoryBreakdown() over
// the app's breakdown totals). It runs on the calling thread; the tab runs it off the main thread.
// Everything else is pure.
#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

#include "Catalog/MetricKind.h"
#include "Services/Aggregation/MetricsAggregator.h"
#include "Services/Analytics/BreakdownTotals.h"
#include "app/Models/Common/GraphableColumn.h"
#include "platform/TextEnum.h"

namespace orv {

struct TerritoryReport {
    // The period the tab shows; its raw value ("last7", ..., "allTime") is what the window state stores.
    class Range : public TextEnum<Range> {
    public:
        enum Value { last7, last30, last90, last365, allTime };
        static constexpr int count = allTime + 1;
        static constexpr auto kRawValues =
            enumTexts<count>(u"last7", u"last30", u"last90", u"last365", u"allTime");

        constexpr Range() = default;
        constexpr Range(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // 7, 30, 90, 365; 0 for all time.
        int length() const;

    private:
        Value m_value = last30;
    };

    // A figure of the table; its raw value (the case name) is the stored sort column.
    class Column : public TextEnum<Column> {
    public:
        enum Value { impressions, pageViews, conversionRate, firstTimeDownloads, redownloads, sales };
        static constexpr int count = sales + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"impressions", u"pageViews", u"conversionRate",
                                                            u"firstTimeDownloads", u"redownloads", u"sales");

        constexpr Column() = default;
        constexpr Column(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // "Impressions", "Unique page views", "Conversion rate", ...
        QString title() const;
        // What a graph of the column shows (`sales` is the Sales headline).
        GraphableColumn graphableColumn() const;
        MetricKind kind() const;

    private:
        Value m_value = firstTimeDownloads;
    };

    struct Period {
        QString start;
        QString end;
        bool operator==(const Period&) const = default;
    };

    struct Row {
        // Two-letter region code as the breakdown reports it.
        QString code;
        QMap<Column, double> current;
        QMap<Column, double> previous;
        bool operator==(const Row&) const = default;
    };

    // What a reader gives for one report, metric list and day range: day -> territory -> the sum of
    // the metrics, for the days that have data, and the days on which the breakdown does not record
    // territories. Nothing when the data is unavailable.
    struct Read {
        std::map<QString, std::map<QString, double>> byDay;
        QSet<QString> uncovered;
    };
    using Reader = std::function<std::optional<Read>(const QString& report, const QStringList& metrics,
                                                     const QString& from, const QString& through)>;

    Period period;
    // The same number of days just before; absent for all time and when the data does not reach back.
    std::optional<Period> previousPeriod;
    // One per territory with a current figure other than 0, by code.
    QList<Row> rows;
    // The columns with data in the period, in table order.
    QList<Column> columns;
    // Per column, the sum of the territories' current figures; never the conversion rate.
    QMap<Column, double> totals;
    // Per shown column, the period's days without a territory breakdown; only counts above 0.
    QMap<Column, int> uncoveredDays;

    // The period ending on `latest` (its start not before `earliest`) and the one before it.
    static std::pair<Period, std::optional<Period>> periods(Range range, const QString& earliest,
                                                            const QString& latest);

    static TerritoryReport build(Range range, const QString& earliest, const QString& latest,
                                 const Reader& read);

    // Whether `a` sorts before `b` by a column: rows with a number first (smaller first when
    // ascending, larger otherwise), then rows whose figure is not a number, then rows without one;
    // ties by the territories' display names, ascending. A strict weak order.
    static bool rowPrecedes(const Row& a, const Row& b, Column column, bool ascending);
    // The change of a row's figure against the previous period; nothing without both figures, or
    // with a negative one outside rates.
    static std::optional<MetricsAggregator::Change> change(Column column, const QString& currency,
                                                           const QMap<Column, double>& current,
                                                           const QMap<Column, double>& previous);
    // The row's fraction of the column's total; nothing for rates and when either is not above 0.
    std::optional<double> share(const QMap<Column, double>& current, Column column) const;

    bool operator==(const TerritoryReport&) const = default;
};

// The reader the Territories tab passes: the app's breakdown totals split by territory, or nothing
// when they are unavailable.
std::optional<TerritoryReport::Read> territoryBreakdown(const QString& report, const QStringList& metrics,
                                                        const QString& from, const QString& through,
                                                        const BreakdownTotals::Inputs& inputs);

// The nearest of p, 2p, 5p and 10p (p the power of ten at or below x) on a logarithmic scale, the
// smaller on a tie. x must be above 0.
double niceScaleStep(double x);

// A legend value: rates as a percentage with as many decimals as a small value needs ("12%",
// "0.05%"), money with the currency symbol and no ".00", others whole.
QString legendValueText(double value, MetricKind kind, const QString& currency);

// The territory map's colour scale: up to five ascending positive breaks (legend lower bounds).
struct TerritoryMapScale {
    QList<double> breaks;
    MetricKind kind;

    // From the positive finite values: the smallest (at least 1 for counts), then up to four 1-2-5
    // steps towards the largest.
    static TerritoryMapScale fromValues(const QList<double>& values, MetricKind kind);

    // The highest break the value reaches (0 below the first); nothing for no value, 0, a negative
    // value or no breaks.
    std::optional<int> bucket(std::optional<double> value) const;
    // The colour step 0 to 4 of a bucket; 2 with fewer than two breaks.
    int shade(int bucket) const;
    // One label per break: "1–4", "5–19", "20+" for counts; "Under $2", "$2–$10", "$10+" otherwise.
    QStringList legendLabels(const QString& currency) const;

    bool operator==(const TerritoryMapScale& other) const {
        return breaks == other.breaks && MetricKind::Value(kind) == MetricKind::Value(other.kind);
    }
};

}  // namespace orv
