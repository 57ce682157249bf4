// The settings window's rules: the interval choice, the tabs' texts for stored settings and
// accounts, the insight kinds list and its search, and the one-time migration into config.json
// (a real data folder and a real user-defaults file).
#include <gtest/gtest.h>

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QSet>

#include "Model/Accounts/ASCKeyAccess.h"
#include "app/Models/Settings/SettingsRules.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::SettingsRules;

// Feeds tables of inputs to the SettingsRules functions and compares the rows, texts and lists
// that come back. Most of these rules turn a settings or account value into text, and the optional
// ones return nullopt when there is nothing to show. The migration tests differ in that they
// change state: migrateSettingsToConfig() reads a user-defaults file, writes to the data store and
// leaves flags in the defaults that stop a second run. They therefore compare the settings in
// memory as well as the bytes of config.json.
TEST(SettingsRules, IntervalRowFallsBackToFourHoursForValuesOutsideTheTable) {
    struct Case {
        double seconds;
        int row;
    };
    // Matching is exact: 3600 is row 0, but 3600.5 is not rounded to it and falls back to row 2,
    // as do 600 and -1. Zero is a real entry, row 5, and not a missing value.
    for (const Case& c :
         {Case{3600, 0}, Case{86400, 4}, Case{0, 5}, Case{600, 2}, Case{-1, 2}, Case{3600.5, 2}})
        EXPECT_EQ(SettingsRules::refreshIntervalIndex(c.seconds), c.row) << c.seconds;
    EXPECT_EQ(SettingsRules::refreshIntervals().at(5).label, "Manually only");
}

TEST(SettingsRules, HiddenKindsNoteCountsOnlyTitledKinds) {
    struct Case {
        QStringList hidden;
        std::optional<QString> note;
    };
    // With nothing to count the note is absent; it never reads as zero kinds. The count also picks
    // the wording, “1 kind is” against “3 kinds are”.
    const QList<Case> cases{
        {{}, std::nullopt},
        {{"firstSale"}, QStringLiteral("1 kind is hidden.")},
        {{"firstSale", "newTerritory", "appFeatured"}, QStringLiteral("3 kinds are hidden.")},
        // Names of no kind, and kinds without a title, are not counted.
        {{"noSuchKind", "weeklyReport", "unknown"}, std::nullopt},
        {{"firstSale", "noSuchKind"}, QStringLiteral("1 kind is hidden.")},
    };
    for (const Case& c : cases) {
        orv::SyncSettings settings;
        settings.hiddenInsightKinds = c.hidden;
        EXPECT_EQ(SettingsRules::hiddenKindsNote(settings), c.note) << c.hidden.join(',').toStdString();
    }
}

// The kinds a user can hide: those with a title.
QSet<orv::Insight::Kind> titledKinds() {
    QSet<orv::Insight::Kind> kinds;
    // Built from allCases() and title() without asking SettingsRules, so comparing its list with
    // this set is an independent check.
    for (const orv::Insight::Kind kind : orv::Insight::Kind::allCases())
        if (kind.title()) kinds.insert(kind);
    return kinds;
}

TEST(SettingsRules, KindListHasEveryTitledKindInFinderOrder) {
    const auto& kinds = SettingsRules::hideableKinds();
    // A set drops duplicates. Equal sizes therefore show that no kind is listed twice, and
    // comparing the set with titledKinds() catches both missing and extra kinds.
    QSet<orv::Insight::Kind> listed;
    for (const auto& row : kinds) {
        listed.insert(row.kind);
        EXPECT_EQ(row.title, row.kind.title());
    }
    EXPECT_EQ(kinds.size(), listed.size()) << "a kind is listed twice";
    EXPECT_EQ(listed, titledKinds());
    // The locale is fixed so that the expected order does not depend on the machine. Numeric mode
    // compares runs of digits by value, which puts 2 before 10.
    QCollator collator{QLocale(QLocale::English, QLocale::UnitedStates)};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Comparing neighbours is enough to prove the whole order. Titles that compare equal may stand
    // either way round, hence “less or equal”.
    for (qsizetype i = 1; i < kinds.size(); ++i)
        EXPECT_LE(collator.compare(kinds.at(i - 1).title, kinds.at(i).title), 0)
            << kinds.at(i).title.toStdString();
}

