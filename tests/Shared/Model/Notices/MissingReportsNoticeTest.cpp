#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Model/Notices/MissingReportsNotice.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using Span = ReportHistoryDepth::Span;

const QDateTime kNow(QDate(2025, 3, 20), QTime(12, 0), Qt::UTC);
const QString kSessions = "App Sessions Standard";
const QString kInstalls = "App Store Installation and Deletion Standard";
const QString kCrashes = "App Crashes";
const QString kOptIn = "App Opt In";

QString shortName(const QString& report) {
    return ReportSpec::byName().value(report)->shortName;
}

// Usage data: sessions from 2025-03-01, installations from 2025-03-17, crashes only zeros, opt-in
// from 2025-03-05; the history snapshot was requested.
AppMetricsFile usageFile() {
    AppMetricsFile file;
    file.generatedAt = kNow;
    file.status.snapshot.present = true;
    file.daily["2025-03-01"].appStoreSessions = 4;
    file.daily["2025-03-05"].usersOptingIn = 2;
    file.daily["2025-03-06"].crashes = 0;
    file.daily["2025-03-17"].installations = 9;
    return file;
}

// Every usage report with an ongoing span starting 2025-03-10, listed in an order of their own.
QList<ReportHistoryDepth> ongoingDepths() {
    QList<ReportHistoryDepth> depths;
    for (const QString& name : {kOptIn, kCrashes, kInstalls, kSessions})
        depths.append({name, std::nullopt, Span{"2025-03-10", "2025-03-19", 10}, std::nullopt});
    return depths;
}

// The app's full history, active from early February.
DailyMetricsByDay fullHistory() {
    DailyMetricsByDay days;
    days["2025-01-15"];  // no activity
    days["2025-02-01"].impressions = 5;
    return days;
}

struct NoticeRun {
    int loads = 0;
    DailyMetricsByDay history;
    std::optional<MissingReportsNotice> operator()(const std::optional<AppMetricsFile>& file,
                                                   const std::optional<QList<ReportHistoryDepth>>& depths,
                                                   std::optional<QDateTime> requestedAt,
                                                   DailyMetricsByDay days = fullHistory()) {
        history = std::move(days);
        return missingReportsNotice(
            TimelineSection::usage, file ? &*file : nullptr,
            [this]() -> const DailyMetricsByDay& {
                ++loads;
                return history;
            },
            depths, requestedAt, kNow);
    }
};

