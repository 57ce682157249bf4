// The OpenRouter key in the keyring and the two GETs against the tests' local server.
#include <gtest/gtest.h>

#include "Services/AI/OpenRouterClient.h"
#include "platform/KeychainMemoryBackend.h"
#include "platform/KeychainStoreError.h"
#include "support/LocalHTTPServer.h"
#include "support/LogCapture.h"

using namespace orv;
using Failure = OpenRouterClient::Failure;

namespace {

TEST(OpenRouterKey, OnlyAStoredNonEmptyKeyCounts) {
    orvtest::LogCapture log;
    const auto backend = std::make_shared<KeychainMemoryBackend>();
    const KeychainStore store = OpenRouterClient::keychain(backend);
    EXPECT_EQ(store.service(), "com.quistralworks.Orvenna.openrouter");
    EXPECT_EQ(OpenRouterClient::keyAccount(), "A2E107FE-D353-3AAE-F194-3D85A029F8A3/apiKey");

    const orvtest::ScopedEnv inherited("OPENROUTER_API_KEY", QByteArray("sk-or-from-env"));
    EXPECT_EQ(OpenRouterClient::storedAPIKey(store), std::nullopt);
    store.set("", OpenRouterClient::keyAccount());
    EXPECT_EQ(OpenRouterClient::storedAPIKey(store), std::nullopt);
    store.set("sk-or-v1-abc", OpenRouterClient::keyAccount());
    EXPECT_EQ(OpenRouterClient::storedAPIKey(store), "sk-or-v1-abc");
    EXPECT_FALSE(log.text().contains("keyring"));

    // A locked keyring is told apart from a missing key in the log.
    backend->failWith(KeychainStoreError::interactionNotAllowed);
    EXPECT_EQ(OpenRouterClient::storedAPIKey(store), std::nullopt);
    EXPECT_TRUE(log.text().contains("AI: the keyring is locked or unavailable (status -25308)"));
}

TEST(OpenRouterKey, TheBaseURLTakesOnlyASafeOverride) {
    EXPECT_EQ(OpenRouterClient::baseURL(), QUrl("https://openrouter.ai/api/v1"));
    {
        const orvtest::ScopedEnv local(OpenRouterClient::baseURLVariable,
                                       QByteArray("http://127.0.0.1:8123/api/v1"));
        EXPECT_EQ(OpenRouterClient::baseURL(), QUrl("http://127.0.0.1:8123/api/v1"));
    }
    const orvtest::ScopedEnv remote(OpenRouterClient::baseURLVariable,
                                    QByteArray("http://example.com/api/v1"));
    EXPECT_EQ(OpenRouterClient::baseURL(), QUrl("https://openrouter.ai/api/v1"));
}

class OpenRouterClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server();
        const auto answer = [](int status, std::string body, const char* type) {
            return [status, body, type](const httplib::Request&, httplib::Response& r) {
                r.status = status;
                r.set_content(body, type);
            };
        };
        s.Get("/api/v1/key",
              http.recording(answer(200, R"({"data":{"label":"sk-or-v1-abc..."}})", "application/json")));
        s.Get("/api/v1/rejected", answer(403, R"({"error":{"message":"ignored"}})", "application/json"));
        s.Get("/api/v1/unauthorized", answer(401, "", "text/plain"));
        s.Get("/api/v1/credits",
              answer(402, R"({"error":{"message":"Insufficient credits"}})", "application/json"));
        s.Get("/api/v1/broken", answer(500, "<html>oops</html>", "text/html"));
        s.Get("/api/v1/empty", answer(200, "", "application/json"));
        s.Get("/api/v1/models", [this](const httplib::Request&, httplib::Response& r) {
            r.status = 200;
            r.set_content(models, "application/json");
        });
        http.start();
    }
    QUrl base() const { return http.url("/api/v1"); }

    orvtest::LocalHTTPServer http;
    std::string models;
};

