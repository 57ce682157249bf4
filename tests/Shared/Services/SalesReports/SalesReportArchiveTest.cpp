#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Services/Formats/Gzip.h"
#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataPathError.h"
#include "platform/JsonCoding.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

class SalesArchive : public ::testing::Test {
protected:
    QString kindFolder(SalesReportKind kind) const {
        return archive.accountFolder(account).path() + "/" + kind.rawValue();
    }
    void plant(SalesReportKind kind, const QString& name, const QByteArray& bytes) {
        orvtest::writeFile(kindFolder(kind) + "/" + name, bytes);
    }

    orvtest::TempDir root;
    SalesReportArchive archive{DataPaths(root.path())};
    QUuid account = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
};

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
        archive.write("old", account, kind, "2024-12-31");
        archive.write("kept", account, kind, "2025-01-01");
    }
    QFile kept(kindFolder(SalesReportKind::subscriptionEvent) + "/2025-01-01.tsv.gz");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "kept");

    EXPECT_EQ(archive.removeDays(account, "2025-01-01"), 3);
    for (SalesReportKind kind : SalesReportKind::allCases())
        EXPECT_EQ(archive.days(account, kind), QStringList{"2025-01-01"});
    EXPECT_EQ(archive.removeDays(account, "2025-01-01"), 0);

    for (const QString& day : {QString("../x"), QString("2025-02-30"), QString("2025-1-1"), QString()})
        EXPECT_THROW(archive.write("x", account, SalesReportKind::sales, day), DataPathError)
            << day.toStdString();
}

TEST_F(SalesArchive, ADayPastASaneSizeIsNotKept) {
    // Real daily reports are kilobytes; a server sending megabytes a day would fill the disk.
    QByteArray noise(SalesReportArchive::maxReportBytes + 1, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919) >> 3);
    struct Case {
        const char* name;
        QByteArray report;
        QString error;
    };
    const QList<Case> cases = {
        {"larger than 2 MB as delivered", noise,
         QStringLiteral("The sales report of 2025-01-01 is larger than 2 MB as delivered; it was not kept.")},
        {"a small gzip inflating past 32 MB",
         gzipped(QByteArray(SalesReportArchive::maxReportTextBytes + 1, '\t')),
         QStringLiteral("The sales report of 2025-01-01 is larger than 32 MB inflated; it was not kept.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            archive.write(c.report, account, SalesReportKind::sales, "2025-01-01");
            ADD_FAILURE() << "kept";
        } catch (const Error& e) {
            EXPECT_EQ(e.description(), c.error);
        }
        EXPECT_TRUE(archive.days(account, SalesReportKind::sales).isEmpty());
    }
    // A real day's size is kept as it came.
    const QByteArray day = gzipped("Provider\tUnits\nAPPLE\t1\n");
    archive.write(day, account, SalesReportKind::sales, "2025-01-01");
    EXPECT_EQ(orvtest::readFile(kindFolder(SalesReportKind::sales) + "/2025-01-01.tsv.gz"), day);
}

TEST_F(SalesArchive, AFailedWriteThrowsAndLeavesNoFile) {
    // A file where the kind folder should be.
    QDir().mkpath(archive.accountFolder(account).path());
    QFile blocker(kindFolder(SalesReportKind::sales));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(archive.write("x", account, SalesReportKind::sales, "2025-01-01"), Error);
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
    const auto read = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    };
    EXPECT_EQ(read(), R"({"completedAt":"2025-01-03T08:00:05Z","emptyDays":{"subscription":["2025-01-02"]},)"
                      R"("goneDays":{},"lastErrorCode":"PARAMETER_ERROR.INVALID","vendorNumber":"8"})");
    EXPECT_EQ(archive.state(account), state);

    state.refusedDays.emplace();
    archive.saveState(state, account);
    EXPECT_TRUE(read().contains(R"("refusedDays":{})"));
    EXPECT_EQ(archive.state(account), state) << "an empty refusal map is not an absent one";

    archive.remove(account);
    EXPECT_FALSE(QFileInfo::exists(archive.accountFolder(account).path()));
    archive.remove(account);  // nothing left: still quiet
}

TEST_F(SalesArchive, TablesSkipDaysThatDoNotReadAndKeepTheRest) {
    archive.write(gzipped("Units\tSKU\r\n3\tA\r\n"), account, SalesReportKind::sales, "2025-01-01");
    archive.write("plain text, not gzip", account, SalesReportKind::sales, "2025-01-02");
    archive.write(gzipped("Units\n\xff\xfe\n"), account, SalesReportKind::sales, "2025-01-03");
    archive.write(QByteArray(), account, SalesReportKind::sales, "2025-01-04");
    plant(SalesReportKind::sales, "2025-01-05.tsv.gz", gzipped("Units\n1\n").left(12));  // cut short
    // Days an earlier build kept past today's limits are not read whole.
    plant(SalesReportKind::sales, "2025-01-06.tsv.gz",
          QByteArray(SalesReportArchive::maxReportBytes + 1, 'x'));
    plant(SalesReportKind::sales, "2025-01-07.tsv.gz",
          gzipped("Units\n" + QByteArray(SalesReportArchive::maxReportTextBytes, '1')));
    // Within the size, but one line far longer than any row.
    plant(SalesReportKind::sales, "2025-01-08.tsv.gz", gzipped("Units\n" + QByteArray(3 << 20, '1') + "\n"));

    const auto tables = archive.tables(account, SalesReportKind::sales);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables.at("2025-01-01").row(0)["SKU"], QString("A"));
    EXPECT_TRUE(tables.at("2025-01-04").headers.isEmpty());
    EXPECT_TRUE(archive.tables(account, SalesReportKind::subscription).empty());
}

}  // namespace
