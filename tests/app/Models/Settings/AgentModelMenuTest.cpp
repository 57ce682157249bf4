// The Agents tab's menu rules: backend titles, model and effort titles without a catalogue, the
// offered model list with an unavailable saved model, and the model facts kept in the settings.
#include <gtest/gtest.h>

#include "app/Models/Settings/AgentModelMenu.h"

namespace {

using orv::AgentModelMenu;
using orv::AIBackend;

orv::AIModelChoice modelChoice(const char* id, const char* name) {
    orv::AIModelChoice choice;
    choice.id = QString::fromUtf8(id);
    choice.displayName = QString::fromUtf8(name);
    return choice;
}

TEST(AgentModelMenu, TitlesWithoutACatalogue) {
    // The list has the same three backends in the same order whatever is installed; the argument
    // only decides the suffix. With Claude alone passed in, the other two are marked "(Not
    // Installed)" and not left out.
    EXPECT_EQ(AgentModelMenu::backendTitles({AIBackend::claude}),
              (QStringList{"Claude Code", "Codex (Not Installed)", "OpenRouter (Not Installed)"}));
    struct Case {
        AIBackend backend;
        QString id;
        QString title;
    };
    // The last case pairs a Codex id with the Claude backend: titles are looked up per backend,
    // and an id that backend has no title for comes back unchanged.
    for (const Case& c : {Case{AIBackend::claude, "claude-opus-5", "Claude Opus 5"},
                          Case{AIBackend::codex, "gpt-5.6-sol", "GPT-5.6 Sol"},
                          Case{AIBackend::openRouter, "openrouter/auto", "OpenRouter Auto"},
                          Case{AIBackend::claude, "gpt-5.6-sol", "gpt-5.6-sol"}})
        EXPECT_EQ(AgentModelMenu::fallbackModelTitle(c.backend, c.id), c.title) << c.id.toStdString();
    // Each word gets a capital first letter and lower case after it, so "MAX" becomes "Max".
    // "xhigh" is the exception: plain capitalising would give "Xhigh".
    for (const auto& [level, title] : {std::pair{"xhigh", "XHigh"}, std::pair{"medium", "Medium"},
                                       std::pair{"very high", "Very High"}, std::pair{"MAX", "Max"}})
        EXPECT_EQ(AgentModelMenu::effortTitle(level), title);
}

TEST(AgentModelMenu, EffortLevelsFollowTheModel) {
    orv::AIModelChoice none = modelChoice("a", "A");
    // A model that takes no effort yields no list at all, which is a different answer from an
    // empty list.
    none.supportsEffort = false;
    EXPECT_FALSE(AgentModelMenu::effortLevels(none));
    orv::AIModelChoice own = modelChoice("b", "B");
    own.effortLevels = QStringList{"low", "high"};
    EXPECT_EQ(AgentModelMenu::effortLevels(own), (QStringList{"low", "high"}));
    // An empty list of own levels counts as not stated, so the defaults stand in, just as they do
    // when there is no model.
    own.effortLevels = QStringList{};
    EXPECT_EQ(AgentModelMenu::effortLevels(own), orv::AIModelChoice::defaultEffortLevels());
    EXPECT_EQ(AgentModelMenu::effortLevels(std::nullopt), orv::AIModelChoice::defaultEffortLevels());
}

TEST(AgentModelMenu, SelectionFillsTheDefaultRecordsFactsAndMarksAMissingModel) {
    orv::AIModelCatalog catalog;
    orv::AIModelChoice first = modelChoice("m1", "First");
    first.contextWindow = 200000;
    first.supportsEffort = true;
    catalog.models = {first, modelChoice("m2", "Second")};
    catalog.defaultModelID = "m1";

    // Nothing is saved for Codex yet, so the call falls back to the catalogue's default, m1, and
    // writes both the id and its context window of 200000 into the settings passed in. The
    // `changed` result tells the caller that they were modified.
    orv::SyncSettings settings;
    auto selection = AgentModelMenu::resolveModelSelection(AIBackend::codex, catalog, settings);
    EXPECT_EQ(selection.id, "m1");
    EXPECT_TRUE(selection.changed);
    EXPECT_EQ(settings.aiModels.value("codex"), "m1");
    EXPECT_EQ(settings.aiModelContextWindows.value("codex").value("m1"), 200000);
    EXPECT_EQ(selection.models.size(), 2);
    // Asked again, nothing changes.
    EXPECT_FALSE(AgentModelMenu::resolveModelSelection(AIBackend::codex, catalog, settings).changed);

    // A saved id that the catalogue lacks is respected and not reset to the default. It is
    // appended after the two real models, giving three entries, and the settings stay as they are.
    settings.aiModels.insert("codex", "x/y");
    selection = AgentModelMenu::resolveModelSelection(AIBackend::codex, catalog, settings);
    EXPECT_FALSE(selection.changed);
    ASSERT_EQ(selection.models.size(), 3);
    EXPECT_EQ(selection.models.last().id, "x/y");
    EXPECT_EQ(selection.models.last().displayName, "x/y — Unavailable");

    // Clearing the last fact of a backend drops its inner map.
    EXPECT_TRUE(AgentModelMenu::setContextWindow(std::nullopt, "m1", AIBackend::codex, settings));
    // m1 held the only entry under "codex", so removing it takes the outer key away too. The next
    // call finds nothing to remove and returns false.
    EXPECT_FALSE(settings.aiModelContextWindows.contains("codex"));
    EXPECT_FALSE(AgentModelMenu::setContextWindow(std::nullopt, "m1", AIBackend::codex, settings));
}

}  // namespace
