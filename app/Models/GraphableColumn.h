#pragma once
// A metric column of the timeline table, a highlight card or a graph tab: one of the headline metrics
// (`metric` with a MetricKey) or one of 28 derived figures. Two columns are the same when they are the
// same case and, for `metric`, the same key.
//
// JSON form: {"tag": <tag>} and, for the tag "metric" only, "metric": <MetricKey raw value>. Each case's
// tag is its own name except payingUsersPerDay, whose tag is "payingUsers". The old tag "salesPerWeek"
// is read as metric `revenue` and never written. An unknown tag does not decode.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "Catalog/MetricKey.h"

namespace orv {

namespace json {
class Object;
}

class GraphableColumn {
public:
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
    static constexpr int derivedCount = 28;

    // A headline metric column.
    constexpr GraphableColumn(MetricKey key) : m_case(Case::metric), m_metric(key) {}
    // A derived column; `Case::metric` is not one (use the MetricKey form).
    static GraphableColumn derived(Case derivedCase);

    Case columnCase() const { return m_case; }
    // The key of a `metric` column; nothing for a derived one.
    std::optional<MetricKey> metric() const;

    // The JSON tag of this column ("metric", "payingUsers", ...).
    QString tag() const;
    // The case name of a derived column; "metric(<key>)" for a metric column.
    QString description() const;
    // The 13 metric columns then the 28 derived ones, in declaration order.
    static const QList<GraphableColumn>& allCases();

    bool operator==(const GraphableColumn& other) const;

    static GraphableColumn fromJson(const json::Object& object);
    QJsonObject toJson() const;

private:
    constexpr GraphableColumn(Case derivedCase, MetricKey key) : m_case(derivedCase), m_metric(key) {}
    Case m_case;
    MetricKey m_metric;  // meaningful for Case::metric only
};

}  // namespace orv
