// Writes and deletes of the data folder: atomic on a full disk, never through a link that leads out,
// private whatever the umask; report documents go with their insights.
#include <QDir>

#include "Services/Storage/DataFileError.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "support/DataStoreTestSupport.h"
#include "support/ScopedUmask.h"
#include "support/SmallFileSystem.h"

using namespace orv;
using orvtest::DataStoreFixture;

namespace {

// Puts the data folder's writes and deletes in situations where they could lose or expose data.
// The full-disk tests save a good file, fill a small file system, try a much larger save and then
// compare the bytes with the first ones. The link tests plant files in an outside folder, point
// part of the data folder at them and check that they survive. The last two tests check file modes
// under an open umask and which report documents leave together with their insights. The helpers
// at the top build the metrics, insights and statuses that these saves use.
AppMetricsFile metricsWithDays(int days) {
    AppMetricsFile file;
    file.generatedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    for (int i = 0; i < days; ++i) {
        DailyMetrics m;
        m.firstTimeDownloads = i;
        // Counting in day numbers lets the keys roll over months: i = 31 gives 2024-02-01. The
        // file grows with the number of days, which the full-disk test uses to get one that cannot
        // fit.
        file.daily[DayMath::dayString(DayMath::dayNumber("2024-01-01") + i)] = m;
    }
    return file;
}

Insight insightOf(const char* kind, const char* day) {
    return orvtest::makeInsight(kind, QString::fromLatin1(day));
}

// Only the error text varies, and its length sets the size of the status file. The app and the
// cadence are fixed, so a second save goes to the same reports/123/.status-weekly.json.
ReportStore::Status weeklyStatus(const QString& error) {
    ReportStore::Status s;
    s.attemptedAt = QDateTime(QDate(2025, 1, 13), QTime(8, 0), Qt::UTC);
    s.appID = "123";
    s.appName = "App";
    s.cadence = "Weekly";
    s.error = error;
    return s;
}

// ---- a full disk ----

class DataFolderOnAFullDisk : public DataStoreFixture {
protected:
    QString dataFolder() const { return fs.path() + "/data"; }
    // A file that can't be opened gives a marker and not empty bytes, so a lost file and one cut
    // to nothing look different in a failed comparison.
    QByteArray readData(const QString& relative) const {
        QFile f(dataFolder() + "/" + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Makes a new store on the same folder with each call, so a second one shows what is on disk
    // and not what the first holds in memory.
    std::unique_ptr<DataStore> storeFor(DataStore::Program program) {
        return std::make_unique<DataStore>(program, dataFolder(), center);
    }
    orvtest::SmallFileSystem fs{256};
};

TEST_F(DataFolderOnAFullDisk, ConfigSaveKeepsTheAccounts) {
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    auto store = storeFor(DataStore::Program::application);
    const Account account = orvtest::makeAccount("Kept");
    store->addAccount(account);
    const QByteArray saved = readData("config.json");
    // Takes away the notifications of the good save, which would otherwise be found by the check
    // below that no configDidSave was posted.
    takePosted();

    ASSERT_TRUE(fs.fill());
    Account renamed = account;
    // Makes the new config far larger than the saved one, so it can't slip into space the old file
    // already occupies.
    renamed.name = QString(20000, QLatin1Char('n'));
    store->updateAccount(renamed);

    EXPECT_EQ(readData("config.json"), saved);
    EXPECT_FALSE(takePosted().contains(QString(DataStore::configDidSave)));
    EXPECT_TRUE(log().contains("DataStore: failed to save config: "));
    // Asked of a fresh store, because the first one was handed the new name and might answer from
    // memory.
    EXPECT_EQ(storeFor(DataStore::Program::application)->account(account.id)->name, "Kept");
}

TEST_F(DataFolderOnAFullDisk, AFailedMetricsWriteThrowsAndKeepsTheFile) {
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    auto agent = storeFor(DataStore::Program::agent);
    agent->setMetrics(metricsWithDays(3), "123");
    const QByteArray saved = readData("metrics/123.json");
    takePosted();

    ASSERT_TRUE(fs.fill());
    // A failed metrics save reaches the caller as an exception, whereas the failed config save
    // above is only logged.
    EXPECT_THROW(agent->setMetrics(metricsWithDays(2000), "123"), DataFileError);
    EXPECT_EQ(readData("metrics/123.json"), saved);
    EXPECT_TRUE(takePosted().isEmpty());
    // The store that failed must also answer with the 3 days on disk and not with the 2000 it was
    // given.
    EXPECT_EQ(agent->metricsFile("123")->daily.size(), 3u);
    EXPECT_TRUE(log().contains("DataStore: failed to save metrics for app-"));
}

TEST_F(DataFolderOnAFullDisk, AFailedReportStatusWriteKeepsTheLastStatus) {
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    auto agent = storeFor(DataStore::Program::agent);
    int statusPosts = 0;
    center.addObserver(NotificationName::reportStatusDidChange, &context,
                       [&](const NotificationCenter::Notification&) { ++statusPosts; });
    agent->reports().saveStatus(weeklyStatus("short"));
    const QByteArray saved = readData("reports/123/.status-weekly.json");
    ASSERT_TRUE(saved.contains("short"));

    ASSERT_TRUE(fs.fill());
    agent->reports().saveStatus(weeklyStatus(QString(20000, QLatin1Char('e'))));
    EXPECT_EQ(readData("reports/123/.status-weekly.json"), saved);
    // The one post belongs to the first save; a status that did not reach the disk is not
    // announced.
    EXPECT_EQ(statusPosts, 1);
}

// ---- links out of the data folder ----

class DataFolderLinks : public DataStoreFixture {
public:
    // For the table's write steps.
    using DataStoreFixture::app;
    using DataStoreFixture::makeStore;

protected:
    QByteArray readOutside(const QString& name) const {
        QFile f(outside.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void plantOutside(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(outside.file(name)).absolutePath());
        QFile f(outside.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Replaces `relative` of the data folder by a link to `target` of the outside folder.
    void link(const QString& relative, const QString& target) const {
        // Either a folder or a file may stand here, and the removal that doesn't apply does
        // nothing. The name has to be free, since QFile::link does not overwrite.
        QDir(path(relative)).removeRecursively();
        QFile::remove(path(relative));
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(QFile::link(outside.file(target), path(relative)));
    }
    orvtest::TempDir outside;
};

TEST_F(DataFolderLinks, WritesAreRefusedNeverWrittenThrough) {
    struct Case {
        const char* name;
        const char* linked;  // in the data folder
        const char* target;  // in the outside folder
        const char* victim;  // the outside file that must stay unchanged
        std::function<void(DataFolderLinks&)> write;
    };
    // The first two cases link the file itself. The last two link a folder above it, where the
    // file to be written is an ordinary one and only its path leads outside.
    const Case cases[] = {
        {"config.json", "config.json", "precious.json", "precious.json",
         [](DataFolderLinks& t) { t.app().addAccount(orvtest::makeAccount("A")); }},
        {"metrics file", "metrics/123.json", "precious.json", "precious.json",
         [](DataFolderLinks& t) {
             EXPECT_THROW(t.makeStore(DataStore::Program::agent)->setMetrics(metricsWithDays(1), "123"),
                          DataFileError);
         }},
        {"metrics folder", "metrics", "m", "m/123.json",
         [](DataFolderLinks& t) {
             EXPECT_THROW(t.makeStore(DataStore::Program::agent)->setMetrics(metricsWithDays(1), "123"),
                          Error);
         }},
        {"report folder", "reports/123", "r", "r/.status-weekly.json",
         [](DataFolderLinks& t) {
             auto agent = t.makeStore(DataStore::Program::agent);
             // saveStatus gives the caller no sign of the refusal, so the unchanged victim shows
             // it; write answers false.
             agent->reports().saveStatus(weeklyStatus("x"));
             Insight report = insightOf("weeklyReport", "2025-01-12");
             EXPECT_FALSE(agent->reports().write("# R", report.id(), "123"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Planted before linking, as this also creates the outside folder that the link points to.
        plantOutside(c.victim, "precious");
        link(c.linked, c.target);
        c.write(*this);
        EXPECT_EQ(readOutside(c.victim), "precious");
        // The victim must be the only file in the three places, so a temporary file left beside it
        // would fail too. Hidden files are listed because the status file's name starts with a
        // dot. A folder the case doesn't use counts as zero.
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden).size() +
                      QDir(outside.file("m")).entryList(QDir::Files | QDir::Hidden).size() +
                      QDir(outside.file("r")).entryList(QDir::Files | QDir::Hidden).size(),
                  1)
            << "nothing new outside";
        EXPECT_TRUE(QFileInfo(path(c.linked)).isSymLink()) << "the link itself is left alone";
        EXPECT_TRUE(log().contains("a link leads out of the data folder"));
        // Emptied so that the next case's count starts from nothing.
        QDir(outside.path()).removeRecursively();
        QDir().mkpath(outside.path());
    }
}

TEST_F(DataFolderLinks, RemovingAnAppDeletesNothingThroughLinkedFolders) {
    for (const char* folder : {"sync-state", "insights", "version-events", "sales-metrics"})
        plantOutside(QString(folder) + "/123.json", "precious");
    app().addAccount(orvtest::makeAccount("A"));
    app().addApp(orvtest::makeApp("123", app().accounts().first().id));
    // From here on, a path such as insights/123.json in the data folder names the planted file, so
    // a delete by path alone would reach it.
    for (const char* folder : {"sync-state", "insights", "version-events", "sales-metrics"})
        link(folder, folder);

    app().removeApp("123");
    for (const char* folder : {"sync-state", "insights", "version-events", "sales-metrics"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(readOutside(QString(folder) + "/123.json"), "precious");
    }
    EXPECT_TRUE(log().contains("its folder lies outside the data folder"));
}

TEST_F(DataFolderLinks, ASiblingWithTheSamePrefixIsOutside) {
    // root ".../data" and a folder of ".../data2": the same leading text, another folder.
    const QString sibling = root.path() + "2";
    QDir().mkpath(sibling + "/reports/123");
    QFile f(sibling + "/reports/123/weeklyReport_2025-01-12.md");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept");
    f.close();
    app();
    QDir(path("reports")).removeRecursively();
    ASSERT_TRUE(QFile::link(sibling + "/reports", path("reports")));

    auto agent = makeStore(DataStore::Program::agent);
    // Comparing leading text alone would take ".../data2/reports" for a part of ".../data"; the
    // check has to respect where a folder name ends.
    EXPECT_FALSE(agent->reports().write("# R", insightOf("weeklyReport", "2025-01-12").id(), "123"));
    agent->reports().remove("123");
    EXPECT_TRUE(QFileInfo::exists(sibling + "/reports/123/weeklyReport_2025-01-12.md"));
    // The sibling stands beside the temporary folder and not in it, so it has to be removed here.
    QDir(sibling).removeRecursively();
}

// ---- modes ----

using DataFolderStore = DataStoreFixture;

TEST_F(DataFolderStore, FilesAndFoldersArePrivateWhateverTheUmask) {
    // With a umask of 0 nothing is masked off, so the modes seen below are the ones the code
    // itself asks for.
    orvtest::ScopedUmask open(0);
    // This folder doesn't exist yet, so the store has to create the data folder itself, and its
    // mode is checked as well.
    const QString data = root.path() + "/fresh";
    auto agent = std::make_unique<DataStore>(DataStore::Program::agent, data, center);
    agent->setMetrics(metricsWithDays(1), "123");
    agent->reports().saveStatus(weeklyStatus("x"));
    DataStore application(DataStore::Program::application, data, center);
    application.addAccount(orvtest::makeAccount("A"));

    for (const char* folder :
         {"", "/metrics", "/reports", "/reports/123", "/insights", "/sync-state", "/ai-usage"})
        EXPECT_EQ(orvtest::modeOf(qPrintable(data + folder)), 0700) << folder;
    for (const char* file : {"/config.json", "/metrics/123.json", "/reports/123/.status-weekly.json"})
        EXPECT_EQ(orvtest::modeOf(qPrintable(data + file)), 0600) << file;
}

// ---- report documents go with their insights ----

TEST_F(DataFolderStore, RemovingReportInsightsRemovesTheirDocuments) {
    auto agent = makeStore(DataStore::Program::agent);
    const Insight weekly = insightOf("weeklyReport", "2025-01-12");
    const Insight monthly = insightOf("monthlyReport", "2024-12-31");
    const Insight other = insightOf("downloadMilestone", "2025-01-12");
    // Has a document but no entry in the insights file, while the milestone has an entry and no
    // document.
    const Insight unlisted = insightOf("annualReport", "2024-12-31");
    for (const Insight& report : {weekly, monthly, unlisted})
        ASSERT_TRUE(agent->reports().write("# R", report.id(), "123"));
    write("insights/123.json", json::encodeDocument(InsightsFile({weekly, other, monthly})));

    // The documents to delete follow from the insights being removed; the app's report folder is
    // not simply emptied.
    app().storedInsights().remove("123");
    EXPECT_FALSE(app().reports().read(weekly.id(), "123").has_value());
    EXPECT_FALSE(app().reports().read(monthly.id(), "123").has_value());
    EXPECT_TRUE(app().reports().read(unlisted.id(), "123").has_value()) << "not among the removed insights";
}

}  // namespace
