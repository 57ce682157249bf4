// The report generator over a real data folder with a scripted AI tool: the document, insight,
// status, usage and notification of a written report, the failure cases with their statuses and
// retries, the queue, replacing a report on request, and composition charts from the app's analytics
// database.
#include <QDir>

#include "Model/Reports/ReportChartMarkup.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentFixture.h"
#include "agent/RefreshSchedulerFakes.h"
#include "agent/Reports/ReportGenerator.h"
#include "platform/JsonCoding.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DebianHome.h"
#include "support/FakeAITools.h"
#include "support/RealAITools.h"
#include "support/fixture/FixtureWriter.h"
#include "utils/Dispatch.h"

namespace orvtest {
namespace {

using orv::AIOneShot;
using orv::ReportGenerator;

// March 10, 2026 is a Tuesday, so the last full Monday to Sunday week is March 2 to 8. That week's
// last day names the report file (weeklyReport_2026-03-08.md) and ends the insight ID
// (weeklyReport||2026-03-08), and the title shows its range. Moving this date would break those
// expectations and the stored document fixture.
const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A well-formed answer has a line of summary, then a title heading, then the body. The line before
// the title becomes the insight's detail and is left out of the document, which starts at the
// title. The chart block is a short request that the generator expands before saving, so the
// stored document differs from this text.
const QString kAnswer = QString::fromUtf8(
    "Downloads rose 12%, a steady week.\n\n"
    "# App 111 — Weekly Report, Mar 2 – 8, 2026\n\n"
    "## Summary\n\nA good week.\n\n"
    "```orvenna-chart\n{\"type\":\"line\",\"metric\":\"totalDownloads\"}\n```\n\n"
    "## Watch Items\n\nNothing needs action.\n");

// The tests drive the generator through a hand-moved clock and a scripted runAI that records
// requests and hands out queued outcomes. They judge a run by what it leaves behind: files under
// reports/111, the stored insights, the booked usage and the work folders in `temp`. Work the
// generator puts on the clock starts when a test advances it, so waiting loops call
// clock.advance(0) on each poll.
class ReportGeneratorTest : public DataStoreFixture {
protected:
    void SetUp() override {
        QJsonObject config = QJsonDocument::fromJson(configJSON(accountID, {"111"})).object();
        // With monthly and annual reports switched off, the weekly report is the one that comes
        // due, so requests.size() counts weekly runs alone.
        config["settings"] = QJsonObject{{"monthlyReports", false}, {"annualReports", false}};
        write("config.json", QJsonDocument(config).toJson());
        orv::AppMetricsFile metrics;
        // The days cover the reported week, the weeks before it for comparison and one day after
        // it. The flat values keep the written document the same on each run, which the
        // byte-for-byte comparison needs. The 12% rise in kAnswer does not come from them; it is
        // passed through as the tool wrote it.
        for (const QString& day : orv::DayMath::days("2026-02-01", "2026-03-09"))
            metrics.daily[day] = dayMetrics({{"firstTimeDownloads", 10}, {"pageViews", 100}});
        metrics.generatedAt = kNow;
        write("metrics/111.json", orv::json::writeDocument(metrics.toJson()));
        store = makeStore(orv::DataStore::Program::agent);
        // The generator records insights and reports through this store, so both parts get the
        // writer role before make() builds the generator.
        store->storedInsights().setWriter(true, &center);
        store->reports().setWriter(true, &center);
        make();
    }

