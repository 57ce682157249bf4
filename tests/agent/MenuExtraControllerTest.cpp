// The agent's tray menu on the offscreen platform (no system tray there: the menu is built without
// an icon), against the agent's real socket listener and data store, through the real tray module
// opened from the build's bundle folder.
#include <QAction>
#include <QJsonDocument>
#include <QMenu>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include "agent/AgentFixture.h"
#include "agent/MenuExtraController.h"
#include "agent/MenuExtraTray.h"

namespace orvtest {
namespace {

using orv::MenuExtraController;

const orv::MenuExtraTray& bundledTray() {
    QString error;
    const orv::MenuExtraTray* tray = orv::MenuExtraTray::open(ORV_BUNDLE_DIR, &error);
    if (!tray) ADD_FAILURE() << "tray module: " << error.toStdString();
    return *tray;
}

QMenu& menuOf(MenuExtraController& controller) {
    return *qobject_cast<QMenu*>(controller.view().menu());
}
QAction* refreshItemOf(MenuExtraController& controller) {
    return qobject_cast<QAction*>(controller.view().refreshItem());
}

// The menu extra's actions, recorded; the refresh sweep ends when the test says so.
struct RecordedActions {
    MenuExtraController::Actions actions(int quitDelayMs = 0) {
        MenuExtraController::Actions a;
        a.syncingAppIDs = [this] { return syncing; };
        a.refreshAll = [this](QObject* context, std::function<void()> done) {
            calls << "refreshAll";
            finishRefresh = [context = QPointer<QObject>(context), done] {
                if (context) done();
            };
        };
        a.ratingsSweepIfDue = [this](const QDateTime& now) {
            calls << "ratings " + now.toString(Qt::ISODate);
        };
        a.showApp = [this] { calls << "showApp"; };
        a.terminate = [this] { calls << "terminate"; };
        a.now = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 0), Qt::UTC); };
        a.quitDelayMs = quitDelayMs;
        return a;
    }
    QStringList syncing;
    QStringList calls;
    std::function<void()> finishRefresh;
};

class MenuExtra : public AgentFixture {
protected:
    void SetUp() override {
        AgentFixture::SetUp();
        menuExtraTray = &bundledTray();
    }
    std::unique_ptr<MenuExtraController> makeController(int quitDelayMs = 0) {
        return std::make_unique<MenuExtraController>(*delegate->listener(), *menuExtraTray,
                                                     recorded.actions(quitDelayMs));
    }
    static QAction* item(MenuExtraController& controller, const QString& text) {
        for (QAction* action : menuOf(controller).actions())
            if (action->text() == text) return action;
        return nullptr;
    }
    RecordedActions recorded;
};

TEST_F(MenuExtra, MenuHoldsShowRefreshSeparatorAndQuitWithoutShortcuts) {
    startAgent({});
    auto controller = makeController();
    const QList<QAction*> actions = menuOf(*controller).actions();
    ASSERT_EQ(actions.size(), 4);
    QStringList texts;
    for (QAction* action : actions) {
        texts << (action->isSeparator() ? QString("---") : action->text());
        EXPECT_TRUE(action->shortcut().isEmpty());
        EXPECT_TRUE(action->isEnabled());
    }
    EXPECT_EQ(texts, QStringList({"Show Orvenna", "Refresh Now", "---", "Quit Orvenna"}));
    EXPECT_EQ(refreshItemOf(*controller), actions[1]);
    // The offscreen platform has no system tray: no icon, the menu alone.
    EXPECT_EQ(controller->view().statusItem(), nullptr);
}

TEST_F(MenuExtra, RefreshItemFollowsTheSyncStateWhenTheMenuOpens) {
    startAgent({});
    auto controller = makeController();
    struct Case {
        const char* name;
        QStringList syncing;
        QString title;
        bool enabled;
    };
    const Case cases[] = {
        {"one app syncing", {"111"}, QString::fromUtf8("Refreshing\u2026"), false},
        {"nothing syncing", {}, "Refresh Now", true},
        {"two apps syncing", {"111", "222"}, QString::fromUtf8("Refreshing\u2026"), false},
    };
    for (const Case& c : cases) {
        recorded.syncing = c.syncing;
        // Only opening the menu retitles the item.
        const QString before = refreshItemOf(*controller)->text();
        drainEvents();
        EXPECT_EQ(refreshItemOf(*controller)->text(), before) << c.name;
        Q_EMIT menuOf(*controller).aboutToShow();
        EXPECT_EQ(refreshItemOf(*controller)->text(), c.title) << c.name;
        EXPECT_EQ(refreshItemOf(*controller)->isEnabled(), c.enabled) << c.name;
    }
}

