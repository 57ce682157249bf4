/*
 * Checks where the program keeps its data, settings and runtime files, and that test runs stay
 * apart from a user's own. The AppEnvironment tests set process variables through scoped helpers
 * and compare the folders that come back, while the IsolatedRun tests pass in an environment and a
 * parent folder of their own. A run owns a private folder from its construction to its
 * destruction, so those tests use inner blocks and look at the disk after the block ends. Folder
 * modes and symbolic links are checked on the real file system.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>
#include <optional>

#include "platform/AppEnvironment.h"
#include "platform/IsolatedRun.h"
#include "support/ScopedUmask.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orvtest::modeOf;
using orvtest::ScopedEnv;
using orvtest::writeFile;

using orv::AppEnvironment;
using orv::IsolatedRun;

// Starts from an empty environment, not the process's own, so the marks set by the test harness
// can't leak into a case.
QProcessEnvironment environment(const QList<QPair<QString, QString>>& values) {
    QProcessEnvironment env;
    for (const auto& [key, value] : values) env.insert(key, value);
    return env;
}

TEST(AppEnvironment, DataFolderResolution) {
    orvtest::TempDir dir;
    struct Case {
        const char* name;
        // Unset (nullopt) and set to empty are different inputs here; the third case needs the
        // second kind.
        std::optional<QByteArray> dataDir;
        std::optional<QByteArray> xdgDataHome;
        bool testing;
        QString expected;  // empty: the isolated run's folder
    };
    const QByteArray xdg = dir.file("xdg").toUtf8();
    // Together the cases fix the order: ORVENNA_DATA_DIR first, even in a test run, then the
    // isolated folder, then XDG_DATA_HOME, then the home folder. The last case sets XDG_DATA_HOME
    // as well, to show that isolation beats it.
    const QList<Case> cases = {
        {"ORVENNA_DATA_DIR wins", dir.file("demo").toUtf8(), xdg, true, dir.file("demo")},
        {"ORVENNA_DATA_DIR is cleaned", dir.file("demo/../demo2/").toUtf8(), xdg, false, dir.file("demo2")},
        {"empty ORVENNA_DATA_DIR is ignored", QByteArray(""), xdg, false, dir.file("xdg/Orvenna")},
        {"XDG_DATA_HOME", std::nullopt, xdg, false, dir.file("xdg/Orvenna")},
        {"default under the home folder", std::nullopt, std::nullopt, false,
         dir.file("home/.local/share/Orvenna")},
        {"isolated run", std::nullopt, xdg, true, QString()},
    };
    ScopedEnv home("HOME", dir.file("home").toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv dataDir("ORVENNA_DATA_DIR", c.dataDir);
        ScopedEnv dataHome("XDG_DATA_HOME", c.xdgDataHome);
        // The harness marks this process as a test, so the ordinary cases must remove the mark or
        // they would resolve to the isolated folder.
        ScopedEnv testing("ORV_TESTING", c.testing ? std::optional<QByteArray>("1") : std::nullopt);
        const QString expected = c.expected.isEmpty() ? AppEnvironment::isolatedDataRootURL() : c.expected;
        EXPECT_EQ(AppEnvironment::dataRootURL(), expected);
        // Asked twice to show that the first call changes nothing. As the variables differ from
        // case to case, an answer kept from an earlier case would fail too.
        EXPECT_EQ(AppEnvironment::dataRootURL(), expected);
        EXPECT_FALSE(QFileInfo::exists(expected)) << "reading the data folder creates nothing";
    }
}

TEST(AppEnvironment, IsolatedRunOfThisProcess) {
    // The test harness marks this process, so its store and folder are the scratch ones.
    ASSERT_TRUE(AppEnvironment::isIsolatedRun());
    // Compares addresses: it must be the same store object, not another one with equal contents.
    EXPECT_EQ(&AppEnvironment::defaults(), &AppEnvironment::isolatedDefaults());
    const QString data = AppEnvironment::isolatedDataRootURL();
    EXPECT_EQ(QFileInfo(data).fileName(), "OrvennaTests-" + AppEnvironment::isolatedRunID() + "-data");
    // The mode is checked on the parent, the run's private folder, which keeps other users out of
    // whatever is created inside it.
    EXPECT_EQ(modeOf(QFileInfo(data).absolutePath()), 0700u);
    EXPECT_EQ(AppEnvironment::isolatedDataRootURL(), data);
}

// The presence of ORV_TESTING is what counts, so an empty value still marks the run. The first
// variable is not a mark.
TEST(AppEnvironment, IsolatedRunMark) {
    EXPECT_FALSE(AppEnvironment::isIsolatedRun(environment({{"XCTestSessionIdentifier", "x"}})));
    EXPECT_TRUE(AppEnvironment::isIsolatedRun(environment({{"ORV_TESTING", ""}})));
    EXPECT_TRUE(AppEnvironment::isIsolatedRun(environment({{"ORV_TESTING", "1"}, {"HOME", "/h"}})));
}

TEST(AppEnvironment, Links) {
    EXPECT_EQ(AppEnvironment::websiteURL().scheme(), "https");
    // Both pages must be the website address with a path added, so a change to that address has to
    // carry them along.
    EXPECT_EQ(AppEnvironment::helpURL(), QUrl(AppEnvironment::websiteURL().toString() + "/docs"));
    EXPECT_EQ(AppEnvironment::privacyPolicyURL(), QUrl(AppEnvironment::websiteURL().toString() + "/privacy"));
}

TEST(IsolatedRun, RunIDRules) {
    // The fallback ID holds the process ID, so processes running at the same time get different
    // names.
    const QString manual = "manual-" + QString::number(QCoreApplication::applicationPid());
    struct Case {
        const char* name;
        std::optional<QString> value;
        QString id;
    };
    // The ID becomes part of file and folder names, where a separator or ".." could lead out of
    // the run's folder. Two dots are refused anywhere, even inside "x..y", while an empty ID is
    // taken as given.
    const QList<Case> cases = {
        {"plain", QString("abc"), "abc"},
        {"empty counts", QString(""), ""},
        {"absent", std::nullopt, manual},
        {"path separator refused", QString("a/b"), manual},
        {"parent folder refused", QString(".."), manual},
        {"dots inside refused", QString("x..y"), manual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env;
        if (c.value) env.insert("ORVENNA_DEFAULTS_RUN_ID", *c.value);
        EXPECT_EQ(IsolatedRun::runID(env), c.id);
    }
}

TEST(IsolatedRun, EachRunStartsEmptyInAPrivateFolder) {
    orvtest::TempDir temp;
    const auto env = environment({{"ORVENNA_DEFAULTS_RUN_ID", "abc"}});
    QString firstFolder;
    {
        IsolatedRun first(env, temp.path());
        firstFolder = first.privateFolder();
        EXPECT_EQ(QFileInfo(firstFolder).absolutePath(), temp.path());
        EXPECT_EQ(modeOf(firstFolder), 0700u);
        EXPECT_EQ(first.dataRootURL(), firstFolder + "/OrvennaTests-abc-data");
        EXPECT_EQ(first.defaults().filePath(), firstFolder + "/OrvennaTests-abc-host.defaults.json");
        ASSERT_TRUE(QDir().mkpath(first.dataRootURL()));
        writeFile(first.dataRootURL() + "/config.json", "{}");
        first.defaults().setValue("onboarded", true);

        // Created while the first run is still alive and with the same ID, so the ID alone must
        // not decide the folder: neither files nor settings may carry over.
        IsolatedRun second(env, temp.path());
        EXPECT_NE(second.privateFolder(), firstFolder);
        EXPECT_FALSE(QFileInfo::exists(second.dataRootURL() + "/config.json"));
        EXPECT_FALSE(second.defaults().value("onboarded").has_value());
    }
    // Both runs have been destroyed by now. The empty parent folder shows that the second run's
    // folder and the settings files went with them.
    EXPECT_FALSE(QFileInfo::exists(firstFolder));
    EXPECT_TRUE(QDir(temp.path()).isEmpty());
}

TEST(IsolatedRun, RemovalNeverFollowsLinks) {
    orvtest::TempDir temp;
    orvtest::TempDir outside;
    writeFile(outside.file("keep.txt"), "mine");
    QString folder;
    {
        IsolatedRun run(environment({}), temp.path());
        folder = run.privateFolder();
        ASSERT_TRUE(QDir().mkpath(run.dataRootURL() + "/metrics"));
        writeFile(run.dataRootURL() + "/metrics/1.json", "{}");
        // One link to a folder and, a level deeper, one to a file. A removal that walked through
        // the first would delete keep.txt outside the run.
        ASSERT_TRUE(QFile::link(outside.path(), run.dataRootURL() + "/linked-folder"));
        ASSERT_TRUE(QFile::link(outside.file("keep.txt"), run.dataRootURL() + "/metrics/linked-file"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QFileInfo::exists(outside.file("keep.txt")));

    // A link given as the path itself is removed, not what it points to.
    ASSERT_TRUE(QFile::link(outside.path(), temp.file("link")));
    IsolatedRun::removeWithoutFollowingLinks(temp.file("link"));
    // Asks about the link itself, because exists() follows links and would describe the target,
    // which is still there.
    EXPECT_FALSE(QFileInfo(temp.file("link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside.file("keep.txt")));
}

TEST(AppEnvironment, DataAndRuntimeFoldersArePrivateWhateverTheUmask) {
    // With a umask of 0 no permission bits are taken away, so a folder made with default
    // permissions would show up as 0777.
    orvtest::ScopedUmask open(0);
    orvtest::TempDir dir;
    ScopedEnv dataDir("ORVENNA_DATA_DIR", dir.file("data/Orvenna").toUtf8());
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", dir.file("run").toUtf8());
    // The runtime folder's parent is made by the test, so its mode is not checked; just the
    // Orvenna folder inside it must be private.
    QDir().mkpath(dir.file("run"));

    EXPECT_EQ(AppEnvironment::runtimeFolderURL(), dir.file("run/Orvenna"));
    EXPECT_EQ(AppEnvironment::makeRuntimeFolder(), dir.file("run/Orvenna"));
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file("run/Orvenna"))), 0700);

    EXPECT_EQ(AppEnvironment::makeDataFolder(), dir.file("data/Orvenna"));
    // The missing parent was created by the same call, and it has to be private as well as the
    // last folder.
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file("data"))), 0700);
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file("data/Orvenna"))), 0700);
    // An existing folder left open by an older start is closed too.
    ::chmod(qPrintable(dir.file("data/Orvenna")), 0777);
    AppEnvironment::makeDataFolder();
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file("data/Orvenna"))), 0700);
}

}  // namespace