    // Builds a new generator over the same store and clock, replacing the one before along with
    // whatever it held in memory. The callbacks read `installed`, `mcp`, `outcomes` and
    // `holdAnswers` when they are called, so a test can change those members after this has run.
    void make() {
        ReportGenerator::Environment environment;
        environment.tools.installedBackends = [this] { return installed; };
        environment.tools.resolve = [](orv::AIBackend) { return std::optional<QString>("/usr/bin/true"); };
        environment.mcpServer = [this] { return mcp; };
        environment.tools.runAI = [this](AIOneShot::Request request, QObject* context,
                                         std::function<void(AIOneShot::Outcome)> done) {
            requests.append(request);
            // The work folder has to exist before the tool starts in it; this is checked for every
            // scripted run.
            EXPECT_TRUE(QDir(request.workingDirectory).exists());
            // Returning without calling `done` keeps the run in flight for good. The request is
            // recorded before this, so a test can still wait for the run to have started.
            if (holdAnswers) return;
            // An empty queue means success with kAnswer. A test that queues one failure therefore
            // gets a good report from the next run without scripting it.
            const AIOneShot::Outcome outcome =
                outcomes.isEmpty() ? AIOneShot::Outcome{kAnswer, {}, {}} : outcomes.takeFirst();
            // The outcome is posted instead of being handed over inside runAI, so the generator
            // has returned from its own call before the answer arrives, as with a real process.
            qsw::mainAsync(context, [done, outcome] { done(outcome); });
        };
        environment.reportReady = [this](const orv::TrackedApp& app, const orv::Insight& insight) {
            ready << app.id + " " + insight.id();
        };
        environment.temporaryFolder = temp.path();
        generator = std::make_unique<ReportGenerator>(*store, clock, std::move(environment));
    }

    orv::TrackedApp app() const { return *store->app("111"); }
    // Starts whatever is due now and waits for the run to end. advance(0) lets work that is due at
    // this instant run without moving the time, so hold-off and retry delays stay whole for the
    // test that follows.
    void due() {
        generator->generateDueReports(app(), clock.now());
        clock.advance(0);
        waitUntil([&] { return settled(); });
    }
    // Both conditions are needed: `temp` is also empty before a run has made its folder, and the
    // status file shows that an attempt has ended. Once that file exists it says nothing about a
    // later run, so tests with a second run wait for the request count, or delete the reports
    // folder first.
    bool settled() {
        clock.advance(0);
        return QDir(temp.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty() &&
               exists("reports/111/.status-weekly.json");
    }
    // The weekly cadence's status, or nullopt while no attempt has been recorded. An `error`
    // inside it marks a failed attempt; a written report has none.
    std::optional<orv::ReportStore::Status> status() {
        for (const auto& s : store->reports().statuses())
            if (s.cadence == "Weekly") return s;
        return std::nullopt;
    }
    QStringList insightIDs() {
        QStringList ids;
        for (const orv::Insight& insight : store->storedInsights().insights("111")) ids << insight.id();
        return ids;
    }

    QUuid accountID = QUuid::createUuid();
    std::unique_ptr<orv::DataStore> store;
    ManualClock clock{kNow};
    TempDir temp;
    QList<orv::AIBackend> installed = {orv::AIBackend::claude};
    // Empty by default, so the generator finds no MCP server: it logs that, works from the digest
    // only and leaves the server out of the prompt.
    std::optional<QString> mcp;
    QList<AIOneShot::Outcome> outcomes;
    QList<AIOneShot::Request> requests;
    // The tool never answers (an agent stopped while it works).
    bool holdAnswers = false;
    QStringList ready;
    // Declared after the store, the clock and the lists its callbacks use, so it is destroyed
    // before them. A run still in flight at the end of a test then never meets a member that is
    // already gone.
    std::unique_ptr<ReportGenerator> generator;

    // The generator's AI runs as one-shot runs of the real path with `oneShot`; `answered` once each
    // has come back.
    std::function<void(AIOneShot::Request, QObject*, std::function<void(AIOneShot::Outcome)>)> oneShotRuns(
        AIOneShot::Environment oneShot, bool& answered) {
        // `oneShot` is copied into the callback, but `answered` is held by reference and must
        // outlive the run.
        return [oneShot, &answered](AIOneShot::Request request, QObject* context,
                                    std::function<void(AIOneShot::Outcome)> done) {
            AIOneShot::runAsync(
                std::move(request), context,
                [&answered, done](AIOneShot::Outcome outcome) {
                    // The flag is raised after `done` has returned, so a test that sees it knows
                    // the generator has handled the outcome and can be destroyed.
                    done(outcome);
                    answered = true;
                },
                oneShot);
        };
    }
};

TEST_F(ReportGeneratorTest, WritesTheDueWeeklyReport) {
    outcomes = {{kAnswer, {}, orv::AIUsage{1200, 300}}};
    due();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].timeoutSeconds, 600);
    EXPECT_EQ(requests[0].purpose, "period-report");
    EXPECT_FALSE(requests[0].mcpBinary);
    // The prompt must not send the tool to a server that this run does not have.
    EXPECT_FALSE(requests[0].prompt.contains("(the orvenna MCP server)"));
    EXPECT_TRUE(requests[0].workingDirectory.contains("/orvenna-report-"));