TEST_F(MenuExtra, RefreshNowRunsTheRatingsCheckOnlyAfterTheSweepEnded) {
    startAgent({});
    auto controller = makeController();
    refreshItemOf(*controller)->trigger();
    EXPECT_EQ(recorded.calls, QStringList({"refreshAll"}));
    drainEvents();
    EXPECT_EQ(recorded.calls, QStringList({"refreshAll"}));
    recorded.finishRefresh();
    EXPECT_EQ(recorded.calls, QStringList({"refreshAll", "ratings 2026-03-05T09:00:00Z"}));

    // A sweep that ends after the menu extra was turned off runs nothing more.
    refreshItemOf(*controller)->trigger();
    controller.reset();
    recorded.finishRefresh();
    EXPECT_EQ(recorded.calls.size(), 3);
}

TEST_F(MenuExtra, ShowOpensTheApplication) {
    startAgent({});
    auto controller = makeController();
    item(*controller, "Show Orvenna")->trigger();
    EXPECT_EQ(recorded.calls, QStringList({"showApp"}));
}

TEST_F(MenuExtra, QuitTellsTheClientsThenEndsTheAgentAfterThePause) {
    startAgent({});
    auto client = connect();
    std::optional<orv::AgentSocketClient::Result> hello;
    QObject context;
    client->request({orv::AgentProtocol::Op::hello, {{"clientVersion", "1"}}}, 10000, &context,
                    [&](const orv::AgentSocketClient::Result& r) { hello = r; });
    ASSERT_TRUE(waitUntil([&] { return hello.has_value(); }));
    QList<QJsonObject> events;
    QObject::connect(client.get(), &orv::AgentSocketClient::eventReceived,
                     [&](const QJsonObject& e) { events << e; });

    auto controller = makeController(/*quitDelayMs=*/50);
    item(*controller, "Quit Orvenna")->trigger();
    EXPECT_TRUE(recorded.calls.isEmpty());  // the action returns before the agent ends
    EXPECT_TRUE(log().contains("Agent: quit requested from the menu extra"));
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events.first(), QJsonObject({{"quitRequested", QJsonObject{}}}));
    // Turning the menu extra off during the pause does not keep the agent running.
    controller.reset();
    ASSERT_TRUE(waitUntil([&] { return recorded.calls.contains("terminate"); }));
    EXPECT_EQ(recorded.calls, QStringList({"terminate"}));
}

TEST_F(MenuExtra, QuitWithNoClientConnectedStillEndsTheAgent) {
    startAgent({});
    auto controller = makeController();
    item(*controller, "Quit Orvenna")->trigger();
    ASSERT_TRUE(waitUntil([&] { return recorded.calls.contains("terminate"); }));
}

