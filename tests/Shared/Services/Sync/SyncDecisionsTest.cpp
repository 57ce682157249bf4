// The decisions a sync takes before its transaction: the ONGOING request, the window and the
// legacy-import check.
#include <gtest/gtest.h>

#include "SyncFixture.h"
#include "support/LogCapture.h"

using namespace orv;
using orvtest::FakeASCServer;

namespace {

ASCReportRequest ongoing(const QString& id, bool stopped) {
    return {id, "ONGOING", stopped};
}

class OngoingRequestTest : public orvtest::ASCClientFixture {
protected:
    // The second half of the pair tells a refused key from the other outcomes: the tests below
    // expect true after a 403, and false after a successful creation or a 409.
    std::pair<ASCReportRequest, bool> choose(const QList<ASCReportRequest>& among) {
        return SyncEngine::ongoingRequest("123", among, *client);
    }
    void createAnswers(FakeASCServer::Answer answer) {
        server.set("POST", "/v1/analyticsReportRequests", answer);
    }
    // The id "new" occurs in none of the lists given to choose, so getting it back proves that the
    // created request was returned.
    FakeASCServer::Answer created() {
        return FakeASCServer::json(201, {{"data", FakeASCServer::resource("analyticsReportRequests", "new",
                                                                          {{"accessType", "ONGOING"}})}});
    }
};

TEST_F(OngoingRequestTest, PicksTheLiveRequestOrCreatesOne) {
    // The stopped request is listed first, so simply taking the first entry would fail here.
    EXPECT_EQ(choose({ongoing("old", true), ongoing("live", false)}).first.id, QStringLiteral("live"));
    EXPECT_TRUE(server.requests("POST", "/v1/analyticsReportRequests").empty());

    createAnswers(created());
    orvtest::LogCapture log;
    const auto made = choose({ongoing("s1", true), ongoing("s2", true)});
    EXPECT_EQ(made.first.id, QStringLiteral("new"));
    EXPECT_FALSE(made.second);
    EXPECT_TRUE(log.text().contains(", replacing a stopped request"));
}

TEST_F(OngoingRequestTest, AbsorbsARefusedKeyOrA409OnlyWhenAStoppedRequestExists) {
    createAnswers(FakeASCServer::error(403, "FORBIDDEN_ERROR", "Forbidden"));
    {
        orvtest::LogCapture log;
        const auto kept = choose({ongoing("s1", true)});
        EXPECT_EQ(kept.first.id, QStringLiteral("s1"));
        EXPECT_TRUE(kept.second);
        EXPECT_TRUE(log.text().contains("need switching on (stopped by Apple); this key can't"));
    }
    {
        orvtest::LogCapture log;
        try {
            // With no stopped request to fall back on, the same 403 becomes an error of its own
            // kind.
            choose({});
            FAIL();
        } catch (const SyncEngine::SyncError& error) {
            EXPECT_EQ(error.kind(), SyncEngine::SyncError::Kind::reportsNeedSwitchingOn);
        }
        EXPECT_TRUE(log.text().contains("(none exist); this key can't"));
    }
    // A conflict also falls back to the stopped request, but the flag stays false because the key
    // was not refused. With an empty list the error reaches the caller.
    createAnswers(FakeASCServer::error(409, "CONFLICT", "Conflict"));
    const auto kept = choose({ongoing("s1", true)});
    EXPECT_EQ(kept.first.id, QStringLiteral("s1"));
    EXPECT_FALSE(kept.second);
    EXPECT_THROW(choose({}), qsw::Error);
}

// Both ends hang on the Monday of the current week: the start is two days before it, the end ten
// days after. For Monday 2024-05-06 that gives 05-04 and 05-16. Weeks back move the start alone:
// 52 weeks are 364 days, so 2024-05-04 becomes 2023-05-06 while the end stays.
TEST(SyncWindow, RunsFromTheSaturdayBeforeThroughTheThursdayAfter) {
    const struct {
        const char* now;
        int weeksBack;
        const char* start;
        const char* end;
    } cases[] = {
        {"2024-05-06T10:00:00Z", 0, "2024-05-04", "2024-05-16"},  // a Monday
        {"2024-05-12T23:59:59Z", 0, "2024-05-04", "2024-05-16"},  // the Sunday of that week
        {"2024-05-13T00:00:00Z", 0, "2024-05-11", "2024-05-23"},
        {"2024-05-08T12:00:00Z", 52, "2023-05-06", "2024-05-16"},
    };
    // The second and third rows are one second apart, across midnight UTC between Sunday and
    // Monday, and both ends of the window jump by seven days.
    for (const auto& c : cases) {
        const auto span = SyncEngine::window(c.weeksBack, QDateTime::fromString(c.now, Qt::ISODate));
        EXPECT_EQ(span.start, QString::fromLatin1(c.start)) << c.now;
        EXPECT_EQ(span.end, QString::fromLatin1(c.end)) << c.now;
    }
}

TEST(SyncLegacyCheck, LegacyFilesCountOnlyWhileNoDatabaseExists) {
    orvtest::TempDir dir;
    const QString cache = dir.file("cache");
    const QString breakdowns = dir.file("breakdowns");
    EXPECT_FALSE(SyncEngine::requiresAnalyticsImport(cache, breakdowns, std::nullopt));
    // The spelling with spaces does not count as a legacy file; the one with underscores below
    // does.
    orvtest::writeFile(breakdowns + "/App Store Installation and Deletion Standard.json.gz", "x");
    EXPECT_FALSE(SyncEngine::requiresAnalyticsImport(cache, breakdowns, std::nullopt));
    orvtest::writeFile(breakdowns + "/App_Store_Installation_and_Deletion_Standard.json.gz", "x");
    EXPECT_TRUE(SyncEngine::requiresAnalyticsImport(cache, breakdowns, std::nullopt));
    // The same files no longer count once the breakdowns folder is not passed in.
    EXPECT_FALSE(SyncEngine::requiresAnalyticsImport(cache, std::nullopt, std::nullopt));

    AppMetricsFile previous;
    // Earlier metrics call for an import by themselves when a day is marked as having report data,
    // even with no breakdowns folder.
    previous.daily["2024-05-01"].hasReportData = true;
    EXPECT_TRUE(SyncEngine::requiresAnalyticsImport(cache, std::nullopt, previous));
    // An empty file is enough: the database's presence decides, and it outweighs the history file,
    // the breakdowns and the earlier metrics together.
    orvtest::writeFile(cache + "/analytics.sqlite", "");
    orvtest::writeFile(cache + "/.report-history.json.gz", "x");
    EXPECT_FALSE(SyncEngine::requiresAnalyticsImport(cache, breakdowns, previous));
}

}  // namespace