    const QString document = QString::fromUtf8(read("reports/111/weeklyReport_2026-03-08.md"));
    // The opening line of the answer is gone, and a highlights block that the answer did not
    // contain follows the title directly.
    EXPECT_TRUE(
        document.startsWith(QString::fromUtf8("# App 111 — Weekly Report, Mar 2 – 8, 2026\n\n"
                                              "```orvenna-highlights\n{")));
    // The answer asked for a chart by type and metric alone; the saved block carries resolved
    // fields such as the currency and the kind.
    EXPECT_TRUE(document.contains("```orvenna-chart\n{\"currency\":\"USD\",\"kind\":\"line\""));
    // The whole document, byte for byte (the answer is fixed).
    EXPECT_EQ(read("reports/111/weeklyReport_2026-03-08.md"),
              readFile(QStringLiteral(ORV_TEST_FIXTURES "/reports/weeklyReport_2026-03-08.md")));
    EXPECT_EQ(insightIDs(), QStringList{"weeklyReport||2026-03-08"});
    const orv::Insight insight = store->storedInsights().insights("111").first();
    EXPECT_EQ(insight.title, QString::fromUtf8("Weekly report: Mar 2 – 8, 2026"));
    EXPECT_EQ(insight.detail, "Downloads rose 12%, a steady week.");
    const auto saved = status();
    ASSERT_TRUE(saved);
    EXPECT_FALSE(saved->error);
    EXPECT_EQ(saved->backend, "Claude Code");
    EXPECT_EQ(ready, QStringList{"111 weeklyReport||2026-03-08"});
    const auto usage = store->aiUsage().read(orv::AIUsageStore::Writer::agent);
    ASSERT_EQ(usage.size(), 1);
    EXPECT_EQ(usage[0].usage.tokens, 1200);
    EXPECT_TRUE(log().contains("Reports: orvenna-mcp unavailable; using the digest only"));

