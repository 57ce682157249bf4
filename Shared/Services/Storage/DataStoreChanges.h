#pragma once
// The data store's changes as typed Qt signals, behind the notification names they stand for: it
// observes the store's NotificationCenter and turns each post of a name into its signal, so an
// observer hears the change whoever posted it (this process's store, its stores and schedulers, or
// the application passing on the agent's events) without reading user info. It is the one observer
// of those names in the programs; the names themselves stay what the agent's events and the posters
// use.
//
// Changes are announced as they are heard: announce() takes the signal itself and posts its name on
// a centre, so every DataStoreChanges over that centre (whichever store, and on whichever thread it
// lives) fires that signal. It is the one way a change is posted; the folder check refuses a post of a
// notification name anywhere else.
//
// Owned by the DataStore; lives on the thread that made the store (the main thread in the programs),
// where its signals fire, once per post, in the order of the posts. A slot that throws is stopped by
// the centre's catch barrier; the slots connected after it miss that one post.
#include <QObject>
#include <QString>
#include <optional>

namespace orv {

class NotificationCenter;

class DataStoreChanges : public QObject {
    Q_OBJECT
public:
    using Change = void (DataStoreChanges::*)();
    using AppChange = void (DataStoreChanges::*)(const std::optional<QString>&);
    using OneAppChange = void (DataStoreChanges::*)(const QString&);

    explicit DataStoreChanges(NotificationCenter& notifications, QObject* parent = nullptr);

    // Posts the change that `change` announces on `center`; an app's change with its app, or every
    // app's (none). Any thread, as NotificationCenter::post.
    static void announce(NotificationCenter& center, Change change);
    static void announce(NotificationCenter& center, AppChange change,
                         const std::optional<QString>& appID = std::nullopt);
    static void announce(NotificationCenter& center, OneAppChange change, const QString& appID);

Q_SIGNALS:
    // One app's data changed (its App Store identifier), or every app's (none: every cache was
    // dropped).
    void metricsChanged(const std::optional<QString>& appID);
    // One app's insights changed, or any app's (none: the kinds shown or every app's list).
    void insightsChanged(const std::optional<QString>& appID);
    // One app's imported version events changed, or every app's (none).
    void eventsChanged(const std::optional<QString>& appID);
    // One app's sync started or ended or its state file changed; none after the application applied
    // the agent's whole status.
    void syncStateChanged(const std::optional<QString>& appID);
    // One app's sync advanced (a post without an app is dropped).
    void syncProgressChanged(const QString& appID);
    // The ratings refresh started, moved to another app or ended; and its advance.
    void ratingsFetchStateChanged();
    void ratingsFetchProgressChanged();
    // An AI report's status file was saved.
    void reportStatusChanged();
    // The analytics database became available or unavailable (this process only).
    void analyticsAvailabilityChanged();
    // config.json's parts: after the operation that changed them saved.
    void accountsChanged();
    void appsChanged();
    void integrationsChanged();
    void settingsChanged();
    // Any successful save of config.json.
    void configSaved();
};

}  // namespace orv
