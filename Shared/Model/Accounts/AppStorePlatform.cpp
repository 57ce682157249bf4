/*
 * Turns a platform code into a display name and a symbol name by exact, case-sensitive comparison;
 * a code that matches none of the four is shown as itself beside a question mark.
 */
#include "Model/Accounts/AppStorePlatform.h"

namespace orv {

AppStorePlatform::Presentation AppStorePlatform::presentation(const QString& code) {
    if (code == u"IOS") return {QStringLiteral("iPhone & iPad"), QStringLiteral("iphone")};
    if (code == u"MAC_OS") return {QStringLiteral("Mac"), QStringLiteral("laptopcomputer")};
    if (code == u"TV_OS") return {QStringLiteral("Apple TV"), QStringLiteral("appletv")};
    if (code == u"VISION_OS") return {QStringLiteral("Vision Pro"), QStringLiteral("vision.pro")};
    return {code, QStringLiteral("questionmark.square")};
}

}  // namespace orv
