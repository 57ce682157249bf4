#pragma once
// Reads the public App Store lookup's answer for one app ("/lookup?id=<app>") into what the store
// shows: the version, its release time and the platform. Used by the insight reviewer to tell
// whether, and on which platform, an app is publicly released.
//
// Answer shape read here (other keys ignored): {"results": [{"wrapperType" text, "kind" text?,
// "supportedDevices" [text]?, "trackId" integer, "version" text, "releaseDate" ISO-8601 text}]};
// one entry lacking a required key or holding a wrong type makes the whole answer unusable.
//
// Pure functions; any thread.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

#include "Services/Storage/AppStoreListing.h"

namespace orv {

class AppStoreListingLookup {
public:
    AppStoreListingLookup() = delete;

    // The first "software" entry whose trackId is the app's number, when released by `cutoff`
    // (a release time equal to it counts). Nothing for any malformed or unexpected answer.
    static std::optional<AppStoreListing> parse(const QByteArray& body, const QString& appID,
                                                const QDateTime& cutoff);
};

}  // namespace orv
