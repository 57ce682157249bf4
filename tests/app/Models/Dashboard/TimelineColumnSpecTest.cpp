// The timeline column catalogue, its section rules and the list edits of the launch migrations.
#include <gtest/gtest.h>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"

using namespace orv;
using S = TimelineSection;

namespace {

// Passing std::nullopt gives an app that has never stored a choice, which the code under test
// answers with defaults. A list, whatever it holds, counts as a stored choice.
TrackedApp appWith(std::optional<QStringList> columns) {
    TrackedApp app;
    app.id = "1";
    app.timelineColumns = columns;
    return app;
}

}  // namespace

TEST(TimelineColumnSpec, CatalogueShape) {
    const auto& all = TimelineColumnSpec::catalogue();
    // The sections add up as 13 + 12 + 16 = 41. A wrong count ends the test here, because the
    // index bounds in the loop mean nothing for a list of another size.
    ASSERT_EQ(all.size(), 41);
    QSet<QString> ids;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const auto& spec = all[i];
        ids.insert(spec.id);
        // The order of the catalogue is part of the check: indexes 0 to 12 are App Store columns,
        // 13 to 24 sales, 25 to 40 usage. A column added to one section moves the bounds of those
        // behind it.
        EXPECT_EQ(spec.section, i < 13 ? S::appStore : i < 25 ? S::sales : S::usage) << spec.id.toStdString();
        EXPECT_TRUE(spec.info && !spec.info->isEmpty());
        EXPECT_FALSE(spec.maxWidth);
        EXPECT_LE(spec.minWidth, spec.defaultWidth);
        // Comparing the two truth values checks both directions: a title with the suffix whose id
        // is not in the integration set fails, and so does an id in the set whose title lacks the
        // suffix.
        EXPECT_EQ(spec.title.endsWith(" [GA]"), TimelineColumnSpec::integrationColumnIDs().contains(spec.id));
    }
    // A set drops duplicates, so 41 entries here mean that no two specs share an id.
    EXPECT_EQ(ids.size(), 41);
    // Every graphable column appears exactly once.
    QSet<GraphableColumn> columns;
    for (const auto& spec : all) columns.insert(spec.column);
    EXPECT_EQ(columns.size(), 41);

    EXPECT_EQ(TimelineColumnSpec::spec("revenue")->title, "Sales");
    EXPECT_EQ(TimelineColumnSpec::spec("activationRate")->title, "Activation [GA]");
    EXPECT_EQ(TimelineColumnSpec::spec("uniqueDevices")->column,
              GraphableColumn::derived(GraphableColumn::Case::uniqueDevicesPerDay));
    EXPECT_EQ(TimelineColumnSpec::spec("ratingsPerThousand")->headerToolTip,
              "New ratings per 1,000 first-time downloads");
    EXPECT_FALSE(TimelineColumnSpec::spec("crashes")->headerToolTip);
    // The lookup goes by column id and is case-sensitive. The names of enum cases, such as
    // "uniqueDevicesPerDay" for the id "uniqueDevices", find nothing and give a null pointer.
    for (const char* caseName :
         {"uniqueDevicesPerDay", "payingUsersPerDay", "newUserOptInRate", "Revenue", ""})
        EXPECT_EQ(TimelineColumnSpec::spec(caseName), nullptr) << caseName;
}

TEST(TimelineColumnSpec, DefaultsWithAndWithoutIntegrationData) {
    EXPECT_EQ(TimelineColumnSpec::defaultColumns(S::appStore, false),
              QStringList({"uniqueImpressions", "pageViews", "imprToPageView", "totalDownloads",
                           "firstTimeDownloads", "pageViewToDownload", "conversionRate", "ratingCount",
                           "ratingsPerThousand"}));
    EXPECT_EQ(TimelineColumnSpec::defaultColumns(S::sales, false),
              QStringList({"revenue", "proceeds", "refunds", "revenuePerDownload", "activeSubs",
                           "retentionRate", "introConversionRate", "payingUsers"}));
    EXPECT_EQ(TimelineColumnSpec::defaultColumns(S::usage, false),
              QStringList({"appStoreSessions", "appStoreTimePerSession", "appStoreSessionsPerActiveDevice",
                           "uniqueDevices", "installations", "deletions", "newUserOptIn", "crashingDevices",
                           "crashes", "crashRate"}));
    // No provider is offered, so asking for integration columns changes nothing.
    for (S s : S::allCases())
        EXPECT_EQ(TimelineColumnSpec::columns(s, true), TimelineColumnSpec::columns(s, false));

    // With the third argument true as well, integration columns join the defaults.
    const auto appStore = TimelineColumnSpec::defaultColumns(S::appStore, true, true);
    // The integration column belongs right behind its neighbour, not at the end of the section.
    // Were it missing, indexOf would give -1, which can't equal the right side, as that is at
    // least 0.
    EXPECT_EQ(appStore.indexOf("activationRate"), appStore.indexOf("conversionRate") + 1);
    const auto sales = TimelineColumnSpec::defaultColumns(S::sales, true, true);
    EXPECT_EQ(sales.last(), "arpu");
    const auto usage = TimelineColumnSpec::defaultColumns(S::usage, true, true);
    EXPECT_EQ(usage.mid(usage.indexOf("newUserOptIn") + 1, 6),
              QStringList({"activeUsers", "activeUsers7Day", "activeUsers28Day", "sessionsPerUser",
                           "timePerSession", "stickiness"}));
}

