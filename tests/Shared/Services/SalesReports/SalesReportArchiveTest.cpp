/*
 * Checks the folder tree that keeps one gzipped report per account, kind and day, with a state
 * file beside the kinds. Reports go in through write(), which inflates and inspects them and
 * throws on anything that is not a report of the kind; plant() goes around it to put down files
 * that write() would refuse. The tests then look at what listing, reading, trimming and clean-up
 * make of both sorts. Reading skips a bad day and logs it, while writing reports it to the caller.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Model/ASC/ASCError.h"
#include "Model/Accounts/Account.h"
#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Sync/LineState.h"
#include "platform/JsonCoding.h"
#include "support/LogCapture.h"
#include "support/SalesReportTexts.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

class SalesArchive : public ::testing::Test {
protected:
    // Builds the path from the archive's own account folder and the kind's raw value, so planted
    // files lie where the archive looks for them.
    QString kindFolder(SalesReportKind kind) const {
        return archive.accountFolder(account).path() + "/" + kind.rawValue();
    }
    // Puts bytes down under any name and without a check, which is how a test gets a damaged or
    // misnamed file into the archive.
    void plant(SalesReportKind kind, const QString& name, const QByteArray& bytes) {
        orvtest::writeFile(kindFolder(kind) + "/" + name, bytes);
    }

    orvtest::TempDir root;
    SalesReportArchive archive{DataPaths(root.path())};
    QUuid account = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
};

// A well-formed report of the kind, which write() accepts; most tests set it against bytes that
// are refused.
QByteArray reportOf(SalesReportKind kind) {
    return gzipped(orvtest::salesReportText(kind));
}

// Names alone decide: a day needs the full “.tsv.gz” ending and an account folder a UUID for its
// name. The single byte “x” in each file is no report, yet its day is listed. Days come back in
// ascending order although the later one was planted first.
TEST_F(SalesArchive, ListsAccountsAndDaysByName) {
    EXPECT_TRUE(archive.storedAccountIDs().isEmpty());
    EXPECT_TRUE(archive.days(account, SalesReportKind::sales).isEmpty());
    plant(SalesReportKind::sales, "2025-01-01.tsv.gz", "x");
    plant(SalesReportKind::sales, "2024-12-31.tsv.gz", "x");
    plant(SalesReportKind::sales, "2025-01-02.tsv", "x");
    plant(SalesReportKind::sales, "notes.txt", "x");
    QDir().mkpath(archive.rootURL().path() + "/not-an-account");
    QFile(archive.rootURL().path() + "/stray.json").open(QIODevice::WriteOnly);

    EXPECT_EQ(archive.storedAccountIDs(), QList<QUuid>{account});
    EXPECT_EQ(archive.days(account, SalesReportKind::sales), (QStringList{"2024-12-31", "2025-01-01"}));
    EXPECT_TRUE(archive.days(account, SalesReportKind::subscription).isEmpty());
}

TEST_F(SalesArchive, WritesReportsUnchangedAndDropsDaysBeforeACutoff) {
    for (SalesReportKind kind : SalesReportKind::allCases()) {
        archive.write(reportOf(kind), account, kind, "2024-12-31");
        archive.write(reportOf(kind), account, kind, "2025-01-01");
    }
    const QByteArray kept = reportOf(SalesReportKind::subscriptionEvent);
    EXPECT_EQ(orvtest::readFile(kindFolder(SalesReportKind::subscriptionEvent) + "/2025-01-01.tsv.gz"), kept);

    // The cutoff day itself stays. One earlier day in each of the three kinds makes 3, and a
    // second call with the same cutoff finds nothing.
    EXPECT_EQ(archive.removeDays(account, "2025-01-01"), 3);
    for (SalesReportKind kind : SalesReportKind::allCases())
        EXPECT_EQ(archive.days(account, kind), QStringList{"2025-01-01"});
    EXPECT_EQ(archive.removeDays(account, "2025-01-01"), 0);

    // The day becomes part of a file name, so it must be a real date in full form: a path, 30
    // February, a month without its leading zero and an empty day are all refused.
    for (const QString& day : {QString("../x"), QString("2025-02-30"), QString("2025-1-1"), QString()})
        EXPECT_THROW(archive.write(reportOf(SalesReportKind::sales), account, SalesReportKind::sales, day),
                     DataPathError)
            << day.toStdString();
}

TEST_F(SalesArchive, ADayPastASaneSizeIsNotKept) {
    // Real daily reports are kilobytes; a server sending megabytes a day would fill the disk.
    QByteArray noise(SalesReportArchive::maxReportBytes + 1, Qt::Uninitialized);
    // Fills the uninitialised bytes with a fixed pattern, so each run tests the same content. It
    // is no gzip either, so the size message shows that the length is checked before anything is
    // inflated.
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) >> 3);
    struct Case {
        const char* name;
        QByteArray report;
        QString error;
    };
    // Each case passes every check but its own. The second begins with a proper report and then
    // adds line breaks up to the full text limit, so it is over by the length of that report; such
    // a run shrinks to a small gzip, which gets under the 2 MB limit.
    const QList<Case> cases = {
        {"larger than 2 MB as delivered", noise,
         QStringLiteral("The sales report of 2025-01-01 is larger than 2 MB as delivered; it was not kept.")},
        {"a small gzip inflating past 32 MB",
         gzipped(orvtest::salesReportText(SalesReportKind::sales) +
                 QByteArray(SalesReportArchive::maxReportTextBytes, '\n')),
         QStringLiteral("The sales report of 2025-01-01 is larger than 32 MB inflated; it was not kept.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A plain try block instead of EXPECT_THROW, because the text of the error is compared as
        // well; getting past write() is itself a failure.
        try {
            archive.write(c.report, account, SalesReportKind::sales, "2025-01-01");
            ADD_FAILURE() << "kept";
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), c.error);
        }
        EXPECT_TRUE(archive.days(account, SalesReportKind::sales).isEmpty());
    }
    // A real day's size is kept as it came.
    const QByteArray day = reportOf(SalesReportKind::sales);
    archive.write(day, account, SalesReportKind::sales, "2025-01-01");
    EXPECT_EQ(orvtest::readFile(kindFolder(SalesReportKind::sales) + "/2025-01-01.tsv.gz"), day);
}

TEST_F(SalesArchive, AFailedWriteThrowsAndLeavesNoFile) {
    // A file where the kind folder should be.
    QDir().mkpath(archive.accountFolder(account).path());
    // The account folder has to exist by now, or this file could not be created. With a file in
    // its place the kind folder cannot be made, so the write has nowhere to go.
    QFile blocker(kindFolder(SalesReportKind::sales));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(
        archive.write(reportOf(SalesReportKind::sales), account, SalesReportKind::sales, "2025-01-01"),
        Error);
    // The blocking file is still there: a failed write does not clear the way for itself.
    EXPECT_TRUE(QFileInfo(kindFolder(SalesReportKind::sales)).isFile());
}

TEST_F(SalesArchive, SavesTheStateWithSortedKeysAndReadsItBack) {
    SalesReportImportState state;
    state.vendorNumber = "8";
    state.emptyDays[SalesReportKind::subscription] = {"2025-01-02"};
    state.completedAt = QDateTime(QDate(2025, 1, 3), QTime(8, 0, 5), Qt::UTC);
    state.lastErrorCode = "PARAMETER_ERROR.INVALID";
    archive.saveState(state, account);
    const QString file = archive.accountFolder(account).path() + "/state.json";
    // Opens the file anew on each call, so the second use sees what the second save wrote.
    const auto read = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    // The keys are in alphabetical order. An empty goneDays is written as {}, whereas refusedDays,
    // not set yet, is left out altogether.
    EXPECT_EQ(read(), R"({"completedAt":"2025-01-03T08:00:05Z","emptyDays":{"subscription":["2025-01-02"]},)"
                      R"("goneDays":{},"lastErrorCode":"PARAMETER_ERROR.INVALID","vendorNumber":"8"})");
    EXPECT_EQ(archive.state(account), state);

    // Sets the optional to an empty map. It now has to appear in the text, or reading back would
    // give an unset value and the states would differ.
    state.refusedDays.emplace();
    archive.saveState(state, account);
    EXPECT_TRUE(read().contains(R"("refusedDays":{})"));
    EXPECT_EQ(archive.state(account), state) << "an empty refusal map is not an absent one";

    archive.remove(account);
    EXPECT_FALSE(QFileInfo::exists(archive.accountFolder(account).path()));
    archive.remove(account);  // nothing left: still quiet
}

TEST_F(SalesArchive, TablesSkipDaysThatDoNotReadAndKeepTheRest) {
    archive.write(gzipped("Units\tApple Identifier\tProduct Type Identifier\r\n3\t111\t1F\r\n"), account,
                  SalesReportKind::sales, "2025-01-01");
    plant(SalesReportKind::sales, "2025-01-02.tsv.gz", "plain text, not gzip");
    // The bytes FF and FE cannot occur in UTF-8, so this one inflates but is no text.
    plant(SalesReportKind::sales, "2025-01-03.tsv.gz", gzipped("Units\n\xff\xfe\n"));
    plant(SalesReportKind::sales, "2025-01-04.tsv.gz", QByteArray());
    // A gzip header takes ten bytes, so twelve leave almost nothing of the compressed data.
    plant(SalesReportKind::sales, "2025-01-05.tsv.gz", gzipped("Units\n1\n").left(12));  // cut short
    // Days an earlier build kept past today's limits are not read whole.
    plant(SalesReportKind::sales, "2025-01-06.tsv.gz",
          QByteArray(SalesReportArchive::maxReportBytes + 1, 'x'));
    plant(SalesReportKind::sales, "2025-01-07.tsv.gz",
          gzipped("Units\n" + QByteArray(SalesReportArchive::maxReportTextBytes, '1')));
    // Within the size, but one line far longer than any row.
    plant(SalesReportKind::sales, "2025-01-08.tsv.gz", gzipped("Units\n" + QByteArray(3 << 20, '1') + "\n"));
    // Answers an earlier build kept as reports: a sign-in page and another kind's table.
    plant(SalesReportKind::sales, "2025-01-09.tsv.gz", gzipped("<!DOCTYPE html>\n<html>Sign in</html>\n"));
    plant(SalesReportKind::sales, "2025-01-10.tsv.gz",
          gzipped(orvtest::salesReportText(SalesReportKind::subscription)));
    archive.write(reportOf(SalesReportKind::sales), account, SalesReportKind::sales, "2025-01-11");

    // Started before the tables are read, as the lines about skipped days are logged during that
    // call.
    orvtest::LogCapture log;
    const auto tables = archive.tables(account, SalesReportKind::sales);
    QStringList read;
    for (const auto& entry : tables) read.append(entry.first);
    EXPECT_EQ(read, (QStringList{"2025-01-01", "2025-01-11"}));
    // Cells are found by column name, so this report reads well with three columns in an order of
    // its own.
    EXPECT_EQ(tables.at("2025-01-01").row(0)["Apple Identifier"], QString("111"));
    // One line for each of the nine days from 2025-01-02 to 2025-01-10; the days on either side of
    // them read well.
    EXPECT_EQ(log.text().count("Sales reports: couldn’t read sales 2025-01-"), 9);
    EXPECT_TRUE(log.text().contains("couldn’t read sales 2025-01-09 for " + Account::logReference(account) +
                                    ": It is no sales report: its first line names no “Apple Identifier” "
                                    "column."));
    EXPECT_TRUE(archive.tables(account, SalesReportKind::subscription).empty());
}

// Only a report of the kind is archived as one; the error says what came instead.
TEST_F(SalesArchive, OnlyAReportOfTheKindIsWritten) {
    const QByteArray sales = orvtest::salesReportText(SalesReportKind::sales);
    // qCompress() puts a four-byte length before its zlib stream, so mid(4) leaves a bare stream,
    // which is accepted like gzip. A header without rows is a report too. Subscription events need
    // two columns: a subscription report has “App Apple ID” and fails on “Event”, a sales report
    // already fails on “App Apple ID”. Zero bytes count as no text, not as a failure to inflate.
    const struct {
        const char* name;
        QByteArray bytes;
        SalesReportKind kind;
        QString problem;  // empty: a report
    } cases[] = {
        {"sales, gzip", gzipped(sales), SalesReportKind::sales, {}},
        {"sales, zlib", qCompress(sales).mid(4), SalesReportKind::sales, {}},
        {"sales with CR LF and an empty first line",
         gzipped("\r\n" + QByteArray(sales).replace("\n", "\r\n")),
         SalesReportKind::sales,
         {}},
        {"subscription", reportOf(SalesReportKind::subscription), SalesReportKind::subscription, {}},
        {"subscription events",
         reportOf(SalesReportKind::subscriptionEvent),
         SalesReportKind::subscriptionEvent,
         {}},
        {"a header with no row", gzipped(sales.left(sales.indexOf('\n'))), SalesReportKind::sales, {}},
        {"a sign-in page", gzipped("<!DOCTYPE html>\n<html><body>Sign in to the network</body></html>\n"),
         SalesReportKind::sales, "its first line names no “Apple Identifier” column"},
        {"plain text", gzipped("Service temporarily unavailable\n"), SalesReportKind::subscription,
         "its first line names no “App Apple ID” column"},
        {"another kind's report", reportOf(SalesReportKind::subscription), SalesReportKind::subscriptionEvent,
         "its first line names no “Event” column"},
        {"sales as subscription events", reportOf(SalesReportKind::sales), SalesReportKind::subscriptionEvent,
         "its first line names no “App Apple ID” column"},
        {"an empty body, gzipped", gzipped(QByteArray()), SalesReportKind::sales, "it holds no text"},
        {"only line breaks", gzipped("\n\r\n\n"), SalesReportKind::sales, "it holds no text"},
        {"nothing at all", QByteArray(), SalesReportKind::sales, "it holds no text"},
        {"not UTF-8", gzipped(sales + "APPLE\t\xff\xfe\t1\n"), SalesReportKind::sales,
         "it is not UTF-8 text"},
        {"not gzip", sales, SalesReportKind::sales, "it does not inflate"},
        {"cut short", gzipped(sales).left(20), SalesReportKind::sales, "it does not inflate"},
        {"one endless line", gzipped(sales + QByteArray(3 << 20, '1')), SalesReportKind::sales,
         LineState::lineTooLongMessage()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left behind, so the days listed below can come from this
        // case alone.
        archive.remove(account);
        try {
            archive.write(c.bytes, account, c.kind, "2025-01-01");
            EXPECT_TRUE(c.problem.isEmpty()) << "kept";
            EXPECT_EQ(archive.days(account, c.kind), QStringList{"2025-01-01"});
        } catch (const ASCError& e) {
            EXPECT_EQ(e.kind(), ASCError::Kind::malformedResponse);
            // Compared by its beginning, so the message may go on after the problem.
            EXPECT_TRUE(e.message().startsWith(
                QString("the %1 report of 2025-01-01 is no report: %2").arg(c.kind.rawValue(), c.problem)))
                << e.message().toStdString();
            // Needed because an empty problem would pass the comparison above: it catches a good
            // report that was refused.
            EXPECT_FALSE(c.problem.isEmpty());
            EXPECT_TRUE(archive.days(account, c.kind).isEmpty());
        }
    }
}

// What an earlier build archived from an answer that was no report goes, and its day is asked again;
// reports, and files no reader takes in (too large to open), stay.
TEST_F(SalesArchive, FilesThatHoldNoReportAreRemoved) {
    archive.write(reportOf(SalesReportKind::sales), account, SalesReportKind::sales, "2025-01-01");
    plant(SalesReportKind::sales, "2025-01-02.tsv.gz", gzipped("<html>Sign in</html>\n"));
    plant(SalesReportKind::subscription, "2025-01-02.tsv.gz", gzipped(QByteArray()));
    // A sound report in the wrong folder: each file is judged by the kind it is stored under, so
    // this one goes as well.
    plant(SalesReportKind::subscriptionEvent, "2025-01-02.tsv.gz", reportOf(SalesReportKind::subscription));
    plant(SalesReportKind::subscriptionEvent, "2025-01-03.tsv.gz",
          reportOf(SalesReportKind::subscriptionEvent));
    plant(SalesReportKind::sales, "2025-01-04.tsv.gz",
          QByteArray(SalesReportArchive::maxReportBytes + 1, 'x'));

    orvtest::LogCapture log;
    // One file from each kind: the sign-in page, the empty text and the misplaced table. The
    // oversized file of 2025-01-04 is neither removed nor counted.
    EXPECT_EQ(archive.removeNonReports(account), 3);
    EXPECT_EQ(archive.days(account, SalesReportKind::sales), (QStringList{"2025-01-01", "2025-01-04"}));
    EXPECT_TRUE(archive.days(account, SalesReportKind::subscription).isEmpty());
    EXPECT_EQ(archive.days(account, SalesReportKind::subscriptionEvent), QStringList{"2025-01-03"});
    EXPECT_TRUE(log.text().contains("Sales reports: sales 2025-01-02 for " + Account::logReference(account) +
                                    ": the sales report of 2025-01-02 is no report: its first line names no "
                                    "“Apple Identifier” column; asking for it again"));
    EXPECT_EQ(log.text().count("; asking for it again"), 3);
    // A second pass finds nothing more, so the clean-up can be repeated without losing reports.
    EXPECT_EQ(archive.removeNonReports(account), 0);
}

}  // namespace
