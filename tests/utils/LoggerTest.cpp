/*
 * Drives the static Logger through a real file, a captured stderr and a clock the tests set. A log
 * call passes the filter, goes to stderr and to the file, and may first roll the file, which cuts
 * it to about its last 200,000 bytes. File writes finish later, so a test calls
 * waitForPendingWrites before it reads the file. Path, clock, defaults store and filter belong to
 * the whole process, so whatever a test installs has to be taken out again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <thread>

#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace {

using orvtest::readFile;
using orvtest::ScopedEnv;
using orvtest::StderrCapture;
using orvtest::writeFile;

using qsw::Logger;

// The defaults key that holds the date of the last roll; tests read it directly to see whether a
// roll was recorded.
const QString kRollKey = QStringLiteral("QSWLoggerLastRollDate");

// `size` bytes of numbered 100-byte lines; a size that is no multiple of 100 ends in a partial line.
QByteArray numberedLines(qsizetype size) {
    QByteArray out;
    out.reserve(size + 100);
    for (int i = 0; out.size() < size; ++i) {
        // Eight digits and a space make 9 bytes, then 90 x and a line end make 100. The number
        // makes lines differ, so a cut at the wrong line shows up.
        QByteArray line = QByteArray::number(i).rightJustified(8, '0') + ' ';
        line += QByteArray(99 - line.size(), 'x') + '\n';
        out += line;
    }
    out.truncate(size);
    return out;
}

// Gives the tests a fresh directory, defaults file and clock. The fixture owns the defaults store
// and Logger gets a bare pointer to it, so the pointer has to be withdrawn before the fixture
// goes.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_defaults = std::make_unique<qsw::UserDefaults>(m_dir.file("defaults.json"));
        Logger::setDefaultsStore(m_defaults.get());
        // Reads m_now at the time of the call, so a test moves the clock by assigning to that
        // member.
        Logger::setNowProvider([this] { return m_now; });
        Logger::setLogFileURL(logPath());
    }

    void TearDown() override {
        // Comes first, so that no write is still pending when the path, clock and store are taken
        // away. The clock captures this fixture and must not stay installed after it.
        Logger::waitForPendingWrites();
        Logger::setLogFileURL(std::nullopt);
        Logger::setNowProvider({});
        Logger::setDefaultsStore(nullptr);
    }

    QString logPath() const { return m_dir.file("log.txt"); }

    // Logs one line and returns when it has been dealt with, so the file can be read straight
    // away. The capture keeps the line out of the test output.
    void logLine(const QString& message) {
        StderrCapture quiet;
        Logger::log(message, "/src/app/SyncEngine", 42, "run()", {}, false);
        Logger::waitForPendingWrites();
    }

    // 14:05:09 in a zone one hour ahead of UTC.
    QDateTime m_now = QDateTime(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
    // POSIX zone strings count westward, so CET-1 lies one hour ahead of UTC and 13:05:09 is
    // printed as 14:05:09 +0100.
    ScopedEnv m_tz{"TZ", "CET-1"};
    orvtest::TempDir m_dir;
    std::unique_ptr<qsw::UserDefaults> m_defaults;
};

TEST_F(LoggerTest, WritesTheLineFormToFileAndConsole) {
    struct Case {
        const char* name;
        QString path;
        QList<Logger::Options> options;
        QString fileLine;
        QString console;
    };
    const QList<Case> cases = {
        {"with file info",
         "/src/app/SyncEngine",
         {},
         "2025-03-07 14:05:09 +0100 [SyncEngine:run():42] hello é\n",
         "[SyncEngine:run():42] hello é\n"},
        {"noFileInfo",
         "/src/app/SyncEngine",
         {Logger::Options::noFileInfo},
         "2025-03-07 14:05:09 +0100 hello é\n",
         "hello é\n"},
        {"path without a slash",
         "SyncEngine.cpp",
         {},
         "2025-03-07 14:05:09 +0100 [SyncEngine.cpp:run():42] hello é\n",
         "[SyncEngine.cpp:run():42] hello é\n"},
    };
    // With a roll date of now no roll is due, and the file holds just what the test logs.
    Logger::setLastRollDate(m_now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case compares the whole file, so the line of the case before has to go.
        Logger::clearLogs();
        StderrCapture console;
        Logger::log(QStringLiteral("hello é"), c.path, 42, "run()", c.options, false);
        Logger::waitForPendingWrites();
        EXPECT_EQ(console.text(), c.console);
        EXPECT_EQ(QString::fromUtf8(readFile(logPath())), c.fileLine);
    }
}

// The filter sees every message before either channel does; a filter that throws or logs must
// neither leak the line nor recurse.
TEST_F(LoggerTest, MessageFilterRunsBeforeBothChannels) {
    Logger::setLastRollDate(m_now);
    struct Case {
        const char* name;
        std::function<QString(const QString&)> filter;
        QString written;
    };
    // In the last case the inner line must show up on neither channel: the exact comparisons below
    // leave room for the outer line alone. For a filter that throws, a fixed text replaces the
    // message, so the unfiltered words are not written.
    const QList<Case> cases = {
        {"no filter", {}, "secret 42"},
        {"replacing filter", [](const QString& m) { return QString(m).replace("secret", "<x>"); }, "<x> 42"},
        {"throwing filter", [](const QString&) -> QString { throw std::runtime_error("no"); },
         "<log line withheld: filter failed>"},
        {"filter that logs",
         [](const QString& m) {
             Logger::log("inner secret", "f", 1, "g", {Logger::Options::noFileInfo}, false);
             return m.toUpper();
         },
         "SECRET 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger::clearLogs();
        Logger::setMessageFilter(c.filter);
        StderrCapture console;
        Logger::log(QStringLiteral("secret 42"), "/src/x", 1, "f()", {Logger::Options::noFileInfo}, false);
        Logger::waitForPendingWrites();
        // TearDown does not reset the filter, so it is removed here, before a failed check could
        // matter to later tests.
        Logger::setMessageFilter({});
        EXPECT_EQ(console.text(), c.written + "\n");
        EXPECT_EQ(QString::fromUtf8(readFile(logPath())), "2025-03-07 14:05:09 +0100 " + c.written + "\n");
    }
}

TEST_F(LoggerTest, SuppressedCallDoesNothing) {
    const QByteArray big = numberedLines(250000);
    writeFile(logPath(), big);  // would be cut if a roll ran: no roll date is stored
    StderrCapture console;
    // The last argument, true, suppresses the call: no output, no line in the file, no roll and no
    // stored date.
    Logger::log("secret", "/a/b.cpp", 1, "f()", {}, true);
    Logger::waitForPendingWrites();
    EXPECT_EQ(console.text(), QString());
    EXPECT_EQ(readFile(logPath()), big);
    EXPECT_FALSE(m_defaults->date(kRollKey).has_value());
}

TEST_F(LoggerTest, RollsOnTheStoredDateAndFileSize) {
    struct Case {
        const char* name;
        qsizetype size;
        // Subtracted from m_now to get the stored date: 7200 gives 11:05:09 UTC, and -7200 gives
        // 15:05:09.
        qint64 rollDateAgeSeconds;  // negative: in the future
        bool cut;
        bool dateStored;
    };
    // At 200,000 bytes the roll runs and records its date though nothing is lost; at 199,999 it
    // leaves the date alone. A date two hours ahead also counts as due, so a clock that was moved
    // back does not hold rolls off until it catches up.
    const QList<Case> cases = {
        {"250,000 bytes, two hours old", 250000, 7200, true, true},
        {"exactly the limit is rewritten whole", 200000, 7200, false, true},
        {"one byte below the limit", 199999, 7200, false, false},
        {"roll date two hours in the future", 250000, -7200, true, true},
        {"roll date half an hour old", 250000, 1800, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime rolled = m_now.addSecs(-c.rollDateAgeSeconds);
        Logger::setLastRollDate(rolled);
        const QByteArray old = numberedLines(c.size);
        writeFile(logPath(), old);
        logLine("new");
        const QByteArray line = "2025-03-07 14:05:09 +0100 [SyncEngine:run():42] new\n";
        // The 100-byte lines put the cut of 250,000 bytes on a line start: exactly the last 200,000
        // bytes stay.
        EXPECT_EQ(readFile(logPath()), (c.cut ? old.right(200000) : old) + line);
        // A roll that took place stores the current time; otherwise the earlier date must still be
        // there.
        EXPECT_EQ(m_defaults->date(kRollKey), c.dateStored ? m_now : rolled);
    }
}

TEST_F(LoggerTest, NeverWritesThroughALinkAtTheLogsName) {
    // A link planted where the log goes, to a file outside and to a name that does not exist yet:
    // no line and no roll reaches either target, and the link stays as it was.
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case& c : {Case{"link to an existing file", true}, Case{"dangling link", false}}) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir outside;
        const QString target = outside.file("victim.txt");
        // Larger than the limit, with a roll date two hours old below, so a roll that followed the
        // link would visibly shorten this file.
        if (c.targetExists) writeFile(target, numberedLines(250000));
        QFile::remove(logPath());
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(logPath()).constData()),
                  0);
        Logger::setLastRollDate(m_now.addSecs(-7200));
        logLine("through the link?");
        // Still a link, so the log was not put in its place as a regular file either.
        EXPECT_TRUE(QFileInfo(logPath()).isSymLink());
        if (c.targetExists)
            EXPECT_EQ(readFile(target), numberedLines(250000));
        else
            EXPECT_FALSE(QFileInfo::exists(target));
        // Removes the link itself, not the file it points to.
        QFile::remove(logPath());
    }
}

TEST_F(LoggerTest, RollTriedWithNothingToCutWaitsAnIntervalBeforeTheNextTry) {
    // No stored date and no file: the roll finds nothing, then the append creates the file.
    logLine("first");
    EXPECT_EQ(readFile(logPath()), QByteArray("2025-03-07 14:05:09 +0100 [SyncEngine:run():42] first\n"));
    // Nothing was rolled, so no date is stored. The wait checked next therefore has to come from
    // the time of the try, not from the defaults.
    EXPECT_FALSE(m_defaults->date(kRollKey).has_value());

    // Within the interval the file is not read again, even though it has grown past the limit.
    const QByteArray big = numberedLines(250000);
    writeFile(logPath(), big);
    m_now = m_now.addSecs(1800);
    logLine("second");
    // The entry is 55 bytes: 26 for the time stamp, 22 for the file info and its space, 7 for the
    // word and its line end. No byte of the old content is gone.
    EXPECT_EQ(readFile(logPath()).size(), big.size() + 55);

    // Once the interval has passed since the last try, the file is cut.
    m_now = m_now.addSecs(1801);
    // The clock now stands 1800 + 1801 = 3601 seconds after the first try.
    logLine("third");
    const QByteArray after = readFile(logPath());
    // The file had 250,055 bytes, so the cut falls at 50,055, inside a line, and moves on to
    // 50,100. That keeps 199,955 bytes, a little under the limit.
    EXPECT_LE(after.size(), 200000 + 55);
    EXPECT_TRUE(after.endsWith("[SyncEngine:run():42] third\n"));
    EXPECT_EQ(m_defaults->date(kRollKey), m_now);
}

TEST_F(LoggerTest, CutInsideACharacterKeepsTheLogReadable) {
    struct Case {
        const char* name;
        QByteArray content;
        // Offset of the first byte that has to survive the roll.
        qsizetype keptFrom;
    };
    // 100-byte lines "a", 49 × "é", "\n"; two more bytes move the cut to a continuation byte.
    QByteArray lines;
    // With "zz" added there are 250,002 bytes and the cut falls at 50,002, the second byte of an
    // é; the next line starts at 50,100. The content without line ends has 250,001 bytes, so its
    // cut at 50,001 moves on by one byte to the next character.
    for (int i = 0; i < 2500; ++i) lines += "a" + QByteArray("\xc3\xa9").repeated(49) + "\n";
    const QList<Case> cases = {
        {"cut inside a line: kept from the next whole line", lines + "zz", 50100},
        {"no line end: kept from the next character", QByteArray("\xc3\xa9").repeated(125000) + "a", 50002},
    };
    Logger::setLastRollDate(m_now.addSecs(-7200));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger::setLastRollDate(m_now.addSecs(-7200));
        writeFile(logPath(), c.content);
        logLine("new");
        const QByteArray expected =
            c.content.mid(c.keptFrom) + "2025-03-07 14:05:09 +0100 [SyncEngine:run():42] new\n";
        EXPECT_EQ(readFile(logPath()), expected);
        // logContents gives an error text for invalid UTF-8, so a cut that left half a character
        // would show here.
        EXPECT_EQ(Logger::logContents(), QString::fromUtf8(expected));
    }
}

TEST_F(LoggerTest, LogContentsNamesWhatIsWrong) {
    struct Case {
        const char* name;
        // Without a value no file is written, and clearLogs has just removed the last one.
        std::optional<QByteArray> file;
        QString contents;
    };
    const QList<Case> cases = {
        {"no file", std::nullopt, "(No debug logs found)"},
        {"invalid UTF-8", QByteArray("ok\n\xff\xfe\n"), "(String error)"},
        {"sequence cut at the end", QByteArray("ok \xc3"), "(String error)"},
        {"valid text", QByteArray("2025 é\n"), QStringLiteral("2025 é\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logger::clearLogs();
        if (c.file) writeFile(logPath(), *c.file);
        EXPECT_EQ(Logger::logContents(), c.contents);
    }
    Logger::clearLogs();
    // clearLogs deletes the file rather than emptying it.
    EXPECT_FALSE(QFile::exists(logPath()));
}

TEST_F(LoggerTest, LinesFromManyThreadsStayWholeAndInOrder) {
    Logger::setLastRollDate(m_now);
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    {
        StderrCapture console;  // keeps the test output readable
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i) {
                    Logger::log(QStringLiteral("t%1 %2").arg(t).arg(i), "x.cpp", 1, "f",
                                {Logger::Options::noFileInfo}, false);
                }
            });
        }
        for (auto& th : threads) th.join();
        // Called after the joins, when the threads have made their last log call, so the wait
        // covers their lines as well.
        Logger::waitForPendingWrites();
    }
    const QList<QByteArray> lines = readFile(logPath()).split('\n');
    // The final line end leaves an empty piece after the split: 4 × 200 + 1 = 801.
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    QList<int> next(kThreads, 0);
    for (qsizetype i = 0; i < lines.size() - 1; ++i) {
        // Skips the 26 characters of the time stamp and leaves, say, "t2 17". More or fewer than
        // two parts would mean that lines ran into each other.
        const QList<QByteArray> parts = lines[i].mid(26).split(' ');
        ASSERT_EQ(parts.size(), 2) << lines[i].constData();
        const int t = parts[0].mid(1).toInt();
        EXPECT_EQ(parts[1].toInt(), next[t]++);
    }
}

TEST_F(LoggerTest, AnEntryAfterALineCutByAFullDiskStartsALineOfItsOwn) {
    orvtest::SmallFileSystem fs{64};
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    const QString path = fs.path() + "/log.txt";
    Logger::setLogFileURL(path);
    Logger::setLastRollDate(m_now);
    const QByteArray stamp = "2025-03-07 14:05:09 +0100 ";
    logLine("before");
    ASSERT_TRUE(fs.fill());
    // The line's first bytes fill the file's last page and the rest finds no room; the next one
    // finds none at all.
    logLine(QString(8000, QLatin1Char('c')));
    logLine("lost");
    const QByteArray cut = readFile(path);
    // A precondition for the rest: unless the long line was written in part, there is no broken
    // line for the next entry to follow.
    ASSERT_GT(cut.size(), stamp.size() + 50) << "the long line was not written in part";
    ASSERT_FALSE(cut.endsWith('\n'));

    // Deleting the filler gives the file system room again, so the next entries can be written.
    ASSERT_TRUE(QFile::remove(fs.path() + "/.filler"));
    logLine("after");
    logLine("again");
    const QList<QByteArray> lines = readFile(path).split('\n');
    // Four lines and the empty piece after the last line end: before, the cut line, after, again.
    // The entry logged on the full disk is gone for good.
    ASSERT_EQ(lines.size(), 5) << readFile(path).constData();
    EXPECT_EQ(lines[0], stamp + "[SyncEngine:run():42] before");
    EXPECT_TRUE(lines[1].startsWith(stamp + "[SyncEngine:run():42] ccc"));
    EXPECT_EQ(lines[2], stamp + "[SyncEngine:run():42] after");
    EXPECT_EQ(lines[3], stamp + "[SyncEngine:run():42] again") << "no empty line once the file ends whole";
    EXPECT_EQ(lines[4], "");
}

TEST(LoggerFallback, FileLiesInDocumentsOrElseHome) {
    orvtest::TempDir home;
    ScopedEnv h("HOME", home.path().toUtf8());
    // Qt reads the user's directory settings from the config directory, so a private one keeps the
    // machine's own Documents setting out of the result.
    ScopedEnv c("XDG_CONFIG_HOME", home.file("config").toUtf8());
    ASSERT_FALSE(Logger::logFileURL().has_value());
    EXPECT_EQ(Logger::resolvedLogFileURL(), home.file("debugLog.txt"));
    // Creating the directory changes the next answer, so the fallback path is worked out anew and
    // not kept from the first call.
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    EXPECT_EQ(Logger::resolvedLogFileURL(), home.file("Documents/debugLog.txt"));
    Logger::setLogFileURL(home.file("own.txt"));
    EXPECT_EQ(Logger::resolvedLogFileURL(), home.file("own.txt"));
    // There is no fixture here to take the path back, and later tests expect none to be set.
    Logger::setLogFileURL(std::nullopt);
}

// This platform has no information dictionary; reading the app group says nothing about it.
TEST(LoggerFallbackDeathTest, MissingInformationDictionaryIsNotMentioned) {
    // Starts the child by running the test program afresh instead of only forking, which matters
    // when other threads may already exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The pattern matches empty stderr, so neither the first nor the repeated lookup may print
    // anything.
    EXPECT_EXIT(
        {
            Logger::resolvedLogFileURL();
            Logger::resolvedLogFileURL();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^$");
}

}  // namespace
