#include "app/Models/GraphableColumn.h"

#include <array>
#include <stdexcept>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

struct DerivedRow {
    GraphableColumn::Case derivedCase;
    const char* name;
    const char* tag;
};

using C = GraphableColumn::Case;
constexpr std::array<DerivedRow, GraphableColumn::derivedCount> kDerived = {{
    {C::revenuePerDownload, "revenuePerDownload", "revenuePerDownload"},
    {C::activeSubs, "activeSubs", "activeSubs"},
    {C::paidSubs, "paidSubs", "paidSubs"},
    {C::freeTrials, "freeTrials", "freeTrials"},
    {C::retentionRate, "retentionRate", "retentionRate"},
    {C::introConversionRate, "introConversionRate", "introConversionRate"},
    {C::payingUsersPerDay, "payingUsersPerDay", "payingUsers"},
    {C::ratingCount, "ratingCount", "ratingCount"},
    {C::newRatings, "newRatings", "newRatings"},
    {C::ratingsPerThousand, "ratingsPerThousand", "ratingsPerThousand"},
    {C::crashes, "crashes", "crashes"},
    {C::crashRate, "crashRate", "crashRate"},
    {C::appStoreSessions, "appStoreSessions", "appStoreSessions"},
    {C::appStoreTimePerSession, "appStoreTimePerSession", "appStoreTimePerSession"},
    {C::appStoreSessionsPerActiveDevice, "appStoreSessionsPerActiveDevice",
     "appStoreSessionsPerActiveDevice"},
    {C::uniqueDevicesPerDay, "uniqueDevicesPerDay", "uniqueDevicesPerDay"},
    {C::newUserOptInRate, "newUserOptInRate", "newUserOptInRate"},
    {C::installations, "installations", "installations"},
    {C::deletions, "deletions", "deletions"},
    {C::crashingDevicesPerDay, "crashingDevicesPerDay", "crashingDevicesPerDay"},
    {C::activeUsers, "activeUsers", "activeUsers"},
    {C::activeUsers7Day, "activeUsers7Day", "activeUsers7Day"},
    {C::activeUsers28Day, "activeUsers28Day", "activeUsers28Day"},
    {C::stickiness, "stickiness", "stickiness"},
    {C::activationRate, "activationRate", "activationRate"},
    {C::sessionsPerUser, "sessionsPerUser", "sessionsPerUser"},
    {C::timePerSession, "timePerSession", "timePerSession"},
    {C::arpu, "arpu", "arpu"},
}};

constexpr bool derivedInOrder() {
    for (size_t i = 0; i < kDerived.size(); ++i)
        if (int(kDerived[i].derivedCase) != int(i) + 1) return false;
    return true;
}
static_assert(derivedInOrder(), "one row per derived column, in declaration order");

const DerivedRow& rowOf(GraphableColumn::Case derivedCase) {
    return kDerived[size_t(derivedCase) - 1];
}

const QString kMetricTag = QStringLiteral("metric");
const QString kLegacySalesTag = QStringLiteral("salesPerWeek");

}  // namespace

GraphableColumn GraphableColumn::derived(Case derivedCase) {
    if (derivedCase == Case::metric)
        throw std::invalid_argument("GraphableColumn::derived needs a derived case");
    return GraphableColumn(derivedCase, MetricKey::impressions);
}

std::optional<MetricKey> GraphableColumn::metric() const {
    if (m_case != Case::metric) return std::nullopt;
    return m_metric;
}

QString GraphableColumn::tag() const {
    return m_case == Case::metric ? kMetricTag : QString::fromLatin1(rowOf(m_case).tag);
}

QString GraphableColumn::description() const {
    if (m_case == Case::metric) return QStringLiteral("metric(%1)").arg(m_metric.rawValue());
    return QString::fromLatin1(rowOf(m_case).name);
}

const QList<GraphableColumn>& GraphableColumn::allCases() {
    static const QList<GraphableColumn> cases = [] {
        QList<GraphableColumn> list;
        for (const MetricKey key : MetricKey::allCases()) list.append(GraphableColumn(key));
        for (const DerivedRow& row : kDerived) list.append(derived(row.derivedCase));
        return list;
    }();
    return cases;
}

bool GraphableColumn::operator==(const GraphableColumn& other) const {
    if (m_case != other.m_case) return false;
    return m_case != Case::metric || m_metric == other.m_metric;
}

GraphableColumn GraphableColumn::fromJson(const json::Object& object) {
    const QString tag = object.get<QString>(QStringLiteral("tag"));
    if (tag == kMetricTag) return GraphableColumn(object.get<MetricKey>(QStringLiteral("metric")));
    if (tag == kLegacySalesTag) return GraphableColumn(MetricKey::revenue);
    for (const DerivedRow& row : kDerived)
        if (tag == QLatin1String(row.tag)) return derived(row.derivedCase);
    throw json::DecodingError(json::DecodingError::dataCorrupted, object.pathOf(QStringLiteral("tag")),
                              QStringLiteral("Unknown column tag \"%1\"").arg(tag));
}

QJsonObject GraphableColumn::toJson() const {
    QJsonObject object{{QStringLiteral("tag"), tag()}};
    if (m_case == Case::metric) object.insert(QStringLiteral("metric"), m_metric.rawValue());
    return object;
}

}  // namespace orv
