/*
 * Ties each change signal to the notification name it is posted under, in both directions. The
 * constructor subscribes to the names in the two tables, and to the sync progress name by hand,
 * and its handlers fire the signal of the name that was posted. The static announce() overloads go
 * the other way, from a signal to the name to post. They emit nothing themselves: the post reaches
 * a signal through the observers that constructed instances have added. A new row in a table
 * therefore serves listening and posting at once.
 */
#include "Services/Storage/DataStoreChanges.h"

#include <utility>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "utils/Check.h"

namespace orv {

namespace {

// Each signal with the name it is posted under: the one table both directions read.
const std::pair<QLatin1String, DataStoreChanges::Change> plainSignals[] = {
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

// These signals take an optional app id, so their member pointers have another type than the rows
// above and need a table of their own.
const std::pair<QLatin1String, DataStoreChanges::AppChange> perAppSignals[] = {
    {NotificationName::dataStoreMetricsDidChange, &DataStoreChanges::metricsChanged},
    {NotificationName::dataStoreInsightsDidChange, &DataStoreChanges::insightsChanged},
    {NotificationName::dataStoreEventsDidChange, &DataStoreChanges::eventsChanged},
    {NotificationName::syncStateDidChange, &DataStoreChanges::syncStateChanged},
};

// Compares member pointers row by row. A signal that has no row gives a null string, which both
// callers catch with isEmpty() before they post.
template <class Signal, std::size_t count>
QString nameOf(const std::pair<QLatin1String, Signal> (&rows)[count], Signal signal) {
    for (const auto& row : rows)
        if (row.second == signal) return row.first;
    return {};
}

}  // namespace

DataStoreChanges::DataStoreChanges(NotificationCenter& notifications, QObject* parent) : QObject(parent) {
    using Notification = NotificationCenter::Notification;
    // The observers end with this object (their context).
    for (const auto& row : plainSignals)
        notifications.addObserver(row.first, this,
                                  [this, signal = row.second](const Notification&) { (this->*signal)(); });
    // The app id is passed on as it came, so a post without one reaches the slots as an empty
    // optional.
    for (const auto& row : perAppSignals)
        notifications.addObserver(row.first, this, [this, signal = row.second](const Notification& n) {
            (this->*signal)(n.appID());
        });
    // Stands outside the tables because its signal takes a plain QString: the handler has to
    // unwrap the id first.
    notifications.addObserver(NotificationName::syncProgressDidChange, this, [this](const Notification& n) {
        if (const std::optional<QString> appID = n.appID()) Q_EMIT syncProgressChanged(*appID);
    });
}

void DataStoreChanges::announce(NotificationCenter& center, Change change) {
    const QString name = nameOf(plainSignals, change);
    if (QSW_CHECK(!name.isEmpty())) center.post(name);
}

void DataStoreChanges::announce(NotificationCenter& center, AppChange change,
                                const std::optional<QString>& appID) {
    const QString name = nameOf(perAppSignals, change);
    if (!QSW_CHECK(!name.isEmpty())) return;
    if (appID)
        center.post(name, *appID);
    else
        center.post(name);
}

void DataStoreChanges::announce(NotificationCenter& center, OneAppChange change, const QString& appID) {
    // One signal of this type exists, so a comparison does the work of a table. Another signal
    // with the same signature would fail the check and post nothing until it is handled here.
    if (QSW_CHECK(change == &DataStoreChanges::syncProgressChanged))
        center.post(NotificationName::syncProgressDidChange, appID);
}

}  // namespace orv
