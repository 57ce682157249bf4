/*
 * Decodes App Store Connect JSON documents into listing versions, localizations, screenshots and
 * customer reviews. The functions keep no state and do not throw on bad data: a resource lacking a
 * required field gives none and is left out of its list, while a missing optional field stays
 * empty. List functions start from dataObjects and decode one resource at a time. Where a document
 * carries related resources under "included", these are first gathered in a map by id and then
 * attached to the main resources through their relationships.
 */
#include "Model/ASC/ASCDocument.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "Model/Listing/ListingFix.h"

namespace orv {

namespace {

// None for a missing key or a value of another type; an empty text counts as present.
std::optional<QString> string(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

}  // namespace

// Keeps the document's order and drops elements that are not objects. A document whose "data" is a
// single object gives an empty list; dataObject reads that form.
QList<QJsonObject> ASCDocument::dataObjects(const QJsonObject& document) {
    QList<QJsonObject> result;
    const QJsonValue data = document.value(QLatin1String("data"));
    if (!data.isArray()) return result;
    for (const QJsonValue& element : data.toArray())
        if (element.isObject()) result.append(element.toObject());
    return result;
}

std::optional<QJsonObject> ASCDocument::dataObject(const std::optional<QJsonObject>& document) {
    if (!document) return std::nullopt;
    const QJsonValue data = document->value(QLatin1String("data"));
    if (!data.isObject()) return std::nullopt;
    return data.toObject();
}

std::optional<QDateTime> ASCDocument::dateTime(const QJsonValue& value) {
    // Demands "Z" or an offset, because Qt would take a time without one as local time and the
    // result would depend on the machine. Fractional seconds are not accepted.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:?\\d{2})$"));
    if (!value.isString() || !form.match(value.toString()).hasMatch()) return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    // The pattern checks digits only, so a month 13 gets this far and is refused here.
    if (!date.isValid()) return std::nullopt;
    // All results are in UTC: 10:00:00+02:00 becomes 08:00:00.
    return date.toUTC();
}

std::optional<qint64> ASCDocument::integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The bound is 2^53, up to which a double holds every whole number exactly. It also keeps the
    // cast below within the range of qint64. 12.0 gives 12, 12.5 gives none.
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) > 9.007199254740992e15)
        return std::nullopt;
    return qint64(number);
}

// Only the id is required. Without an attributes object the lookups run on an empty one, and the
// version comes back with just its id filled in.
std::optional<ListingVersion> ASCDocument::listingVersion(const QJsonObject& resource) {
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    ListingVersion version;
    version.id = *id;
    version.versionString = string(attributes, "versionString");
    version.state = string(attributes, "appVersionState");
    // appStoreState is consulted only when appVersionState is absent, so the latter wins when both
    // are there.
    if (!version.state) version.state = string(attributes, "appStoreState");
    version.platform = string(attributes, "platform");
    version.createdDate = dateTime(attributes.value(QLatin1String("createdDate")));
    const QJsonValue downloadable = attributes.value(QLatin1String("downloadable"));
    // Any value other than a boolean leaves the member at its default.
    if (downloadable.isBool()) version.downloadable = downloadable.toBool();
    return version;
}

QList<ListingVersion> ASCDocument::versions(const QJsonObject& document) {
    QList<ListingVersion> result;
    for (const QJsonObject& resource : dataObjects(document))
        if (auto version = listingVersion(resource)) result.append(*version);
    return result;
}

// Same fallback as in listingVersion, but the preferred key here is "state".
std::optional<QString> ASCDocument::resourceState(const QJsonObject& resource) {
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    auto state = string(attributes.toObject(), "state");
    if (!state) state = string(attributes.toObject(), "appStoreState");
    return state;
}

bool ASCDocument::isLiveResource(const QJsonObject& resource) {
    const auto state = resourceState(resource);
    // A resource without a readable state counts as not live.
    return state && ListingVersion::liveStates().contains(*state);
}