TEST_F(OpenRouterClientTest, AnswersAndFailureTexts) {
    const auto body = OpenRouterClient::get("/key", "sk-or-v1-abc", base());
    ASSERT_TRUE(body.value);
    EXPECT_TRUE(body.value->contains("label"));
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].headers.find("Authorization")->second, "Bearer sk-or-v1-abc");
    EXPECT_EQ(http.requests()[0].headers.find("Accept")->second, "application/json");

    struct Case {
        const char* path;
        const char* message;
    } cases[] = {
        {"/rejected", "OpenRouter rejected this API key."},
        {"/unauthorized", "OpenRouter rejected this API key."},
        {"/credits", "OpenRouter returned HTTP 402: Insufficient credits"},
        {"/broken", "OpenRouter returned HTTP 500."},
        {"/empty", "OpenRouter returned HTTP 200."},
        {"/missing", "OpenRouter returned HTTP 404."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OpenRouterClient::get(c.path, "k", base()).failure, Failure{c.message}) << c.path;

    const auto unreachable = OpenRouterClient::get("/key", "k", QUrl("http://127.0.0.1:1/api/v1"));
    ASSERT_TRUE(unreachable.failure);
    EXPECT_TRUE(unreachable.failure->message.startsWith("Couldn’t reach OpenRouter: "))
        << unreachable.failure->message.toStdString();
}

TEST_F(OpenRouterClientTest, TheModelList) {
    models = R"({"data": [
        {"id": "a/b", "name": "Foo", "context_length": 0, "top_provider": {"context_length": 8192},
         "supported_parameters": ["tools", "reasoning"]},
        {"id": "a/b", "name": "Second copy"},
        {"id": "c/d", "name": "", "context_length": 20000000, "top_provider": {"context_length": 20000000},
         "supported_parameters": ["tools"]},
        {"id": "", "name": "no id"},
        {"id": "e/f", "context_length": 4096.7},
        {"id": "g/h"}, {"id": "i/j"}, {"id": "k/l"}, {"id": "m/n"},
        {"id": "openrouter/auto", "name": "Auto Router"}
    ]})";
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1746000000, Qt::UTC);
    const auto result = OpenRouterClient::fetchModels("k", now, base());
    ASSERT_TRUE(result.value) << result.failure.value_or(Failure{}).message.toStdString();
    const AIModelCatalog& catalog = *result.value;
    ASSERT_EQ(catalog.models.size(), 8);
    EXPECT_EQ(catalog.models[0].displayName, "Foo  —  a/b");
    EXPECT_EQ(catalog.models[0].contextWindow, 8192);
    EXPECT_EQ(catalog.models[0].supportsEffort, true);
    EXPECT_EQ(catalog.models[1].displayName, "c/d");
    EXPECT_EQ(catalog.models[1].contextWindow, std::nullopt);
    EXPECT_EQ(catalog.models[1].supportsEffort, false);
    EXPECT_EQ(catalog.models[2].contextWindow, 4096);
    EXPECT_EQ(catalog.models[2].supportsEffort, std::nullopt);
    EXPECT_EQ(catalog.models[7].id, "openrouter/auto");
    EXPECT_EQ(catalog.defaultModelID, "openrouter/auto");
    EXPECT_EQ(catalog.fetchedAt, now);

    const QString unreadable = "OpenRouter returned a model list Orvenna couldn’t read.";
    for (const char* body :
         {R"({"data": []})", R"({"data": [{"name": "x"}]})", R"([1])", R"({"data": [1]})"}) {
        models = body;
        EXPECT_EQ(OpenRouterClient::fetchModels("k", now, base()).failure, Failure{unreadable}) << body;
    }
    models = R"({"data": [{"id": "x/y"}]})";
    EXPECT_EQ(OpenRouterClient::fetchModels("k", now, base()).value->defaultModelID, "x/y");
}

}  // namespace
