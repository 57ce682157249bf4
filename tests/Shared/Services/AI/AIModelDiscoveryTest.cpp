// The model lists the stand-in tools give: Claude's control exchange, Codex's app-server pages, both
// silences, and the cached catalogues.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

#include "Services/AI/AIModelDiscovery.h"
#include "Services/AI/AIToolEnvironment.h"
#include "support/FakeAITools.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// Text that fails to parse gives an empty object, so a bad line shows up as failed value checks
// further on, not as a crash.
QJsonObject object(const QString& json) {
    return QJsonDocument::fromJson(json.toUtf8()).object();
}

class AIModelDiscoveryTest : public ::testing::Test {
protected:
    // The one timeout, in seconds, feeds both the Claude limit and the Codex per-response limit.
    // The default of 20 leaves slow machines room, while the tests of silence pass a fraction such
    // as 0.3.
    AIModelDiscovery::Environment environment(double timeout = 20) {
        AIModelDiscovery::Environment e;
        // The lambda holds the fixture by pointer and reads its tools when called, so the returned
        // environment must not outlive the test.
        e.environment = [this](const QString& binary) {
            return AIToolEnvironment::make(std::nullopt, binary, tools.environment(), home.path(),
                                           std::nullopt);
        };
        e.home = home.path();
        e.claudeTimeoutSeconds = timeout;
        e.codexResponseTimeoutSeconds = timeout;
        // A fixed clock lets a test compare fetchedAt exactly.
        e.now = [] { return QDateTime::fromSecsSinceEpoch(978307200 + 1000, Qt::UTC); };
        return e;
    }

    orvtest::FakeAITools tools;
    orvtest::TempDir home;
};

TEST_F(AIModelDiscoveryTest, ClaudeAnswersItsControlRequest) {
    // The reply to "someone-else" comes first and carries an empty list, so taking any success
    // without matching request_id would lose the models. The real answer has four rows, including
    // the "default" alias and one with an empty value.
    tools.setScenario(R"(call
  when --print --input-format stream-json --output-format stream-json --verbose
  out {"type":"system","subtype":"init"}
  read-line
  out {"type":"control_response","response":{"subtype":"success","request_id":"someone-else","response":{"models":[]}}}
  out {"type":"control_response","response":{"subtype":"success","request_id":"{request_id}","response":{"models":[{"value":"default","displayName":"Default","resolvedModel":"claude-opus-5-20260101","supportsEffort":true},{"value":"sonnet","displayName":"Sonnet","resolvedModel":"claude-sonnet-5"},{"value":""},{"value":"opus","displayName":"Opus","resolvedModel":"claude-opus-5-20260101","supportsEffort":true}]}}}
)");
    const auto catalog = AIModelDiscovery::discover(AIBackend::claude, tools.claude(), environment());
    ASSERT_TRUE(catalog);
    // Four rows shrink to two: "default" only points at another model, and the row with an empty
    // value can't be chosen. Sonnet and opus keep their order.
    ASSERT_EQ(catalog->models.size(), 2);
    EXPECT_EQ(catalog->models[0].id, "sonnet");
    EXPECT_EQ(catalog->defaultModelID, "opus");  // the alias of the default's resolved model
    EXPECT_EQ(catalog->models[1].supportsEffort, true);
    EXPECT_EQ(catalog->fetchedAt, QDateTime::fromSecsSinceEpoch(978308200, Qt::UTC));

    // value(0) yields an empty string if nothing was written, so the checks below fail without
    // indexing out of range.
    const QJsonObject request = object(tools.stdinLines().value(0));
    EXPECT_EQ(request.value("type").toString(), "control_request");
    EXPECT_EQ(request.value("request").toObject().value("subtype").toString(), "list_models");
    EXPECT_TRUE(request.value("request_id").toString().startsWith("orvenna-models-"));
    // Six is the exact length of the argument list in the scenario's "when" line, so an extra flag
    // fails here.
    EXPECT_EQ(tools.runs()[0].size(), 6);
}

