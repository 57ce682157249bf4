#pragma once
// The settings window's rules that need no widget: the refresh-interval choices, the texts the tabs
// show for the stored settings and accounts, and the one-time move of older user-defaults settings
// into config.json. Stateless; any thread (the migration: main thread, as the data store).
#include <QList>
#include <QString>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Insights/Insight.h"
#include "Model/Metrics/SyncSettings.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

class SettingsRules {
public:
    SettingsRules() = delete;

    struct RefreshInterval {
        QString label;
        double seconds = 0;
    };
    // In pop-up order: "Every hour" … "Manually only" (0).
    static const QList<RefreshInterval>& refreshIntervals();
    // The row whose seconds equal `seconds` exactly; "Every 4 hours" (2) for any other value.
    static int refreshIntervalIndex(double seconds);
    static constexpr int fallbackIntervalIndex = 2;

    // "1 kind is hidden." / "<n> kinds are hidden.", counting only titled kinds named in
    // `hiddenInsightKinds`; none when no such kind is hidden.
    static std::optional<QString> hiddenKindsNote(const SyncSettings& settings);
    static int hiddenTitledKindCount(const SyncSettings& settings);

    // Every insight kind a user can hide (those with a title) and its title, in the Finder's order of
    // the titles (case-insensitive, digits by value); built once.
    struct KindRow {
        Insight::Kind kind;
        QString title;
    };
    static const QList<KindRow>& hideableKinds();
    // The rows whose title or category title contains `search` (case and diacritics ignored), in
    // the list's order; all of them for a search of only spaces and tabs.
    static QList<KindRow> filteredKinds(const QString& search);

    // The accounts table's warning for an account: no key, then no analytics key, then no listing
    // key; none when the key was never tested and exists.
    static std::optional<QString> accountWarning(const Account& account);
    // The removal alert's message and informative text for an account with `appCount` tracked apps.
    static QString removeAccountMessage(const Account& account);
    static QString removeAccountDetail(const Account& account, int appCount);

    // The Connections tab's note for the state of the server and the setting.
    static QString mcpServerNote(bool serverPresent, bool allowExternal);

    // User-defaults keys of the one-time migration.
    static constexpr const char* didMigrateSettingsKey = "didMigrateSettingsToConfig";
    static constexpr const char* didMigrateLaunchAtLoginKey = "didMigrateLaunchAtLoginToConfig";
    static constexpr const char* didMigrateAIBackendKey = "didMigrateAIBackendToConfig";
    // Moves the older settings once per flag (each flag set before its value is read) and passes
    // the result to DataStore::updateSettings, which writes only a change. The refresh interval
    // changes only when the old key holds a number: a user-defaults file without it (every first
    // run here) keeps the interval config.json holds.
    static void migrateSettingsToConfig(qsw::UserDefaults& defaults, DataStore& store);
};

}  // namespace orv