TEST(SettingsRules, KindSearchMatchesTitlesAndCategoriesIgnoringCaseAndAccents) {
    // Spaces and tabs are trimmed away, and an empty search returns the full list.
    EXPECT_EQ(SettingsRules::filteredKinds(" \t ").size(), titledKinds().size());
    EXPECT_TRUE(SettingsRules::filteredKinds("zzzz-no-match").isEmpty());
    // Every kind of the Ratings category shows, even those whose title lacks the word.
    const auto ratings = SettingsRules::filteredKinds(QStringLiteral("  RÁTINGS "));
    int inCategory = 0;
    for (const auto& row : SettingsRules::hideableKinds())
        if (row.kind.category() == orv::Insight::Category(orv::Insight::Category::ratings)) ++inCategory;
    // At least, not exactly: a kind of another category may match through its title.
    EXPECT_GE(ratings.size(), inCategory);
    // Without any kind in the category, the check before this one would pass on an empty result.
    EXPECT_GT(inCategory, 0);
    // The reverse direction: a row has to be there for a reason, its category or its title.
    for (const auto& row : ratings) {
        const bool category = row.kind.category() == orv::Insight::Category(orv::Insight::Category::ratings);
        EXPECT_TRUE(category || row.title.contains("rating", Qt::CaseInsensitive)) << row.title.toStdString();
    }
}

// A missing key is reported before anything its access says, and missing analytics before a
// missing listing, so an account gets one warning even when several would fit.
TEST(SettingsRules, AccountWarningsInOrderOfPrecedence) {
    using orv::ASCKeyAccess;
    struct Case {
        const char* name;
        QString keyId;
        // nullopt is a key that was not tested and gives no warning; an empty list is a key known
        // to read nothing, and does. The last case and the third differ in just this.
        std::optional<QList<ASCKeyAccess>> access;
        std::optional<QString> listingKeyId;
        const char* warningStart;  // nullptr: none
    };
    // A separate listing key, “L”, makes up for a key that reads analytics but not the listing, so
    // that case expects no warning.
    const QList<Case> cases{
        {"no key, whatever its access",
         "",
         QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports},
         {},
         "This account has no API key, so nothing refreshes. Choose Edit… to add one."},
        {"listing only",
         "K",
         QList<ASCKeyAccess>{ASCKeyAccess::listing},
         {},
         "This account has no key that can read analytics, so its analytics won’t refresh. Choose Edit… to "
         "add an analytics key."},
        {"nothing at all", "K", QList<ASCKeyAccess>{}, {}, "This account has no key that can read analytics"},
        {"analytics without listing",
         "K",
         QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports},
         {},
         "This account has no key that can read the App Store listing"},
        {"analytics with a listing key", "K", QList<ASCKeyAccess>{ASCKeyAccess::analyticsReports},
         QStringLiteral("L"), nullptr},
        {"untested key", "K", std::nullopt, {}, nullptr},
    };
    for (const Case& c : cases) {
        orv::Account account = orvtest::makeAccount("Acme");
        account.keyId = c.keyId;
        account.keyAccess = c.access;
        account.listingKeyId = c.listingKeyId;
        const std::optional<QString> warning = SettingsRules::accountWarning(account);
        if (!c.warningStart) {
            EXPECT_FALSE(warning) << c.name;
        } else {
            // Stops the test here, since the next line reads the text and an empty optional has
            // none.
            ASSERT_TRUE(warning) << c.name;
            EXPECT_TRUE(warning->startsWith(QString::fromUtf8(c.warningStart))) << c.name;
        }
    }
}