    // Recorded: not due again, even after the hour.
    clock.advance(3600);
    generator->generateDueReports(app(), clock.now());
    clock.advance(1);
    EXPECT_EQ(requests.size(), 1);
}

// An agent stopped while the tool writes a report leaves no work folder behind.
TEST_F(ReportGeneratorTest, AGeneratorThatGoesMidRunTakesItsWorkFolderWithIt) {
    holdAnswers = true;
    generator->generateDueReports(app(), clock.now());
    // The run starts from work on the clock, so a plain wait would never see a request; each poll
    // advances by zero seconds to let it begin.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return !requests.isEmpty();
    }));
    // Proves that the folder is there while the run is in flight; without this, the empty listing
    // after the reset would prove nothing.
    ASSERT_EQ(QDir(temp.path()).entryList({"orvenna-report-*"}, QDir::Dirs).size(), 1);
    generator.reset();
    EXPECT_TRUE(
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ReportGeneratorTest, FailuresStoreTheirStatusAndRetryWhenWorthIt) {
    // One failure and what it must leave behind. `error` and `backend` are the expected status,
    // `auth` says whether it counts as a sign-in failure, and `retried` whether an hourly retry is
    // put on the clock. In the "no tool" case the outcome is never used, because no run starts.
    struct Case {
        const char* name;
        QList<orv::AIBackend> installed;
        AIOneShot::Outcome outcome;
        QString error;
        std::optional<QString> backend;
        bool auth;
        bool retried;
    };
    const Case cases[] = {
        {"no tool",
         {},
         {},
         "No AI CLI is installed. Install Claude Code or Codex to get reports.",
         {},
         false,
         true},
        {"signed out",
         {orv::AIBackend::claude},
         {{}, QString("Invalid API key · Please run /login"), orv::AIUsage{50, 0}},
         QString::fromUtf8("Claude Code is signed out. Sign in from Settings › Agents."),
         QString("Claude Code"),
         true,
         false},
        {"no summary",
         {orv::AIBackend::claude},
         {QString("# Title\nBody"), {}, {}},
         QString::fromUtf8("Claude Code didn’t answer in the report format."),
         QString("Claude Code"),
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the status of the case before, which would otherwise satisfy settled() at once
        // and let the checks read an old result.
        QDir(path("reports")).removeRecursively();
        installed = c.installed;
        outcomes = {c.outcome};
        make();
        due();
        const auto saved = status();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->error, c.error);
        EXPECT_EQ(saved->backend, c.backend);
        EXPECT_EQ(saved->isAuthFailure, c.auth);
        // A retry shows up as a pending delay of 3600 seconds. A signed-out tool gets none, since
        // an hour's wait does not sign anyone in.
        EXPECT_EQ(clock.pending().contains(3600), c.retried);
        EXPECT_FALSE(exists("reports/111/weeklyReport_2026-03-08.md"));
        // The generator's own answer has to agree with the stored status: a sign-in failure is not
        // retryable, the other two are.
        EXPECT_EQ(generator->hasRetryableFailure(), !c.auth);
        clock.advance(3600);  // a pending retry of the case before runs into nothing
    }
    // The failed signed-out run's tokens were booked all the same.
    EXPECT_EQ(store->aiUsage().read(orv::AIUsageStore::Writer::agent).size(), 1);
}

TEST_F(ReportGeneratorTest, TheHourlyRetryWritesTheReportOnceDue) {
    // An answer without a title heading is refused as not in the report format. The queue is empty
    // after it, so the retry gets kAnswer and succeeds.
    outcomes = {{QString("no title here"), {}, {}}};
    due();
    ASSERT_EQ(requests.size(), 1);
    // Within the hour a refresh starts nothing; two retries of the key run once.
    generator->generateDueReports(app(), clock.now().addSecs(3599));
    // An explicit retry does not wait for the hour: the clock has not moved since the failure. The
    // second call must not add another run for the same report.
    generator->retryFailedReports();
    generator->retryFailedReports();
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        // settled() would not do here, because the first attempt has already left a status file.
        // The second request together with an emptied `temp` shows that the second run has ended.
        return requests.size() == 2 && QDir(temp.path()).isEmpty();
    }));
    // Gives a wrongly queued third run the chance to start before the count is checked again.
    clock.advance(1);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(insightIDs(), QStringList{"weeklyReport||2026-03-08"});
    EXPECT_FALSE(status()->error);
    EXPECT_FALSE(clock.pending().contains(3600));  // the success cancelled the hourly retry
}

