/*
 * Brings the column lists stored for tracked apps up to date with newer columns, one guarded step
 * at a time. A step first claims its flag; the add and place steps then hand an edit function to
 * one shared loop, which reads the apps from the store, applies the edit and writes back the lists
 * that came out different. The order in the launch function matters, because the full reset would
 * wipe earlier additions and each insertion works on the list that the steps before it left.
 */
#include "app/Models/Dashboard/TimelineColumnMigrations.h"

#include <functional>

#include "Services/Storage/DataStore.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// Sets the flag and answers true the first time; false once it is set.
bool claimFlag(const QString& flag, qsw::UserDefaults& defaults) {
    if (defaults.boolean(flag).value_or(false)) return false;
    defaults.setValue(flag, true);
    return true;
}

// Applies `edit` to each app's stored choice; saves the apps whose choice it changed.
void editStoredChoices(DataStore& store,
                       const std::function<std::optional<QStringList>(const QStringList&)>& edit) {
    // Iterates over its own copy of the list, since updateApp() changes the store while the loop
    // is running.
    const QList<TrackedApp> snapshot = store.storedApps();
    for (TrackedApp app : snapshot) {
        if (!app.timelineColumns) continue;
        const auto edited = edit(*app.timelineColumns);
        // An edit can decline with nullopt or return an equal list; both skip the save and its
        // change notification.
        if (!edited || *edited == *app.timelineColumns) continue;
        app.timelineColumns = *edited;
        store.updateApp(app);
    }
}

void appendOnce(const QString& column, const QString& flag, DataStore& store, qsw::UserDefaults& defaults) {
    if (!claimFlag(flag, defaults)) return;
    editStoredChoices(store, [&](const QStringList& list) -> std::optional<QStringList> {
        if (list.contains(column)) return std::nullopt;
        return list + QStringList{column};
    });
}

// Unlike addColumnOnce(), this also moves a column the user already has. The edit always returns a
// list, so the comparison in editStoredChoices() is what spares apps where the column already sits
// right after the anchor.
void placeOnce(const QString& column, const QString& after, const QString& flag, DataStore& store,
               qsw::UserDefaults& defaults) {
    if (!claimFlag(flag, defaults)) return;
    editStoredChoices(store, [&](const QStringList& list) -> std::optional<QStringList> {
        return TimelineColumnSpec::insertRatingsColumn(column, after, list);
    });
}

}  // namespace

void addColumnOnce(const QString& column, const QString& flag, const std::optional<QString>& before,
                   DataStore& store, qsw::UserDefaults& defaults) {
    if (!claimFlag(flag, defaults)) return;
    editStoredChoices(store, [&](const QStringList& list) -> std::optional<QStringList> {
        if (list.contains(column)) return std::nullopt;
        return TimelineColumnSpec::insertColumn(column, before, list);
    });
}

void resetColumnWidthsForSourceTagsOnce(qsw::UserDefaults& defaults) {
    if (!claimFlag(QStringLiteral("didResetColumnWidthsForSourceTags"), defaults)) return;
    UIState::resetColumnWidthsForSourceTags(TimelineColumnSpec::integrationColumnIDs(), defaults);
}

void resetColumnsForSectionTabsOnce(DataStore& store, qsw::UserDefaults& defaults) {
    if (!claimFlag(QStringLiteral("didResetColumnsForSectionTabs"), defaults)) return;
    UIState state = UIState::load(defaults);
    if (state.timelineColumnWidthsBySection) {
        state.timelineColumnWidthsBySection.reset();
        state.save(defaults);
    }
    const QList<TrackedApp> snapshot = store.storedApps();
    for (TrackedApp app : snapshot) {
        if (!app.timelineColumns) continue;
        app.timelineColumns.reset();
        store.updateApp(app);
    }
}

void migrateTimelineColumnsAtLaunch(DataStore& store, qsw::UserDefaults& defaults) {
    // Both helpers take the flag first and the column second, the reverse of the functions they
    // call; all are plain character pointers, so a swapped pair would still compile.
    const auto append = [&](const char* flag, const char* column) {
        appendOnce(QLatin1String(column), QLatin1String(flag), store, defaults);
    };
    const auto insert = [&](const char* flag, const char* column, const char* before) {
        addColumnOnce(QLatin1String(column), QLatin1String(flag), QString::fromLatin1(before), store,
                      defaults);
    };
    // Must stay first: run later, it would erase the columns that earlier steps had just added,
    // and their claimed flags would keep them from being added again.
    resetColumnsForSectionTabsOnce(store, defaults);
    append("didAddRevenuePerDownloadColumn", "revenuePerDownload");
    resetColumnWidthsForSourceTagsOnce(defaults);
    append("didAddStickinessColumn", "stickiness");
    append("didAddActivationRateColumn", "activationRate");
    append("didAddSessionsPerUserColumn", "sessionsPerUser");
    append("didAddTimePerSessionColumn", "timePerSession");
    // Steps sharing an anchor end up in call order, as each one lands directly before it:
    // [activeUsers] becomes [appStoreSessions, activeUsers], then [appStoreSessions,
    // appStoreTimePerSession, activeUsers].
    insert("didAddUsageSessionsColumn", "appStoreSessions", "activeUsers");
    insert("didAddUsageTimePerSessionColumn", "appStoreTimePerSession", "activeUsers");
    insert("didAddUsageSessionsPerActiveDeviceColumn", "appStoreSessionsPerActiveDevice", "uniqueDevices");
    insert("didAddUsageUniqueDevicesColumn", "uniqueDevices", "activeUsers");
    insert("didAddUsageInstallationsColumn", "installations", "activeUsers");
    insert("didAddUsageDeletionsColumn", "deletions", "activeUsers");
    insert("didAddUsageNewUserOptInColumn", "newUserOptIn", "activeUsers");
    insert("didAddUsageCrashingDevicesColumn", "crashingDevices", "crashes");
    append("didAddUsageCrashesColumn", "crashes");
    append("didAddUsageCrashRateColumn", "crashRate");
    // Uses the column appended near the top as its anchor; a stored list that no longer has it
    // gets proceeds and refunds at the end.
    insert("didAddProceedsColumn", "proceeds", "revenuePerDownload");
    insert("didAddRefundsColumn", "refunds", "revenuePerDownload");
    insert("didAddRetentionRateColumn", "retentionRate", "payingUsers");
    insert("didAddIntroConversionRateColumn", "introConversionRate", "payingUsers");
    insert("didAddTotalDownloadsColumn", "totalDownloads", "firstTimeDownloads");
    placeOnce(QStringLiteral("ratingsPerThousand"), QStringLiteral("ratingCount"),
              QStringLiteral("didPlaceRatingsVelocityColumn"), store, defaults);
}

}  // namespace orv