// Finds the app info that can be edited next to a live one. A live info must exist somewhere in
// the list, so an app whose only info is editable gives none, as does an empty list.
std::optional<QString> ASCDocument::pendingAppInfoID(const QJsonObject& document) {
    const QList<QJsonObject> infos = dataObjects(document);
    if (std::none_of(infos.begin(), infos.end(), isLiveResource)) return std::nullopt;
    for (const QJsonObject& info : infos) {
        const auto state = resourceState(info);
        // The first editable info settles the answer: if its id is missing the result is none, and
        // later entries are not tried.
        if (state && ListingFix::editableStates().contains(*state)) return string(info, "id");
    }
    return std::nullopt;
}

bool ASCDocument::isIdentifier(const QString& text) {
    // all_of is true for an empty range, so the empty text has to be refused separately.
    if (text.isEmpty()) return false;
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        // Compares ASCII ranges rather than using Qt's letter test, which would also accept
        // letters such as "é".
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

// Prefers the first live info and otherwise falls back to the first in the list. Unlike
// pendingAppInfoID it therefore answers for an app that has nothing live yet.
std::optional<QString> ASCDocument::liveAppInfoID(const QJsonObject& document) {
    const QList<QJsonObject> infos = dataObjects(document);
    if (infos.isEmpty()) return std::nullopt;
    QJsonObject chosen = infos.first();
    for (const QJsonObject& info : infos) {
        if (isLiveResource(info)) {
            chosen = info;
            break;
        }
    }
    return string(chosen, "id");
}

std::optional<QString> ASCDocument::primaryLocale(const QJsonObject& document) {
    const auto data = dataObject(document);
    if (!data) return std::nullopt;
    const QJsonValue attributes = data->value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    return string(attributes.toObject(), "primaryLocale");
}

namespace {

using TextFields = std::initializer_list<std::pair<const char*, ListingLocalization::TextField>>;

// Shared by both localization functions. Each pair joins a JSON key to the member that receives
// it, so a further text field needs only another pair. Entries without attributes or a locale are
// skipped.
QList<ListingLocalization> localizations(const QJsonObject& document, TextFields fields) {
    QList<ListingLocalization> result;
    for (const QJsonObject& entry : ASCDocument::dataObjects(document)) {
        const QJsonValue attributes = entry.value(QLatin1String("attributes"));
        if (!attributes.isObject()) continue;
        const auto locale = string(attributes.toObject(), "locale");
        if (!locale) continue;
        ListingLocalization localization;
        localization.locale = *locale;
        // Writes through the member pointer; a missing key leaves that member empty.
        for (const auto& [key, field] : fields) localization.*field = string(attributes.toObject(), key);
        // A locale that comes twice keeps only its later entry, replaced as a whole: if the first
        // has a name and the second only a subtitle, the name is gone.
        const auto same = std::find_if(result.begin(), result.end(), [&](const ListingLocalization& earlier) {
            return earlier.locale == *locale;
        });
        if (same != result.end())
            *same = localization;
        else
            result.append(localization);
    }
    // Orders by locale code, "de-DE" before "en-US", so the result does not depend on the order of
    // the response.
    std::stable_sort(
        result.begin(), result.end(),
        [](const ListingLocalization& a, const ListingLocalization& b) { return a.locale < b.locale; });
    return result;
}

}  // namespace

QList<ListingLocalization> ASCDocument::appInfoLocalizations(const QJsonObject& document) {
    return localizations(
        document, {{"name", &ListingLocalization::name}, {"subtitle", &ListingLocalization::subtitle}});
}

QList<ListingLocalization> ASCDocument::versionLocalizations(const QJsonObject& document) {
    return localizations(document, {{"description", &ListingLocalization::description},
                                    {"keywords", &ListingLocalization::keywords},
                                    {"promotionalText", &ListingLocalization::promotionalText},
                                    {"whatsNew", &ListingLocalization::whatsNew}});
}

// Resolves a set's screenshot references against the map, which must already hold the included
// screenshots. None without an id, attributes or display type, and also for a set left without
// screenshots unless keepEmpty is true.
std::optional<ListingScreenshotSet> ASCDocument::screenshotSet(
    const QJsonObject& resource, const QMap<QString, ListingScreenshot>& screenshots, bool keepEmpty) {
    const auto id = string(resource, "id");
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!id || !attributes.isObject()) return std::nullopt;
    const auto displayType = string(attributes.toObject(), "screenshotDisplayType");
    if (!displayType) return std::nullopt;
    ListingScreenshotSet set;
    set.id = *id;
    set.displayType = *displayType;
    // A missing level yields an empty object and in the end an empty array, so the chain needs no
    // checks in between.
    const QJsonValue related = resource.value(QLatin1String("relationships"))
                                   .toObject()
                                   .value(QLatin1String("appScreenshots"))
                                   .toObject()
                                   .value(QLatin1String("data"));
    // Follows the relationship's order, not the map's, which is sorted by id. References to
    // screenshots that are not in the map are skipped.
    for (const QJsonValue& entry : related.toArray()) {
        const auto shotID = string(entry.toObject(), "id");
        if (shotID && screenshots.contains(*shotID)) set.screenshots.append(screenshots.value(*shotID));
    }
    if (set.screenshots.isEmpty() && !keepEmpty) return std::nullopt;
    return set;
}

