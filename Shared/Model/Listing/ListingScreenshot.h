#pragma once
// One screenshot of a listing as App Store Connect holds it, with the URL of its image at a chosen
// height.
//
// JSON: {"id", "fileName"?, "checksum"?, "deliveryState"?, "deliveryErrors": [texts], "width"?,
// "height"? (integers), "templateURL"?}; "id" and "deliveryErrors" required, the keys marked "?" may
// be missing or null and are left out when absent. Unknown keys are ignored.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace orv {

namespace json {
class Object;
}

struct ListingScreenshot {
    QString id;
    // The name the image was uploaded with.
    std::optional<QString> fileName;
    // App Store Connect's checksum of the source file.
    std::optional<QString> checksum;
    // App Store Connect's asset delivery state code.
    std::optional<QString> deliveryState;
    QStringList deliveryErrors;
    std::optional<qint64> width;
    std::optional<qint64> height;
    // The image asset's URL with the placeholders "{w}", "{h}" and "{f}".
    std::optional<QString> templateURL;

    bool operator==(const ListingScreenshot&) const = default;

    // The image at `height` pixels in `format` ("png"), its width scaled to keep the aspect ratio
    // (at least 1). Absent without a template or a positive pixel size, or when the filled template
    // is no valid URL.
    std::optional<QUrl> imageURL(qint64 height, const QString& format) const;

    static ListingScreenshot fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
