/*
 * Runs ReportStore against a temporary directory and compares its answers, and what lies on disk
 * afterwards, with files planted by hand under reports/. Documents sit in one folder per app, and
 * statuses in hidden JSON files either inside such a folder or at the top of reports/. The reading
 * and removing tests use a store that has not been given the writer role; a derived fixture takes
 * that role and counts the notifications posted. Picking failures and judging their relevance are
 * static functions, so those tests pass values in and touch no disk.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>

#include "Model/Metrics/SyncSettings.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "Services/Storage/ReportStore.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

using Status = ReportStore::Status;
using orvtest::utc;

// Builds a failed attempt for app 123 unless told otherwise. Passing std::nullopt or {} as the
// error makes it a success, and std::nullopt as the app identifier makes it a status tied to no
// app.
Status status(const char* cadence, const char* attemptedAt, std::optional<QString> error = "The tool failed.",
              std::optional<QString> appID = "123") {
    Status s;
    s.attemptedAt = utc(attemptedAt);
    s.appID = std::move(appID);
    s.appName = "Cakes";
    s.cadence = QString::fromLatin1(cadence);
    s.error = std::move(error);
    return s;
}

class ReportStoreFiles : public ::testing::Test {
protected:
    // Plants a file behind the store's back, creating the folders on the way. The QFile closes,
    // and so flushes, when the helper returns, so the store finds complete bytes in the next
    // statement.
    void write(const QString& relative, const QByteArray& bytes) {
        const QString path = root.path() + "/reports/" + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // A failed ASSERT_TRUE leaves just this helper; the calling test is marked as failed but
        // runs on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void write(const QString& relative, const Status& s) { write(relative, json::encodeDocument(s)); }

    // The answered statuses as "folder-independent" text, sorted, for comparison.
    QStringList answered() const {
        // Gives lines such as "123 Weekly Cakes", with "-" for a missing app identifier. Sorting
        // keeps the expectations independent of the order in which the store walks its folders.
        QStringList out;
        for (const Status& s : store.statuses())
            out << s.appID.value_or("-") + " " + s.cadence + " " + s.appName;
        out.sort();
        return out;
    }

    // Must stay declared before the store: members are built in declaration order and the store
    // takes its path from here. Destruction runs the other way, so the store goes before its
    // directory.
    orvtest::TempDir root;
    ReportStore store{DataPaths(root.path())};
};

TEST_F(ReportStoreFiles, DocumentLocationFollowsTheReportIdentifier) {
    EXPECT_TRUE(QFileInfo(root.path() + "/reports").isDir());
    // The two parts around "||" become the file name, joined by an underscore, inside the folder
    // named after the app.
    EXPECT_EQ(store.documentURL("weeklyReport||2025-01-12", "123")->path(),
              root.path() + "/reports/123/weeklyReport_2025-01-12.md");
    // In turn: a single bar, a third part, an empty kind, an empty date, a date that climbs out of
    // the folder, and a kind that does. Each must give neither a location nor a text.
    for (const char* id : {"weeklyReport|2025-01-12", "weeklyReport||2025-01-12|x", "||2025-01-12",
                           "weeklyReport||", "weeklyReport||../../x", "../x||2025-01-12"}) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(store.documentURL(id, "123"));
        EXPECT_FALSE(store.read(id, "123"));
    }
    // The app identifier becomes a folder name, so it is checked too, even when the report
    // identifier is well formed.
    EXPECT_FALSE(store.documentURL("weeklyReport||2025-01-12", "../123"));
}

TEST_F(ReportStoreFiles, ReadsAndRemovesDocuments) {
    write("123/weeklyReport_2025-01-12.md", "# Week\nDownloads rose – 12 %.");
    write("123/monthlyReport_2024-12-31.md", "# Month");
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so reading must give nothing rather than a
    // text with replacement characters.
    write("123/annualReport_2024-12-31.md", "\xff\xfe not UTF-8");

    EXPECT_EQ(store.read("weeklyReport||2025-01-12", "123"),
              QStringLiteral("# Week\nDownloads rose – 12 %."));
    EXPECT_FALSE(store.read("annualReport||2024-12-31", "123"));
    EXPECT_FALSE(store.read("weeklyReport||2025-01-19", "123"));

    // The list mixes a stored report, one without a file and a malformed identifier; the last two
    // are passed over. The monthly report is not listed and has to survive.
    store.removeReports({"weeklyReport||2025-01-12", "weeklyReport||2025-01-19", "nonsense"}, "123");
    EXPECT_FALSE(store.read("weeklyReport||2025-01-12", "123"));
    EXPECT_TRUE(store.read("monthlyReport||2024-12-31", "123"));

    write("456/weeklyReport_2025-01-12.md", "# Other");
    EXPECT_EQ(store.appFolderNames(), QStringList({"123", "456"}));
    store.remove("123");
    store.remove("..");  // refused, nothing happens
    EXPECT_EQ(store.appFolderNames(), QStringList({"456"}));
    // Seen from reports/, ".." is the data root, so carrying out that removal would have taken
    // this directory with it.
    EXPECT_TRUE(QFileInfo(root.path() + "/reports").isDir());
}

// The app names serve as markers that show which file an answer came from. Two files of the same
// cadence give one answer, the cadence-named file's; an older .status.json of another cadence is
// answered beside it.
TEST_F(ReportStoreFiles, StatusOfEachFolderAndCadence) {
    Status weekly = status("Weekly", "2025-01-13T08:00:00Z");
    weekly.appName = "weekly file";
    write("123/.status-weekly.json", weekly);
    Status olderWeekly = status("Weekly", "2025-01-06T08:00:00Z");
    olderWeekly.appName = "older file";
    write("123/.status.json", olderWeekly);
    EXPECT_EQ(answered(), QStringList({"123 Weekly weekly file"}));

    Status olderMonthly = status("Monthly", "2025-01-02T08:00:00Z");
    olderMonthly.appName = "older file";
    // Overwrites the weekly .status.json with a monthly one, so nothing in the folder hides it any
    // longer.
    write("123/.status.json", olderMonthly);
    EXPECT_EQ(answered(), QStringList({"123 Monthly older file", "123 Weekly weekly file"}));
}

TEST_F(ReportStoreFiles, FolderWideStatusOnlyForAppsWithoutOne) {
    Status folderWide = status("Annual", "2025-01-02T08:00:00Z", "x", "123");
    folderWide.appName = "folder-wide";
    write(".status.json", folderWide);
    EXPECT_EQ(answered(), QStringList({"123 Annual folder-wide"}));

    write("123/.status-monthly.json", "{broken");  // unreadable: the folder still has no status
    write("123/.status-weekly.json", R"({"attemptedAt": "2025-01-02T08:00:00Z", "appName": "A",
                                         "cadence": "Weekly"})");  // no isAuthFailure: skipped
    // Two status files exist in the folder, but neither decodes, so the folder-wide status still
    // stands in for app 123.
    EXPECT_EQ(answered(), QStringList({"123 Annual folder-wide"}));

    // One readable status is enough to silence the folder-wide one, although the cadences differ
    // (Monthly against Annual).
    write("123/.status-monthly.json", status("Monthly", "2025-01-02T08:00:00Z"));
    EXPECT_EQ(answered(), QStringList({"123 Monthly Cakes"}));

    folderWide.appID.reset();  // without an app identifier it is never answered
    write(".status.json", folderWide);
    // Folder 123 has a monthly status of its own by now. It has to go, or the list would not be
    // empty whatever happened to the folder-wide status.
    QDir(root.path() + "/reports/123").removeRecursively();
    EXPECT_TRUE(store.statuses().isEmpty());
}

// Both statuses claim app 999, but one lies in folder 123. If the store went by the identifier
// inside the file, 999 would count as having a status and the folder-wide one would be dropped.
TEST_F(ReportStoreFiles, KeyIsTheFolderNotTheAppIDInside) {
    Status misplaced = status("Weekly", "2025-01-13T08:00:00Z", "x", "999");
    write("123/.status-weekly.json", misplaced);
    Status folderWide = status("Weekly", "2025-01-13T08:00:00Z", "x", "999");
    folderWide.appName = "folder-wide";
    write(".status.json", folderWide);
    // Folder 999 has no status of its own, so the folder-wide one is answered beside folder 123's.
    EXPECT_EQ(answered(), QStringList({"999 Weekly Cakes", "999 Weekly folder-wide"}));
}

TEST(ReportStoreStatus, JsonForm) {
    Status s = status("Weekly", "2025-01-13T08:00:00Z", std::nullopt, std::nullopt);
    const QJsonObject o = s.toJson();
    // Unset optionals leave no key at all, while isAuthFailure is written even when false.
    // Decoding depends on that: a status file without the key is skipped.
    EXPECT_EQ(o, (QJsonObject{{"attemptedAt", "2025-01-13T08:00:00Z"},
                              {"appName", "Cakes"},
                              {"cadence", "Weekly"},
                              {"isAuthFailure", false}}));
    s.appID = "1";
    s.backend = "claude";
    s.error = "Sign in again.";
    s.isAuthFailure = true;
    EXPECT_EQ(json::decodeDocument<Status>(json::encodeDocument(s)), s);
}

TEST(ReportStoreFailures, LatestRelevantFailurePerApp) {
    const QString today = "2025-01-15";  // a Wednesday
    const SyncSettings settings;
    Status first = status("Weekly", "2025-01-13T08:00:00Z");
    first.appName = "first";
    Status sameTime = first;
    sameTime.appName = "same time";
    Status later = status("Weekly", "2025-01-14T08:00:00Z");
    later.appName = "later";
    Status auth = status("Weekly", "2025-01-15T08:00:00Z");
    auth.isAuthFailure = true;
    const Status noApp = status("Weekly", "2025-01-15T08:00:00Z", "x", std::nullopt);
    const Status success = status("Weekly", "2025-01-15T08:00:00Z", std::nullopt, "456");
    const Status otherApp = status("Annual", "2025-01-03T08:00:00Z", "x", "456");

    // For app 123 the sign-in failure is the latest but does not count, and of the two equal times
    // the one listed first is kept. The status without an app has no key to go under. For app 456
    // the success carries no error, which leaves the annual failure of 3 January, still relevant
    // on the 15th.
    auto failures =
        ReportStore::latestFailures({first, sameTime, auth, noApp, success, otherApp}, today, settings);
    ASSERT_EQ(failures.keys(), QStringList({"123", "456"}));
    EXPECT_EQ(failures["123"].appName, "first");
    EXPECT_EQ(failures["456"], otherApp);

    // The later attempt is listed first here, so the choice must rest on the time and not on the
    // position in the list.
    failures = ReportStore::latestFailures({later, first}, today, settings);
    EXPECT_EQ(failures["123"].appName, "later");

    // On 10 January a monthly failure from the 3rd is still relevant. The same call gives nothing
    // once monthly reports are switched off in the settings.
    const Status monthly = status("Monthly", "2025-01-03T08:00:00Z");
    EXPECT_EQ(ReportStore::latestFailures({monthly}, "2025-01-10", settings).size(), 1);
    SyncSettings noMonthly;
    noMonthly.monthlyReports = false;
    EXPECT_EQ(ReportStore::latestFailures({monthly}, "2025-01-10", noMonthly).size(), 0);
}

// The predicate passed to isRelevant says whether a cadence is switched on; answering true
// throughout leaves the dates to decide.
TEST(ReportStoreFailures, RelevanceByCadenceAndGrace) {
    const auto all = [](ReportCadence) { return true; };
    struct Case {
        const char* name;
        const char* cadence;
        const char* attemptedAt;
        const char* today;
        bool relevant;
    };
    // A weekly failure counts from Monday to Sunday of its own week: 13 January 2025 is a Monday,
    // so the 19th is in and the 20th is out. A monthly one lasts through the 14th of the month it
    // was attempted in, an annual one through 31 January. A cadence that is not recognised,
    // "weekly" in lower case included, stays relevant however old it is.
    const Case cases[] = {
        {"weekly, same week, Monday", "Weekly", "2025-01-13T00:00:00Z", "2025-01-13", true},
        {"weekly, same week, through Sunday", "Weekly", "2025-01-13T00:00:00Z", "2025-01-19", true},
        {"weekly, next week", "Weekly", "2025-01-13T00:00:00Z", "2025-01-20", false},
        {"weekly, attempted the week before", "Weekly", "2025-01-12T23:59:59Z", "2025-01-13", false},
        {"monthly through the 14th", "Monthly", "2025-03-01T00:00:00Z", "2025-03-14", true},
        {"monthly not on the 15th", "Monthly", "2025-03-01T00:00:00Z", "2025-03-15", false},
        {"monthly attempted in February", "Monthly", "2025-02-28T12:00:00Z", "2025-03-02", false},
        {"annual through 31 January", "Annual", "2025-01-05T00:00:00Z", "2025-01-31", true},
        {"annual not on 1 February", "Annual", "2025-01-05T00:00:00Z", "2025-02-01", false},
        {"unknown cadence", "Daily", "2020-01-01T00:00:00Z", "2025-01-31", true},
        {"cadence compared exactly", "weekly", "2020-01-01T00:00:00Z", "2025-01-31", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportStore::isRelevant(status(c.cadence, c.attemptedAt), c.today, all), c.relevant);
    }
    // Switching a cadence off hides its failures, but an unrecognised cadence is not put to the
    // predicate's verdict and stays relevant.
    const auto none = [](ReportCadence) { return false; };
    EXPECT_FALSE(ReportStore::isRelevant(status("Weekly", "2025-01-13T00:00:00Z"), "2025-01-13", none));
    EXPECT_TRUE(ReportStore::isRelevant(status("Daily", "2025-01-13T00:00:00Z"), "2025-01-13", none));
}

}  // namespace

namespace {

class ReportStoreWriter : public ReportStoreFiles {
protected:
    // The base fixture is complete before this body runs, so the store can take the role here.
    // Files planted with the inherited write helper post nothing; posts counts what the store
    // itself announces.
    ReportStoreWriter() {
        center.addObserver(NotificationName::reportStatusDidChange, &context,
                           [this](const NotificationCenter::Notification&) { ++posts; });
        store.setWriter(true, &center);
    }
    bool exists(const QString& relative) const {
        return QFileInfo::exists(root.path() + "/reports/" + relative);
    }

    NotificationCenter center;
    QObject context;
    int posts = 0;
};

TEST_F(ReportStoreWriter, WritesDocumentsOnlyAtTheirLocationFromTheWriter) {
    EXPECT_TRUE(store.write("# Week — ü", "weeklyReport||2025-01-12", "123"));
    EXPECT_EQ(store.read("weeklyReport||2025-01-12", "123"), "# Week — ü");
    // Writing obeys the same naming rules as documentURL and reports a refusal by returning false.
    EXPECT_FALSE(store.write("x", "weeklyReport||../x", "123"));
    EXPECT_FALSE(store.write("x", "weeklyReport||2025-01-12", "../123"));

    // Giving up the role stops writes but not reads, and the stored text must be untouched by the
    // refused attempt.
    store.setWriter(false, &center);
    EXPECT_FALSE(store.write("other", "weeklyReport||2025-01-12", "123"));
    EXPECT_EQ(store.read("weeklyReport||2025-01-12", "123"), "# Week — ü");
}

TEST_F(ReportStoreWriter, StatusFilesByCadenceReplaceTheOlderOneOfTheSameCadence) {
    write("123/.status.json", status("Weekly", "2025-01-01T00:00:00Z"));
    write("456/.status.json", status("Monthly", "2025-01-01T00:00:00Z", {}, "456"));
    // Saving goes to the file named after the cadence and then clears away .status.json, since
    // that one holds the same cadence.
    store.saveStatus(status("Weekly", "2025-01-13T08:00:00Z"));
    store.saveStatus(status("Monthly", "2025-01-13T08:00:00Z", {}, "456"));
    EXPECT_TRUE(exists("123/.status-weekly.json"));
    EXPECT_FALSE(exists("123/.status.json"));
    EXPECT_TRUE(exists("456/.status-monthly.json"));
    EXPECT_FALSE(exists("456/.status.json"));

    write("789/.status.json", status("Annual", "2025-01-01T00:00:00Z", {}, "789"));
    // The file name keeps letters and digits in lower case and drops the rest, so "Bi-Weekly 2"
    // becomes "biweekly2".
    store.saveStatus(status("Bi-Weekly 2", "2025-01-13T08:00:00Z", {}, "789"));
    EXPECT_TRUE(exists("789/.status-biweekly2.json"));
    EXPECT_TRUE(exists("789/.status.json")) << "another cadence's older file stays";

    store.saveStatus(status("Weekly", "2025-01-13T08:00:00Z", {}, std::nullopt));
    EXPECT_TRUE(exists(".status.json"));
    // One post for each of the four saves: weekly, monthly, bi-weekly and the one without an app,
    // which lands at the top of reports/.
    EXPECT_EQ(posts, 4);

    // An app identifier that climbs out of reports/ and a save outside the writer role are both
    // dropped without an exception, a file or a post.
    store.saveStatus(status("Weekly", "2025-01-13T08:00:00Z", {}, "../x"));
    store.setWriter(false, &center);
    store.saveStatus(status("Annual", "2025-01-13T08:00:00Z", {}, "1"));
    EXPECT_FALSE(exists("1"));
    EXPECT_EQ(posts, 4);
}

TEST_F(ReportStoreWriter, FailedWritesKeepWhatWasThere) {
    orvtest::LogCapture log;
    // With a plain file at reports/123 the folder cannot be created, so the write has to fail.
    write("123", "a file where the app's folder belongs");
    EXPECT_FALSE(store.write("# Week", "weeklyReport||2025-01-12", "123"));
    EXPECT_TRUE(log.text().contains("ReportStore: failed to write a report for app-"))
        << log.text().toStdString();
    // The log names the app in its "app-" form and must not give away the folder path.
    EXPECT_FALSE(log.text().contains("/123/")) << log.text().toStdString();

    // A status whose file cannot be replaced: the older status of its cadence stays, nothing posted.
    write("456/.status.json", status("Weekly", "2025-01-01T00:00:00Z", {}, "456"));
    // Creates a directory, with a child, under the name of the status file; a file cannot be
    // renamed over it.
    QDir().mkpath(root.path() + "/reports/456/.status-weekly.json/x");
    store.saveStatus(status("Weekly", "2025-01-13T08:00:00Z", {}, "456"));
    // Shows the order saveStatus must keep: the older file is deleted after the new one is in
    // place. The other way round, this failure would lose both.
    EXPECT_TRUE(exists("456/.status.json"));
    EXPECT_EQ(posts, 0);

    // Outside the writer the refusal is logged even for an identifier that names no document.
    store.setWriter(false, &center);
    EXPECT_FALSE(store.write("x", "weeklyReport|2025-01-12", "123"));
    EXPECT_TRUE(log.text().contains("refusing to write a report from a non-writer process"));
}

TEST(ReportStoreCadence, FileNames) {
    EXPECT_EQ(ReportStore::cadenceFileName("Weekly"), "weekly");
    EXPECT_EQ(ReportStore::cadenceFileName("Annual"), "annual");
    EXPECT_EQ(ReportStore::cadenceFileName("Quarter-Ly!"), "quarterly");
}

}  // namespace
