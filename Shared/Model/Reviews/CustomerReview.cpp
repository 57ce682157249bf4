#include "Model/Reviews/CustomerReview.h"

#include "Catalog/BreakdownDimension.h"
#include "platform/CanonicalText.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {
constexpr auto kDates = json::DateForm::iso8601;
using canonicalText::equal;
}  // namespace

bool CustomerReview::Response::operator==(const Response& o) const {
    return equal(id, o.id) && equal(body, o.body) && lastModifiedDate == o.lastModifiedDate &&
           equal(state, o.state);
}

CustomerReview::Response CustomerReview::Response::fromJson(const json::Object& o) {
    return {o.get<QString>(QStringLiteral("id")), o.get<QString>(QStringLiteral("body")),
            o.getOptionalDate(QStringLiteral("lastModifiedDate"), kDates),
            o.getOptional<QString>(QStringLiteral("state"))};
}

QJsonObject CustomerReview::Response::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("id"), id)
        .set(QStringLiteral("body"), body)
        .setDate(QStringLiteral("lastModifiedDate"), lastModifiedDate, kDates)
        .set(QStringLiteral("state"), state);
    return b;
}

bool CustomerReview::operator==(const CustomerReview& o) const {
    return equal(id, o.id) && rating == o.rating && equal(title, o.title) && equal(body, o.body) &&
           equal(reviewerNickname, o.reviewerNickname) && createdDate == o.createdDate &&
           equal(territory, o.territory) && equal(versionID, o.versionID) &&
           equal(versionString, o.versionString) && equal(platform, o.platform) && response == o.response;
}

std::optional<QString> CustomerReview::territoryName() const {
    if (!territory || territory->isEmpty()) return std::nullopt;
    return BreakdownDimension(BreakdownDimension::territory).displayValue(*territory);
}

CustomerReview CustomerReview::fromJson(const json::Object& o) {
    CustomerReview r;
    r.id = o.get<QString>(QStringLiteral("id"));
    r.rating = o.get<qint64>(QStringLiteral("rating"));
    r.title = o.getOptional<QString>(QStringLiteral("title"));
    r.body = o.getOptional<QString>(QStringLiteral("body"));
    r.reviewerNickname = o.getOptional<QString>(QStringLiteral("reviewerNickname"));
    r.createdDate = o.getDate(QStringLiteral("createdDate"), kDates);
    r.territory = o.getOptional<QString>(QStringLiteral("territory"));
    r.versionID = o.getOptional<QString>(QStringLiteral("versionID"));
    r.versionString = o.getOptional<QString>(QStringLiteral("versionString"));
    r.platform = o.getOptional<QString>(QStringLiteral("platform"));
    r.response = o.getOptional<Response>(QStringLiteral("response"));
    return r;
}

QJsonObject CustomerReview::toJson() const {
    json::ObjectBuilder b;
    b.set(QStringLiteral("id"), id)
        .set(QStringLiteral("rating"), rating)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("body"), body)
        .set(QStringLiteral("reviewerNickname"), reviewerNickname)
        .setDate(QStringLiteral("createdDate"), createdDate, kDates)
        .set(QStringLiteral("territory"), territory)
        .set(QStringLiteral("versionID"), versionID)
        .set(QStringLiteral("versionString"), versionString)
        .set(QStringLiteral("platform"), platform)
        .set(QStringLiteral("response"), response);
    return b;
}

}  // namespace orv
