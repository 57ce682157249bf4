#pragma once
// The one-time launch migrations of the timeline's column choices: users who chose their columns
// before a column existed still get it, in a sensible place. The application's start-up runs
// migrateTimelineColumnsAtLaunch() once per launch, after moving settings into config.json and
// removing unknown integrations, and before it creates the main window.
//
// Each step is guarded by its own Boolean flag in the application's user defaults, set before the
// step changes anything, so a step runs at most once even when interrupted. An app is saved through
// DataStore::updateApp (config.json written, dataStoreAppsDidChange posted, once per saved app); apps
// without a stored choice follow the defaults and are never changed by an add or place step.
//
// Main thread (DataStore and the UI state live there).
#include <QString>
#include <optional>

#include "platform/AppEnvironment.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

// Every step, in order: reset for section tabs, revenue per download, forget integration widths,
// then the added and placed columns.
void migrateTimelineColumnsAtLaunch(DataStore& store,
                                    qsw::UserDefaults& defaults = AppEnvironment::defaults());

// Inserts `column` before `before` (or at the end) in every stored choice that lacks it.
void addColumnOnce(const QString& column, const QString& flag, const std::optional<QString>& before,
                   DataStore& store, qsw::UserDefaults& defaults = AppEnvironment::defaults());
// Forgets the stored widths of the integration columns in every section.
void resetColumnWidthsForSourceTagsOnce(qsw::UserDefaults& defaults = AppEnvironment::defaults());
// Forgets every stored column width and every app's stored choice.
void resetColumnsForSectionTabsOnce(DataStore& store,
                                    qsw::UserDefaults& defaults = AppEnvironment::defaults());

}  // namespace orv
