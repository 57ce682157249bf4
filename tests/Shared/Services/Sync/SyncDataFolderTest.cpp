// What a sync does to the data folder under attack: links planted in the cache never carry a write
// or a delete outside, every folder and file it makes is private whatever the umask, and a damaged
// analytics.sqlite is set aside and rebuilt from the raw cache rather than failing every sync.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDirIterator>

#include "SyncFixture.h"
#include "support/LogCapture.h"
#include "support/ScopedUmask.h"

using namespace orv;

namespace {

const QString crashReport = QStringLiteral("App Crashes");

class SyncDataFolderTest : public orvtest::SyncFixture {
protected:
    // The smallest script that reaches both the raw cache and the database: one request, one
    // report, one instance. Its two dates are what makes the damage test below expect two days of
    // totals.
    void scriptOneApp() {
        scriptRequests({request(QStringLiteral("req-1"), QStringLiteral("ONGOING"))});
        scriptReports(QStringLiteral("req-1"), {report(QStringLiteral("r-crash"), crashReport)});
        scriptInstances(QStringLiteral("r-crash"),
                        {instance(QStringLiteral("inst-a"), QStringLiteral("2023-11-10"))});
        scriptSegment(QStringLiteral("inst-a"),
                      crashes({{"2023-11-08", "iPhone", 3}, {"2023-11-09", "iPad", 2}}));
    }

    // Every entry below `folder` (links not followed) with its content for files.
    static QMap<QString, QByteArray> snapshot(const QString& folder) {
        // Keyed by the path below the folder and sorted, so two snapshots compare equal whatever
        // order the walk returned the entries in. A folder is recorded with empty bytes: creating
        // or removing one still shows, through its key.
        QMap<QString, QByteArray> found;
        // Hidden lists dot files, and System lists broken links as well, which Qt otherwise leaves
        // out. A stray file of either sort would make the snapshots differ.
        QDirIterator walk(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString path = walk.next();
            found.insert(path.mid(folder.size()),
                         walk.fileInfo().isFile() ? orvtest::readFile(path) : QByteArray());
        }
        return found;
    }
};

TEST_F(SyncDataFolderTest, ALinkPlantedInTheCacheEndsTheSyncAndNothingLandsOutside) {
    struct Case {
        const char* name;
        QString at;  // relative to the data folder
        bool folder;
        // True leaves the target uncreated. The outside folder is then empty before the sync, and
        // a write that followed the link would show up as a new entry.
        bool dangling;
    };
    const QList<Case> cases = {
        {"cache", "cache", true, false},
        {"cache, dangling", "cache", true, true},
        {"instances folder", "cache/instances", true, false},
        {"app folder", "cache/instances/123456", true, false},
        {"app folder, dangling", "cache/instances/123456", true, true},
        {"report folder", "cache/instances/123456/App_Crashes", true, false},
        {"report folder, dangling", "cache/instances/123456/App_Crashes", true, true},
        {"database", "cache/instances/123456/analytics.sqlite", false, false},
        {"database, dangling", "cache/instances/123456/analytics.sqlite", false, true},
        {"write-ahead log, dangling", "cache/instances/123456/analytics.sqlite-wal", false, true},
        {"shared memory, dangling", "cache/instances/123456/analytics.sqlite-shm", false, true},
    };
    scriptOneApp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The link of the case before goes itself: emptying through it would reach outside.
        if (QFileInfo(root.path() + "/cache").isSymLink())
            QFile::remove(root.path() + "/cache");
        else
            QDir(root.path() + "/cache").removeRecursively();
        orvtest::TempDir outside;
        const QString target = outside.path() + (c.folder ? "/elsewhere" : "/victim.sqlite");
        if (!c.dangling) {
            if (c.folder)
                ASSERT_TRUE(QDir().mkpath(target));
            else
                orvtest::writeFile(target, "not yours");
        }
        const QString link = root.path() + "/" + c.at;
        // The parents are made as real folders, so just the last component is a link: for
        // "cache/instances/123456", cache and instances are genuine and 123456 points outside.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).absolutePath()));
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
        // Taken after the target is in place, so the victim file's bytes are part of the
        // comparison and an overwrite is noticed as well as a deletion.
        const auto before = snapshot(outside.path());

        orvtest::LogCapture log;
        EXPECT_ANY_THROW(engine->sync(job()));
        EXPECT_EQ(snapshot(outside.path()), before);
        // A sync that removed the link and put a real folder or file in its place would also leave
        // the outside untouched; this check tells the two apart.
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // Skipped just for a dangling folder link, which is three of the eleven cases: those must
        // still throw, but the log text is not pinned. "database, dangling" has folder false, so
        // it is checked.
        if (!c.dangling || !c.folder) {
            EXPECT_TRUE(log.text().contains(QStringLiteral("refusing"))) << log.text().toStdString();
        }
    }
}

