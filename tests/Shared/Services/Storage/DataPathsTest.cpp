/*
 * Checks that DataPaths turns identifiers into paths only after validating them, that recursive
 * deletion stays inside the data folder, and that JsonFileRead tells an absent file from a damaged
 * one. The first tests compare only path text and thrown errors, so their roots are plain strings.
 * The deletion and reading tests use temporary folders and put real files and links on disk, at
 * paths built by the same DataPaths calls they examine.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <functional>

#include "Model/Metrics/AppSyncState.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/JsonFileRead.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

using orvtest::writeFile;

TEST(DataPaths, BuildsEachKindOfPathUnderTheDataFolder) {
    // The root is given with a trailing slash on purpose: root() must answer "/data/Orvenna"
    // without it, and no joined path may contain a double slash.
    const DataPaths paths(QStringLiteral("/data/Orvenna/"));
    EXPECT_EQ(paths.appFile("sync-state", "123", ".json").path(), "/data/Orvenna/sync-state/123.json");
    EXPECT_EQ(paths.appFile("ratings", "123", "-storefronts.json").path(),
              "/data/Orvenna/ratings/123-storefronts.json");
    EXPECT_EQ(paths.appFolder("reports", "123").path(), "/data/Orvenna/reports/123");
    // The lower-case id must come back in upper case, and the QUuid overload below must give the
    // same text. Otherwise one account could end up with two folders on a case-sensitive file
    // system.
    EXPECT_EQ(paths.accountFolder("sales-reports", "0f8fad5b-d9cb-469f-a165-70867728950e").path(),
              "/data/Orvenna/sales-reports/0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(paths.accountFolder("sales-reports", QUuid("{0f8fad5b-d9cb-469f-a165-70867728950e}")).path(),
              "/data/Orvenna/sales-reports/0F8FAD5B-D9CB-469F-A165-70867728950E");
    // A report id has three parts split by "|": kind, a middle part and a day. Kind and day are
    // joined with "_" and the middle part is dropped.
    EXPECT_EQ(paths.reportDocument("123", "weeklyReport||2025-01-12").path(),
              "/data/Orvenna/reports/123/weeklyReport_2025-01-12.md");
    EXPECT_EQ(paths.entry("config.json").root(), "/data/Orvenna");
}

// Each case must fail with its own kind of error, so an identifier refused for the wrong reason
// also fails the test.
TEST(DataPaths, RefusesEveryIdentifierThatCouldNameAnotherFile) {
    const DataPaths paths(QStringLiteral("/data"));
    using Kind = DataPathError::Kind;
    struct Case {
        const char* name;
        // Held as a closure so that the path is not built while the table is filled, but later,
        // inside the try block.
        std::function<void()> build;
        Kind kind;
    };
    // The full-width digits count as digits in Unicode, so the check has to accept ASCII digits
    // only. "2025-1-12" is a real day in the wrong spelling, while "2025-02-30" has the right
    // spelling but is no real day; both are refused. The last case pairs a valid report id with a
    // bad app id, so the error must name the app.
    const QList<Case> cases = {
        {"app id ..", [&] { paths.appFile("sync-state", "..", ".json"); }, Kind::invalidAppID},
        {"app id with slash", [&] { paths.appFolder("reports", "12/34"); }, Kind::invalidAppID},
        {"app id with letters", [&] { paths.appFile("metrics", "123a", ".json"); }, Kind::invalidAppID},
        {"empty app id", [&] { paths.appFolder("reports", ""); }, Kind::invalidAppID},
        {"app id with a space", [&] { paths.appFolder("reports", " 123"); }, Kind::invalidAppID},
        {"full-width digits", [&] { paths.appFolder("reports", QStringLiteral("１２３")); },
         Kind::invalidAppID},
        {"suffix with slash", [&] { paths.appFile("metrics", "123", "/../x"); }, Kind::invalidComponent},
        {"folder ..", [&] { paths.appFolder("..", "123"); }, Kind::invalidComponent},
        {"folder with slash", [&] { paths.entry("a/b"); }, Kind::invalidComponent},
        {"empty entry", [&] { paths.entry(""); }, Kind::invalidComponent},
        {"child ..", [&] { paths.entry("reports").child(".."); }, Kind::invalidComponent},
        {"child .", [&] { paths.entry("reports").child("."); }, Kind::invalidComponent},
        {"account id not a uuid", [&] { paths.accountFolder("sales-reports", "../etc"); },
         Kind::invalidAccountID},
        {"account id with braces",
         [&] { paths.accountFolder("sales-reports", "{0f8fad5b-d9cb-469f-a165-70867728950e}"); },
         Kind::invalidAccountID},
        {"account id with a bad digit",
         [&] { paths.accountFolder("sales-reports", "0f8fad5b-d9cb-469f-a165-70867728950g"); },
         Kind::invalidAccountID},
        {"unknown report kind", [&] { paths.reportDocument("1", "dailyReport||2025-01-12"); },
         Kind::invalidReportID},
        {"report kind with path", [&] { paths.reportDocument("1", "../weeklyReport||2025-01-12"); },
         Kind::invalidReportID},
        {"non-canonical day", [&] { paths.reportDocument("1", "weeklyReport||2025-1-12"); },
         Kind::invalidReportID},
        {"day past month end", [&] { paths.reportDocument("1", "weeklyReport||2025-02-30"); },
         Kind::invalidReportID},
        {"day with a path", [&] { paths.reportDocument("1", "weeklyReport||2025-01-12/.."); },
         Kind::invalidReportID},
        {"two parts", [&] { paths.reportDocument("1", "weeklyReport|2025-01-12"); }, Kind::invalidReportID},
        {"four parts", [&] { paths.reportDocument("1", "weeklyReport||2025-01-12|"); },
         Kind::invalidReportID},
        {"report of bad app", [&] { paths.reportDocument("..", "weeklyReport||2025-01-12"); },
         Kind::invalidAppID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only DataPathError is caught. Any other exception leaves the loop and ends the test as a
        // failure.
        try {
            c.build();
            // Reached only when nothing was thrown. ADD_FAILURE does not return, so the remaining
            // cases still run.
            ADD_FAILURE() << "built a path";
        } catch (const DataPathError& e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

TEST(DataPaths, ReportIdentifierIgnoresTheMiddlePart) {
    EXPECT_EQ(DataPaths::reportDocumentName("monthlyReport|anything|2024-02-29"),
              "monthlyReport_2024-02-29.md");
    // 2024 is a leap year and 2023 is not, so 29 February in the first test line and in the last
    // one separates a calendar check from a mere pattern check.
    EXPECT_TRUE(DataPaths::isReportID("annualReport||2024-12-31"));
    EXPECT_FALSE(DataPaths::isReportID("annualReport||2023-02-29"));
}

TEST(DataPath, RecursiveDeleteRemovesALinkButNotWhatItPointsTo) {
    orvtest::TempDir root;
    orvtest::TempDir outside;
    writeFile(outside.file("keep.txt"), "keep");
    const DataPaths paths(root.path());
    // The "reports" folder has to exist first, because QFile::link does not create the parent of
    // the link it makes.
    QDir().mkpath(paths.entry("reports").path());
    // The link sits exactly where the folder of app 7 would be and points to the other temporary
    // folder. If it cannot be made, the rest proves nothing, hence the ASSERT.
    ASSERT_TRUE(QFile::link(outside.path(), paths.appFolder("reports", "7").path()));
    writeFile(paths.appFolder("reports", "8").child("a.md").path(), "x");

    // Three situations must all answer true: a link, a folder with a file in it, and a path with
    // nothing there. Deleting what is already absent counts as success.
    EXPECT_TRUE(paths.appFolder("reports", "7").removeRecursively());
    EXPECT_TRUE(paths.appFolder("reports", "8").removeRecursively());
    EXPECT_TRUE(paths.appFolder("reports", "9").removeRecursively());  // never there
    // The file survives only if the deletion removed the link itself and did not walk through it.
    EXPECT_TRUE(QFile::exists(outside.file("keep.txt")));
    EXPECT_FALSE(paths.appFolder("reports", "7").exists());
    EXPECT_FALSE(paths.appFolder("reports", "8").exists());
}

// Here the link is the parent folder, not the target. The text root/sync-state/7.json lies under
// the root, yet on disk it resolves to outside/7.json, so comparing path text would not be enough.
TEST(DataPath, RecursiveDeleteRefusesAFolderOnTheWayThatLinksOutside) {
    orvtest::TempDir root;
    orvtest::TempDir outside;
    writeFile(outside.file("7.json"), "keep");
    const DataPaths paths(root.path());
    ASSERT_TRUE(QFile::link(outside.path(), paths.entry("sync-state").path()));

    const DataPath victim = paths.appFile("sync-state", "7", ".json");
    EXPECT_FALSE(victim.parentResolvesInsideRoot());
    EXPECT_FALSE(victim.removeRecursively());
    EXPECT_TRUE(QFile::exists(outside.file("7.json")));
}

// One path goes through every state in turn: absent, invalid JSON, an incomplete object, a folder,
// and at last a good file.
TEST(JsonFileRead, TellsMissingFromUnreadable) {
    orvtest::TempDir root;
    const DataPaths paths(root.path());
    const DataPath file = paths.appFile("sync-state", "1", ".json");
    using Status = JsonFileRead<AppSyncState>::Status;

    auto read = JsonFileRead<AppSyncState>::read(file);
    EXPECT_EQ(read.status, Status::missing);
    // An absent file reports no problem text, whereas the unreadable case below must supply one.
    EXPECT_TRUE(read.problem.isEmpty());

    writeFile(file.path(), "{not json");
    read = JsonFileRead<AppSyncState>::read(file);
    EXPECT_EQ(read.status, Status::unreadable);
    EXPECT_FALSE(read.value);
    EXPECT_FALSE(read.problem.isEmpty());

    writeFile(file.path(), R"({"schemaVersion": 1})");  // a required key is missing
    EXPECT_TRUE(JsonFileRead<AppSyncState>::read(file).isUnreadable());

    // The file must go first, since mkpath cannot create a folder where a file has the same name.
    // The folder is removed again below for the same reason, before the last write.
    QFile::remove(file.path());
    QDir().mkpath(file.path());  // a folder where the file should be
    EXPECT_TRUE(JsonFileRead<AppSyncState>::read(file).isUnreadable());
    QDir(file.path()).removeRecursively();

    writeFile(file.path(), R"({"schemaVersion": 2, "integrationErrors": {}})");
    read = JsonFileRead<AppSyncState>::read(file);
    // ASSERT rather than EXPECT, because the next line dereferences the value, which is empty
    // after a failed read.
    ASSERT_EQ(read.status, Status::decoded);
    EXPECT_EQ(read.value->schemaVersion, 2);
}

}  // namespace
