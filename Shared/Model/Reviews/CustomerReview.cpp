/*
 * Compares customer reviews and converts them and their developer responses to and from JSON. Each
 * of the two types has one codec that serves both directions, so a key is spelled once for reading
 * and writing. Equality is written out by hand, so a new field has to be added both to the codec
 * and to operator== to be stored and compared.
 */
#include "Model/Reviews/CustomerReview.h"

#include "Catalog/BreakdownDimension.h"
#include "platform/CanonicalText.h"
#include "platform/JsonRecord.h"

namespace orv {

namespace {
// Shared by both codecs, so review and response dates follow the same form.
constexpr auto kDates = json::DateForm::iso8601;

constexpr json::RecordCodec responseCodec{
    json::field("id", &CustomerReview::Response::id), json::field("body", &CustomerReview::Response::body),
    json::dateField("lastModifiedDate", &CustomerReview::Response::lastModifiedDate, kDates),
    json::field("state", &CustomerReview::Response::state)};
constexpr json::RecordCodec customerReviewCodec{
    json::field("id", &CustomerReview::id),
    json::field("rating", &CustomerReview::rating),
    json::field("title", &CustomerReview::title),
    json::field("body", &CustomerReview::body),
    json::field("reviewerNickname", &CustomerReview::reviewerNickname),
    json::dateField("createdDate", &CustomerReview::createdDate, kDates),
    json::field("territory", &CustomerReview::territory),
    json::field("versionID", &CustomerReview::versionID),
    json::field("versionString", &CustomerReview::versionString),
    json::field("platform", &CustomerReview::platform),
    json::field("response", &CustomerReview::response)};
using canonicalText::equal;
}  // namespace

// A defaulted comparison would compare the strings by code units; equal() also matches an accented
// letter written as one character with the same letter plus a combining accent.
bool CustomerReview::Response::operator==(const Response& o) const {
    return equal(id, o.id) && equal(body, o.body) && lastModifiedDate == o.lastModifiedDate &&
           equal(state, o.state);
}

CustomerReview::Response CustomerReview::Response::fromJson(const json::Object& o) {
    return responseCodec.decode(o);
}

QJsonObject CustomerReview::Response::toJson() const {
    return responseCodec.encode(*this);
}

// The response goes through its own operator== above, and two reviews without a response are equal
// in that part.
bool CustomerReview::operator==(const CustomerReview& o) const {
    return equal(id, o.id) && rating == o.rating && equal(title, o.title) && equal(body, o.body) &&
           equal(reviewerNickname, o.reviewerNickname) && createdDate == o.createdDate &&
           equal(territory, o.territory) && equal(versionID, o.versionID) &&
           equal(versionString, o.versionString) && equal(platform, o.platform) && response == o.response;
}

std::optional<QString> CustomerReview::territoryName() const {
    // The empty check also keeps an empty code from being looked up as a name.
    if (!territory || territory->isEmpty()) return std::nullopt;
    return BreakdownDimension(BreakdownDimension::territory).displayValue(*territory);
}

CustomerReview CustomerReview::fromJson(const json::Object& object) {
    return customerReviewCodec.decode(object);
}

QJsonObject CustomerReview::toJson() const {
    return customerReviewCodec.encode(*this);
}

}  // namespace orv
