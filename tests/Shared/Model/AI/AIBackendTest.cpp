// The backend rules every AI feature shares: which backend the chat uses, which error texts mean a
// signed-out tool, what the settings give a backend, and Codex's extra arguments.
#include <gtest/gtest.h>

#include "Model/AI/AIBackend.h"
#include "Model/Metrics/SyncSettings.h"
#include "support/LogCapture.h"

using namespace orv;

namespace {

// Pins the fixed texts of each backend. Codex and OpenRouter share the tool "codex" and its help
// path, so a tool name alone does not tell which backend is in use; the raw value does.
TEST(AIBackend, TextsAndToolsOfEachCase) {
    struct Case {
        AIBackend backend;
        const char* raw;
        const char* display;
        const char* tool;
        const char* model;
        const char* helpPath;
    } cases[] = {
        {AIBackend::claude, "claude", "Claude Code", "claude", "claude-opus-5", "/docs/en/setup"},
        {AIBackend::codex, "codex", "Codex", "codex", "gpt-5.6-sol", "/codex/cli"},
        {AIBackend::openRouter, "openrouter", "OpenRouter", "codex", "openrouter/auto", "/codex/cli"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.backend.rawValue(), c.raw);
        EXPECT_EQ(AIBackend::fromRawValue(c.raw), c.backend);
        EXPECT_EQ(c.backend.displayName(), c.display);
        EXPECT_EQ(c.backend.cliName(), c.tool);
        // Default settings carry no model entry, so this reads the built-in model of each backend.
        // An entry in aiModels replaces it, as the settings test below shows.
        EXPECT_EQ(c.backend.model(SyncSettings()), c.model);
        // The scheme and path are pinned, but the host is not compared.
        EXPECT_EQ(c.backend.installHelpURL().scheme(), "https");
        EXPECT_EQ(c.backend.installHelpURL().path(), c.helpPath);
    }
    // Raw values are matched by exact case: "openrouter" is known, "openRouter" is not. "none" is
    // no backend either; it is a value of the chat setting, which chatBackend handles itself.
    EXPECT_FALSE(AIBackend::fromRawValue("openRouter"));
    EXPECT_FALSE(AIBackend::fromRawValue("none"));
}

TEST(AIBackend, ChatBackendFromSettingAndInstalledTools) {
    using Installed = QList<AIBackend>;
    // The order counts, because the first entry is the fallback. With Codex first, an absent
    // setting gives Codex although OpenRouter is installed too.
    const Installed both{AIBackend::codex, AIBackend::openRouter};
    struct Case {
        const char* name;
        // An absent setting and "none" differ: absent lets the first installed tool serve, while
        // "none" gives no backend even when Claude is installed.
        std::optional<QString> setting;
        Installed installed;
        std::optional<AIBackend> expected;
    } cases[] = {
        {"none wins over installed tools", "none", {AIBackend::claude}, std::nullopt},
        {"no setting takes the first installed", std::nullopt, both, AIBackend::codex},
        {"a chosen tool that is missing falls back", "codex", {AIBackend::claude}, AIBackend::claude},
        {"an unknown setting with nothing installed", "bogus", {}, std::nullopt},
        {"a chosen installed tool", "openrouter", both, AIBackend::openRouter},
        {"nothing chosen, nothing installed", std::nullopt, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIBackend::chatBackend(c.setting, c.installed), c.expected) << c.name;
}

TEST(AIBackend, AuthFailurePhrasesAreMatchedWithoutCaseAndLogged) {
    // The capture has to exist before the loop runs, since the last check reads what isAuthFailure
    // logged there.
    orvtest::LogCapture log;
    struct Case {
        // Null text and absent text both have to come back as no failure. "not authorized" is
        // there to show that a text merely close to a sign-in phrase does not count.
        std::optional<QString> text;
        bool expected;
    } cases[] = {
        {QStringLiteral("Error: NOT LOGGED IN"), true},
        {QStringLiteral("API Error: 401 {\"error\":\"invalid_api_key\"}"), true},
        {QStringLiteral("Please run /login to continue"), true},
        {QStringLiteral(
             "Your access token could not be refreshed because your refresh token was already used. "
             "Please log out and sign in again."),
         true},
        {QStringLiteral(
             "Your access token could not be refreshed because you have since logged out or signed "
             "in to another account. Please sign in again."),
         true},
        {QStringLiteral("not authorized"), false},
        {QStringLiteral("rate limit exceeded"), false},
        {QString(), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIBackend::isAuthFailure(c.text), c.expected) << c.text.value_or("(none)").toStdString();
    // The result is the phrase in lower case, not the slice of the input, which reads "OAuth".
    EXPECT_EQ(AIBackend::authFailurePhrase(QStringLiteral("OAuth token has expired")), "oauth");
    // The first row, "Error: NOT LOGGED IN", is what leaves this line. The log quotes the matched
    // phrase in lower case, not the error text it came from.
    EXPECT_TRUE(log.text().contains("AI: error counts as a sign-in failure (matched \"not logged in\")"));
}

TEST(AIBackend, ModelWindowAndEffortFromSettings) {
    SyncSettings settings;
    EXPECT_EQ(AIBackend(AIBackend::codex).reasoningEffort(settings), "medium");
    // An unknown window is reported as absent, not as 0.
    EXPECT_EQ(AIBackend(AIBackend::codex).contextWindow("m", settings), std::nullopt);

    // The settings maps are keyed by the backend's raw value. Windows and effort support have a
    // second level keyed by model id, so the same model name under another backend is a separate
    // entry.
    settings.aiModels = {{"codex", "gpt-x"}};
    settings.aiReasoningEfforts = {{"codex", "high"}};
    settings.aiModelContextWindows = {{"openrouter", {{"a/b", 200000}}}};
    settings.aiModelSupportsEffort = {{"codex", {{"gpt-x", false}, {"gpt-y", true}}}};
    const AIBackend codex = AIBackend::codex;
    EXPECT_EQ(codex.model(settings), "gpt-x");
    // The configured effort is "high", but gpt-x is marked as not taking one, so there is no
    // effort at all instead of a default.
    EXPECT_EQ(codex.effectiveEffort("gpt-x", settings), std::nullopt);
    EXPECT_EQ(codex.effectiveEffort("gpt-y", settings), "high");
    // A model missing from the support map keeps the configured effort; an explicit false is what
    // removes it.
    EXPECT_EQ(codex.effectiveEffort("unlisted", settings), "high");
    EXPECT_EQ(AIBackend(AIBackend::openRouter).contextWindow("a/b", settings), 200000);
    // Claude has no entry in either effort map, so the Codex "high" does not leak over and the
    // default "medium" applies.
    EXPECT_EQ(AIBackend(AIBackend::claude).effectiveEffort("any", settings), "medium");
}

TEST(AIBackend, CodexWindowAndEffortArguments) {
    // The flag and its key=value pair are two separate list items, as a process argument list
    // needs them.
    const QStringList window{"-c", "model_context_window=400000"};
    EXPECT_EQ(AIBackend(AIBackend::openRouter).codexContextWindowArguments(400000), window);
    // Codex runs under both backends, yet it is given a window just for OpenRouter. The codex and
    // claude backends return an empty list, which a caller can append without a check.
    EXPECT_EQ(AIBackend(AIBackend::codex).codexContextWindowArguments(400000), QStringList());
    EXPECT_EQ(AIBackend(AIBackend::claude).codexContextWindowArguments(400000), QStringList());
    // Zero is treated like an unknown window, so no model_context_window=0 reaches the tool.
    EXPECT_EQ(AIBackend(AIBackend::openRouter).codexContextWindowArguments(0), QStringList());
    EXPECT_EQ(AIBackend(AIBackend::openRouter).codexContextWindowArguments(std::nullopt), QStringList());
    // The double quotes are part of the argument, because Codex reads the value after -c as TOML,
    // where a string is quoted. The window above is a number and goes without them.
    EXPECT_EQ(AIBackend::codexEffortArguments("high"),
              (QStringList{"-c", "model_reasoning_effort=\"high\""}));
}

}  // namespace