TEST_F(AIModelDiscoveryTest, ClaudeListsWithoutAnswersOrWithOnlyTheDefault) {
    // Wraps a models array in a successful reply. The parser receives no request id, so "r" can be
    // anything; matching ids happens before parsing.
    const auto list = [](const char* models) {
        return object(
            QStringLiteral(R"({"type":"control_response","response":{"subtype":"success","request_id":"r",)"
                           R"("response":{"models":%1}}})")
                .arg(models));
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // With no alias row to match, the default's resolved model becomes the single choice itself,
    // and its display name is built from the id.
    const auto only = AIModelDiscovery::parseClaudeModels(
        list(R"([{"value":"default","resolvedModel":"claude-opus-5"}])"), now);
    ASSERT_TRUE(only);
    ASSERT_EQ(only->models.size(), 1);
    EXPECT_EQ(only->models[0].id, "claude-opus-5");
    EXPECT_EQ(only->models[0].displayName, "Claude Opus 5");
    EXPECT_EQ(only->defaultModelID, "claude-opus-5");
    // Here the default names no resolved model, so the one real row, haiku, takes its place.
    const auto unresolved =
        AIModelDiscovery::parseClaudeModels(list(R"([{"value":"default"},{"value":"haiku"}])"), now);
    EXPECT_EQ(unresolved->defaultModelID, "haiku");
    // Without a usable default there is no catalogue: the first list has nothing but an unresolved
    // default, the second has a model but no default row.
    EXPECT_EQ(AIModelDiscovery::parseClaudeModels(list(R"([{"value":"default"}])"), now), std::nullopt);
    EXPECT_EQ(AIModelDiscovery::parseClaudeModels(list(R"([{"value":"opus"}])"), now), std::nullopt);
    EXPECT_EQ(AIModelDiscovery::claudeDisplayName("claude-opus-4-5[1m]"), "Claude Opus 4 5 (1M context)");
    EXPECT_EQ(AIModelDiscovery::claudeDisplayName("claude-haiku-4-5"), "Claude Haiku 4 5");

    // A tool that ends without answering is given up at once; a silent one at the time limit.
    tools.setScenario("call\n read-line\n exit 0\ncall\n read-line\n sleep 600000\n");
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(AIModelDiscovery::discoverClaudeModels(tools.claude(), environment()), std::nullopt);
    // Well under the 20 second limit, which shows that the tool's exit ended the wait and not the
    // timer.
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(AIModelDiscovery::discoverClaudeModels(tools.claude(), environment(0.3)), std::nullopt);
}

TEST_F(AIModelDiscoveryTest, CodexPagesThroughTheAppServer) {
    // An event without an id precedes the handshake reply and has to be skipped. The pages mix in
    // a hidden model, an effort without a name and a row without an id, and both gpt-b and gpt-c
    // claim to be the default.
    tools.setScenario(R"(call
  when app-server --stdio
  read-line
  out {"method":"codex/event","params":{}}
  out {"id":{id},"result":{"userAgent":"codex"}}
  read-line
  out {"id":{id},"result":{"data":[{"id":"gpt-a","displayName":"GPT A","supportedReasoningEfforts":[{"reasoningEffort":"low"},{"reasoningEffort":"high"},{}],"defaultReasoningEffort":"high"},{"id":"secret","hidden":true}],"nextCursor":"p2"}}
  read-line
  out {"id":{id},"result":{"data":[{"id":"gpt-b","isDefault":true,"supportedReasoningEfforts":[]},{"displayName":"no id"}],"nextCursor":"p3"}}
  read-line
  out {"id":{id},"result":{"data":[{"id":"gpt-c","isDefault":true}],"nextCursor":null}}
  read-line
)");
    const auto catalog = AIModelDiscovery::discover(AIBackend::codex, tools.codex(), environment());
    ASSERT_TRUE(catalog);
    QStringList ids;
    for (const AIModelChoice& model : catalog->models) ids.append(model.id);
    EXPECT_EQ(ids, (QStringList{"gpt-a", "gpt-b", "gpt-c"}));
    // The first model flagged as default wins, even though a later page flags another.
    EXPECT_EQ(catalog->defaultModelID, "gpt-b");
    EXPECT_EQ(catalog->models[0].effortLevels, (QStringList{"low", "high"}));
    EXPECT_EQ(catalog->models[0].defaultEffort, "high");
    // An empty effort list means no support, while a missing list, as for gpt-c below, leaves it
    // unknown.
    EXPECT_EQ(catalog->models[1].supportsEffort, false);
    EXPECT_EQ(catalog->models[1].displayName, "gpt-b");
    EXPECT_EQ(catalog->models[2].supportsEffort, std::nullopt);

    const QStringList lines = tools.stdinLines();
    // One handshake and three pages; the assertion also keeps lines[page] in range in the loop
    // below.
    ASSERT_EQ(lines.size(), 4);
    const QJsonObject handshake = object(lines[0]);
    EXPECT_EQ(handshake.value("method").toString(), "initialize");
    EXPECT_FALSE(handshake.contains("jsonrpc"));
    EXPECT_EQ(handshake.value("params").toObject().value("clientInfo").toObject().value("name").toString(),
              "Orvenna");
    // The handshake took id 1, so page 1 has id 2. Page 1 sends no cursor, and each later page
    // returns the one it was given, so page 2 sends "p2".
    for (int page = 1; page <= 3; ++page) {
        const QJsonObject request = object(lines[page]);
        EXPECT_EQ(request.value("id").toInt(), page + 1);
        EXPECT_EQ(request.value("method").toString(), "model/list");
        EXPECT_EQ(request.value("params").toObject().value("limit").toInt(), 100);
        EXPECT_EQ(request.value("params").toObject().value("cursor").toString(),
                  page == 1 ? QString() : QStringLiteral("p%1").arg(page));
    }
}

TEST_F(AIModelDiscoveryTest, CodexStopsAfterTenPagesAndGivesUpOnSilence) {
    // Twelve pages are on offer and the cursor never ends, so only the client's own cap can stop
    // the loop. The second call reads the handshake and never answers it.
    tools.setScenario(R"(call
  read-line
  out {"id":1,"result":{}}
  repeat 12
    read-line
    out {"id":{id},"result":{"data":[{"id":"m{i}"}],"nextCursor":"more"}}
  end
call
  read-line
  sleep 600000
)");
    const auto catalog = AIModelDiscovery::discoverCodexModels(tools.codex(), environment());
    ASSERT_TRUE(catalog);
    // Each page holds one model, so ten models mean ten pages were read.
    EXPECT_EQ(catalog->models.size(), 10);
    EXPECT_EQ(tools.stdinLines().size(), 11);  // the handshake and ten pages
    EXPECT_EQ(AIModelDiscovery::discoverCodexModels(tools.codex(), environment(0.3)), std::nullopt);
}

TEST_F(AIModelDiscoveryTest, CatalogueCacheUnderTheRawValue) {
    qsw::UserDefaults defaults(home.file("defaults.json"));
    AIModelCatalog catalog;
    // The fields are filled by position, so reordering AIModelChoice would change what these
    // values set.
    catalog.models = {AIModelChoice{"openrouter/auto", "Auto", {}, 2000000, {}, {}, {}}};
    catalog.defaultModelID = "openrouter/auto";
    catalog.fetchedAt = QDateTime::fromSecsSinceEpoch(978307200 + 5000, Qt::UTC);
    AIModelDiscovery::saveCatalog(catalog, AIBackend::openRouter, defaults);
    // The key ends in the lower-case raw value, not the enumerator's spelling; changing either
    // part would orphan catalogues already saved.
    const auto stored = defaults.value("aiModelCatalog.v1.openrouter");
    ASSERT_TRUE(stored);
    // Stored as a number of seconds counted from 978307200, so the time set above comes back as
    // 5000.
    EXPECT_EQ(stored->toObject().value("fetchedAt").toDouble(), 5000);
    EXPECT_EQ(AIModelDiscovery::loadCatalog(AIBackend::openRouter, defaults), catalog);
    EXPECT_EQ(AIModelDiscovery::loadCatalog(AIBackend::codex, defaults), std::nullopt);
    // The limit itself counts as stale: 899 seconds is still fresh, 900 is not.
    EXPECT_FALSE(AIModelDiscovery::isStale(catalog, catalog.fetchedAt.addSecs(899)));
    EXPECT_TRUE(AIModelDiscovery::isStale(catalog, catalog.fetchedAt.addSecs(900)));
}

}  // namespace
