/*
 * Turns public catalogue platform names into platform codes, and codes into a display name and
 * symbol. The two tables use different vocabularies, so a catalogue name must pass through code()
 * first: "osx" becomes "MAC_OS" and then "Mac", while "osx" given straight to presentation() gets
 * the question mark.
 */
#include "Catalog/AppStorePlatform.h"

#include <QHash>

namespace orv {

AppStorePlatform::Presentation AppStorePlatform::presentation(const QString& code) {
    if (code == u"IOS") return {QStringLiteral("iPhone & iPad"), QStringLiteral("iphone")};
    if (code == u"MAC_OS") return {QStringLiteral("Mac"), QStringLiteral("laptopcomputer")};
    if (code == u"TV_OS") return {QStringLiteral("Apple TV"), QStringLiteral("appletv")};
    if (code == u"VISION_OS") return {QStringLiteral("Vision Pro"), QStringLiteral("vision.pro")};
    return {code, QStringLiteral("questionmark.square")};
}

QString AppStorePlatform::code(const QString& fromLookupName) {
    static const QHash<QString, QString> table{{QStringLiteral("ios"), QStringLiteral("IOS")},
                                               {QStringLiteral("osx"), QStringLiteral("MAC_OS")},
                                               {QStringLiteral("appletvos"), QStringLiteral("TV_OS")},
                                               {QStringLiteral("xros"), QStringLiteral("VISION_OS")}};
    // The second argument is the fallback, so an existing code such as "IOS" comes back as it is.
    return table.value(fromLookupName, fromLookupName);
}

}  // namespace orv
