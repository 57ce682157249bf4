#include "Model/Listing/ListingScreenshot.h"

#include <cmath>

#include "platform/JsonCoding.h"

namespace orv {

std::optional<QUrl> ListingScreenshot::imageURL(qint64 requestedHeight, const QString& format) const {
    if (!templateURL || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    // std::round rounds halves away from zero.
    const double scaled = std::round(double(requestedHeight) * double(*width) / double(*height));
    const qint64 requestedWidth = scaled < 1 ? 1 : qint64(scaled);
    QString text = *templateURL;
    text.replace(QLatin1String("{w}"), QString::number(requestedWidth));
    text.replace(QLatin1String("{h}"), QString::number(requestedHeight));
    text.replace(QLatin1String("{f}"), format);
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    return url;
}

ListingScreenshot ListingScreenshot::fromJson(const json::Object& object) {
    ListingScreenshot s;
    s.id = object.get<QString>(QStringLiteral("id"));
    s.fileName = object.getOptional<QString>(QStringLiteral("fileName"));
    s.checksum = object.getOptional<QString>(QStringLiteral("checksum"));
    s.deliveryState = object.getOptional<QString>(QStringLiteral("deliveryState"));
    s.deliveryErrors = object.get<QStringList>(QStringLiteral("deliveryErrors"));
    s.width = object.getOptional<qint64>(QStringLiteral("width"));
    s.height = object.getOptional<qint64>(QStringLiteral("height"));
    s.templateURL = object.getOptional<QString>(QStringLiteral("templateURL"));
    return s;
}

QJsonObject ListingScreenshot::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("fileName"), fileName)
        .set(QStringLiteral("checksum"), checksum)
        .set(QStringLiteral("deliveryState"), deliveryState)
        .set(QStringLiteral("deliveryErrors"), deliveryErrors)
        .set(QStringLiteral("width"), width)
        .set(QStringLiteral("height"), height)
        .set(QStringLiteral("templateURL"), templateURL);
}

}  // namespace orv
