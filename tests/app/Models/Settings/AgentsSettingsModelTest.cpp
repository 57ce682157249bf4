// The Agents tab's model without widgets, on a real data folder and user defaults, with tools that are
// "installed" by a list, sign-in answers that can be held, and catalogues handed out by backend: what
// is saved, what the menus offer, which answers count, and what the usage totals say.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QSignalSpy>
#include <QThreadPool>
#include <atomic>
#include <future>
#include <mutex>

#include "Services/Storage/DataStore.h"
#include "app/Models/Settings/AgentsSettingsModel.h"
#include "platform/Error.h"
#include "support/DataStoreTestSupport.h"
#include "support/SettingsWorld.h"
#include "utils/UserDefaults.h"

using orv::AgentsSettingsModel;
using orv::AIBackend;

namespace {

using orvtest::makeCatalog;

QStringList titles(const QList<AgentsSettingsModel::MenuItem>& items) {
    QStringList list;
    for (const auto& item : items) list << item.title;
    return list;
}

// The operations read this fixture's members when they are called, so a test changes the world by
// changing a member, even after the model exists. Sign-in checks and catalogue requests are
// answered away from the test's thread, which is why the members they read are guarded by the
// mutex and tests wait for results.
class AgentsSettingsModelTest : public orvtest::DataStoreFixture {
protected:
    AgentsSettingsModelTest() {
        ops.installedAIBackends = [this] { return installed; };
        ops.resolveAIExecutable = [this](AIBackend b) -> std::optional<QString> {
            if (!installed.contains(b)) return std::nullopt;
            return QStringLiteral("/usr/bin/true");
        };
        ops.aiSignInStatus = [this](AIBackend b) -> std::optional<orv::AISignIn::Status> {
            std::shared_future<void> gate;
            {
                // The gate is copied under the lock but waited on outside it. Waiting with the
                // mutex held would block the test when it takes the same mutex to clear the gate,
                // and the release would never come. A default-made gate is not valid and holds
                // nothing up.
                std::lock_guard lock(mutex);
                gate = signInGate;
            }
            if (gate.valid()) gate.wait();
            orv::AISignIn::Status status;
            // The list is read after the wait, so a held check reports who is signed in at its
            // release, not at its start.
            std::lock_guard lock(mutex);
            status.signedIn = signedIn.contains(b);
            return status;
        };
        ops.discoverModelCatalog = [this](AIBackend b, const QString&) -> std::optional<orv::AIModelCatalog> {
            // Counted before the lookup, so a request that ends without a catalogue counts as
            // well. A raised count therefore does not mean that the model has the answer yet.
            ++discoveries;
            std::lock_guard lock(mutex);
            if (!catalogs.contains(int(b))) return std::nullopt;
            return catalogs.value(int(b));
        };
        ops.hasOpenRouterKey = [this] { return openRouterKey; };
        ops.removeOpenRouterKey = [this] {
            // Thrown before the flag is cleared, so a refused removal leaves the key in place.
            if (keyringRefuses) throw orv::Error(QStringLiteral("The keyring is locked."));
            openRouterKey = false;
        };
        ops.clearCredentialsExpiredCards = [this] { calls << "cards cleared"; };
    }
    // Saved settings that the model should find when it opens have to be written before this call.
    // Chosen backends go into the same `calls` list as cleared cards, so one comparison covers
    // both kinds and their order.
    AgentsSettingsModel& make() {
        model = std::make_unique<AgentsSettingsModel>(app(), defaults, ops);
        QObject::connect(model.get(), &AgentsSettingsModel::aiBackendChosen,
                         [this](const QString& b) { calls << "chosen " + b; });
        return *model;
    }
    // Changes a copy of the current settings and hands the whole copy back, so fields the callback
    // does not touch keep their values.
    void save(const std::function<void(orv::SyncSettings&)>& change) {
        orv::SyncSettings settings = app().settings();
        change(settings);
        app().updateSettings(settings);
    }
    // Reads through a separate store opened as the agent, so a check sees what was really written
    // and not what the model or the application's own store holds in memory.
    orv::SyncSettings onDisk() { return makeStore(orv::DataStore::Program::agent)->settings(); }

    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    AgentsSettingsModel::Operations ops;
    std::unique_ptr<AgentsSettingsModel> model;
    std::mutex mutex;
    QList<AIBackend> installed;
    QList<AIBackend> signedIn;                // guarded by mutex
    QMap<int, orv::AIModelCatalog> catalogs;  // guarded by mutex
    std::shared_future<void> signInGate;      // guarded by mutex
    // Atomic because it is raised outside the mutex while the test polls it.
    std::atomic<int> discoveries = 0;
    bool openRouterKey = false;
    bool keyringRefuses = false;
    QStringList calls;
};

TEST_F(AgentsSettingsModelTest, AMissingToolCanBePickedButOnlyInstalledOnesAndNoneAreSaved) {
    make();
    EXPECT_EQ(model->backendTitles(), (QStringList{"Claude Code (Not Installed)", "Codex (Not Installed)",
                                                   "OpenRouter (Not Installed)"}));
    // With nothing saved and nothing installed, the selection still rests on Claude, and both
    // menus show a disabled-style placeholder row.
    EXPECT_EQ(model->selectedTag(), int(AIBackend::claude));
    EXPECT_EQ(titles(model->modelMenu().items), QStringList{"None available"});
    EXPECT_FALSE(model->modelMenu().enabled);
    EXPECT_EQ(titles(model->effortMenu().items), QStringList{"None available"});

    QSignalSpy outdated(model.get(), &AgentsSettingsModel::signInAreaOutdated);
    // Picking a missing tool is kept only in the model: the saved backend stays unset, and the
    // sign-in area is told once to redraw.
    model->chooseTag(int(AIBackend::codex));
    EXPECT_EQ(model->pickedMissing(), AIBackend(AIBackend::codex));
    EXPECT_EQ(model->selectedTag(), int(AIBackend::codex));
    EXPECT_FALSE(onDisk().aiBackend);
    EXPECT_EQ(outdated.size(), 1);
    // Leaving the tab drops the unsaved pick, so the selection returns to Claude.
    model->willDisappear();
    EXPECT_EQ(model->selectedTag(), int(AIBackend::claude));

    // None is saved once; a tag out of range does nothing.
    model->chooseTag(AgentsSettingsModel::noneTag);
    model->chooseTag(AgentsSettingsModel::noneTag);
    model->chooseTag(99);
    EXPECT_EQ(onDisk().aiBackend, "none");
    // The list covers the whole test so far: the earlier pick of missing Codex announced nothing,
    // and the second choice of none was no change.
    EXPECT_EQ(calls, QStringList{"chosen none"});
    EXPECT_EQ(model->selectedTag(), AgentsSettingsModel::noneTag);

    // The tool turns up: the pick becomes the saved backend.
    model->chooseTag(int(AIBackend::codex));
    // The check compares the tools present now with those the model last took in. It is true here
    // because Codex has appeared, and false again after the refresh, which also turns the pending
    // pick into the saved backend in place of "none".
    installed = {AIBackend::codex};
    EXPECT_TRUE(model->installedBackendsChanged());
    model->refreshInstalledBackends();
    EXPECT_FALSE(model->pickedMissing());
    EXPECT_EQ(onDisk().aiBackend, "codex");
    EXPECT_EQ(model->backendTitles().at(1), "Codex");
    EXPECT_FALSE(model->installedBackendsChanged());
}

TEST_F(AgentsSettingsModelTest, OnlyTheLatestSignInAnswerCounts) {
    installed = {AIBackend::claude, AIBackend::codex};
    signedIn = {AIBackend::claude};
    save([](orv::SyncSettings& s) { s.aiBackend = QStringLiteral("claude"); });
    make();
    QList<std::pair<AIBackend, bool>> known;
    QObject::connect(model.get(), &AgentsSettingsModel::signInStatusKnown,
                     [&](AIBackend backend, bool isSignedIn) {
                         known.append({backend, isSignedIn});
                     });
    model->checkSignIn();
    ASSERT_TRUE(orvtest::waitUntil([&] { return known.size() == 1; }));
    EXPECT_EQ(known.at(0), std::make_pair(AIBackend(AIBackend::claude), true));
    // A signed-in answer also clears the cards about expired credentials.
    EXPECT_EQ(calls, QStringList{"cards cleared"});

    // Claude's check is held while Codex becomes active and is checked: Claude's answer is dropped.
    std::promise<void> release;
    {
        // The gate has to be in place before the check starts, or Claude's answer could arrive at
        // once.
        std::lock_guard lock(mutex);
        signInGate = release.get_future().share();
    }
    model->checkSignIn();
    model->chooseTag(int(AIBackend::codex));
    {
        std::lock_guard lock(mutex);
        // Clearing the gate affects later checks only; one that has already copied it goes on
        // waiting. Codex's check finds no gate and answers straight away.
        signInGate = {};
    }
    model->checkSignIn();
    ASSERT_TRUE(orvtest::waitUntil([&] { return known.size() == 2; }));
    // Released only after Codex has answered, so the held answer comes last. It must also come
    // before the wait for the pool, which would otherwise never end.
    release.set_value();
    QThreadPool::globalInstance()->waitForDone();
    // Delivers whatever the finished checks have queued. Without the pool wait and this step, a
    // count of two could just mean that Claude's answer was still on its way.
    orvtest::drainEvents();
    ASSERT_EQ(known.size(), 2);
    EXPECT_EQ(known.at(1), std::make_pair(AIBackend(AIBackend::codex), false));
}

TEST_F(AgentsSettingsModelTest, ModelMenusFallBackAndKeepTheSavedEffortWithoutACatalogue) {
    installed = {AIBackend::claude, AIBackend::codex};
    save([](orv::SyncSettings& s) {
        s.aiBackend = QStringLiteral("claude");
        // "minimal" is not among the levels offered below, so a model that swapped unknown efforts
        // for an offered one would be caught.
        s.aiReasoningEfforts.insert("claude", "minimal");
    });
    make();
    model->willAppear();
    // The counter rises before the answer reaches the model, so the menu is awaited too. The item
    // must carry a value, which tells a real model from a placeholder row.
    ASSERT_TRUE(orvtest::waitUntil([&] {
        return discoveries >= 1 && model->modelMenu().items.size() == 1 &&
               model->modelMenu().items.first().value;
    }));
    EXPECT_EQ(titles(model->modelMenu().items), QStringList{"Claude Opus 5"});
    EXPECT_FALSE(model->modelMenu().enabled);
    // Without a catalogue the default levels stand in; the saved effort is not replaced.
    EXPECT_EQ(titles(model->effortMenu().items), (QStringList{"Low", "Medium", "High", "XHigh", "Max"}));
    EXPECT_EQ(onDisk().aiReasoningEfforts.value("claude"), "minimal");

    // A catalogue without the saved model: it is offered as unavailable, selected.
    {
        std::lock_guard lock(mutex);
        // Put in place before Codex is chosen, because the choice is what asks for its catalogue.
        catalogs.insert(int(AIBackend::codex), makeCatalog({"gpt-a", "gpt-b"}));
    }
    save([](orv::SyncSettings& s) { s.aiModels.insert("codex", "x/y"); });
    model->chooseTag(int(AIBackend::codex));
    // Two models from the catalogue plus the saved "x/y" make three.
    ASSERT_TRUE(orvtest::waitUntil([&] { return model->modelMenu().items.size() == 3; }));
    const AgentsSettingsModel::ModelMenu menu = model->modelMenu();
    EXPECT_EQ(menu.items.at(menu.current).title, "x/y — Unavailable");
    EXPECT_TRUE(menu.enabled);
    EXPECT_EQ(onDisk().aiBackend, "codex");
    model->chooseModel("gpt-b");
    EXPECT_EQ(onDisk().aiModels.value("codex"), "gpt-b");
    EXPECT_EQ(model->modelMenu().items.at(model->modelMenu().current).title, "Model gpt-b");
    // Efforts are chosen by their position in the offered list, so the index is looked up by
    // title. What is saved is the level itself, "high", not its title.
    model->chooseEffort(int(titles(model->effortMenu().items).indexOf("High")));
    EXPECT_EQ(onDisk().aiReasoningEfforts.value("codex"), "high");
    EXPECT_EQ(model->effortMenu().items.at(model->effortMenu().current).title, "High");
    // An effort index the model does not offer changes nothing.
    model->chooseEffort(42);
    EXPECT_EQ(onDisk().aiReasoningEfforts.value("codex"), "high");
}

TEST_F(AgentsSettingsModelTest, OpenRouterWithoutAKeyAsksForOneAndARefusedRemovalKeepsIt) {
    installed = {AIBackend::claude, AIBackend::openRouter};
    make();
    QSignalSpy wanted(model.get(), &AgentsSettingsModel::openRouterKeyWanted);
    // The tool is installed, so this is a real choice and not a pending one, but without a key the
    // model asks for one and the menu turns into a disabled button with no choices behind it.
    model->chooseTag(int(AIBackend::openRouter));
    EXPECT_EQ(wanted.size(), 1);
    EXPECT_TRUE(model->modelMenu().isButton);
    EXPECT_EQ(model->modelMenu().buttonTitle, "Add an API key to load models");
    EXPECT_FALSE(model->modelMenu().enabled);
    EXPECT_FALSE(model->openRouterChoices());
    // The catalogue asked for at the choice has answered (nothing yet).
    QThreadPool::globalInstance()->waitForDone();
    // Lets the empty answer in before a catalogue exists, so the one that arrives later can only
    // come from the sign-in below.
    orvtest::drainEvents();

    // With a key and a catalogue the chooser offers the models; a choice is saved and remembered.
    openRouterKey = true;
    {
        std::lock_guard lock(mutex);
        catalogs.insert(int(AIBackend::openRouter), makeCatalog({"auto", "a/b"}));
    }
    // Tells the model that a key is now there, which makes it ask for the catalogue again; the
    // menu becoming enabled marks its arrival.
    model->signedIn(AIBackend::openRouter);
    ASSERT_TRUE(orvtest::waitUntil([&] { return model->modelMenu().enabled; }));
    EXPECT_EQ(model->modelMenu().buttonToolTip, "auto");
    const std::optional<AgentsSettingsModel::OpenRouterChoices> choices = model->openRouterChoices();
    ASSERT_TRUE(choices);
    EXPECT_EQ(choices->selectedID, "auto");
    // The iterator points into `choices`, which is a local copy and so outlives the call that
    // saves the choice.
    const auto chosen = std::find_if(choices->models.cbegin(), choices->models.cend(),
                                     [](const orv::AIModelChoice& m) { return m.id == "a/b"; });
    ASSERT_NE(chosen, choices->models.cend());
    // The list keeps five: the choice and the four most recent of those before it.
    defaults.setValue("openRouterRecentModelIDs", QJsonArray{"x/1", "x/2", "x/3", "x/4", "x/5"});
    // The new id goes to the front of the five stored ones, making six, and the oldest, "x/5",
    // falls off the end.
    model->chooseOpenRouterModel(*chosen, choices->catalog);
    EXPECT_EQ(onDisk().aiModels.value("openrouter"), "a/b");
    EXPECT_EQ(model->openRouterChoices()->recentIDs, (QStringList{"a/b", "x/1", "x/2", "x/3", "x/4"}));
    EXPECT_EQ(model->modelMenu().buttonToolTip, "a/b");

    // The keyring refuses the removal: the error reaches the tab and the catalogue stays.
    keyringRefuses = true;
    // The key is removed before the catalogue is dropped, so an error on the way leaves the
    // catalogue loaded.
    EXPECT_THROW(model->removeOpenRouterKey(), orv::Error);
    EXPECT_TRUE(model->catalog(AIBackend::openRouter));
    keyringRefuses = false;
    model->removeOpenRouterKey();
    EXPECT_FALSE(model->catalog(AIBackend::openRouter));
    EXPECT_EQ(model->modelMenu().buttonTitle, "Add an API key to load models");
    // Removing the key does not deselect the backend: OpenRouter stays saved and its menu asks for
    // a key again.
    EXPECT_EQ(onDisk().aiBackend, "openrouter");
}

TEST_F(AgentsSettingsModelTest, UsageTotalsArriveForTheLatestRequest) {
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
    // Three days back lies inside the seven-day window that is checked at the end.
    app().aiUsage().record(orv::AIUsage(5000, 1000), AIBackend::codex,
                           QDateTime::currentDateTimeUtc().addDays(-3));
    make();
    QList<orv::AIUsageStore::Totals> loaded;
    QObject::connect(model.get(), &AgentsSettingsModel::usageLoaded,
                     [&](const orv::AIUsageStore::Totals& totals) { loaded.append(totals); });
    model->refreshUsage();
    // Asked twice in a row without handling events in between, so the first request is already
    // outdated when its answer could be delivered.
    model->refreshUsage();
    ASSERT_TRUE(orvtest::waitUntil([&] { return loaded.size() >= 1; }));
    // One arrival does not prove that the other stays away. Only after the pool has finished and
    // its events are delivered does a count of one show that the outdated answer was dropped.
    QThreadPool::globalInstance()->waitForDone();
    orvtest::drainEvents();
    EXPECT_EQ(loaded.size(), 1);
    const orv::AIUsageStore::Totals& totals = loaded.at(0);
    EXPECT_GT(totals.byBackend.value(AIBackend::codex).lastSevenDays.tokens, 0);
    // Usage recorded for Codex must not leak into another backend's totals.
    EXPECT_EQ(totals.byBackend.value(AIBackend::claude).lastSevenDays.tokens, 0);
}

}  // namespace
