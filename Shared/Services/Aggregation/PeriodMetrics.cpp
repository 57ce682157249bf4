/*
 * Converts a period's figures to and from JSON by walking two tables that pair each key with a
 * pointer to the member it fills. Reading and writing share the tables, so a key cannot differ
 * between the two directions. A member added to the struct but to neither table still takes part
 * in equality, yet is lost when a record is stored and read back.
 */
#include "Services/Aggregation/PeriodMetrics.h"

#include <array>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// The member pointer's type decides which table a field fits: a std::optional member here does not
// compile, so a field that becomes optional has to move to the other table.
struct PlainField {
    const char* key;
    double PeriodMetrics::*member;
};

struct OptionalField {
    const char* key;
    std::optional<double> PeriodMetrics::*member;
};

using P = PeriodMetrics;

// The count is part of the type. A fourteenth row without raising it fails to compile, but
// removing a row without lowering it leaves a last element with a null key and a null member
// pointer, which both loops would use.
constexpr std::array<PlainField, 13> kPlainFields = {{
    {"impressions", &P::impressions},
    {"uniqueImpressions", &P::uniqueImpressions},
    {"pageViews", &P::pageViews},
    {"firstTimeDownloads", &P::firstTimeDownloads},
    {"totalDownloads", &P::totalDownloads},
    {"preOrders", &P::preOrders},
    {"preOrderDownloads", &P::preOrderDownloads},
    {"units", &P::units},
    {"revenue", &P::revenue},
    {"revenuePerDay", &P::revenuePerDay},
    {"payingUserDays", &P::payingUserDays},
    {"activationInstalls", &P::activationInstalls},
    {"activeUserDays", &P::activeUserDays},
}};

// The same rule for the count holds here. The keys are the stored names, so renaming one makes
// records already written read as absent for that figure, with no error.
constexpr std::array<OptionalField, 32> kOptionalFields = {{
    {"imprToPageView", &P::imprToPageView},
    {"pageViewToDownload", &P::pageViewToDownload},
    {"conversionRate", &P::conversionRate},
    {"proceeds", &P::proceeds},
    {"refunds", &P::refunds},
    {"refundedSales", &P::refundedSales},
    {"activeSubscriptions", &P::activeSubscriptions},
    {"paidSubscriptions", &P::paidSubscriptions},
    {"freeTrials", &P::freeTrials},
    {"installations", &P::installations},
    {"deletions", &P::deletions},
    {"crashes", &P::crashes},
    {"crashingDevicesPerDay", &P::crashingDevicesPerDay},
    {"appStoreSessions", &P::appStoreSessions},
    {"totalSessionDuration", &P::totalSessionDuration},
    {"appStoreSessionsPerActiveDevice", &P::appStoreSessionsPerActiveDevice},
    {"newUserOptInRate", &P::newUserOptInRate},
    {"crashRate", &P::crashRate},
    {"uniqueDevicesPerDay", &P::uniqueDevicesPerDay},
    {"ratingCount", &P::ratingCount},
    {"ratingCountBaseline", &P::ratingCountBaseline},
    {"ratingWindowDownloads", &P::ratingWindowDownloads},
    {"activeUsers", &P::activeUsers},
    {"activeUsers7Day", &P::activeUsers7Day},
    {"activeUsers28Day", &P::activeUsers28Day},
    {"activationNewUsers", &P::activationNewUsers},
    {"sessions", &P::sessions},
    {"engagementDuration", &P::engagementDuration},
    {"subscriptionRenewals", &P::subscriptionRenewals},
    {"subscriptionRenewalsDue", &P::subscriptionRenewalsDue},
    {"introOfferConversions", &P::introOfferConversions},
    {"introOffersEnded", &P::introOffersEnded},
}};

}  // namespace

PeriodMetrics PeriodMetrics::fromJson(const json::Object& object) {
    PeriodMetrics metrics;
    for (const PlainField& field : kPlainFields)
        metrics.*field.member = object.get<double>(QString::fromLatin1(field.key));
    // Absence is carried over, not turned into zero: a record with "refunds" 0 and one without the
    // key give periods that compare unequal.
    for (const OptionalField& field : kOptionalFields)
        metrics.*field.member = object.getOptional<double>(QString::fromLatin1(field.key));
    return metrics;
}

QJsonObject PeriodMetrics::toJson() const {
    json::ObjectBuilder builder;
    // QJsonObject orders its keys itself, so the order of the table rows does not show in the
    // result.
    for (const PlainField& field : kPlainFields)
        builder.set(QString::fromLatin1(field.key), this->*field.member);
    for (const OptionalField& field : kOptionalFields)
        builder.set(QString::fromLatin1(field.key), this->*field.member);
    return builder.build();
}

}  // namespace orv
