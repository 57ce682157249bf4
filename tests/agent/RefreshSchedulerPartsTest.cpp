// The pure pieces under the refresh scheduler: the offline classifier, the history-wait judgement,
// the milestone lines and the rolling milestones file.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "Services/Storage/DataPaths.h"
#include "agent/HistoryWait.h"
#include "agent/Milestones.h"
#include "agent/OfflineError.h"
#include "support/TestSupport.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

namespace orvtest {
namespace {

// ---- offline classifier ----

std::exception_ptr wrapped(std::exception_ptr inner, int levels) {
    // Each pass puts the error one level deeper. With levels 2, a TransportError ends up inside
    // "level 0", which is inside "level 1", so a classifier that looks only at the outermost error
    // would miss it. With levels 0 the error comes back as it was.
    for (int i = 0; i < levels; ++i) {
        try {
            try {
                // The error has to be in flight here: std::throw_with_nested captures the
                // exception being handled, and outside a handler it would nest nothing.
                std::rethrow_exception(inner);
            } catch (...) {
                std::throw_with_nested(qsw::Error(QStringLiteral("Refresh failed (level %1).").arg(i)));
            }
        } catch (...) {
            // The new outer error becomes the one the next pass wraps.
            inner = std::current_exception();
        }
    }
    return inner;
}

// Being a TransportError is not enough to count as offline: a timeout, a TLS failure and a
// cancellation share that type and must give false. The wrapped HTTP 500 checks that nesting alone
// does not turn a refusal into an offline error, and the null pointer that having no error is
// accepted as input.
TEST(OfflineErrorTest, OnlyLackOfNetworkCountsAtAnyDepth) {
    const struct {
        const char* name;
        std::exception_ptr error;
        bool offline;
    } cases[] = {
        {"cannot connect", std::make_exception_ptr(qsw::TransportError(CURLE_COULDNT_CONNECT, "x")), true},
        {"cannot resolve host", std::make_exception_ptr(qsw::TransportError(CURLE_COULDNT_RESOLVE_HOST, "x")),
         true},
        {"connection lost", std::make_exception_ptr(qsw::TransportError(CURLE_RECV_ERROR, "x")), true},
        {"two levels down",
         wrapped(std::make_exception_ptr(qsw::TransportError(CURLE_COULDNT_RESOLVE_HOST, "x")), 2), true},
        {"timed out", std::make_exception_ptr(qsw::TransportError(qsw::TransportError::timedOut, "x")),
         false},
        {"TLS failure", std::make_exception_ptr(qsw::TransportError(CURLE_SSL_CONNECT_ERROR, "x")), false},
        {"cancelled", std::make_exception_ptr(qsw::TransportError(qsw::TransportError::cancelled, "x")),
         false},
        {"server refusal", std::make_exception_ptr(qsw::HTTPError(503)), false},
        {"plain error wrapping a refusal", wrapped(std::make_exception_ptr(qsw::HTTPError(500)), 3), false},
        {"no error", nullptr, false},
    };
    for (const auto& c : cases) EXPECT_EQ(orv::OfflineError::isOfflineError(c.error), c.offline) << c.name;
}

// ---- history waits ----

orv::AppMetricsFile fileWithDownloads(const QString& from, int days, bool snapshotPresent = true) {
    orv::AppMetricsFile file;
    // This flag alone can settle the judgement: the first history case clears it, and the result
    // is all clear although a request was made four days ago.
    file.status.snapshot.present = snapshotPresent;
    const QDate first = QDate::fromString(from, Qt::ISODate);
    // The first day counts, so 60 days from 2025-04-01 end on 2025-05-30.
    for (int i = 0; i < days; ++i) {
        orv::DailyMetrics metrics;
        metrics.firstTimeDownloads = 5;
        file.daily.emplace(first.addDays(i).toString(Qt::ISODate), metrics);
    }
    return file;
}

// Only the first days of the ongoing and baseline spans vary, since the cases turn on the gap
// between them. An empty optional leaves its span unset, which stands for data that has not been
// seen.
orv::ReportHistoryDepth downloadsDepth(std::optional<QString> ongoingFirst,
                                       std::optional<QString> baselineFirst = {}, bool snapshot = false) {
    orv::ReportHistoryDepth depth;
    depth.reportName = "App Downloads Standard";
    if (ongoingFirst) depth.ongoing = orv::ReportHistoryDepth::Span{*ongoingFirst, "2025-06-01", 30};
    if (baselineFirst) depth.baseline = orv::ReportHistoryDepth::Span{*baselineFirst, "2025-06-01", 40};
    if (snapshot) depth.snapshot = orv::ReportHistoryDepth::Span{"2024-06-01", "2025-05-01", 300};
    return depth;
}

TEST(HistoryWaitTest, JudgementPerArea) {
    // A fixed moment keeps the ages of the requests exact: four days ago is June 6 and six days
    // ago is June 4. The cases place the change from waiting to overdue between those two ages.
    const QDateTime now(QDate(2025, 6, 10), QTime(12, 0), Qt::UTC);
    const QDateTime fourDaysAgo = now.addDays(-4);
    const QDateTime sixDaysAgo = now.addDays(-6);
    // The app was active well before the report's ongoing data began.
    const orv::AppMetricsFile early = fileWithDownloads("2025-04-01", 60);
    const QString allClear = "appStore clear; sales clear; usage clear";
    // A baseline ends the wait only when it reaches back far enough before the ongoing span: from
    // May 20, May 10 is ten days earlier and clears it, while May 13 is exactly seven and does
    // not. Overdue also needs activity older than the ongoing span, so a file that itself starts
    // on May 20 is clear even after six days.
    const struct {
        const char* name;
        orv::AppMetricsFile current;
        QList<orv::ReportHistoryDepth> depths;
        std::optional<QDateTime> requestedAt;
        QString summary;
    } cases[] = {
        {"no request known to the sync",
         fileWithDownloads("2025-05-01", 30, false),
         {downloadsDepth("2025-05-20")},
         fourDaysAgo,
         allClear},
        {"requested four days ago: waiting",
         early,
         {downloadsDepth("2025-05-20")},
         fourDaysAgo,
         "appStore waiting (Downloads); sales clear; usage clear"},
        {"snapshot arrived", early, {downloadsDepth("2025-05-20", {}, true)}, fourDaysAgo, allClear},
        {"baseline ten days before the ongoing span",
         early,
         {downloadsDepth("2025-05-20", "2025-05-10")},
         fourDaysAgo,
         allClear},
        {"baseline exactly seven days before",
         early,
         {downloadsDepth("2025-05-20", "2025-05-13")},
         fourDaysAgo,
         "appStore waiting (Downloads); sales clear; usage clear"},
        {"six days ago with older activity: overdue",
         early,
         {downloadsDepth("2025-05-20")},
         sixDaysAgo,
         "appStore overdue (Downloads); sales clear; usage clear"},
        {"six days ago, data starts with the ongoing span",
         fileWithDownloads("2025-05-20", 20),
         {downloadsDepth("2025-05-20")},
         sixDaysAgo,
         allClear},
        {"never requested, no depth row", early, {}, std::nullopt, allClear},
    };
    for (const auto& c : cases) {
        const auto waits =
            orv::HistoryWait::evaluate(c.current, c.depths, c.requestedAt, c.current.daily, now);
        // Comparing the whole summary also catches a wait that shows up under sales or usage by
        // mistake.
        EXPECT_EQ(orv::HistoryWait::summary(waits), c.summary) << c.name;
    }
}

// ---- milestones ----

TEST(MilestonesTest, FirstDataAndPastDataLines) {
    orv::AppMetricsFile current = fileWithDownloads("2025-03-01", 90);
    // The span and the 300 days in the Downloads line come from the snapshot depth, not from the
    // numbers here. For reports without a depth row, {2, 0} gives "nothing saved" and {0, 0} gives
    // no line.
    current.status.snapshot.reports["App Downloads Standard"] = {4, 90};
    current.status.snapshot.reports["App Crashes"] = {2, 0};
    current.status.snapshot.reports["App Sessions Standard"] = {0, 0};
    const QList<orv::ReportHistoryDepth> depths = {downloadsDepth("2025-05-20", {}, true)};

    // No earlier file means everything is new; passing the same file as both earlier and current
    // must then give no lines.
    EXPECT_EQ(orv::Milestones::lines("app-1", std::nullopt, current, depths),
              (QStringList{"app-1: first data, 90 day(s) 2025-03-01\u20262025-05-29",
                           "app-1: past data arrived for Downloads: 2024-06-01\u20262025-05-01 (300d)",
                           "app-1: past data arrived for Crashes: nothing saved"}));
    // Nothing new the second time.
    EXPECT_TRUE(orv::Milestones::lines("app-1", current, current, depths).isEmpty());
}

TEST(MilestonesTest, TheFileKeepsWholeLinesWithinItsCap) {
    QByteArray existing;
    int lines = 0;
    // The 50-byte lines stop at 599, which is 29950 bytes, leaving room for one shorter line.
    while (existing.size() < 29990 - 50) {
        existing += QByteArray(49, 'a' + char(lines % 26)) + '\n';
        ++lines;
    }
    // Here that is 39 letters and a line feed, 40 bytes, which brings the text to exactly 29990.
    existing += QByteArray(29990 - existing.size() - 1, 'z') + '\n';
    ASSERT_EQ(existing.size(), 29990);
    const QString line = QString(60 - 27, QLatin1Char('n'));  // 60 bytes with stamp, blank and feed
    // 29990 and 60 bytes make 30050, so dropping the oldest 50-byte line lands exactly on the cap
    // of 30000.
    const QByteArray text = orv::Milestones::appended(existing, {line}, "2025-06-01 12:00:00 +0000");
    EXPECT_LE(text.size(), 30000);
    EXPECT_TRUE(text.endsWith("2025-06-01 12:00:00 +0000 " + line.toUtf8() + "\n"));
    // What stands before the new stamp must be an unchanged tail of the old text, so lines go from
    // the front only.
    EXPECT_TRUE(existing.endsWith(text.left(text.indexOf("2025-06-01"))));
    // Dropping a second line would leave 29950 bytes and fail here.
    EXPECT_TRUE(text.size() > 30000 - 50);  // only as many lines as needed went

    // Goes through the file on disk, starting without one. The stamp is the current time, so only
    // the end of the line can be compared.
    TempDir dir;
    orv::Milestones::append({"app-1: first data"}, orv::DataPaths(dir.path()),
                            QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(readFile(dir.file("milestones.txt")).endsWith(" app-1: first data\n"));
}

}  // namespace
}  // namespace orvtest
