#pragma once
// A stateful App Store listing served by FakeASCServer, loaded from a small JSON file:
//   {"appID", "name", "primaryLocale",
//    "appInfos": [{"id", "state", "localizations": [{"id", "locale", "name"?, "subtitle"?}]}],
//    "versions": [{"id", "versionString", "state", "platform",
//                  "localizations": [{"id", "locale", "description"?, "keywords"?, "promotionalText"?,
//                                     "whatsNew"?}]}]}
// GETs of the app, its app infos and versions and their localisations answer the current texts;
// PATCHes of a localisation change them. Faults are queued per path in front of the listing's own
// answer (fault(): 429 n times, 500, 403 FORBIDDEN_ERROR, a dropped connection), so the listing
// answers once they are used up. Thread-safe (the server answers on its own threads).
#include <QJsonObject>
#include <functional>
#include <memory>
#include <mutex>

#include "support/FakeASCServer.h"

namespace orvtest {

class StandInListing {
public:
    explicit StandInListing(const QJsonObject& listing);
    static StandInListing fromFile(const QString& path);
    // The listing of an app live in one version (1.0, iOS) in en-US alone, with that name and
    // description.
    static QJsonObject liveInOneVersion(const QString& appID, const QString& name,
                                        const QString& description);

    // Serves the listing on `server` (replacing what was scripted for its paths).
    void serve(FakeASCServer& server);
    // `answer` `times` times for a request of `method` on `path`, before the listing answers again.
    void fault(FakeASCServer& server, const std::string& method, const std::string& path,
               const FakeASCServer::Answer& answer, int times = 1);
    QJsonObject listing() const;
    // Hears each change the listing takes (a PATCH's localisation id and attributes), on a server
    // thread, in the order they are taken.
    using ChangeObserver = std::function<void(const QString& id, const QJsonObject& attributes)>;
    void onChange(ChangeObserver observer);

private:
    FakeASCServer::Answer stateAnswer(const std::string& method, const std::string& path) const;
    QByteArray answerFor(const FakeASCServer::Request& request);

    struct State {
        std::mutex mutex;
        QJsonObject listing;      // guarded by mutex
        ChangeObserver observer;  // guarded by mutex
    };
    std::shared_ptr<State> m_state;
};

}  // namespace orvtest