// The hour between two attempts of a report is the boot clock's: a wall clock set on starts no run
// sooner, and the retry comes an hour after the failure, the wall clock set back meanwhile or not.
TEST_F(ReportGeneratorTest, AWallClockSetOnOrBackMovesNoAttempt) {
    outcomes = {{QString("no title here"), {}, {}}};
    due();
    ASSERT_EQ(requests.size(), 1);
    // stepWall moves the wall clock alone. It goes from 12:00 to 14:00, so by wall time the hour
    // is long over, yet no run may start.
    clock.stepWall(2 * 3600);
    generator->generateDueReports(app(), clock.now());
    clock.advance(0);
    EXPECT_EQ(requests.size(), 1);
    // The wall clock now reads 09:00, three hours before the failure. Counting by it, the retry
    // would come four hours from here; it has to come after 3600 seconds of advance, so 3599 start
    // nothing and one more does.
    clock.stepWall(-5 * 3600);
    clock.advance(3599);
    EXPECT_EQ(requests.size(), 1);
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return requests.size() == 2 && QDir(temp.path()).isEmpty();
    }));
}

TEST_F(ReportGeneratorTest, AnUnreadableInsightsFileRunsNoAI) {
    // The insight of a new report could not be added to this file, so the generator has to notice
    // that before it spends a run on the tool.
    write("insights/111.json", "{not json");
    due();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(status()->error, QString::fromUtf8("The report was written but couldn’t be recorded."));
    // No hourly retry is set for this failure, and the broken file must stay as it was instead of
    // being overwritten.
    EXPECT_TRUE(clock.pending().isEmpty());
    EXPECT_EQ(read("insights/111.json"), "{not json");
    // The same file an hour later: still no run.
    clock.advance(3600);
    generator->retryFailedReports();
    clock.advance(1);
    EXPECT_TRUE(requests.isEmpty());
}

TEST_F(ReportGeneratorTest, OnRequestReplacesTheRecordedReport) {
    due();
    ASSERT_EQ(ready.size(), 1);
    // One sentence differs from the first report, so the document shows which of the two runs
    // wrote it.
    outcomes = {{QString(kAnswer).replace("A good week.", "A second look."), {}, {}}};
    std::optional<ReportGenerator::Message> answer;
    // The weekly report is already recorded and not due, but a request by hand runs anyway. It
    // replaces the document under the same insight ID, so there is still one insight, while the
    // ready callback fires a second time.
    generator->generateOnRequest("111", orv::ReportCadence::weekly, &context,
                                 [&](ReportGenerator::Message message) { answer = message; });
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return answer.has_value();
    }));
    // The callback has been called, and its message is empty: that means success. A message with
    // text is the reason for a refusal or failure, as for the unknown app below.
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(ready.size(), 2);
    EXPECT_EQ(insightIDs(), QStringList{"weeklyReport||2026-03-08"});
    EXPECT_TRUE(QString::fromUtf8(read("reports/111/weeklyReport_2026-03-08.md")).contains("A second look."));

    std::optional<ReportGenerator::Message> refused;
    generator->generateOnRequest("999", orv::ReportCadence::weekly, &context,
                                 [&](ReportGenerator::Message message) { refused = message; });
    ASSERT_TRUE(waitUntil([&] { return refused.has_value(); }));
    EXPECT_EQ(*refused, QString("That app is no longer tracked."));
}

