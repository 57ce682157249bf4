#pragma once
// The screenshots of one display type in one locale, and the fixed tables of display types: their
// order on screen, the device each stands for, and the pixel sizes a file must have to belong to
// one. App display types start with "APP_", iMessage ones with "IMESSAGE_APP_".
//
// JSON: {"id", "displayType", "screenshots": [...]}, all three required; unknown keys ignored.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

#include "Model/Listing/ListingScreenshot.h"

namespace orv {

namespace json {
class Object;
}

struct ListingScreenshotSet {
    QString id;
    // e.g. "APP_IPHONE_67" or "IMESSAGE_APP_IPAD_97".
    QString displayType;
    // In store page order.
    QList<ListingScreenshot> screenshots;

    bool operator==(const ListingScreenshotSet&) const = default;

    // Sort position: the device table's row (0 to 20, 21 when unknown), plus 22 for iMessage types,
    // so every app type comes before every iMessage type. Callers break ties by the type text.
    static int displayOrder(const QString& displayType);
    // "iPhone Face ID (large)", "iMessage, iPad 9.7″"; an unknown type reads as its words
    // capitalized ("App Iphone 69").
    static QString deviceName(const QString& displayType);
    // (Named apart from the `displayType` field.) The app display type whose accepted sizes (on that platform
    // code, matched exactly) include width × height; portrait-and-landscape types also accept the size
    // turned.
    static std::optional<QString> displayTypeForSize(qint64 width, qint64 height, const QString& platform);
    // The most pixels of any size a display type accepts (3840 × 2160).
    static qint64 largestPixelCount();
    // Whether no display type of any platform could take width × height: a side longer than the
    // longest side, or more pixels than largestPixelCount(). Such a file need not be decoded.
    static bool isLargerThanEverySize(qint64 width, qint64 height);

    static ListingScreenshotSet fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