QList<ListingScreenshotSet> ASCDocument::screenshotSets(const QJsonObject& document, bool keepEmpty) {
    // This map has to be complete before the first set is decoded, because screenshotSet drops
    // references it cannot find.
    QMap<QString, ListingScreenshot> screenshots;
    for (const QJsonValue& entry : document.value(QLatin1String("included")).toArray()) {
        // An entry without a type compares unequal too and is skipped.
        if (!entry.isObject() || string(entry.toObject(), "type") != QStringLiteral("appScreenshots"))
            continue;
        if (auto shot = screenshot(entry.toObject())) screenshots.insert(shot->id, *shot);
    }
    QList<ListingScreenshotSet> sets;
    for (const QJsonObject& resource : dataObjects(document))
        if (auto set = screenshotSet(resource, screenshots, keepEmpty)) sets.append(*set);
    std::stable_sort(sets.begin(), sets.end(),
                     [](const ListingScreenshotSet& a, const ListingScreenshotSet& b) {
                         const int left = ListingScreenshotSet::displayOrder(a.displayType);
                         const int right = ListingScreenshotSet::displayOrder(b.displayType);
                         // Sets of equal rank are ordered by the display type's text, which keeps
                         // the order the same from one response to the next.
                         return left != right ? left < right : a.displayType < b.displayType;
                     });
    return sets;
}

// Requires an id, attributes, a rating from 1 to 5 and a readable creation date; the texts and the
// response may be absent.
std::optional<CustomerReview> ASCDocument::review(const QJsonObject& resource,
                                                  const QMap<QString, CustomerReview::Response>& responses) {
    const auto id = string(resource, "id");
    const QJsonValue attributesValue = resource.value(QLatin1String("attributes"));
    if (!id || !attributesValue.isObject()) return std::nullopt;
    const QJsonObject attributes = attributesValue.toObject();
    const QJsonValue rating = attributes.value(QLatin1String("rating"));
    if (!rating.isDouble() || !std::isfinite(rating.toDouble())) return std::nullopt;
    // The fraction is cut off before the range test: 4.7 counts as 4 and 5.9 as 5, while 0.9
    // becomes 0 and is refused.
    const double stars = std::trunc(rating.toDouble());
    if (stars < 1 || stars > 5) return std::nullopt;
    const auto created = dateTime(attributes.value(QLatin1String("createdDate")));
    if (!created) return std::nullopt;
    CustomerReview review;
    review.id = *id;
    review.rating = qint64(stars);
    review.createdDate = *created;
    review.title = string(attributes, "title");
    review.body = string(attributes, "body");
    review.reviewerNickname = string(attributes, "reviewerNickname");
    review.territory = string(attributes, "territory");
    const auto responseID = string(resource.value(QLatin1String("relationships"))
                                       .toObject()
                                       .value(QLatin1String("response"))
                                       .toObject()
                                       .value(QLatin1String("data"))
                                       .toObject(),
                                   "id");
    // A response that is referenced but not in the map leaves the review without one.
    if (responseID && responses.contains(*responseID)) review.response = responses.value(*responseID);
    return review;
}

