/*
 * Converts a notification's target between three forms: the user-info map, the link record and a
 * URL with the destination as host and the identifiers as query items. Both readers return nothing
 * without a non-empty app identifier, as there would be no app to open. The map reader is lenient
 * about the destination, while the URL reader refuses an unknown one.
 */
#include "Model/Notices/NotificationLink.h"

#include <QUrlQuery>

namespace orv {

namespace {
const QString kScheme = QStringLiteral("orvenna");
const QString kAppItem = QStringLiteral("app");
const QString kInsightItem = QStringLiteral("insight");

// The value of the first query item named `name`, decoded; nothing when there is no such item.
std::optional<QString> firstItem(const QUrlQuery& query, const QString& name) {
    // Full decoding undoes the percent-encoding done in url(), so an identifier comes back as it
    // was.
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
        if (key == name) return value;
    return std::nullopt;
}
}  // namespace

// Values of another type than text are treated as absent, not converted, so a numeric appID yields
// no link.
std::optional<NotificationLink> NotificationLink::fromUserInfo(const QVariantMap& userInfo) {
    const auto isText = [](const QVariant& value) { return value.typeId() == QMetaType::QString; };
    const QVariant appID = userInfo.value(QStringLiteral("appID"));
    if (!isText(appID) || appID.toString().isEmpty()) return std::nullopt;
    NotificationLink link;
    link.appID = appID.toString();
    const QVariant destination = userInfo.value(QStringLiteral("destination"));
    // Anything but the exact text "reviews" leads to the insights, including a missing
    // destination.
    link.destination = isText(destination) && destination.toString() == QLatin1String("reviews")
                           ? Destination::reviews
                           : Destination::insights;
    const QVariant insightID = userInfo.value(QStringLiteral("insightID"));
    if (isText(insightID)) link.insightID = insightID.toString();
    return link;
}

std::optional<NotificationLink> NotificationLink::fromUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    // QUrl lowers the letter case of scheme and host; ours are compared as written.
    const QString prefix = kScheme + QStringLiteral("://");
    if (url.scheme() != kScheme || !text.startsWith(prefix)) return std::nullopt;
    const auto destination = Destination::fromRawValue(url.host());
    // Compares the host with the text right behind the prefix, which refuses other letter case and
    // also a user name placed before the host.
    if (!destination || QStringView(text).mid(prefix.size(), url.host().size()) != url.host())
        return std::nullopt;
    if (!url.hasQuery()) return std::nullopt;

    const QUrlQuery query(url);
    const auto appID = firstItem(query, kAppItem);
    if (!appID || appID->isEmpty()) return std::nullopt;
    NotificationLink link{*appID, *destination, firstItem(query, kInsightItem)};
    // An empty insight item counts as none, so the link still opens the app's destination.
    if (link.insightID && link.insightID->isEmpty()) link.insightID.reset();
    return link;
}

// For the app identifier "a&b" the query becomes "app=a%26b", which fromUrl reads back as "a&b".
QUrl NotificationLink::url() const {
    // Every character outside the unreserved set is encoded, so "&", "=", "+" and "#" in an
    // identifier stay part of its value.
    QString query = kAppItem + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(appID));
    if (insightID)
        query += QLatin1Char('&') + kInsightItem + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(*insightID));
    QUrl url;
    url.setScheme(kScheme);
    url.setHost(destination.rawValue());
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

}  // namespace orv
