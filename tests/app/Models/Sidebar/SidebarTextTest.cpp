// The sidebar's short app names and its status line.
#include <gtest/gtest.h>

#include "app/Models/Sidebar/SidebarText.h"

using namespace orv;

TEST(SidebarText, ShortNameEndsAtTheFirstSeparator) {
    const struct {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"Recipes: Cook at Home", "Recipes"},
        {"Photo Fix by Studio", "Photo Fix"},
        {"Tide – Sleep Sounds", "Tide"},
        {"Tide — Sleep Sounds", "Tide"},
        {"Re-Roll: Dice", "Re"},         // a hyphen inside a word still cuts
        {"Count bytes", "Count bytes"},  // " by" only as a word
        {"Shop by", "Shop"},
        {"Plain", "Plain"},
        {": Leading", ": Leading"},  // nothing before the separator: the full name
        {" \tPad : x", "Pad"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SidebarText::shortName(QString::fromUtf8(c.name)), QString::fromUtf8(c.shortName))
            << c.name;
}

TEST(SidebarText, StatusLineJoinsItsParts) {
    const QTimeZone utc = QTimeZone::utc();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    SidebarText::Status status;
    EXPECT_EQ(SidebarText::statusLine(status, english, utc), "");
    status.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 41), utc);
    EXPECT_EQ(SidebarText::statusLine(status, english, utc), "Updated Mar 5, 2025 at 9:41am");
    status.updatedAt = QDateTime(QDate(2025, 3, 5), QTime(21, 5), utc);
    status.lastError = "The key was revoked.";
    EXPECT_EQ(SidebarText::statusLine(status, english, utc),
              "Updated Mar 5, 2025 at 9:05pm   Last refresh failed: The key was revoked.");
    // Syncing hides the last failure; ratings progress counts only with two or more apps.
    status.syncing = true;
    status.ratingsFetch = RatingsFetchState{"1", 1, 1, 0.5};
    EXPECT_EQ(SidebarText::statusLine(status, english, utc),
              "Updated Mar 5, 2025 at 9:05pm   Syncing…   Updating ratings…");
    status.updatedAt.reset();
    status.ratingsFetch = RatingsFetchState{"1", 2, 5, 0.3};
    EXPECT_EQ(SidebarText::statusLine(status, english, utc), "Syncing…   Updating ratings… (2 of 5)");
    // Once the reading ended, why it failed.
    status.ratingsError = "Ratings couldn’t be updated: the App Store can’t be reached.";
    EXPECT_EQ(SidebarText::statusLine(status, english, utc), "Syncing…   Updating ratings… (2 of 5)");
    status.ratingsFetch.reset();
    EXPECT_EQ(SidebarText::statusParts(status, english, utc),
              QStringList({"Syncing…", "Ratings couldn’t be updated: the App Store can’t be reached."}));
}

// A sales import under way is said while the account syncs or its last refresh worked; after a
// failed refresh (no key in the keyring, App Store Connect not answering) the failure is what holds it.
TEST(SidebarText, AnImportIsSaidOnlyWhileItCanGoOn) {
    SidebarText::Status status;
    status.importingSales = true;
    EXPECT_EQ(SidebarText::statusParts(status), QStringList{"Importing sales…"});
    status.lastError = "App Store Connect did not answer in time";
    EXPECT_EQ(SidebarText::statusParts(status),
              QStringList{"Last refresh failed: App Store Connect did not answer in time"});
    status.syncing = true;
    EXPECT_EQ(SidebarText::statusParts(status), QStringList({"Syncing…", "Importing sales…"}));
}
