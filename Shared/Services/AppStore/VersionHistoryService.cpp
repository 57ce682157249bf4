/*
 * Turns one App Store catalogue answer into a flat, ordered list of releases. The request method
 * checks its inputs, builds the address, hands it to the fetch function it was given and passes
 * the body of an accepted answer to parse, which can also be used alone on a body already at hand.
 * Trouble found here is thrown as a Failure, whose factories pair each kind with its text, while
 * whatever fetch throws passes through untouched. Nothing is kept between calls except the
 * compiled storefront pattern.
 */
#include "Services/AppStore/VersionHistoryService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "Services/Storage/DataPaths.h"
#include "utils/JSONHelpers.h"

namespace orv {

// The kind is stored as the base Error's code, and kind() casts it back, so the code must stay a
// value of Kind.
VersionHistoryService::Failure::Failure(Kind kind, const QString& description, int status)
    : Error(description, int(kind)), m_status(status) {}

VersionHistoryService::Failure VersionHistoryService::Failure::badResponse(int status) {
    return Failure(Kind::badResponse,
                   QStringLiteral("The App Store catalogue answered with HTTP %1.").arg(status), status);
}
VersionHistoryService::Failure VersionHistoryService::Failure::notOnStore() {
    return Failure(Kind::notOnStore, QStringLiteral("The app is not on the App Store."));
}
VersionHistoryService::Failure VersionHistoryService::Failure::rateLimited() {
    return Failure(Kind::rateLimited, QStringLiteral("The App Store catalogue asked to slow down."));
}
VersionHistoryService::Failure VersionHistoryService::Failure::unreadable() {
    return Failure(Kind::unreadable, QStringLiteral("The App Store catalogue's answer could not be read."));
}

// A United States locale gives "US" and so "us". A wider region such as Latin America has the code
// "419", fails the two-letter length test and falls back to "us".
QString VersionHistoryService::defaultStorefront(const QLocale& locale) {
    if (locale.territory() == QLocale::AnyTerritory) return QStringLiteral("us");
    const QString region = QLocale::territoryToCode(locale.territory()).toLower();
    return region.size() == 2 ? region : QStringLiteral("us");
}

QList<VersionHistoryService::Version> VersionHistoryService::request(const QString& appID,
                                                                     const QString& storefront,
                                                                     const AppStoreEndpoint::Fetch& fetch) {
    static const QRegularExpression storefrontPattern(QStringLiteral("^[a-z]{2}$"));
    // Refused input is reported as unreadable, like a malformed body, and before fetch runs, so it
    // costs no network call.
    if (!DataPaths::isAppID(appID) || !storefrontPattern.match(storefront).hasMatch())
        throw Failure::unreadable();
    QUrl url = AppStoreEndpoint::catalogueBaseURL();
    // The path is appended to the base URL's own, so a base that already has a path keeps it.
    url.setPath(url.path() + QStringLiteral("/api/apps/v1/catalog/") + storefront + QStringLiteral("/apps/") +
                appID);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("platform"), QStringLiteral("web"));
    query.addQueryItem(QStringLiteral("additionalPlatforms"),
                       QStringLiteral("appletv,ipad,iphone,mac,realityDevice,watch"));
    query.addQueryItem(QStringLiteral("extend"), QStringLiteral("versionHistory"));
    query.addQueryItem(QStringLiteral("l"), QStringLiteral("en-US"));
    url.setQuery(query);
    if (!url.isValid()) throw Failure::unreadable();

    const auto [body, response] = fetch(url);
    const int status = response.statusCode();
    // Status 0, a response without an HTTP status, goes on to parse like 200, and the body alone
    // decides.
    if (status != 0 && status != 200) {
        // Only these two statuses have kinds of their own. Another one, such as 503, becomes
        // badResponse and keeps its number.
        if (status == 404) throw Failure::notOnStore();
        if (status == 429) throw Failure::rateLimited();
        throw Failure::badResponse(status);
    }
    return parse(body);
}

QList<VersionHistoryService::Version> VersionHistoryService::parse(const QByteArray& body) {
    const auto document = qsw::jsonDictionary(body);
    // Down to platformAttributes a missing or mistyped level fails the whole answer. Below that, a
    // bad platform or entry is skipped and the rest still counts, so an empty list is a valid
    // result.
    if (!document) throw Failure::unreadable();
    const QJsonValue data = document->value(QStringLiteral("data"));
    if (!data.isArray() || data.toArray().isEmpty()) throw Failure::unreadable();
    const QJsonValue attributes = data.toArray().first().toObject().value(QStringLiteral("attributes"));
    if (!attributes.isObject()) throw Failure::unreadable();
    const QJsonValue platforms = attributes.toObject().value(QStringLiteral("platformAttributes"));
    if (!platforms.isObject()) throw Failure::unreadable();

    QList<Version> versions;
    const QJsonObject platformObject = platforms.toObject();
    for (auto it = platformObject.constBegin(); it != platformObject.constEnd(); ++it) {
        const QString platform = AppStorePlatform::code(it.key());
        const QJsonValue history = it.value().toObject().value(QStringLiteral("versionHistory"));
        if (!history.isArray()) continue;
        for (const QJsonValue& element : history.toArray()) {
            if (!element.isObject()) continue;
            const QJsonObject object = element.toObject();
            const QJsonValue display = object.value(QStringLiteral("versionDisplay"));
            const QJsonValue date = object.value(QStringLiteral("releaseDate"));
            // Ten characters is the length of a yyyy-MM-dd day. An entry with a full timestamp is
            // left out, and so is one without a version text.
            if (!display.isString() || !date.isString() || date.toString().size() != 10) continue;
            const QJsonValue notes = object.value(QStringLiteral("releaseNotes"));
            // Missing or null notes become nullopt, while an empty string stays a value, so the
            // two can be told apart.
            versions << Version{display.toString(), date.toString(),
                                notes.isString() ? std::optional<QString>(notes.toString()) : std::nullopt,
                                platform};
        }
    }
    // Days in yyyy-MM-dd form sort by time when compared as text. Version texts are compared the
    // same way, so "1.10" comes before "1.9" when day and platform are equal.
    std::stable_sort(versions.begin(), versions.end(), [](const Version& a, const Version& b) {
        if (a.releaseDate != b.releaseDate) return a.releaseDate < b.releaseDate;
        if (a.platform != b.platform) return a.platform < b.platform;
        return a.versionDisplay < b.versionDisplay;
    });
    return versions;
}

}  // namespace orv
