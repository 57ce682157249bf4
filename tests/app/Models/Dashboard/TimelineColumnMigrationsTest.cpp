// The launch migrations of the timeline column choices, on a real data folder and defaults file.
#include <gtest/gtest.h>

#include "app/Models/Common/UIState.h"
#include "app/Models/Dashboard/TimelineColumnMigrations.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// Each step records under its own flag that it has run. A flag left out of this list would go
// unchecked in the first test.
const QStringList kAllFlags = {
    "didResetColumnsForSectionTabs",
    "didAddRevenuePerDownloadColumn",
    "didResetColumnWidthsForSourceTags",
    "didAddStickinessColumn",
    "didAddActivationRateColumn",
    "didAddSessionsPerUserColumn",
    "didAddTimePerSessionColumn",
    "didAddUsageSessionsColumn",
    "didAddUsageTimePerSessionColumn",
    "didAddUsageSessionsPerActiveDeviceColumn",
    "didAddUsageUniqueDevicesColumn",
    "didAddUsageInstallationsColumn",
    "didAddUsageDeletionsColumn",
    "didAddUsageNewUserOptInColumn",
    "didAddUsageCrashingDevicesColumn",
    "didAddUsageCrashesColumn",
    "didAddUsageCrashRateColumn",
    "didAddProceedsColumn",
    "didAddRefundsColumn",
    "didAddRetentionRateColumn",
    "didAddIntroConversionRateColumn",
    "didAddTotalDownloadsColumn",
    "didPlaceRatingsVelocityColumn",
};

// The folder comes from a macro that has to expand to a string literal, as it is joined to the
// next literal at compile time.
QByteArray fixture(const char* name) {
    return orvtest::readFile(QStringLiteral(ORV_TEST_FIXTURES "/timeline-migration/") + name);
}

class TimelineColumnMigrations : public orvtest::DataStoreFixture {
protected:
    // GoogleTest builds a new fixture object for each test, so this one is opened anew each time.
    // It is handed both to the migrations and to UIState, which keep flags and column widths in
    // it.
    qsw::UserDefaults defaults{logDir.file("app.defaults.json")};

    void storeWidths(const std::map<QString, UIState::Widths>& widths) {
        // Loads the state first so that saving it changes the widths and leaves the rest as it
        // was.
        UIState state = UIState::load(defaults);
        state.timelineColumnWidthsBySection = widths;
        state.save(defaults);
    }
};

}  // namespace

TEST_F(TimelineColumnMigrations, ConfigMatchesTheExpectedFileAndASecondLaunchChangesNothing) {
    // The file has to be in place before app() opens the store, or the migrations would not work
    // on these choices.
    write("config.json", fixture("config.json"));
    // A user who already went through the section-tab reset and the sales-per-download column.
    defaults.setValue("didResetColumnsForSectionTabs", true);
    defaults.setValue("didAddRevenuePerDownloadColumn", true);
    // Of these widths arpu and activeUsers are to go and revenue is to stay.
    storeWidths({{"sales", {{"arpu", 140}, {"revenue", 96}}}, {"usage", {{"activeUsers", 110}}}});
    DataStore& store = app();
    // Discards what was posted up to here, so the next call returns just what the migration
    // causes.
    takePosted();

    migrateTimelineColumnsAtLaunch(store, defaults);
    const QByteArray once = read("config.json");
    EXPECT_EQ(QString::fromUtf8(once), QString::fromUtf8(fixture("expected-config.json")));
    // Two apps had their choices edited by several steps; the app without a choice was never saved.
    const QStringList posted = takePosted();
    EXPECT_FALSE(posted.isEmpty());
    // A flag is set even where its step found nothing to change, or that step would run again at
    // the next launch.
    for (const QString& flag : kAllFlags) EXPECT_EQ(defaults.boolean(flag), true) << flag.toStdString();
    // Only the integration columns' widths were forgotten.
    const auto widths = UIState::load(defaults).timelineColumnWidthsBySection;
    ASSERT_TRUE(widths);
    // A section that loses its last width stays as an empty entry and is not removed.
    EXPECT_EQ(*widths, (std::map<QString, UIState::Widths>{{"sales", {{"revenue", 96}}}, {"usage", {}}}));

    migrateTimelineColumnsAtLaunch(store, defaults);
    // The bytes are compared, so even a rewrite in another key order or layout would show.
    EXPECT_EQ(read("config.json"), once);
    EXPECT_TRUE(takePosted().isEmpty());

    // A fresh process over the same files reads the result back and saves nothing either.
    DataStore again(DataStore::Program::application, root.path(), center);
    migrateTimelineColumnsAtLaunch(again, defaults);
    EXPECT_EQ(read("config.json"), once);
    EXPECT_TRUE(takePosted().isEmpty());
}

TEST_F(TimelineColumnMigrations, FirstLaunchResetsEveryChoiceAndWidth) {
    write("config.json", fixture("config.json"));
    // No flag is set here, so the resets skipped in the test above run as well and take every
    // stored width with them.
    storeWidths({{"appStore", {{"date", 250}}}});
    DataStore& store = app();
    takePosted();
    migrateTimelineColumnsAtLaunch(store, defaults);
    for (const TrackedApp& app : store.storedApps())
        EXPECT_FALSE(app.timelineColumns) << app.id.toStdString();
    // The widths are absent as a whole, unlike the empty section entry that remains when single
    // columns are forgotten.
    EXPECT_FALSE(UIState::load(defaults).timelineColumnWidthsBySection);
    // The three apps with a choice were saved once each; the later steps found no choice to edit.
    EXPECT_EQ(takePosted().count(QStringLiteral("dataStoreAppsDidChange")), 3);
}

TEST_F(TimelineColumnMigrations, AStepSetsItsFlagBeforeChangingAnythingAndRunsOnce) {
    DataStore& store = app();
    TrackedApp tracked = orvtest::makeApp("500", QUuid::createUuid());
    tracked.timelineColumns = QStringList{"crashes"};
    store.addApp(tracked);
    takePosted();

    // The third argument names the column before which the new one is placed: crashes alone
    // becomes crashingDevices, crashes.
    addColumnOnce("crashingDevices", "didAddUsageCrashingDevicesColumn", QString("crashes"), store, defaults);
    EXPECT_EQ(store.app("500")->timelineColumns, QStringList({"crashingDevices", "crashes"}));
    // The order matters in this comparison: the config is saved before the change of the apps is
    // announced.
    EXPECT_EQ(takePosted(), QStringList({"dataStoreConfigDidSave", "dataStoreAppsDidChange"}));

    // Plays a user who removes the column again. The flag is set by now, so the second call must
    // leave that choice alone, save nothing and post nothing.
    tracked = *store.app("500");
    tracked.timelineColumns = QStringList{"crashes"};
    store.updateApp(tracked);
    takePosted();
    addColumnOnce("crashingDevices", "didAddUsageCrashingDevicesColumn", QString("crashes"), store, defaults);
    EXPECT_EQ(store.app("500")->timelineColumns, QStringList({"crashes"}));
    EXPECT_TRUE(takePosted().isEmpty());
}