TEST_F(SyncDataFolderTest, CacheFoldersAndTheDatabaseArePrivateWhateverTheUmask) {
    // With a umask of 0 nothing is masked off: a file created with the usual 0666 would stay 0666.
    // Modes of 0600 and 0700 can then come from the sync's own choice alone.
    orvtest::ScopedUmask open(0);
    scriptOneApp();
    const QString app = cacheDir.path();
    // SQLite's side files exist while the connection is open: looked at as the sync goes.
    std::map<QString, int> sideModes;
    SyncEngine::Job watched = job();
    // Each progress call looks again and overwrites the mode under the same path, so the map ends
    // with the last mode seen for each side file.
    watched.onProgress = [&](const SyncEngine::Progress&) {
        for (const QString& side : {app + "/analytics.sqlite-wal", app + "/analytics.sqlite-shm"})
            if (QFileInfo::exists(side))
                sideModes[side] = orvtest::modeOf(QFile::encodeName(side).constData());
    };
    engine->sync(watched);
    // Without this count the loop below would pass on an empty map, when neither side file had
    // been seen.
    EXPECT_EQ(sideModes.size(), 2u);
    for (const auto& [side, mode] : sideModes) EXPECT_EQ(mode, 0600) << side.toStdString();
    for (const QString& folder :
         {root.path() + "/cache", root.path() + "/cache/instances", app, app + "/App_Crashes"})
        EXPECT_EQ(orvtest::modeOf(QFile::encodeName(folder).constData()), 0700) << folder.toStdString();
    for (const QString& file :
         {app + "/analytics.sqlite", app + "/analytics.sqlite-wal", app + "/analytics.sqlite-shm",
          app + "/App_Crashes/2023-11-10__inst-a.tsv.gz"}) {
        // The write-ahead files exist only while a connection is open or left over.
        if (!QFileInfo::exists(file)) continue;
        EXPECT_EQ(orvtest::modeOf(QFile::encodeName(file).constData()), 0600) << file.toStdString();
    }
    // Asked again outside the loop, where a missing database would have been skipped without a
    // failure.
    EXPECT_EQ(orvtest::modeOf(QFile::encodeName(app + "/analytics.sqlite").constData()), 0600);
}

TEST_F(SyncDataFolderTest, ADamagedDatabaseIsSetAsideAndTheNextSyncRebuildsItFromTheRawCache) {
    scriptOneApp();
    engine->sync(job());
    // The totals from the healthy database are the reference that each rebuilt one must reproduce.
    const auto days = totals();
    ASSERT_EQ(days.size(), 2u);

    struct Case {
        const char* name;
        std::function<void(const QString& file)> damage;
    };
    const QList<Case> cases = {
        {"not a database at all",
         [](const QString& file) {
             // The side files go first: a leftover write-ahead log could still supply good pages
             // in place of the damaged ones, and the damage might not be met.
             QFile::remove(file + "-wal");
             QFile::remove(file + "-shm");
             orvtest::writeFile(file, QByteArray(8192, 'x'));
         }},
        {"pages overwritten behind a valid header",
         [](const QString& file) {
             QFile::remove(file + "-wal");
             QFile::remove(file + "-shm");
             QByteArray bytes = orvtest::readFile(file);
             ASSERT_GT(bytes.size(), 4096);
             // SQLite's file header takes the first 100 bytes. Leaving them alone keeps the file
             // recognisable as a database, so the damage is met when pages are read, unlike in the
             // case above, where the header itself is wrong.
             for (qsizetype i = 100; i < bytes.size(); ++i) bytes[i] = char(0xA5);
             orvtest::writeFile(file, bytes);
         }},
    };
    const QString file = cacheDir.child(QStringLiteral("analytics.sqlite")).path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage(file);
        const QByteArray damaged = orvtest::readFile(file);
        // The case before leaves its own set-aside file behind. It is cleared so that the count of
        // one below speaks for this case alone.
        for (const QString& name :
             QDir(cacheDir.path()).entryList({"analytics.sqlite.unreadable-*"}, QDir::Files))
            QFile::remove(cacheDir.path() + "/" + name);

        orvtest::LogCapture log;
        try {
            engine->sync(job());
            // This records a failure without leaving the test, so the checks on the set-aside file
            // still run.
            ADD_FAILURE() << "a damaged database must fail this sync";
        } catch (const SyncEngine::SyncError& error) {
            EXPECT_EQ(error.kind(), SyncEngine::SyncError::Kind::analyticsStoreSetAside);
            EXPECT_TRUE(error.description().startsWith(QStringLiteral(
                "analytics.sqlite could not be read and was set aside as “analytics.sqlite.unreadable-")));
            EXPECT_TRUE(error.description().endsWith(QStringLiteral(
                "the next sync starts a fresh database and rebuilds it from the raw report cache")));
        }
        // Kept, never deleted, and the raw cache is untouched.
        const QStringList aside =
            QDir(cacheDir.path()).entryList({"analytics.sqlite.unreadable-*"}, QDir::Files, QDir::Name);
        // Must hold before first() is called below, which needs a non-empty list.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(orvtest::readFile(cacheDir.path() + "/" + aside.first()), damaged);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_EQ(log.text().count(QStringLiteral("is damaged")), 1);
        EXPECT_EQ(cacheFiles(), QStringList{"2023-11-10__inst-a.tsv.gz"});

        // The next sync starts afresh and reads the cached instance again, without downloading it.
        const size_t downloads = server.requests("GET", segmentPath(QStringLiteral("inst-a"))).size();
        engine->sync(job());
        EXPECT_EQ(totals(), days);
        EXPECT_EQ(server.requests("GET", segmentPath(QStringLiteral("inst-a"))).size(), downloads);
    }
}

}  // namespace
