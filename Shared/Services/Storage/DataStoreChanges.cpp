#include "Services/Storage/DataStoreChanges.h"

#include <utility>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"

namespace orv {

namespace {

using Plain = void (DataStoreChanges::*)();
using PerApp = void (DataStoreChanges::*)(const std::optional<QString>&);

const std::pair<QLatin1String, Plain> plainSignals[] = {
    {NotificationName::ratingsFetchStateDidChange, &DataStoreChanges::ratingsFetchStateChanged},
    {NotificationName::ratingsFetchProgressDidChange, &DataStoreChanges::ratingsFetchProgressChanged},
    {NotificationName::reportStatusDidChange, &DataStoreChanges::reportStatusChanged},
    {NotificationName::analyticsStoreAvailabilityDidChange, &DataStoreChanges::analyticsAvailabilityChanged},
    {NotificationName::dataStoreAccountsDidChange, &DataStoreChanges::accountsChanged},
    {NotificationName::dataStoreAppsDidChange, &DataStoreChanges::appsChanged},
    {NotificationName::dataStoreIntegrationsDidChange, &DataStoreChanges::integrationsChanged},
    {NotificationName::dataStoreSettingsDidChange, &DataStoreChanges::settingsChanged},
    {DataStore::configDidSave, &DataStoreChanges::configSaved},
};

const std::pair<QLatin1String, PerApp> perAppSignals[] = {
    {NotificationName::dataStoreMetricsDidChange, &DataStoreChanges::metricsChanged},
    {NotificationName::dataStoreInsightsDidChange, &DataStoreChanges::insightsChanged},
    {NotificationName::dataStoreEventsDidChange, &DataStoreChanges::eventsChanged},
    {NotificationName::syncStateDidChange, &DataStoreChanges::syncStateChanged},
};

}  // namespace

DataStoreChanges::DataStoreChanges(NotificationCenter& notifications, QObject* parent) : QObject(parent) {
    using Notification = NotificationCenter::Notification;
    // The observers end with this object (their context).
    for (const auto& row : plainSignals)
        notifications.addObserver(row.first, this,
                                  [this, signal = row.second](const Notification&) { (this->*signal)(); });
    for (const auto& row : perAppSignals)
        notifications.addObserver(row.first, this, [this, signal = row.second](const Notification& n) {
            (this->*signal)(n.appID());
        });
    notifications.addObserver(NotificationName::syncProgressDidChange, this, [this](const Notification& n) {
        if (const std::optional<QString> appID = n.appID()) Q_EMIT syncProgressChanged(*appID);
    });
}

}  // namespace orv