// The app count shapes the sentence: 0 leaves out the part about cached analytics, 1 gives “1 app”
// and 2 gives “2 apps”.
TEST(SettingsRules, RemovalTextsCountKeysAndApps) {
    orv::Account account = orvtest::makeAccount("Acme");
    EXPECT_EQ(SettingsRules::removeAccountMessage(account), "Remove account “Acme”?");
    EXPECT_EQ(SettingsRules::removeAccountDetail(account, 0),
              "Its API key will be removed from your keyring.");
    EXPECT_EQ(
        SettingsRules::removeAccountDetail(account, 1),
        "Its API key will be removed from your keyring and cached analytics for 1 app will be deleted.");
    // The listing key is a second key in the keyring, which turns “API key” into “API keys”.
    account.listingKeyId = QStringLiteral("L");
    EXPECT_EQ(
        SettingsRules::removeAccountDetail(account, 2),
        "Its API keys will be removed from your keyring and cached analytics for 2 apps will be deleted.");
}

class SettingsMigrationTest : public orvtest::DataStoreFixture {
protected:
    // Uses root from the base class, which is constructed before this member.
    qsw::UserDefaults defaults{root.file("defaults.json")};
};

TEST_F(SettingsMigrationTest, EmptyDefaultsSetTheFlagsAndKeepTheStoredInterval) {
    // The user's own choices are stored first, so a migration that filled in values for absent
    // keys would overwrite them and be noticed.
    orv::SyncSettings chosen = app().settings();
    chosen.refreshIntervalSeconds = 3600;
    chosen.notifyOnNewData = false;
    app().updateSettings(chosen);
    // Taken after the update and before the migration, so equal bytes later mean that the
    // migration left the file as it was.
    const QByteArray before = read("config.json");

    SettingsRules::migrateSettingsToConfig(defaults, app());
    // The flags are set even though there was nothing to move, so old keys that turn up later are
    // not taken over.
    for (const char* flag : {SettingsRules::didMigrateSettingsKey, SettingsRules::didMigrateLaunchAtLoginKey,
                             SettingsRules::didMigrateAIBackendKey})
        EXPECT_EQ(defaults.boolean(QLatin1String(flag)), true) << flag;
    // A user-defaults file without the old key never resets the interval the user chose.
    EXPECT_EQ(app().settings(), chosen);
    EXPECT_EQ(read("config.json"), before);
}

TEST_F(SettingsMigrationTest, OldValuesMoveOnceAndNonNumbersAreIgnored) {
    // One number, two booleans and one text, so each kind of old value is moved at least once.
    defaults.setValue("refreshIntervalSeconds", 7200);
    defaults.setValue("notifyOnNewData", false);
    defaults.setValue("launchAgentAtLogin", false);
    defaults.setValue("aiBackend", "codex");
    SettingsRules::migrateSettingsToConfig(defaults, app());
    EXPECT_EQ(app().settings().refreshIntervalSeconds, 7200);
    EXPECT_FALSE(app().settings().notifyOnNewData);
    EXPECT_FALSE(app().settings().launchAgentAtLogin);
    EXPECT_EQ(app().settings().aiBackend, "codex");
    // What reaches config.json is what the agent reads.
    auto agent = makeStore(orv::DataStore::Program::agent);
    EXPECT_EQ(agent->settings().refreshIntervalSeconds, 7200);

    // A second run reads nothing again, even when the old keys changed.
    defaults.setValue("refreshIntervalSeconds", 60);
    // The defaults now say 60, but the flags from the first run are set, so the file must keep its
    // 7200.
    const QByteArray before = read("config.json");
    SettingsRules::migrateSettingsToConfig(defaults, app());
    EXPECT_EQ(read("config.json"), before);

    // A separate defaults file carries no flags yet, so the migration really runs. With the first
    // file it would be skipped, and the text value would not be looked at.
    qsw::UserDefaults textDefaults{root.file("text-defaults.json")};
    // Text that looks like a number is still not a number: the interval stays at 7200 and does not
    // become 3600.
    textDefaults.setValue("refreshIntervalSeconds", "3600");
    SettingsRules::migrateSettingsToConfig(textDefaults, app());
    EXPECT_EQ(app().settings().refreshIntervalSeconds, 7200);
}

}  // namespace
