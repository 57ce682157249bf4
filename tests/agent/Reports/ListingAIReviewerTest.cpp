// The AI wording check of listings over a real data folder with a scripted AI tool: batches, texts
// judged once, findings recorded once, failures that stop the run and hold off unforced requests.
#include <QDir>

#include "Catalog/AppStoreKnowledge.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/Storage/ListingStore.h"
#include "agent/AgentFixture.h"
#include "agent/RefreshSchedulerFakes.h"
#include "agent/Reports/ListingAIReviewer.h"
#include "support/FakeAITools.h"
#include "support/ListingBuilders.h"
#include "utils/Dispatch.h"

namespace orvtest {
namespace {

using orv::AIOneShot;
using orv::ListingAIReviewer;

const QDateTime kNow(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

QString description(const QString& first) {
    return first + " " + QString(15000, u'x');
}

class ListingAIReviewerTest : public DataStoreFixture {
protected:
    void SetUp() override {
        write("config.json", configJSON(accountID, {"111"}));
        store = makeStore(orv::DataStore::Program::agent);
        store->storedInsights().setWriter(true, &center);
        orv::ListingStore(store->paths())
            .save(ListingBuilder("111")
                      .appInfo("en-US", "Lumen", "Photo studio")
                      .version("v1", "2.0", "IOS",
                               QList<orv::ListingLocalization>{
                                   texts("en-US", "photo", description("You will recieve a reminder")),
                                   texts("de-DE", "foto", description("Deutsch")),
                                   texts("fr-FR", "photo", description("Français"))})
                      .snapshot,
                  "111");
        ListingAIReviewer::Environment environment;
        environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
        environment.tools.resolve = [](orv::AIBackend) { return std::optional<QString>("/usr/bin/true"); };
        environment.tools.runAI = [this](AIOneShot::Request request, QObject* context,
                                         std::function<void(AIOneShot::Outcome)> done) {
            requests.append(request);
            if (holdAnswers) return;
            const AIOneShot::Outcome outcome = answers.isEmpty()
                                                   ? AIOneShot::Outcome{QString("{\"items\":[]}"), {}, {}}
                                                   : answers.takeFirst();
            qsw::mainAsync(context, [done, outcome] { done(outcome); });
        };
        environment.reportInsights = [this](const orv::TrackedApp&, const QList<orv::Insight>& added) {
            for (const orv::Insight& insight : added) told << insight.rawKind;
        };
        environment.temporaryFolder = temp.path();
        reviewer = std::make_unique<ListingAIReviewer>(*store, clock, std::move(environment));
    }

    void schedule(bool force) {
        reviewer->scheduleReview(*store->app("111"), force);
        settle();
    }
    // The review has run to its end (its steps arrive from workers and the event loop).
    void settle() {
        ASSERT_TRUE(waitUntil([this] { return !reviewer->isBusy(); }));
        drainEvents();
    }

    QUuid accountID = QUuid::createUuid();
    std::unique_ptr<orv::DataStore> store;
    ManualClock clock{kNow};
    TempDir temp;
    QList<AIOneShot::Outcome> answers;
    QList<AIOneShot::Request> requests;
    // The tool never answers (an agent stopped while it works).
    bool holdAnswers = false;
    QStringList told;
    std::unique_ptr<ListingAIReviewer> reviewer;
};

// An agent stopped while a batch is with the tool leaves no work folder behind.
TEST_F(ListingAIReviewerTest, AReviewerThatGoesMidBatchTakesItsWorkFolderWithIt) {
    holdAnswers = true;
    reviewer->scheduleReview(*store->app("111"), false);
    ASSERT_TRUE(waitUntil([&] { return !requests.isEmpty(); }));
    const QStringList folders = QDir(temp.path()).entryList({"orvenna-listing-*"}, QDir::Dirs);
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(QDir(requests[0].workingDirectory).dirName(), folders[0]);
    orvtest::writeFile(requests[0].workingDirectory + "/scratch.txt", "what the tool left");
    reviewer.reset();
    EXPECT_TRUE(
        QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_F(ListingAIReviewerTest, BatchesRunOnAndTheSkippedTextStaysUnjudged) {
    ASSERT_EQ(reviewer->unjudgedItems("111").size(), 5);
    answers = {{QString(R"({"items":[{"id":"t1","problem":null},{"id":"s1","problem":null},)"
                        R"({"id":"d1","typos":[{"word":"recieve","fix":"receive"}]}]})"),
                {},
                orv::AIUsage{10, 0}},
               {QString(R"({"items":[]})"), {}, {}},
               {QString(R"({"items":[{"id":"d3","typos":[]}]})"), {}, {}}};
    schedule(false);
    ASSERT_EQ(requests.size(), 3);
    for (const auto& request : requests) {
        EXPECT_EQ(request.purpose, "listing-check");
        EXPECT_EQ(request.timeoutSeconds, 300);
        EXPECT_FALSE(request.mcpBinary);
        // A batch's texts stay within 24,000 characters; the fixed knowledge text comes on top.
        EXPECT_LE(request.prompt.size(), 24000 + orv::AppStoreKnowledge::text().size() + 10000);
    }
    EXPECT_EQ(told, QStringList{"descriptionTypos"});
    const auto left = reviewer->unjudgedItems("111");
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0].locale, "de-DE");
    EXPECT_TRUE(log().contains("Listing AI check: judged 0 of 1 field(s), 0 finding(s) for app-"));

    // The skipped text holds off unforced requests for an hour; a forced one runs.
    schedule(false);
    EXPECT_EQ(requests.size(), 3);
    answers = {{QString(R"({"items":[{"id":"d1","typos":[]}]})"), {}, {}}};
    schedule(true);
    EXPECT_EQ(requests.size(), 4);
    EXPECT_TRUE(reviewer->unjudgedItems("111").isEmpty());
    // Nothing unjudged: no review, even forced.
    schedule(true);
    EXPECT_EQ(requests.size(), 4);
}

TEST_F(ListingAIReviewerTest, FailuresStopTheRunAndBackOff) {
    answers = {{{}, QString("Invalid API key · Please run /login"), {}}};
    schedule(false);
    EXPECT_EQ(requests.size(), 1);
    EXPECT_TRUE(log().contains("Listing AI check: failed for app-"));
    EXPECT_TRUE(log().contains(": Claude Code is signed out"));
    schedule(false);
    EXPECT_EQ(requests.size(), 1);

    clock.advance(3600);
    answers = {{QString("no json here"), {}, {}}};
    schedule(false);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_TRUE(log().contains("; received 12 byte(s)"));
    EXPECT_EQ(reviewer->unjudgedItems("111").size(), 5);
}

// The hour a failure holds unforced reviews off is the boot clock's: a wall clock set on ends it no
// sooner, one set back makes it no longer.
TEST_F(ListingAIReviewerTest, TheHoldOffAfterAFailureIsAnHourWhateverTheWallClockSays) {
    for (const double step : {3.0 * 3600, -3.0 * 3600}) {
        SCOPED_TRACE(step);
        const qsizetype before = requests.size();
        answers = {{QString("no json here"), {}, {}}};
        schedule(true);
        ASSERT_EQ(requests.size(), before + 1);
        clock.stepWall(step);
        schedule(false);
        EXPECT_EQ(requests.size(), before + 1);
        clock.advance(3600);
        answers = {{QString("no json here"), {}, {}}};
        schedule(false);
        EXPECT_EQ(requests.size(), before + 2);
    }
}

TEST_F(ListingAIReviewerTest, TwoRequestsBeforeTheStartQueueOneReview) {
    answers = {
        {QString(
             R"({"items":[{"id":"t1","problem":null},{"id":"s1","problem":null},{"id":"d1","typos":[]}]})"),
         {},
         {}},
        {QString(R"({"items":[{"id":"d2","typos":[]}]})"), {}, {}},
        {QString(R"({"items":[{"id":"d3","typos":[]}]})"), {}, {}}};
    reviewer->scheduleReview(*store->app("111"), false);
    reviewer->scheduleReview(*store->app("111"), true);
    settle();
    EXPECT_EQ(requests.size(), 3);
    EXPECT_TRUE(reviewer->unjudgedItems("111").isEmpty());
}

// A freshly started agent has searched for no tool yet: the first check still finds the installed
// one instead of taking it for missing and holding off for an hour.
TEST_F(ListingAIReviewerTest, AFreshAgentFindsTheInstalledToolForItsFirstCheck) {
    TempDir home;
    QDir().mkpath(home.file(".local/bin"));
    ASSERT_TRUE(QFile::link(FakeAITools::toolPath(), home.file(".local/bin/claude")));
    orv::BinaryResolver::Environment found;
    found.home = home.path();
    found.systemRoot = home.file("system");
    found.shell = QString("");
    found.codexApplicationCopies = {};
    orv::BinaryResolver resolver(found);

    ListingAIReviewer::Environment environment;
    environment.tools.installedBackends = [&resolver] { return resolver.installedBackends(); };
    environment.tools.resolve = [&resolver](orv::AIBackend backend) { return resolver.resolve(backend); };
    environment.tools.runAI = [this](AIOneShot::Request request, QObject* context,
                                     std::function<void(AIOneShot::Outcome)> done) {
        requests.append(request);
        qsw::mainAsync(context, [done] { done({QString("{\"items\":[]}"), {}, {}}); });
    };
    environment.temporaryFolder = temp.path();
    reviewer = std::make_unique<ListingAIReviewer>(*store, clock, std::move(environment));

    schedule(false);
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].binary, home.file(".local/bin/claude"));
    EXPECT_FALSE(log().contains("no AI CLI installed"));
}

// Each batch's judgments are kept as soon as they are made: an app removed while a later batch runs
// keeps what the earlier ones found.
TEST_F(ListingAIReviewerTest, EachBatchIsRecordedAsItEnds) {
    answers = {{QString(R"({"items":[{"id":"t1","problem":null},{"id":"s1","problem":null},)"
                        R"({"id":"d1","typos":[{"word":"recieve","fix":"receive"}]}]})"),
                {},
                {}},
               {QString(R"({"items":[{"id":"d2","typos":[]}]})"), {}, {}}};
    qsizetype unjudgedDuringTheSecond = -1;
    ListingAIReviewer::Environment environment;
    environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
    environment.tools.resolve = [](orv::AIBackend) { return std::optional<QString>("/usr/bin/true"); };
    environment.tools.runAI = [&](AIOneShot::Request request, QObject* context,
                                  std::function<void(AIOneShot::Outcome)> done) {
        requests.append(request);
        if (requests.size() == 2) {
            unjudgedDuringTheSecond = reviewer->unjudgedItems("111").size();
            // The application removes the app meanwhile; the agent reads its new configuration.
            write("config.json", configJSON(accountID, {}));
            store->reloadConfig();
        }
        const AIOneShot::Outcome outcome = answers.takeFirst();
        qsw::mainAsync(context, [done, outcome] { done(outcome); });
    };
    environment.reportInsights = [this](const orv::TrackedApp&, const QList<orv::Insight>& added) {
        for (const orv::Insight& insight : added) told << insight.rawKind;
    };
    environment.temporaryFolder = temp.path();
    reviewer = std::make_unique<ListingAIReviewer>(*store, clock, std::move(environment));

    schedule(false);
    EXPECT_EQ(requests.size(), 2);
    EXPECT_EQ(unjudgedDuringTheSecond, 2);
    EXPECT_EQ(reviewer->unjudgedItems("111").size(), 2);
    const auto loaded = store->storedInsights().load("111");
    ASSERT_TRUE(loaded.file);
    QStringList kinds;
    for (const orv::Insight& insight : loaded.file->insights) kinds << insight.rawKind;
    EXPECT_EQ(kinds, QStringList{"descriptionTypos"});
    EXPECT_EQ(told, QStringList{"descriptionTypos"});
}

TEST_F(ListingAIReviewerTest, AToolThatLeavesALinkInPlaceOfItsFolderEmptiesNothing) {
    // Another folder of the user's, which the tool's link leads to.
    TempDir victim;
    writeFile(victim.file("notes.txt"), "keep");
    writeFile(victim.file("sub/more.txt"), "keep");
    FakeAITools tools;
    // It fails too, so the check stops after this one run.
    tools.setScenario(QStringLiteral("call\n read-all\n swap-cwd-for-link %1\n"
                                     " out {\"type\":\"result\",\"is_error\":true,\"result\":\"no\"}\n")
                          .arg(victim.path()));
    bool answered = false;
    ListingAIReviewer::Environment environment;
    environment.tools.installedBackends = [] { return QList<orv::AIBackend>{orv::AIBackend::claude}; };
    environment.tools.resolve = [&tools](orv::AIBackend) { return std::optional<QString>(tools.claude()); };
    environment.tools.runAI = [&](AIOneShot::Request request, QObject* context,
                                  std::function<void(AIOneShot::Outcome)> done) {
        AIOneShot::Environment oneShot;
        oneShot.inherited = tools.environment();
        oneShot.keepAwake = [](const QString&) { return std::shared_ptr<void>(); };
        AIOneShot::runAsync(
            std::move(request), context,
            [&answered, done](AIOneShot::Outcome outcome) {
                done(outcome);
                answered = true;
            },
            oneShot);
    };
    environment.temporaryFolder = temp.path();
    reviewer = std::make_unique<ListingAIReviewer>(*store, clock, std::move(environment));
    reviewer->scheduleReview(*store->app("111"), true);
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    reviewer.reset();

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
        EXPECT_TRUE(QFileInfo(temp.file(left[0])).isSymLink());
        EXPECT_TRUE(left[1].endsWith("-moved"));
    }
}

}  // namespace
}  // namespace orvtest
