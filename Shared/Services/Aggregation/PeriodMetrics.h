#pragma once
// The numbers of one period of an app's days, as MetricsAggregator works them out from the app's day
// map: counts summed over the days, every ratio taken of the period's sums (never an average of
// daily ratios), snapshot-like values (subscriptions, rating count, active users) from the latest day
// that has them. Timeline rows, highlight cards, charts, the MCP server's period bodies and the AI
// reports all read periods through this record.
//
// A plain value. Equality is field by field; two absent values are equal, absent and present are not.
//
// JSON form (inside a stored comparison span): one object keyed by the field names. The 13 plain
// numbers are always written and required on reading; an optional number is written only when
// present and reads as absent when missing or null. A non-finite number fails writing with
// json::EncodingError.
#include <QJsonObject>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct PeriodMetrics {
    double impressions = 0;
    double uniqueImpressions = 0;
    double pageViews = 0;
    std::optional<double> imprToPageView;
    double firstTimeDownloads = 0;
    // First-time downloads plus redownloads; restores are no new download.
    double totalDownloads = 0;
    // Pre-orders placed less those cancelled.
    double preOrders = 0;
    double preOrderDownloads = 0;
    std::optional<double> pageViewToDownload;
    std::optional<double> conversionRate;
    double units = 0;
    // The summed `sales` column.
    double revenue = 0;
    double revenuePerDay = 0;
    std::optional<double> proceeds;
    std::optional<double> refunds;
    std::optional<double> refundedSales;
    double payingUserDays = 0;
    std::optional<double> activeSubscriptions;
    std::optional<double> paidSubscriptions;
    std::optional<double> freeTrials;
    std::optional<double> installations;
    std::optional<double> deletions;
    std::optional<double> crashes;
    std::optional<double> crashingDevicesPerDay;
    std::optional<double> appStoreSessions;
    std::optional<double> totalSessionDuration;
    std::optional<double> appStoreSessionsPerActiveDevice;
    std::optional<double> newUserOptInRate;
    std::optional<double> crashRate;
    std::optional<double> uniqueDevicesPerDay;
    // Latest rating count of the period, the last one before it, and the first-time downloads
    // between the two (the denominator of a ratings rate).
    std::optional<double> ratingCount;
    std::optional<double> ratingCountBaseline;
    std::optional<double> ratingWindowDownloads;
    std::optional<double> activeUsers;
    std::optional<double> activeUsers7Day;
    std::optional<double> activeUsers28Day;
    std::optional<double> activationNewUsers;
    double activationInstalls = 0;
    std::optional<double> sessions;
    std::optional<double> engagementDuration;
    double activeUserDays = 0;
    std::optional<double> subscriptionRenewals;
    std::optional<double> subscriptionRenewalsDue;
    std::optional<double> introOfferConversions;
    std::optional<double> introOffersEnded;

    bool operator==(const PeriodMetrics&) const = default;

    static PeriodMetrics fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