// The breakdowns of a generated app's analytics database: the digest writes its splits, and the
// answer's composition charts are compiled from a split the digest writes (downloads by territory)
// and from one it does not (impressions by device), read once the answer asks for it.
TEST(ReportGeneratorCharts, CompositionChartsReadTheAppsBreakdowns) {
    TempDir folder;
    TempDir work;
    orvfixture::FixtureWriter::Options options;
    options.apps = 1;
    options.days = 30;
    // Thirty days up to March 11 reach back to about February 10, so the reported week, March 2 to
    // 8, and the weeks before it have data.
    options.lastDay = QDate(2026, 3, 11);
    options.analytics = options.breakdowns = true;
    options.territories = 8;
    const orv::TrackedApp app = orvfixture::FixtureWriter::write(folder.path(), options).apps.first();
    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::agent, folder.path(), center);
    store.storedInsights().setWriter(true, &center);
    store.reports().setWriter(true, &center);
    ManualClock clock{kNow};
    QStringList prompts;
    ReportGenerator::Environment environment;
    environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
    environment.tools.resolve = [](orv::AIBackend) { return std::optional<QString>("/usr/bin/true"); };
    environment.mcpServer = [] { return std::optional<QString>(); };
    environment.tools.runAI = [&](AIOneShot::Request request, QObject* context,
                                  std::function<void(AIOneShot::Outcome)> done) {
        prompts << request.prompt;
        // Two composition charts are requested by metric and dimension, without numbers; the
        // generator has to fill both from the app's database.
        const QString answer =
            "Steady.\n\n# Report\n\n"
            "```orvenna-chart\n{\"type\":\"donut\",\"metric\":\"totalDownloads\",\"dimension\":\"territory\"}"
            "\n"
            "```\n\n"
            "```orvenna-chart\n{\"type\":\"pie\",\"metric\":\"impressions\",\"dimension\":\"device\"}\n```\n";
        qsw::mainAsync(context, [done, answer] { done({answer, {}, {}}); });
    };
    environment.temporaryFolder = work.path();
    ReportGenerator generator(store, clock, std::move(environment));
    QObject context;
    std::optional<ReportGenerator::Message> outcome;
    generator.generateOnRequest(app.id, orv::ReportCadence::weekly, &context,
                                [&](ReportGenerator::Message message) { outcome = message; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(*outcome, std::nullopt);
    // One prompt in all: the device split is looked up while the answer is compiled, not by asking
    // the tool again.
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts[0].contains("Downloads by territory:\n")) << prompts[0].toStdString();
    // The digest splits impressions by source, so the device chart cannot be built from what the
    // prompt held.
    EXPECT_TRUE(prompts[0].contains("Impressions by source:\n")) << prompts[0].toStdString();

    const std::optional<QString> document = store.reports().read("weeklyReport||2026-03-08", app.id);
    ASSERT_TRUE(document);
    QStringList titles;
    // The document is cut into pieces of text and charts. A chart that did not compile has no
    // title here, so it would be missing from the list.
    for (const auto& piece : orv::ReportChartMarkup::blocks(*document))
        if (piece.chart) titles << piece.chart->title;
    // Comparing the joined titles checks number, order and wording at once.
    EXPECT_EQ(titles.join(" | ").toStdString(), "Total downloads by territory | Impressions by device");
}

TEST_F(ReportGeneratorTest, AToolThatLeavesALinkInPlaceOfItsFolderEmptiesNothing) {
    // Another folder of the user's, which the tool's link leads to.
    TempDir victim;
    writeFile(victim.file("notes.txt"), "keep");
    writeFile(victim.file("sub/more.txt"), "keep");
    FakeAITools tools;
    // The fake tool reads its input, puts a link to `victim` where its working folder was and then
    // reports an error. No report is expected; what counts is the cleanup after the run.
    tools.setScenario(QStringLiteral("call\n read-all\n swap-cwd-for-link %1\n"
                                     " out {\"type\":\"result\",\"is_error\":true,\"result\":\"no\"}\n")
                          .arg(victim.path()));
    bool answered = false;
    ReportGenerator::Environment environment;
    environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
    environment.tools.resolve = [&tools](orv::AIBackend) { return std::optional<QString>(tools.claude()); };
    AIOneShot::Environment oneShot;
    oneShot.inherited = tools.environment();
    // The keep-awake hook returns an empty handle, so the test does not touch the machine's sleep
    // settings.
    oneShot.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
    environment.tools.runAI = oneShotRuns(oneShot, answered);
    environment.mcpServer = [] { return std::optional<QString>(); };
    environment.temporaryFolder = temp.path();
    generator = std::make_unique<ReportGenerator>(*store, clock, std::move(environment));
    generator->generateDueReports(app(), clock.now());
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(0);
        return answered;
    }));
    // Destroying the generator brings its cleanup to an end before the folders are looked at.
    generator.reset();

    // A recursive delete that followed the link would have emptied this folder.
    EXPECT_EQ(readFile(victim.file("notes.txt")), "keep");
    EXPECT_EQ(readFile(victim.file("sub/more.txt")), "keep");
    // In the bubblewrap box the working folder is a mount the tool cannot move (it is removed as made);
    // elsewhere the link is not the folder that was made: it stays, and so does the folder moved away.
    const QStringList left =
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (orv::AIToolSandbox::status().kind == orv::AIToolSandbox::Kind::bubblewrap) {
        EXPECT_EQ(left, QStringList());
    } else {
        ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
        // entryList sorts by name, so the link, which has the folder's original name, comes before
        // the same name with "-moved" added.
        EXPECT_TRUE(QFileInfo(temp.file(left[0])).isSymLink());
        EXPECT_TRUE(left[1].endsWith("-moved"));
    }
}

