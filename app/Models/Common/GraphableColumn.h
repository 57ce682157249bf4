#pragma once
// The one vocabulary of metric columns: what a timeline column, a highlight card, a graph tab, a
// comparison and the chat context can show. Either one of the 13 headline metrics (`metric` with a
// MetricKey) or one of 28 derived figures (ratios, per-day averages, subscription states, ratings,
// crash, usage and integration figures). Each column knows its titles, how a period combines its days,
// its value kind, its value over one period aggregate and that value's text, and which analytics
// report (and so which breakdown dimensions) carries it. Every fact comes from one table of rows,
// one per column.
//
// JSON (inside saved graph tabs): {"tag": <Tag raw value>, "metric": <MetricKey raw value>}, "metric"
// only for the headline metrics. `payingUsersPerDay` is written with the tag "payingUsers"; the older
// tag "salesPerWeek" is never written and reads as the Sales headline. A missing tag, an unknown tag,
// or a "metric" tag without a valid key fails the decoding.
//
// Pure values; any thread.
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Catalog/MetricKey.h"
#include "Catalog/MetricKind.h"
#include "Services/Aggregation/MetricsAggregator.h"

namespace orv {

namespace json {
class Object;
}

class GraphableColumn {
public:
    // The cases in declaration order; `metric` carries a MetricKey. Each derived case has its row in
    // the column table, in this order.
    enum class Case {
        metric,
        revenuePerDownload,
        activeSubs,
        paidSubs,
        freeTrials,
        retentionRate,
        introConversionRate,
        payingUsersPerDay,
        ratingCount,
        newRatings,
        ratingsPerThousand,
        crashes,
        crashRate,
        appStoreSessions,
        appStoreTimePerSession,
        appStoreSessionsPerActiveDevice,
        uniqueDevicesPerDay,
        newUserOptInRate,
        installations,
        deletions,
        crashingDevicesPerDay,
        activeUsers,
        activeUsers7Day,
        activeUsers28Day,
        stickiness,
        activationRate,
        sessionsPerUser,
        timePerSession,
        arpu,
    };

    // How a period combines a column's days: added up, a rate or per-day figure, or a level read at
    // the period's end. Raw values "total", "average", "latest".
    enum class Aggregation { total, average, latest };

    // The analytics report whose breakdowns carry the column, and the report's metric keys whose
    // sum is the column.
    struct SourceReports {
        QString report;
        QStringList metricKeys;
        bool operator==(const SourceReports&) const = default;
    };

    // The number of derived columns: the rows of the column table after the headline metrics.
    static const int derivedCount;

    // A headline metric column.
    constexpr GraphableColumn(MetricKey key) : m_index(int(MetricKey::Value(key))) {}
    // A derived column; `Case::metric` is not one (use the MetricKey form).
    static GraphableColumn derived(Case derivedCase);

    // The 13 headline metrics in MetricKey order, then the 28 derived columns in declaration order.
    static const QList<GraphableColumn>& allCases();

    Case columnCase() const;
    // The headline metric; nothing for a derived column.
    std::optional<MetricKey> metric() const;

    // The JSON tag ("metric", "payingUsers", ...).
    QString tag() const;
    // The case name of a derived column; "metric(<key>)" for a headline metric.
    QString description() const;

    // Display title: "Impressions", "TTR", "Page CR", "CR", "Sales", ..., "ARPU (28d)".
    QString title() const;
    // The title on highlight cards and in the chat context: the headline metrics' long titles
    // ("Tap-Through Rate", "Page conversion rate", "Conversion rate"), else title().
    QString cardTitle() const;
    Aggregation aggregation() const;
    static QString rawValue(Aggregation aggregation);
    MetricKind valueKind() const;
    std::optional<SourceReports> sourceReports() const;
    // The dimensions the column's report records, in BreakdownDimension::allCases() order; empty
    // without a source report.
    QList<BreakdownDimension> breakdownDimensions() const;

    // The column's value over one day's or one period's aggregate; nothing when a field it needs is
    // missing, a divisor is not positive, or a headline metric has no reported day.
    std::optional<double> value(const MetricsAggregator::Aggregate& aggregate) const;
    // A headline metric's figure in a period's metrics (redownloads: total minus first-time), without
    // asking whether it was reported.
    static std::optional<double> headlineFigure(MetricKey key, const PeriodMetrics& metrics);
    // The value's text in en_US, halves rounded away from zero; nothing only for a duration that is
    // negative or not finite.
    std::optional<QString> format(double value, const QString& currency) const;

    bool operator==(const GraphableColumn&) const = default;

    static GraphableColumn fromJson(const json::Object& object);
    QJsonObject toJson() const;

    // Position in allCases().
    int index() const { return m_index; }

private:
    struct Index {
        int value;
    };
    explicit constexpr GraphableColumn(Index index) : m_index(index.value) {}

    int m_index = 0;
};

inline size_t qHash(const GraphableColumn& column, size_t seed = 0) {
    return ::qHash(column.index(), seed);
}

}  // namespace orv
