// The application's configured one-shot run over a data folder of the test's own: the settings pick
// backend, model and effort, the run gets a fresh private folder that is removed afterwards, and the tokens
// are booked in "ai-usage/ui.json" (failed runs too).
#include <gtest/gtest.h>

#include <QDir>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Services/AI/AIConfiguredOneShot.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"
#include "utils/WorkerSynchronizer.h"

using namespace orv;
using Outcome = AIOneShot::Outcome;

namespace {

// Runs the real one-shot code against a fake tool, with home, scratch and data folders of its own.
// `environment()` ties these together, and `run()` waits for the answer.
class AIConfiguredOneShotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer is set for the whole process, not for one store, so `TearDown()` clears it
        // again before another test starts.
        AIUsageStore::setCurrentWriter(AIUsageStore::Writer::ui);
        // Only the Codex CLI is installed.
        QDir().mkpath(home.file(".local/bin"));
        // The link puts the fake tool where the resolver looks under the home folder, so `codex`
        // is found there and no other backend is.
        QFile::link(tools.codex(), home.file(".local/bin/codex"));
        BinaryResolver::Environment found;
        found.home = home.path();
        found.systemRoot = home.file("system");
        found.shell = QString("");
        found.searchPath = QString("");
        found.onMainThread = [] { return false; };
        found.codexApplicationCopies = {};
        resolver = std::make_unique<BinaryResolver>(found);
    }
    void TearDown() override { AIUsageStore::setCurrentWriter(std::nullopt); }

    // Each run gets a new environment, but all of them share the fixture's resolver, folders and
    // clock. The callbacks use `this`, so a run must not outlive the fixture.
    AIConfiguredOneShot::Environment environment() {
        AIConfiguredOneShot::Environment e;
        e.resolver = resolver.get();
        e.temporaryFolder = scratch.path();
        e.oneShot.inherited = tools.environment();
        e.oneShot.home = home.path();
        e.oneShot.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        // No key is ever offered, which is what the OpenRouter case below relies on.
        e.oneShot.openRouterKey = [] { return std::optional<QString>(); };
        e.now = [this] { return now; };
        return e;
    }
    std::optional<Outcome> run(const QString& purpose = "review-reply") {
        // Two levels, because "no answer yet" and "answered with nothing" differ: the outer one is
        // filled when the callback comes, the inner one is empty when AI is turned off.
        std::optional<std::optional<Outcome>> answer;
        QObject context;
        AIConfiguredOneShot::runConfigured(
            store, "Reply to: Great app", purpose, 180, &context,
            [&](std::optional<Outcome> outcome) { answer = outcome; }, environment());
        EXPECT_FALSE(answer.has_value());  // never inline
        EXPECT_TRUE(orvtest::waitUntil([&] { return answer.has_value(); }));
        // Lets work queued behind the answer finish, so that callers can look at the folders and
        // the booked usage straight away.
        orvtest::drainEvents();
        return answer.value_or(std::nullopt);
    }
    // Changes a copy of the current settings and stores it whole, so settings made by an earlier
    // call stay as they were.
    void setSettings(const std::function<void(SyncSettings&)>& change) {
        SyncSettings settings = store.settings();
        change(settings);
        store.updateSettings(settings);
    }
    QStringList leftovers() const {
        return QDir(scratch.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir home;
    orvtest::TempDir scratch;
    orvtest::TempDir data;
    NotificationCenter notifications;
    DataStore store{DataStore::Program::application, data.path(), notifications};
    std::unique_ptr<BinaryResolver> resolver;
    // A fixed afternoon in local time, well away from midnight. Booking and totals use the same
    // value, so the usage always falls on "today".
    QDateTime now = QDateTime(QDate(2025, 5, 10), QTime(15, 0));
};

TEST_F(AIConfiguredOneShotTest, RunsTheSettingsModelAndBooksItsTokens) {
    orvtest::LogCapture log;
    // The tool takes in the whole prompt, then reports its answer and its token counts as two
    // separate JSON lines, which the run has to put together into one outcome.
    tools.setScenario(R"(call
  read-all
  out {"type":"item.completed","item":{"type":"agent_message","text":"Thanks!"}}
  out {"type":"turn.completed","usage":{"input_tokens":1200,"output_tokens":34}}
)");
    // Claude is chosen but not installed: the first installed backend runs.
    setSettings([](SyncSettings& s) {
        s.aiBackend = "claude";
        s.aiModels = {{"codex", "gpt-x"}};
        s.aiReasoningEfforts = {{"codex", "low"}};
    });
    // The tokens are input and output added up: 1200 + 34 = 1234.
    EXPECT_EQ(run(), (Outcome{"Thanks!", std::nullopt, AIUsage(1234, 0)}));

    const QStringList arguments = tools.runs().value(0);
    // Model and effort are stored per backend. The entries for `codex` must be used, because that
    // is the backend that runs, although the settings name `claude`.
    EXPECT_EQ(arguments.mid(3, 2), (QStringList{"--model", "gpt-x"}));
    EXPECT_EQ(arguments.mid(arguments.size() - 2), (QStringList{"-c", "model_reasoning_effort=\"low\""}));
    EXPECT_FALSE(arguments.join(' ').contains("mcp_servers"));
    // The prompt reaches the tool through its standard input, not as an argument.
    EXPECT_EQ(tools.stdinLines(), QStringList{"Reply to: Great app"});
    EXPECT_TRUE(
        tools.log("start")[0].value("cwd").toString().startsWith(scratch.file("orvenna-review-reply-")));
    EXPECT_EQ(tools.log("start")[0].value("cwdMode").toString(), "700");
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(log.text().count("AI use: review-reply, provider codex, model gpt-x, effort low"), 1);

    const QList<AIUsageStore::Record> records = store.aiUsage().read(AIUsageStore::Writer::ui);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].usage.tokens, 1234);
    EXPECT_EQ(records[0].backend, AIBackend::codex);
    // Usage is kept per writer: what the application books must not show up under the agent.
    EXPECT_EQ(store.aiUsage().read(AIUsageStore::Writer::agent).size(), 0);
    const auto totals = store.aiUsage().totals(now);
    EXPECT_EQ(totals.byBackend.value(AIBackend::codex).today.tokens, 1234);
    // The seven days include today, so the same 1234 tokens appear in both sums.
    EXPECT_EQ(totals.byBackend.value(AIBackend::codex).lastSevenDays.tokens, 1234);
}

