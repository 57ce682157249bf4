#pragma once
// Readers over App Store Connect's JSON:API documents. The client parses every answer into a plain
// JSON object and picks values out of it by key, testing each value's type: a value of another type,
// null included, counts as absent. Pure functions; safe on any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

#include "Model/Listing/ListingLocalization.h"
#include "Model/Listing/ListingScreenshot.h"
#include "Model/Listing/ListingScreenshotSet.h"
#include "Model/Listing/ListingVersion.h"
#include "Model/Reviews/CustomerReview.h"

namespace orv {

class ASCDocument {
public:
    ASCDocument() = delete;

    // The objects of the document's "data" array, in order; anything else gives an empty list and
    // non-object elements are skipped.
    static QList<QJsonObject> dataObjects(const QJsonObject& document);
    // The document's "data" when it is an object.
    static std::optional<QJsonObject> dataObject(const std::optional<QJsonObject>& document);
    // Whether `text` can be a resource's id: not empty, App Store Connect's alphabet [A-Za-z0-9-].
    // Ids read from answers go into request paths and file names only after this check.
    static bool isIdentifier(const QString& text);

    // A date and time to the second with a zone designator ("2024-03-01T10:00:00Z", "+02:00");
    // anything else, fractional seconds included, gives nothing.
    static std::optional<QDateTime> dateTime(const QJsonValue& value);
    // An integral JSON number.
    static std::optional<qint64> integer(const QJsonValue& value);

    // An App Store version resource; nothing when "id" is not a string.
    static std::optional<ListingVersion> listingVersion(const QJsonObject& resource);
    // The versions of a page's "data" array, undecodable ones skipped.
    static QList<ListingVersion> versions(const QJsonObject& document);

    // Whether an app info (or version) resource is live: "state", else "appStoreState", is
    // "READY_FOR_SALE" or "READY_FOR_DISTRIBUTION".
    static bool isLiveResource(const QJsonObject& resource);
    // The first live app info of the document, else the first one; its id when it is a string.
    static std::optional<QString> liveAppInfoID(const QJsonObject& document);
    // The app info being prepared beside a live one: none while no entry is live; else the first
    // entry in an editable state (its id when a string; the search stops there).
    static std::optional<QString> pendingAppInfoID(const QJsonObject& document);
    // "state", else "appStoreState", of an app info (or version) resource.
    static std::optional<QString> resourceState(const QJsonObject& resource);
    // data.attributes.primaryLocale of an app read.
    static std::optional<QString> primaryLocale(const QJsonObject& document);

    // Localisation documents as the agent stores them: entries need an "attributes" object with a
    // string "locale" (the id is not looked at); one entry per locale, a later one replacing an
    // earlier one; ascending by locale (ordinal). App-info entries give name and subtitle, version
    // entries the four version texts.
    static QList<ListingLocalization> appInfoLocalizations(const QJsonObject& document);
    static QList<ListingLocalization> versionLocalizations(const QJsonObject& document);

    // One screenshot set: needs a string id, an attributes object and a string
    // screenshotDisplayType; its screenshots are those its relationships.appScreenshots.data names
    // that `screenshots` holds, in that order. An empty set is kept only with `keepEmpty`.
    static std::optional<ListingScreenshotSet> screenshotSet(
        const QJsonObject& resource, const QMap<QString, ListingScreenshot>& screenshots, bool keepEmpty);
    // The sets of a screenshot-sets answer with their included "appScreenshots" (a later copy of a
    // screenshot replacing an earlier one), stable-sorted by display order, then display type.
    static QList<ListingScreenshotSet> screenshotSets(const QJsonObject& document, bool keepEmpty);

    // One customer review of a review page: needs a string id, an attributes object, a numeric
    // rating whose integer part is 1 to 5 and a createdDate; its response is looked up by the id
    // its "response" relationship names. versionID, versionString and platform stay absent.
    static std::optional<CustomerReview> review(const QJsonObject& resource,
                                                const QMap<QString, CustomerReview::Response>& responses);
    // The reviews of one page in "data" order, joined to the page's included responses.
    static QList<CustomerReview> reviewPage(const QJsonObject& document);

    // One "customerReviewResponses" resource; nothing when the type differs or id, attributes or
    // responseBody is missing.
    static std::optional<CustomerReview::Response> reviewResponse(const QJsonObject& resource);
    // One "appScreenshots" resource; nothing without a string id.
    static std::optional<ListingScreenshot> screenshot(const QJsonObject& resource);
};

}  // namespace orv
