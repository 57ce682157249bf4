#pragma once
// How an App Store Connect platform code ("IOS", "MAC_OS", "TV_OS", "VISION_OS") is shown: its
// display name and the name of its symbol image. The same fixed table in all three programs; an
// unknown code shows as itself with a question-mark symbol.
#include <QString>

namespace orv {

class AppStorePlatform {
public:
    AppStorePlatform() = delete;

    struct Presentation {
        QString displayName;
        QString symbolName;
        bool operator==(const Presentation&) const = default;
    };

    // Matched exactly (case included).
    static Presentation presentation(const QString& forCode);
    // The platform code of a platform name of the public App Store catalogue ("ios" -> "IOS",
    // "osx" -> "MAC_OS", "appletvos" -> "TV_OS", "xros" -> "VISION_OS"); exact, case-sensitive; any
    // other name is returned unchanged.
    static QString code(const QString& fromLookupName);
};

}  // namespace orv