// Decodes the included responses before the reviews, so that each review can find its own by id.
// Reviews keep the document's order, and those that cannot be decoded are left out.
QList<CustomerReview> ASCDocument::reviewPage(const QJsonObject& document) {
    QMap<QString, CustomerReview::Response> responses;
    for (const QJsonValue& entry : document.value(QLatin1String("included")).toArray()) {
        if (!entry.isObject()) continue;
        // reviewResponse checks the type itself, so other kinds of included resources give none
        // here.
        if (auto response = reviewResponse(entry.toObject())) responses.insert(response->id, *response);
    }
    QList<CustomerReview> reviews;
    for (const QJsonObject& resource : dataObjects(document))
        if (auto decoded = review(resource, responses)) reviews.append(*decoded);
    return reviews;
}

// The id and the body are required. A missing date or state does not reject the response.
std::optional<CustomerReview::Response> ASCDocument::reviewResponse(const QJsonObject& resource) {
    if (string(resource, "type") != QStringLiteral("customerReviewResponses")) return std::nullopt;
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonValue attributes = resource.value(QLatin1String("attributes"));
    if (!attributes.isObject()) return std::nullopt;
    const auto body = string(attributes.toObject(), "responseBody");
    if (!body) return std::nullopt;
    CustomerReview::Response response;
    response.id = *id;
    response.body = *body;
    response.lastModifiedDate = dateTime(attributes.toObject().value(QLatin1String("lastModifiedDate")));
    response.state = string(attributes.toObject(), "state");
    return response;
}

// Only the id is required; a screenshot without attributes or image data still decodes, with those
// members empty.
std::optional<ListingScreenshot> ASCDocument::screenshot(const QJsonObject& resource) {
    const auto id = string(resource, "id");
    if (!id) return std::nullopt;
    const QJsonObject attributes = resource.value(QLatin1String("attributes")).toObject();
    ListingScreenshot shot;
    shot.id = *id;
    shot.fileName = string(attributes, "fileName");
    shot.checksum = string(attributes, "sourceFileChecksum");
    const QJsonValue delivery = attributes.value(QLatin1String("assetDeliveryState"));
    if (delivery.isObject()) {
        shot.deliveryState = string(delivery.toObject(), "state");
        const QJsonValue errors = delivery.toObject().value(QLatin1String("errors"));
        // Takes one text per error, the description if there is one and otherwise the code; an
        // error with neither adds nothing.
        for (const QJsonValue& entry : errors.toArray()) {
            if (!entry.isObject()) continue;
            if (auto text = string(entry.toObject(), "description"))
                shot.deliveryErrors.append(*text);
            else if (auto code = string(entry.toObject(), "code"))
                shot.deliveryErrors.append(*code);
        }
    }
    // Without an image asset this is an empty object, so width, height and template URL all come
    // out absent.
    const QJsonObject asset = attributes.value(QLatin1String("imageAsset")).toObject();
    shot.width = integer(asset.value(QLatin1String("width")));
    shot.height = integer(asset.value(QLatin1String("height")));
    shot.templateURL = string(asset, "templateUrl");
    return shot;
}

}  // namespace orv