// The program's exit stops a run still in flight rather than waiting out its time limit: the tool is
// ended, its folder removed, and no answer comes after the exit. The tool would answer by itself 20
// seconds on: an exit that does not stop it fails here then, not at the suite's time-out.
TEST_F(AIConfiguredOneShotTest, TheProgramsExitEndsARunInFlight) {
    setSettings([](SyncSettings& s) { s.aiBackend = "codex"; });
    tools.setScenario(R"(call
  read-all
  sleep 20000
)");
    // Declared outside the block, as is `context`, so that an answer coming after the exit would
    // still find both alive and be noticed.
    bool answered = false;
    QObject context;
    {
        // Leaving this block plays the program's exit: the destructor has to end the outstanding
        // run before it returns.
        qsw::WorkerSynchronizer workers;
        AIConfiguredOneShot::runConfigured(
            store, "p", "review-reply", 900, &context, [&](std::optional<Outcome>) { answered = true; },
            environment());
        // Waits until the tool has received the prompt, so that the exit meets a running process
        // and not one still to be started.
        ASSERT_TRUE(orvtest::waitUntil([&] { return !tools.stdinLines().isEmpty(); }));
        EXPECT_GE(workers.outstanding(), 1);  // the run, and whatever else it left to a worker
    }
    // Checked without any waiting: process and folder must already be gone when the block is left.
    EXPECT_TRUE(tools.living().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
    // An answer queued before or during the exit would be delivered here, and the check after it
    // would fail.
    orvtest::drainEvents();
    EXPECT_FALSE(answered);
}

TEST_F(AIConfiguredOneShotTest, NoBackendFailuresAndParallelRuns) {
    // AI turned off: no answer, no folder.
    setSettings([](SyncSettings& s) { s.aiBackend = "none"; });
    EXPECT_EQ(run(), std::nullopt);
    EXPECT_TRUE(leftovers().isEmpty());

    // OpenRouter without a key: its own error, the folder made and removed, nothing booked.
    setSettings([](SyncSettings& s) { s.aiBackend = "openrouter"; });
    EXPECT_EQ(run(), (Outcome{std::nullopt, "OpenRouter API key is missing.", std::nullopt}));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(store.aiUsage().read(AIUsageStore::Writer::ui).isEmpty());

    // A failed run's usage is booked all the same; two runs at once get folders of their own.
    setSettings([](SyncSettings& s) { s.aiBackend = "codex"; });
    // Both runs below follow this script. The pause of 100 ms keeps them open side by side, and
    // the 7 tokens are reported before the failure, so there is usage to book.
    tools.setScenario(R"(call*
  read-all
  sleep 100
  out {"type":"turn.completed","usage":{"output_tokens":7}}
  out {"type":"turn.failed","error":{"message":"Not logged in"}}
)");
    int answered = 0;
    QObject context;
    for (int i = 0; i < 2; ++i)
        AIConfiguredOneShot::runConfigured(
            store, "p", "listing-fix", 300, &context,
            [&](std::optional<Outcome> outcome) {
                // A failed assertion leaves only this callback, before the count goes up; the wait
                // below then fails too.
                ASSERT_TRUE(outcome);
                EXPECT_EQ(outcome->error, "Not logged in");
                EXPECT_TRUE(AIBackend::isAuthFailure(outcome->error));
                ++answered;
            },
            environment());
    ASSERT_TRUE(orvtest::waitUntil([&] { return answered == 2; }));
    orvtest::drainEvents();
    const QList<QJsonObject> starts = tools.log("start");
    ASSERT_EQ(starts.size(), 2);
    // Different working folders show that parallel runs for the same purpose do not share one.
    EXPECT_NE(starts[0].value("cwd"), starts[1].value("cwd"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(store.aiUsage().read(AIUsageStore::Writer::ui).size(), 2);
}

}  // namespace

// Follows a listing fix from the insight to the finished text: the model builds the prompt, the
// one-shot run passes it to the tool, and the JSON in the reply becomes a change.
TEST_F(AIConfiguredOneShotTest, ListingFixWritingRunsThroughTheTool) {
    setSettings([](SyncSettings& s) { s.aiBackend = "codex"; });
    // The answer is JSON within JSON, hence the escaped quotes. The blanks around the text are
    // there on purpose: the change below must hold it trimmed.
    tools.setScenario(R"(call
  read-all
  out {"type":"item.completed","item":{"type":"agent_message","text":"{\"items\":[{\"id\":\"w1\",\"text\":\" Fast photo editing \"}]}"}}
  out {"type":"turn.completed","usage":{"output_tokens":12}}
)");
    const ListingFix::Source source = orvtest::listingSource();
    ListingFixModel::Environment environment;
    // Reading comes in two steps: this call returns the function that does the reading. Both hold
    // their own copy of `source`, so neither depends on the local variable.
    environment.prepareRead = [source] { return [source](const qsw::CancelToken&) { return source; }; };
    environment.write = [this](const QString& prompt, QObject* context, ListingFixModel::AIDone done) {
        // `this->` is needed in this call, because the local variable `environment` hides the
        // fixture's method of the same name.
        AIConfiguredOneShot::runConfigured(store, prompt, "listing-fix", 300, context, std::move(done),
                                           this->environment());
    };
    Insight insight;
    insight.rawKind = "subtitleLength";
    insight.listingMeasurements = QList<ListingCheck::Measurement>{
        {std::nullopt, "en-US", ListingCheck::Measurement::Field::subtitleLength, 5}};
    TrackedApp app;
    app.id = "111";
    std::unique_ptr<ListingFixModel> fix(ListingFixModel::forInsight(app, insight, true, environment));
    fix->load();
    ASSERT_TRUE(orvtest::waitUntil([&] { return fix->phase() == ListingFixModel::Phase::ready(); }, 20000));
    EXPECT_EQ(fix->writingFailure(), std::nullopt);
    ASSERT_EQ(fix->changes().size(), 1);
    EXPECT_EQ(fix->changes().first().id(), "subtitle||en-us");
    EXPECT_EQ(fix->changes().first().after, "Fast photo editing");
    // The prompt labels the field `w1`, and the tool's reply uses the same label, which is how a
    // text finds its field. The 18 characters of the reply are within the 30 allowed.
    EXPECT_TRUE(tools.stdinLines().join('\n').contains(
        "[w1] SUBTITLE, English (United States) (en-US), at most 30 characters."));
    EXPECT_TRUE(leftovers().isEmpty());
}
