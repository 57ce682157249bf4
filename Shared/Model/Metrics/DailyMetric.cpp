/*
 * Translates a metric column between its enum value, its text key and its catalogue row. The
 * enum's number links them: it is the position in kKeys and in MetricDescriptor::all(), so the
 * three orders must agree. The lookup map and the lists are built on first use and shared by later
 * calls.
 */
#include "Model/Metrics/DailyMetric.h"

#include <QHash>
#include <array>

#include "Catalog/MetricDescriptor.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// Entry i is the key of enum value i, so a new column takes the same place in both. Too many
// entries fail to compile, but too few would leave null pointers at the end.
constexpr std::array<const char16_t*, DailyMetric::count> kKeys = {
    u"impressions",
    u"uniqueImpressions",
    u"pageViews",
    u"firstTimeDownloads",
    u"redownloads",
    u"restores",
    u"preOrderDownloads",
    u"preOrdersPlaced",
    u"preOrdersCanceled",
    u"units",
    u"proceeds",
    u"sales",
    u"refunds",
    u"refundedSales",
    u"payingUsers",
    u"activeSubscriptions",
    u"paidSubscriptions",
    u"freeTrials",
    u"installations",
    u"installationsExcludingUpdates",
    u"deletions",
    u"crashes",
    u"crashingDevices",
    u"appStoreSessions",
    u"totalSessionDuration",
    u"uniqueDevices",
    u"optInDownloadingUsers",
    u"usersOptingIn",
    u"ratingCount",
    u"activeUsers",
    u"activeUsers7Day",
    u"activeUsers28Day",
    u"newUsers",
    u"sessions",
    u"engagementDuration",
    u"subscriptionRenewals",
    u"subscriptionRenewalsDue",
    u"introOfferConversions",
    u"introOffersEnded",
};

}  // namespace

std::optional<DailyMetric> DailyMetric::fromRawValue(const QString& rawValue) {
    // Built from kKeys, so both directions use the same texts: "units" is entry 9 and gives Value
    // 9, while "Units" gives nothing.
    static const QHash<QString, DailyMetric> byKey = [] {
        QHash<QString, DailyMetric> map;
        for (int i = 0; i < count; ++i) map.insert(QString::fromUtf16(kKeys[size_t(i)]), Value(i));
        return map;
    }();
    const auto it = byKey.constFind(rawValue);
    if (it == byKey.constEnd()) return std::nullopt;
    return *it;
}

QString DailyMetric::rawValue() const {
    return QString::fromUtf16(kKeys[size_t(m_value)]);
}

const QList<DailyMetric>& DailyMetric::allCases() {
    static const QList<DailyMetric> cases = [] {
        QList<DailyMetric> list;
        list.reserve(count);
        for (int i = 0; i < count; ++i) list.append(Value(i));
        return list;
    }();
    return cases;
}

const MetricDescriptor& DailyMetric::descriptor() const {
    return MetricDescriptor::all()[int(m_value)];
}

const QList<DailyMetric>& DailyMetric::summedReportMetrics() {
    static const QList<DailyMetric> metrics = [] {
        QList<DailyMetric> list;
        for (const MetricDescriptor& d : MetricDescriptor::all()) {
            // All three tests must hold: a column that combines over dates in another way, or that
            // may be absent on a day, must not be added up day by day.
            if (d.source.kind() == MetricSource::Kind::ascReport &&
                d.dates.kind() == DateCombination::Kind::sum &&
                d.availability == MetricAvailability::reportedDays)
                list.append(d.metric);
        }
        return list;
    }();
    return metrics;
}

// A value that is not a string already fails in decode. An unknown key throws too, rather than
// leaving the default impressions to pass as a real column.
DailyMetric DailyMetric::fromJsonValue(const QJsonValue& value, const QString& path) {
    const QString text = json::Coder<QString>::decode(value, path);
    if (auto metric = fromRawValue(text)) return *metric;
    throw json::DecodingError(
        json::DecodingError::dataCorrupted, path,
        QStringLiteral("Cannot initialize DailyMetric from invalid String value ") + text);
}

}  // namespace orv
