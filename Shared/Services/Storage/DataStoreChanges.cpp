#include "Services/Storage/DataStoreChanges.h"

#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"

namespace orv {

DataStoreChanges::DataStoreChanges(NotificationCenter& notifications, QObject* parent) : QObject(parent) {
    // The observers end with this object (their context).
    notifications.addObserver(
        NotificationName::dataStoreMetricsDidChange, this,
        [this](const NotificationCenter::Notification& n) { Q_EMIT metricsChanged(n.appID()); });
    notifications.addObserver(NotificationName::dataStoreSettingsDidChange, this,
                              [this](const NotificationCenter::Notification&) { Q_EMIT settingsChanged(); });
}

}  // namespace orv
