#pragma once
// The data store's changes as typed Qt signals, behind the notification names they stand for: it
// observes the store's NotificationCenter and turns each post of a name into its signal, so an
// observer hears the change whoever posted it (this process's store, or the application passing on
// the agent's events) without reading user info.
//
// Owned by the DataStore; lives on the thread that made the store (the main thread in the programs),
// where its signals fire, once per post, in the order of the posts.
#include <QObject>
#include <QString>
#include <optional>

namespace orv {

class NotificationCenter;

class DataStoreChanges : public QObject {
    Q_OBJECT
public:
    explicit DataStoreChanges(NotificationCenter& notifications, QObject* parent = nullptr);

Q_SIGNALS:
    // NotificationName::dataStoreMetricsDidChange: one app's data changed (its App Store
    // identifier), or every app's (none: every cache was dropped).
    void metricsChanged(const std::optional<QString>& appID);
    // NotificationName::dataStoreSettingsDidChange: the sync settings in config.json changed.
    void settingsChanged();
};

}  // namespace orv