TEST(TimelineColumnSpec, StoredChoiceKeepsItsOrderAndWithheldColumns) {
    // One stored list serves all three sections, so it mixes their ids here, along with an unknown
    // one and an integration column. Each query below filters this list for its own section and
    // leaves the stored order alone: "crashes" stays ahead of "appStoreSessions", although the
    // defaults have them the other way round.
    const auto app = appWith(QStringList{"crashes", "revenue", "bogus", "appStoreSessions", "activeUsers"});
    EXPECT_EQ(TimelineColumnSpec::visibleColumns(app, S::usage, false),
              QStringList({"crashes", "appStoreSessions"}));
    EXPECT_EQ(TimelineColumnSpec::visibleColumns(app, S::sales, false), QStringList({"revenue"}));
    // A stored choice that names no column of a section leaves that section empty; the defaults
    // don't step in.
    EXPECT_TRUE(TimelineColumnSpec::visibleColumns(app, S::appStore, false).isEmpty());

    // The user changes the usage section while no integration data is offered: "activeUsers" is kept
    // after the section's visible ids, the unknown id is dropped.
    EXPECT_EQ(TimelineColumnSpec::combinedColumns(app, S::usage, {"deletions", "crashes"}, false),
              QStringList({"revenue", "deletions", "crashes", "activeUsers"}));
    // Without a stored choice the other sections keep their defaults and the withheld defaults come
    // along.
    const auto fresh =
        TimelineColumnSpec::combinedColumns(appWith(std::nullopt), S::sales, {"proceeds"}, false);
    // The nine visible defaults come first without a gap, so the withheld "activationRate" follows
    // them here instead of sitting behind "conversionRate".
    EXPECT_EQ(fresh.mid(0, 9), TimelineColumnSpec::defaultColumns(S::appStore, false));
    EXPECT_TRUE(fresh.contains("activationRate"));
    EXPECT_EQ(fresh.mid(fresh.indexOf("proceeds"), 2), QStringList({"proceeds", "arpu"}));
    // This column is in the catalogue but not among the defaults, so filling up the untouched
    // sections must not bring it in.
    EXPECT_FALSE(fresh.contains("impressions"));
}

TEST(TimelineColumnSpec, ListEdits) {
    using L = QStringList;
    // The new id goes directly in front of the anchor.
    EXPECT_EQ(TimelineColumnSpec::insertColumn("appStoreSessions", QString("activeUsers"),
                                               {"uniqueDevices", "activeUsers", "crashes"}),
              L({"uniqueDevices", "appStoreSessions", "activeUsers", "crashes"}));
    // An anchor that is not in the list sends the new id to the end.
    EXPECT_EQ(TimelineColumnSpec::insertColumn("appStoreSessions", QString("activeUsers"),
                                               {"uniqueDevices", "crashes"}),
              L({"uniqueDevices", "crashes", "appStoreSessions"}));
    // An id already in the list is neither moved nor added again, so running such an edit twice
    // does no harm.
    EXPECT_EQ(TimelineColumnSpec::insertColumn("crashes", std::nullopt, {"crashes", "a"}),
              L({"crashes", "a"}));
    // Unlike insertColumn, this edit moves an id that is already there, and puts it behind the
    // anchor instead of in front.
    EXPECT_EQ(TimelineColumnSpec::insertRatingsColumn("ratingsPerThousand", "ratingCount",
                                                      {"ratingsPerThousand", "ratingCount", "newRatings"}),
              L({"ratingCount", "ratingsPerThousand", "newRatings"}));
    // Without the anchor both old copies go and a single one is appended: removal leaves
    // "newRatings", then the id follows it.
    EXPECT_EQ(
        TimelineColumnSpec::insertRatingsColumn("ratingsPerThousand", "ratingCount",
                                                {"ratingsPerThousand", "newRatings", "ratingsPerThousand"}),
        L({"newRatings", "ratingsPerThousand"}));
}
