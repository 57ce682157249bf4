// Whether an app's database holds breakdowns, kept while the database and its write-ahead log are
// unchanged: when the database is asked again (a commit to either file, a database made anew, files
// not settled, a failed read) and what the budget keeps.
#include <gtest/gtest.h>
#include <stdio.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "Services/Storage/DataPaths.h"
#include "mcp/BreakdownPresence.h"

using orv::CacheBudget;
using orv::DataPath;
using orv::mcp::BreakdownPresence;

namespace {

class BreakdownPresenceTest : public ::testing::Test {
protected:
    BreakdownPresenceTest() {
        presence.setClock([] { return (QDateTime::currentMSecsSinceEpoch() + 60'000) * 1'000'000; });
        cacheDir.makeFolder();
        append("analytics.sqlite", "pages");
    }
    QString file(const char* name) const { return cacheDir.child(QString::fromLatin1(name)).path(); }
    void append(const char* name, const QByteArray& bytes) {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::Append));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    // Asks and answers how many times the database was read for it.
    std::pair<bool, int> ask() {
        const int before = reads;
        const bool has = presence.has(cacheDir);
        return {has, reads - before};
    }

    QTemporaryDir dir;
    DataPath cacheDir = orv::DataPaths(dir.path()).instanceCache().child(QStringLiteral("123"));
    CacheBudget budget;
    int reads = 0;
    std::optional<bool> answer = true;
    BreakdownPresence presence{budget, [this](const DataPath&) {
                                   ++reads;
                                   return answer;
                               }};
};

TEST_F(BreakdownPresenceTest, TheDatabaseIsAskedAgainOnlyWhenItOrItsLogChanged) {
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(ask(), std::pair(true, 0));
    // A commit writes the log; one that checkpoints writes the database; either is read again.
    answer = false;
    append("analytics.sqlite-wal", "frame");
    EXPECT_EQ(ask(), std::pair(false, 1));
    EXPECT_EQ(ask(), std::pair(false, 0));
    answer = true;
    append("analytics.sqlite", "more pages");
    EXPECT_EQ(ask(), std::pair(true, 1));
    ASSERT_TRUE(QFile::remove(file("analytics.sqlite-wal")));
    EXPECT_EQ(ask(), std::pair(true, 1));
    // Set aside and made anew: another file, even with the same size and times.
    ASSERT_TRUE(QFile::rename(file("analytics.sqlite"), file("aside")));
    ASSERT_TRUE(QFile::copy(file("aside"), file("analytics.sqlite")));
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(budget.entries(), 1);
}

TEST_F(BreakdownPresenceTest, KeepsNoAnswerOfAFailedReadFilesNotSettledOrNoDatabase) {
    answer = std::nullopt;
    EXPECT_EQ(ask(), std::pair(false, 1));
    EXPECT_EQ(ask(), std::pair(false, 1));
    answer = true;
    presence.setClock([] { return QDateTime::currentMSecsSinceEpoch() * 1'000'000; });
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(ask(), std::pair(true, 1));
    presence.setClock({});
    ASSERT_TRUE(QFile::remove(file("analytics.sqlite")));
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(budget.entries(), 0);
}

TEST_F(BreakdownPresenceTest, AnAnswerTheBudgetDropsIsReadAgain) {
    EXPECT_EQ(ask(), std::pair(true, 1));
    budget.setLimit(0);
    EXPECT_EQ(budget.entries(), 0);
    budget.setLimit(CacheBudget::unbounded);
    EXPECT_EQ(ask(), std::pair(true, 1));
    EXPECT_EQ(ask(), std::pair(true, 0));
}

}  // namespace