// The tray image is drawn in colour (a panel may be light or dark, and nothing tints it), at every
// size a tray may ask for; a missing or empty asset gives the drawn symbol on its tile.
TEST(MenuExtraImage, IsAColouredImageAtEveryTraySizeAndFallsBackToTheDrawnSymbol) {
    struct Case {
        const char* name;
        QString path;
    };
    TempDir dir;
    QFile empty(dir.file("empty.svg"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const Case cases[] = {
        {"bundled image", ":/agent/Orvenna.svg"},
        {"missing asset", dir.file("none.svg")},
        {"empty asset", dir.file("empty.svg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon icon = bundledTray().entry().menuExtraImage(c.path);
        ASSERT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.isMask());
        QList<QSize> sizes;
        for (const int side : orv::MenuExtraView::imageSizes) sizes << QSize(side, side);
        EXPECT_EQ(icon.availableSizes(), sizes);
        for (const QSize& size : sizes) {
            const QImage image = icon.pixmap(size).toImage();
            // Most of the square is covered, and by colour, not by black or grey.
            int covered = 0, coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.alpha() < 128) continue;
                    ++covered;
                    if (pixel.hsvSaturation() > 100 && pixel.value() > 100) ++coloured;
                }
            EXPECT_GT(covered, size.width() * size.height() / 2) << size.width();
            EXPECT_GT(coloured, covered / 2) << size.width();
        }
    }
}

// The icon's tool tip names the data folder unless it is the user's own.
TEST(MenuExtraToolTip, NamesTheDataFolderUnlessItIsTheDefault) {
    const QString home = "/home/ada";
    const QString own = "/home/ada/.local/share/Orvenna";
    struct Case {
        const char* name;
        QString folder;
        QString toolTip;
    };
    const Case cases[] = {
        {"the user's own folder", own, "Orvenna"},
        {"the same, written another way", "/home/ada/.local/share/Orvenna/", "Orvenna"},
        {"a folder in the home folder", "/home/ada/Work/Orvenna Test", "Orvenna \u2014 ~/Work/Orvenna Test"},
        {"a folder elsewhere", "/srv/orvenna", "Orvenna \u2014 /srv/orvenna"},
        {"a sibling of the home folder", "/home/adam/Orvenna", "Orvenna \u2014 /home/adam/Orvenna"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuExtraController::toolTip(c.folder, own, home), c.toolTip) << c.name;
}

// Only the module beside the executable, by absolute path: anything else leaves the agent without a tray.
TEST(MenuExtraTrayModule, OpensOnlyTheModuleInTheGivenFolder) {
    TempDir empty, planted;
    writeFile(planted.file(orv::MenuExtraTray::moduleFileName), "not a shared library");
    struct Case {
        const char* name;
        QString folder;
    };
    const Case cases[] = {
        {"folder without the module", empty.path()},
        {"a file that is no library", planted.path()},
        {"relative folder", "bin"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(orv::MenuExtraTray::open(c.folder, &error), nullptr) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    const orv::MenuExtraTray* tray = orv::MenuExtraTray::open(ORV_BUNDLE_DIR);
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(orv::MenuExtraTray::open(ORV_BUNDLE_DIR), tray);  // opened once, kept
}

// The delegate shows the menu extra while the setting is on and follows changes of it.
TEST_F(MenuExtra, DelegateFollowsTheShowMenuExtraSetting) {
    menuExtraAvailable = [] { return true; };
    startAgent({});
    ASSERT_NE(delegate->menuExtra(), nullptr);

    const auto setShown = [&](bool shown) {
        QJsonObject config = QJsonDocument::fromJson(configJSON(accountID, {})).object();
        config["settings"] = QJsonObject{{"launchAgentAtLogin", true}, {"showMenuExtra", shown}};
        write("config.json", QJsonDocument(config).toJson());
        store->reloadConfig();
    };
    setShown(false);
    EXPECT_EQ(delegate->menuExtra(), nullptr);
    setShown(true);
    ASSERT_NE(delegate->menuExtra(), nullptr);
    MenuExtraController* shown = delegate->menuExtra();
    delegate->updateMenuExtra();  // already shown: the same one stays
    EXPECT_EQ(delegate->menuExtra(), shown);
}

TEST_F(MenuExtra, WithoutASystemTrayTheDelegateShowsNothingAndSaysSo) {
    startAgent({});  // a QApplication on the offscreen platform: no system tray
    EXPECT_EQ(delegate->menuExtra(), nullptr);
    EXPECT_TRUE(log().contains("Agent: no system tray; the menu extra is not shown"));
}

// A virtual X display of its own (Xvfb picks a free number and writes it once it accepts
// connections); the test skips itself where Xvfb is missing or cannot start.
class VirtualDisplay {
public:
    // Empty when it is up; else why not.
    QString start(const QString& screen) {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return "Xvfb is not installed";
        m_server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", screen});
        if (!m_server.waitForStarted(10000)) return "Xvfb did not start";
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(20000))
            number += m_server.readAllStandardOutput();
        if (number.trimmed().isEmpty()) return "Xvfb gave no display";
        m_name = ":" + QString::fromLatin1(number.trimmed());
        return {};
    }
    ~VirtualDisplay() {
        m_server.terminate();
        m_server.waitForFinished();
    }
    const QString& name() const { return m_name; }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", m_name);
        return env;
    }

private:
    QProcess m_server;
    QString m_name;
};

// A process that is stopped when the test ends.
struct Running : QProcess {
    ~Running() override {
        kill();
        waitForFinished();
    }
};

// The real agent on a virtual X display: it becomes a graphical program and looks for a tray there
// (a bare X server has none).
TEST(MenuExtraUnderXvfb, AgentWithADisplayLooksForASystemTray) {
    VirtualDisplay display;
    if (const QString why = display.start("320x240x24"); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    TempDir data, runtime;
    writeFile(data.file("config.json"), configJSON(QUuid::createUuid(), {}));
    QProcessEnvironment env = display.environment();
    env.insert("ORVENNA_DATA_DIR", data.path());
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    Running agent;
    agent.setProcessEnvironment(env);
    agent.start(bundleDir() + "/OrvennaAgent", {});
    ASSERT_TRUE(agent.waitForStarted());
    const auto log = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    EXPECT_TRUE(waitUntil(
        [&] { return log().contains("Agent: no system tray; the menu extra is not shown"); }, 30000))
        << log().toStdString();
    EXPECT_EQ(agent.state(), QProcess::Running);
}

// Under a real XEmbed tray (trayer), a left click on the agent's icon opens the application: here a
// script standing in for it beside a copy of the agent. Skipped without trayer or xdotool.
TEST(MenuExtraUnderXvfb, ALeftClickOnTheIconOpensTheApplication) {
    const QString trayer = QStandardPaths::findExecutable("trayer");
    const QString xdotool = QStandardPaths::findExecutable("xdotool");
    if (trayer.isEmpty() || xdotool.isEmpty()) GTEST_SKIP() << "trayer or xdotool is not installed";
    VirtualDisplay display;
    if (const QString why = display.start("640x240x24"); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QProcessEnvironment env = display.environment();
    const auto windowsOf = [&](const QString& windowClass) {
        QProcess search;
        search.setProcessEnvironment(env);
        search.start(xdotool, {"search", "--onlyvisible", "--class", windowClass});
        search.waitForFinished(10000);
        return QString::fromLatin1(search.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    };
    Running tray;
    tray.setProcessEnvironment(env);
    tray.start(trayer, {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32",
                        "--tint", "0x202020", "--transparent", "true", "--alpha", "0"});
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return !windowsOf("trayer").isEmpty(); }, 20000));

    TempDir bundle, data, runtime;
    for (const char* name : {"OrvennaAgent", orv::MenuExtraTray::moduleFileName})
        ASSERT_TRUE(QFile::copy(bundleDir() + "/" + name, bundle.file(name))) << name;
    const QString opened = data.file("opened");
    writeFile(bundle.file("Orvenna"), "#!/bin/sh\necho opened > '" + opened.toUtf8() + "'\n");
    QFile(bundle.file("Orvenna"))
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeFile(data.file("config.json"), configJSON(QUuid::createUuid(), {}));
    QProcessEnvironment agentEnv = env;
    agentEnv.insert("ORVENNA_DATA_DIR", data.path());
    agentEnv.insert("XDG_RUNTIME_DIR", runtime.path());
    Running agent;
    agent.setProcessEnvironment(agentEnv);
    agent.start(bundle.file("OrvennaAgent"), {});
    ASSERT_TRUE(agent.waitForStarted());
    QStringList icon;
    ASSERT_TRUE(waitUntil(
        [&] {
            icon = windowsOf("OrvennaAgent");
            return !icon.isEmpty();
        },
        30000))
        << readFile(data.file("agentLog.txt")).toStdString();
    QProcess click;
    click.setProcessEnvironment(env);
    click.start(xdotool, {"mousemove", "--window", icon.first(), "4", "4", "click", "1"});
    ASSERT_TRUE(click.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(opened); }, 30000))
        << readFile(data.file("agentLog.txt")).toStdString();
}

}  // namespace
}  // namespace orvtest