TEST(MissingReportsNotice, NoNoticeWithoutTheBasics) {
    AppMetricsFile noSnapshot = usageFile();
    noSnapshot.status.snapshot.present = false;
    AppMetricsFile noDays = usageFile();
    noDays.daily.clear();
    NoticeRun run;
    EXPECT_EQ(run(std::nullopt, ongoingDepths(), std::nullopt), std::nullopt);
    EXPECT_EQ(run(noDays, ongoingDepths(), std::nullopt), std::nullopt);
    EXPECT_EQ(run(noSnapshot, ongoingDepths(), std::nullopt), std::nullopt);
    EXPECT_EQ(run(usageFile(), std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(run.loads, 0);
}

TEST(MissingReportsNotice, ImportingNamesEveryCandidateInSectionOrder) {
    NoticeRun run;
    const auto notice = run(usageFile(), ongoingDepths(), kNow.addSecs(-(5 * 86400 - 3600)));
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isWaiting);
    EXPECT_EQ(notice->section, TimelineSection::usage);
    // Crashes has only zeros and is no candidate.
    EXPECT_EQ(notice->reports, (QStringList{shortName(kSessions), shortName(kInstalls), shortName(kOptIn)}));
    EXPECT_EQ(run.loads, 0);
    EXPECT_TRUE(
        run(usageFile(), ongoingDepths(), kNow.addDays(2)).has_value());  // a request date ahead counts
}

TEST(MissingReportsNotice, CandidatesByHistoryDepth) {
    const auto depthsWith = [](const ReportHistoryDepth& sessions) {
        QList<ReportHistoryDepth> depths = ongoingDepths();
        depths.prepend(sessions);  // the first depth of a name counts
        return depths;
    };
    const Span ongoing{"2025-03-10", "2025-03-19", 10};
    const struct {
        const char* name;
        ReportHistoryDepth sessions;
        bool named;
    } cases[] = {
        {"snapshot span", {kSessions, Span{"2024-03-10", "2025-03-09", 365}, ongoing, std::nullopt}, false},
        {"baseline 8 days early",
         {kSessions, std::nullopt, ongoing, Span{"2025-03-02", "2025-03-09", 8}},
         false},
        {"baseline 7 days early",
         {kSessions, std::nullopt, ongoing, Span{"2025-03-03", "2025-03-09", 7}},
         true},
        {"baseline without ongoing",
         {kSessions, std::nullopt, std::nullopt, Span{"2025-03-05", "2025-03-09", 5}},
         false},
        {"no depth at all", {"Other report", std::nullopt, std::nullopt, std::nullopt}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ReportHistoryDepth> depths = depthsWith(c.sessions);
        if (c.sessions.reportName != kSessions)
            depths.removeIf([](const auto& d) { return d.reportName == kSessions; });
        NoticeRun run;
        const auto notice = run(usageFile(), depths, kNow.addDays(-1));
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->reports.contains(shortName(kSessions)), c.named);
    }
}

TEST(MissingReportsNotice, WaitingCheck) {
    NoticeRun run;
    // 5 days and 1 second after the request: the waiting check, with the loader called once.
    const auto late = run(usageFile(), ongoingDepths(), kNow.addSecs(-(5 * 86400 + 1)));
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->isWaiting);
    // Sessions begin 9 days before the ongoing start (fine); installations 7 days after it (just in);
    // opt-in 5 days before.
    EXPECT_EQ(late->reports, (QStringList{shortName(kSessions), shortName(kInstalls), shortName(kOptIn)}));
    EXPECT_EQ(run.loads, 1);

    // Without a request date the waiting check runs at once.
    AppMetricsFile lateData = usageFile();
    lateData.daily.erase("2025-03-17");
    lateData.daily["2025-03-18"].installations = 9;  // 8 days after the ongoing start
    NoticeRun direct;
    const auto notice = direct(lateData, ongoingDepths(), std::nullopt);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->reports, (QStringList{shortName(kSessions), shortName(kOptIn)}));
    EXPECT_EQ(direct.loads, 1);

    // A candidate without a depth cannot be waited for.
    QList<ReportHistoryDepth> withoutOptIn = ongoingDepths();
    withoutOptIn.removeIf([](const auto& d) { return d.reportName == kOptIn; });
    EXPECT_EQ(NoticeRun()(usageFile(), withoutOptIn, std::nullopt)->reports,
              (QStringList{shortName(kSessions), shortName(kInstalls)}));

    // The app must have been active more than 7 days before the ongoing start.
    DailyMetricsByDay recent;
    recent["2025-03-03"].impressions = 1;
    EXPECT_EQ(NoticeRun()(usageFile(), ongoingDepths(), std::nullopt, recent), std::nullopt);
    recent.clear();
    recent["2025-03-02"].impressions = 1;
    EXPECT_TRUE(NoticeRun()(usageFile(), ongoingDepths(), std::nullopt, recent).has_value());
    // A history without any activity gives no notice.
    DailyMetricsByDay idle;
    idle["2025-01-01"].ratingCount = 3;
    EXPECT_EQ(NoticeRun()(usageFile(), ongoingDepths(), std::nullopt, idle), std::nullopt);
}

TEST(MissingReportsNotice, KeyMetricReports) {
    EXPECT_FALSE(reportsFeedKeyMetrics({}));
    EXPECT_TRUE(reportsFeedKeyMetrics({shortName("App Downloads Standard")}));
    EXPECT_TRUE(reportsFeedKeyMetrics({shortName(kCrashes), shortName("App Store Purchases Standard")}));
    EXPECT_TRUE(reportsFeedKeyMetrics({shortName("App Store Subscription State Report Standard")}));
    EXPECT_FALSE(reportsFeedKeyMetrics({shortName(kSessions), shortName(kCrashes), "Downloads?"}));
    EXPECT_FALSE(reportsFeedKeyMetrics({shortName("App Store Discovery and Engagement Standard")}));
}

}  // namespace
