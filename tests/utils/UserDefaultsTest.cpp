#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

// The file's object as another program would read it now.
QJsonObject onDisk(const QString& path) {
    return QJsonDocument::fromJson(orvtest::readFile(path)).object();
}

TEST(UserDefaults, ValuesSurviveAReopen) {
    orvtest::TempDir dir;
    const QString path = dir.file("sub/app.defaults.json");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1741352709123, Qt::UTC);
    {
        qsw::UserDefaults d(path);
        d.setValue("flag", true);
        d.setValue("name", "x");
        d.setDate("rolled", when);
    }
    qsw::UserDefaults again(path);
    EXPECT_EQ(again.boolean("flag"), true);
    EXPECT_EQ(again.string("name"), QString("x"));
    EXPECT_EQ(again.date("rolled"), when);
    // A value of another type is absent for the typed readers.
    EXPECT_FALSE(again.date("name").has_value());
    EXPECT_FALSE(again.string("flag").has_value());
    again.remove("flag");
    EXPECT_FALSE(again.value("flag").has_value());
    ASSERT_TRUE(again.flush());
    EXPECT_FALSE(qsw::UserDefaults(path).value("flag").has_value());
}

// The writer takes the folder's lock for each write; another process holding it stands for a disk
// that keeps the writer waiting. Every change is read back at once all the same, and none of them
// waits for the lock: a change written on the caller's thread would hang here.
TEST(UserDefaults, AChangeIsReadAtOnceAndWrittenBehindTheCaller) {
    orvtest::TempDir dir;
    const QString path = dir.file("cfg/app.defaults.json");
    qsw::UserDefaults defaults(path);
    defaults.setValue("kept", 1);
    ASSERT_TRUE(defaults.flush());

    const int lock = ::open(QFile::encodeName(dir.file("cfg")).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);
    defaults.setValue("width", 248.5);
    defaults.setValue("width", 300);
    defaults.setValue("tabs", "[]");
    defaults.remove("kept");
    EXPECT_EQ(defaults.number("width"), 300);
    EXPECT_EQ(defaults.string("tabs"), QString("[]"));
    EXPECT_FALSE(defaults.value("kept"));
    EXPECT_EQ(onDisk(path), QJsonObject({{"kept", 1}})) << "nothing is written while the folder is locked";

    ::close(lock);
    // Within the write delay, without a flush.
    ASSERT_TRUE(orvtest::waitUntil([&] { return onDisk(path).contains("tabs"); }));
    EXPECT_EQ(onDisk(path), QJsonObject({{"width", 300}, {"tabs", "[]"}}));
}

// Two processes over one file (two stores here): each write lands on what the other wrote, and a
// removal takes only its own key.
TEST(UserDefaults, StoresSharingAFileKeepEachOthersKeys) {
    orvtest::TempDir dir;
    const QString path = dir.file("agent.defaults.json");
    qsw::UserDefaults first(path);
    qsw::UserDefaults second(path);
    first.setValue("a", 1);
    ASSERT_TRUE(first.flush());
    second.setValue("b", 2);
    ASSERT_TRUE(second.flush());
    first.setValue("c", 3);
    ASSERT_TRUE(first.flush());
    second.remove("c");
    ASSERT_TRUE(second.flush());
    first.setValue("a", 4);
    ASSERT_TRUE(first.flush());
    const qsw::UserDefaults read(path);
    EXPECT_EQ(read.number("a"), 4);
    EXPECT_EQ(read.number("b"), 2);
    EXPECT_FALSE(read.value("c").has_value());
    // The other store's keys reach this one's reads with its next write.
    EXPECT_EQ(first.number("b"), 2);
}

// A store whose folder is a file cannot write: each change is read back all the same, the failed write
// is logged and answered by flush, and the changes are taken along by the write that works.
TEST(UserDefaults, AFailedWriteIsReportedAndItsChangesKeptForTheNext) {
    orvtest::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(orvtest::writeFile(dir.file("cfg"), "not a folder"));
    const QString path = dir.file("cfg/app.defaults.json");
    qsw::UserDefaults defaults(path);
    defaults.setValue("sort", "oldest");
    QString logged;
    {
        orvtest::StderrCapture capture;
        EXPECT_FALSE(defaults.flush());
        logged = capture.text();
    }
    EXPECT_TRUE(logged.contains("could not save app.defaults.json")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("the changes to sort wait for the next write")) << logged.toStdString();
    EXPECT_EQ(defaults.string("sort"), QString("oldest"));

    ASSERT_TRUE(QFile::remove(dir.file("cfg")));
    defaults.setValue("range", "last90");
    {
        orvtest::StderrCapture capture;
        EXPECT_TRUE(defaults.flush());
        EXPECT_TRUE(capture.text().contains("app.defaults.json saved again"));
    }
    EXPECT_EQ(onDisk(path), QJsonObject({{"sort", "oldest"}, {"range", "last90"}}));
}

// A file that does not read as an object, or a pipe where the file should be, is never written over
// and never waited on: it is moved aside and the store starts empty.
TEST(UserDefaults, AnUnreadableFileOrAPipeIsKeptAsideNotOverwritten) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> make;
        std::function<void(const QString& aside)> check;
    };
    const Case cases[] = {
        {"not json", [](const QString& path) { orvtest::writeFile(path, "{not json"); },
         [](const QString& aside) { EXPECT_EQ(orvtest::readFile(aside), QByteArray("{not json")); }},
        {"a FIFO",
         [](const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         [](const QString& aside) {
             struct stat status {};
             ASSERT_EQ(::lstat(QFile::encodeName(aside).constData(), &status), 0);
             EXPECT_TRUE(S_ISFIFO(status.st_mode));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir;
        const QString path = dir.file("app.defaults.json");
        ASSERT_NO_FATAL_FAILURE(c.make(path));
        qsw::UserDefaults d(path);
        EXPECT_FALSE(d.value("anything").has_value());
        d.setValue("k", 1);
        ASSERT_TRUE(d.flush());
        EXPECT_EQ(onDisk(path), QJsonObject({{"k", 1}}));
        const QStringList aside =
            QDir(dir.path()).entryList({"app.defaults.json.unreadable-*"}, QDir::System | QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        c.check(dir.file(aside.first()));
    }
}

}  // namespace