// The real Claude Code and Codex CLIs as the report's tool, in their box, as a user has them: a home
// laid out as Debian makes it outside the temporary folders, no sign-in, the default settings, the MCP
// server from the build. Each says it is not logged in; the run ends as a sign-in failure with the
// signed-out text, which the error cards take for signed out.
TEST_F(ReportGeneratorTest, WithTheRealToolsSignedOutTheRunEndsAsASignInFailure) {
    // Without the real tools or a working bubblewrap box there is nothing to test, so the test is
    // skipped instead of failing.
    if (const QString missing = RealAITools::missing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    if (orv::AIToolSandbox::status().kind != orv::AIToolSandbox::Kind::bubblewrap)
        GTEST_SKIP() << "bubblewrap can't make its box here: "
                     << orv::AIToolSandbox::status().reason.toStdString();
    for (const auto& [backend, binary] :
         {std::pair{orv::AIBackend(orv::AIBackend::claude), RealAITools::claude()},
          std::pair{orv::AIBackend(orv::AIBackend::codex), RealAITools::codex()}}) {
        // Each tool gets a new home, so nothing the first one writes there can reach the second.
        DebianHome home;
        ASSERT_TRUE(home.isValid());
        bool answered = false;
        ReportGenerator::Environment environment;
        environment.tools.installedBackends = [backend] { return QList<orv::AIBackend>{backend}; };
        environment.tools.resolve = [binary](orv::AIBackend) { return std::optional<QString>(binary); };
        AIOneShot::Environment oneShot;
        QProcessEnvironment inherited = QProcessEnvironment::systemEnvironment();
        // The home is set both in the inherited environment and in `oneShot.home`, so a sign-in in
        // the home of whoever runs the tests does not turn the expected failure into a real run.
        inherited.insert("HOME", home.path());
        oneShot.inherited = inherited;
        oneShot.home = home.path();
        oneShot.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        environment.tools.runAI = oneShotRuns(oneShot, answered);
        environment.mcpServer = [] { return std::optional<QString>(bundleDir() + "/orvenna-mcp"); };
        environment.temporaryFolder = temp.path();
        generator = std::make_unique<ReportGenerator>(*store, clock, std::move(environment));
        generator->generateDueReports(app(), clock.now());
        // The real programs take far longer to start than the fakes, hence the raised limit.
        ASSERT_TRUE(waitUntil(
            [&] {
                clock.advance(0);
                return answered;
            },
            120000))
            << backend.rawValue().toStdString();
        generator.reset();
        const QList<orv::ReportStore::Status> statuses = store->reports().statuses();
        ASSERT_FALSE(statuses.isEmpty());
        for (const orv::ReportStore::Status& status : statuses) {
            EXPECT_TRUE(status.isAuthFailure)
                << backend.rawValue().toStdString() << ": " << status.error.value_or("").toStdString();
            // The message begins with the tool's name, which differs between the two, so only the
            // common ending is compared.
            EXPECT_TRUE(
                status.error.value_or("").endsWith(" is signed out. Sign in from Settings \u203a Agents."));
        }
    }
}

}  // namespace
}  // namespace orvtest
