/*
 * Fills a screenshot's URL template for a requested height, and converts the record to and from
 * JSON through one field table, so that reading and writing cannot disagree on keys.
 */
#include "Model/Listing/ListingScreenshot.h"

#include <cmath>

#include "platform/JsonRecord.h"

namespace orv {

namespace {

constexpr json::RecordCodec listingScreenshotCodec{
    json::field("id", &ListingScreenshot::id),
    json::field("fileName", &ListingScreenshot::fileName),
    json::field("checksum", &ListingScreenshot::checksum),
    json::field("deliveryState", &ListingScreenshot::deliveryState),
    json::field("deliveryErrors", &ListingScreenshot::deliveryErrors),
    json::field("width", &ListingScreenshot::width),
    json::field("height", &ListingScreenshot::height),
    json::field("templateURL", &ListingScreenshot::templateURL)};

}  // namespace

std::optional<QUrl> ListingScreenshot::imageURL(qint64 requestedHeight, const QString& format) const {
    // The positive height checked here is the divisor below.
    if (!templateURL || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
    // std::round rounds halves away from zero.
    const double scaled = std::round(double(requestedHeight) * double(*width) / double(*height));
    // At height 400 a 1290 × 2796 image gives about 184.5, rounded to 185; a very narrow one would
    // round to 0, so 1 is the floor.
    const qint64 requestedWidth = scaled < 1 ? 1 : qint64(scaled);
    QString text = *templateURL;
    text.replace(QLatin1String("{w}"), QString::number(requestedWidth));
    text.replace(QLatin1String("{h}"), QString::number(requestedHeight));
    text.replace(QLatin1String("{f}"), format);
    // Strict parsing rejects a malformed address, where Qt's tolerant mode would try to repair it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid()) return std::nullopt;
    return url;
}

ListingScreenshot ListingScreenshot::fromJson(const json::Object& object) {
    return listingScreenshotCodec.decode(object);
}

QJsonObject ListingScreenshot::toJson() const {
    return listingScreenshotCodec.encode(*this);
}

}  // namespace orv
