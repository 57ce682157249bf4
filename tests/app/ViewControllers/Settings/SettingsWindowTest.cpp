// The settings window on the offscreen platform over a real data folder: each control saves at once
// into config.json, where another program's store reads it; the tabs show what is stored; the
// accounts list warns and removes; the kinds sheet saves each toggle; Connections follows the server
// and the setting; every control can be reached by keyboard and has a name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <atomic>

#include "Model/Accounts/ASCKeyAccess.h"
#include "Services/Storage/AIUsageStore.h"
#include "app/Models/Common/Appearance.h"
#include "app/Models/Dashboard/EventsInTablesPreference.h"
#include "app/Models/Settings/SettingsRules.h"
#include "app/ViewControllers/Common/AlertTesting.h"
#include "app/ViewControllers/Settings/AccountsViewController.h"
#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"
#include "app/ViewControllers/Settings/ConnectionsSettingsViewController.h"
#include "app/ViewControllers/Settings/GeneralSettingsViewController.h"
#include "app/ViewControllers/Settings/InsightKindsViewController.h"
#include "app/ViewControllers/Settings/InsightsSettingsViewController.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "app/ViewControllers/Shell/AppearanceController.h"
#include "app/Views/AI/AIInstallPromptView.h"
#include "app/Views/AI/AISignInPromptView.h"
#include "app/Views/AI/AIUsageCardView.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/SymbolIcons.h"
#include "platform/KeychainStoreError.h"
#include "support/DataStoreTestSupport.h"
#include "support/SettingsWorld.h"
#include "utils/UserDefaults.h"

namespace {

using orv::SyncSettings;

using orvtest::press;
using orvtest::shownAlert;

// Stands in for the agent client's availability signal.
class AgentAvailability : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Tests emit this by hand. Because the class has Q_OBJECT and lives in a source file, the .moc
    // include at the end of the file is needed for it to link.
    void changed();
};

// Wires a settings context to plain members that stand for the agent, the AI tools and the
// keyring. The callbacks read those members when they are called, so a test can change installed
// or serverPath and see the change at the pane's next question. The window is built on first use,
// which lets a test prepare settings and members beforehand.
class SettingsWindowTest : public orvtest::DataStoreFixture {
protected:
    SettingsWindowTest() {
        // The owner is the receiver of the connection, so Qt drops the connection when the owner
        // is destroyed. The returned connection lets the caller end it sooner.
        context.observeAgentAvailability = [this](QObject* owner, std::function<void()> changed) {
            return QObject::connect(&agentAvailability, &AgentAvailability::changed, owner,
                                    std::move(changed));
        };
        // The value passed to done means denied, not granted: true is what brings up the alert
        // about notifications being off.
        context.requestNotificationAuthorization = [this](QObject*, std::function<void(bool)> done) {
            ++permissionRequests;
            if (agentAnswers) done(agentReportsDenied);
        };
        // Saves the choice straight into the settings, so the launch at login box can be checked
        // in config.json like the others.
        context.setLaunchAgentAtLogin = [this](bool on) {
            SyncSettings settings = app().settings();
            settings.launchAgentAtLogin = on;
            app().updateSettings(settings);
        };
        context.mcpServerPath = [this] { return serverPath; };
        // The account actions leave a line in calls instead of opening dialogs; tests compare
        // those lines to see which account was passed.
        context.addAccount = [this](QWidget*) { calls << "add"; };
        context.chooseApps = [this](QWidget*, const orv::Account& a) { calls << "apps " + a.name; };
        context.editAccount = [this](QWidget*, const orv::Account& a) { calls << "edit " + a.name; };
        context.installedAIBackends = [this] { return installed; };
        // An installed tool resolves to a program that exits successfully and does nothing, so
        // running it by accident has no effect. A tool that is not installed resolves to nothing.
        context.resolveAIExecutable = [this](orv::AIBackend b) -> std::optional<QString> {
            if (!installed.contains(b)) return std::nullopt;
            return QStringLiteral("/usr/bin/true");
        };
        // OpenRouter counts as signed in when a key is stored, the other backends when they are in
        // signedIn. An answer is given in both cases; being signed out is a status, not an empty
        // optional.
        context.aiSignInStatus = [this](orv::AIBackend b) -> std::optional<orv::AISignIn::Status> {
            orv::AISignIn::Status status;
            status.signedIn = b == orv::AIBackend::openRouter ? openRouterKey.load() : signedIn.contains(b);
            if (b == orv::AIBackend::codex) status.note = codexNote;
            return status;
        };
        context.discoverModelCatalog = [this](orv::AIBackend b,
                                              const QString&) -> std::optional<orv::AIModelCatalog> {
            // Counted before the lookup, so a test can wait for a discovery that finds no
            // catalogue.
            ++discoveries;
            if (!catalogs.contains(int(b))) return std::nullopt;
            return catalogs.value(int(b));
        };
        context.aiInstallLookUp = [](orv::AIBackend) { return false; };
        context.aiSignInActions.hasStoredKey = [this] { return openRouterKey.load(); };
        // Answers at once with no key, which stands for a cancelled dialog, and logs whether a
        // change or a first key was asked for.
        context.aiSignInActions.askForKey = [this](QWidget*, bool isChange,
                                                   std::function<void(std::optional<QString>)> done) {
            calls << (isChange ? "ask change" : "ask add");
            done(std::nullopt);
        };
        // Clears the flag that hasStoredKey and the sign-in status read, so the pane's next check
        // finds no key.
        context.removeOpenRouterKey = [this] { openRouterKey = false; };
        context.clearCredentialsExpiredCards = [this] { calls << "cards cleared"; };
    }
    // A failed ASSERT leaves a test early and may leave its dialog open, so dialogs are closed
    // here. This body runs before the members are destroyed, while the window and the context
    // still exist.
    ~SettingsWindowTest() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(widget) || qobject_cast<QDialog*>(widget)) widget->close();
        orvtest::drainEvents();
    }

    // What the agent would read from config.json now.
    SyncSettings onDisk() { return makeStore(orv::DataStore::Program::agent)->settings(); }

    // Builds the window on the first call, and again after a test resets m_window. Whatever the
    // window reads when it is built must therefore be set before the first call, and that includes
    // calls made through tab().
    orv::SettingsWindowController& window() {
        if (!m_window) {
            m_window = std::make_unique<orv::SettingsWindowController>(context);
            using W = orv::SettingsWindowController;
            // The window is both sender and receiver, so these connections go away with it and a
            // rebuilt window does not count a signal twice.
            QObject::connect(m_window.get(), &W::appearancePreferenceChanged, m_window.get(),
                             [this] { ++appearanceChanges; });
            QObject::connect(m_window.get(), &W::accountRemoved, m_window.get(),
                             [this] { calls << "removed signal"; });
            QObject::connect(m_window.get(), &W::aiBackendChosen, m_window.get(),
                             [this](const QString& b) { calls << "chosen " + b; });
        }
        return *m_window;
    }
    // Selects the tab as well as returning it. Some tests call it just for that effect, to make a
    // pane appear again and reload.
    template <class Tab>
    Tab& tab() {
        return orvtest::selectTab<Tab>(window());
    }

    // Must stay above context, because members are initialised in order of declaration and context
    // is built from it.
    qsw::UserDefaults defaults{root.file("defaults.json")};
    AgentAvailability agentAvailability;
    orv::SettingsContext context{app(), center, defaults};
    int permissionRequests = 0;
    bool agentAnswers = true;
    // True makes the agent's answer say that notifications are denied.
    bool agentReportsDenied = false;
    int appearanceChanges = 0;
    // Empty stands for a missing server program; the Connections pane then shows its reinstall
    // text.
    std::optional<QString> serverPath = QStringLiteral("/opt/orvenna/lib/orvenna/orvenna-mcp");
    // A log of the callbacks and window signals, in the order they came.
    QStringList calls;
    QList<orv::AIBackend> installed;
    QList<orv::AIBackend> signedIn;
    std::optional<QString> codexNote;  // read on a worker while the pane checks
    // Keyed by the backend's integer value. A backend without an entry has no catalogue.
    QMap<int, orv::AIModelCatalog> catalogs;
    // Atomic, like openRouterKey below, because the pane's questions may be answered off the
    // test's thread while the test reads the value.
    std::atomic<int> discoveries = 0;
    std::atomic<bool> openRouterKey = false;
    // Declared last so that it is destroyed first: the window's callbacks reach into the members
    // above.
    std::unique_ptr<orv::SettingsWindowController> m_window;
};

TEST_F(SettingsWindowTest, OneWindowOfToolbarTabsThatHidesOnCloseAndKeepsItsTab) {
    EXPECT_EQ(window().windowTitle(), "Settings");
    QStringList titles;
    for (int index = 0; index < window().tabCount(); ++index) titles << window().tabTitle(index);
    // The order matters as well as the titles, since other tests go to General as tab 0 and
    // Accounts as tab 1.
    EXPECT_EQ(titles, (QStringList{"General", "Accounts", "Insights", "Agents", "Connections"}));
    EXPECT_EQ(window().currentTab(), 0);
    window().show();
    window().activateWindow();
    // Qt matches shortcuts against the active window, so the keys below need the window to be
    // active first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // The page's 600, the room of a scroll bar beside it, and 520.
    EXPECT_GE(window().centralWidget()->width(), 600);
    EXPECT_EQ(window().centralWidget()->height(), 520);
    QTest::keyClick(&window(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(window().currentTab(), 1);
    // From tab 1 the first press goes back to 0 and the second wraps round to the last tab, which
    // is 4 of the five.
    QTest::keyClick(&window(), Qt::Key_PageUp, Qt::ControlModifier);
    QTest::keyClick(&window(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(window().currentTab(), window().tabCount() - 1);
    window().close();
    // Closing must hide the window and not delete it, because the same object is shown again below
    // with its tab unchanged.
    EXPECT_FALSE(window().testAttribute(Qt::WA_DeleteOnClose));
    window().show();
    EXPECT_EQ(window().currentTab(), window().tabCount() - 1);

    // Escape and Ctrl+W close it as any other window of ours.
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::CTRL, Qt::Key_W)}) {
        // The window is shown and activated again for each key, since the key before it has closed
        // it.
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        QTest::keyClick(&window(), key.key(), key.keyboardModifiers());
        EXPECT_FALSE(window().isVisible()) << key.toCombined();
    }
}

// The walk over the window's table of panes: each row's page is built, named by its title on its
// button and for screen readers, shown by its button and by Ctrl+PgDn from the tab before it, and takes
// the keyboard's focus on Tab; its symbol resolves to an icon.
// With a larger desktop font the pages ask for more than 600 by 520: the window still opens with that
// content area, and a page that needs more scrolls in it, whole, rather than being squeezed or
// widening the window.
TEST_F(SettingsWindowTest, APageThatNeedsMoreRoomScrollsInTheFirstSize) {
    const QFont usual = QApplication::font();
    // The font belongs to the whole application, so the guard puts it back even when an ASSERT
    // returns early. Otherwise later tests would be laid out with the larger font.
    const auto restore = qScopeGuard([&] { QApplication::setFont(usual); });
    QFont larger = usual;
    // A 10 point font becomes 15 point here. It has to be set before window() is first called, so
    // that the pages are measured with it.
    larger.setPointSizeF(usual.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    installed = {orv::AIBackend::claude, orv::AIBackend::codex};
    window().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // 600 by 520, and beside the page the room of the scroll bar a taller page shows.
    const auto* first = qobject_cast<QScrollArea*>(window().tab(0)->parentWidget()->parentWidget());
    // The page's parent is the scroll area's viewport and the viewport's parent is the scroll
    // area, hence the two steps up.
    ASSERT_TRUE(first);
    // The bar's width comes from the style: with a bar of 14 pixels the expected area is 614 by
    // 520.
    const QSize area(600 + first->verticalScrollBar()->sizeHint().width(), 520);
    EXPECT_EQ(window().centralWidget()->size(), area);
    int scrolling = 0;
    for (int index = 0; index < window().tabCount(); ++index) {
        window().selectTab(index);
        orvtest::drainEvents();
        // Checked after each switch, because a page with a large minimum size could otherwise push
        // the window wider or taller.
        EXPECT_EQ(window().centralWidget()->size(), area) << index;
        const orv::SettingsTab* page = window().tab(index);
        // Takes the larger value in each direction. A hint of 580 by 610 with a minimum of 600 by
        // 0 needs 600 by 610.
        const QSize needed = page->minimumSizeHint().expandedTo(page->minimumSize());
        EXPECT_GE(page->width(), needed.width()) << window().tabTitle(index).toStdString();
        EXPECT_GE(page->height(), needed.height()) << window().tabTitle(index).toStdString();
        // Adds 1 for a page taller than the area and 0 for the rest, which the check after the
        // loop relies on.
        scrolling += needed.height() > 520;
        // A page that scrolls down keeps its width: nothing scrolls sideways for the scroll bar's.
        auto* scroller = qobject_cast<QScrollArea*>(page->parentWidget()->parentWidget());
        ASSERT_TRUE(scroller);
        // A maximum of 0 means the bar has no range, so nothing lies outside the view sideways.
        EXPECT_EQ(scroller->horizontalScrollBar()->maximum(), 0) << window().tabTitle(index).toStdString();
    }
    EXPECT_GE(scrolling, 1) << "no page needs more than the window at this font: the test shows nothing";
}

TEST_F(SettingsWindowTest, EveryPaneOfTheTableIsBuiltReachableFocusableAndNamed) {
    // Installed first so that the symbols can resolve to icons on a machine without an icon theme.
    orv::SymbolIcons::installThemeFallback();
    const QList<orv::SettingsWindowController::Pane>& panes = orv::SettingsWindowController::panes();
    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    // Asserted, not just expected, because the loop uses one index for the panes, the tabs and the
    // toolbar's actions.
    ASSERT_EQ(window().tabCount(), panes.size());
    const QList<QAction*> buttons = window().toolbar()->actions();
    ASSERT_EQ(buttons.size(), panes.size());
    QSet<QString> titles;
    for (int index = 0; index < panes.size(); ++index) {
        const orv::SettingsWindowController::Pane& pane = panes.at(index);
        const std::string name = pane.title.toStdString();
        EXPECT_FALSE(pane.title.isEmpty()) << index;
        EXPECT_FALSE(titles.contains(pane.title)) << name << " titles two panes";
        // Collects the titles seen so far, so a second pane with the same title is caught at the
        // check above.
        titles.insert(pane.title);
        EXPECT_FALSE(orv::SymbolIcons::icon(pane.symbol).isNull()) << name;

        orv::SettingsTab* page = window().tab(index);
        ASSERT_TRUE(page) << name;
        EXPECT_EQ(page->accessibleName(), pane.title);
        EXPECT_EQ(window().tabTitle(index), pane.title);
        auto* button = qobject_cast<QToolButton*>(window().toolbar()->widgetForAction(buttons.at(index)));
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->text(), pane.title);

        // Moves to the next tab first, so the click has to bring the pane back. From the last of
        // five tabs, (4 + 1) % 5 gives tab 0.
        window().selectTab((index + 1) % window().tabCount());
        button->click();
        EXPECT_EQ(window().currentTab(), index) << name;
        EXPECT_TRUE(page->isVisible()) << name;
        // Starts from the tab before. For index 0 this is (0 + 5 - 1) % 5 = 4, so the key press
        // below also tests the wrap from the last tab to the first.
        window().selectTab((index + window().tabCount() - 1) % window().tabCount());
        QTest::keyClick(&window(), Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(window().currentTab(), index) << name;

        // With the focus on the window itself, one Tab has to land on a control inside the page
        // and not on the toolbar.
        window().setFocus();
        QTest::keyClick(&window(), Qt::Key_Tab);
        EXPECT_TRUE(page->isAncestorOf(QApplication::focusWidget())) << name;

        // From the pane's first control, the tabbed windows' keys go to the next pane and back.
        struct Step {
            // The key to press and how far it should move the tab, forwards or backwards.
            QKeyCombination key;
            int offset;
        };
        for (const Step& step :
             {Step{Qt::CTRL | Qt::Key_Tab, 1}, Step{Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
              Step{Qt::CTRL | Qt::Key_PageDown, 1}, Step{Qt::CTRL | Qt::Key_PageUp, -1}}) {
            // Each key starts again from this pane's first control, because the key before it has
            // moved to another tab.
            window().selectTab(index);
            window().setFocus();
            QTest::keyClick(&window(), Qt::Key_Tab);
            QWidget* focused = QApplication::focusWidget();
            ASSERT_TRUE(focused) << name;
            // The key goes to the focused control and not to the window, so a control that keeps
            // such keys for itself would fail here.
            QTest::keyClick(focused, step.key.key(), step.key.keyboardModifiers());
            // The tab count is added before the remainder because % keeps a negative sign in C++:
            // for index 0 and offset -1, (0 - 1 + 5) % 5 is 4.
            EXPECT_EQ(window().currentTab(),
                      (index + step.offset + window().tabCount()) % window().tabCount())
                << name << " from " << focused->metaObject()->className() << ", key "
                << QKeySequence(step.key).toString().toStdString();
        }
        window().selectTab(index);
    }
}

TEST_F(SettingsWindowTest, GeneralControlsReachConfigJsonAtOnce) {
    SyncSettings stored = app().settings();
    // Ten minutes is not one of the popup's choices, so it exercises the fallback text.
    stored.refreshIntervalSeconds = 600;
    app().updateSettings(stored);
    // Read before the tab is opened, so that a write made just by showing the pane would be
    // noticed.
    const QByteArray before = read("config.json");
    auto& general = tab<orv::GeneralSettingsViewController>();
    // A value outside the table shows "Every 4 hours" and stays stored.
    EXPECT_EQ(general.intervalPopup()->currentText(), "Every 4 hours");
    EXPECT_EQ(read("config.json"), before);

    // An action on the pane and the condition that the settings read back from disk must then
    // meet.
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<bool(const SyncSettings&)> holds;
    };
    // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user, so
    // the helper emits it to reach the pane's handler.
    const auto choose = [](QComboBox* popup, int index) {
        popup->setCurrentIndex(index);
        Q_EMIT popup->activated(index);
    };
    // The cases run in order on one store. Each click turns its box off and so counts on the box
    // being on at the start, as the default settings have it.
    const QList<Case> cases{
        {"every hour", [&] { choose(general.intervalPopup(), 0); },
         [](const SyncSettings& s) { return s.refreshIntervalSeconds == 3600; }},
        {"manually only", [&] { choose(general.intervalPopup(), 5); },
         [](const SyncSettings& s) { return s.refreshIntervalSeconds == 0; }},
        {"new data off", [&] { general.notifyCheckbox()->click(); },
         [](const SyncSettings& s) { return !s.notifyOnNewData; }},
        {"new reviews off", [&] { general.notifyReviewsCheckbox()->click(); },
         [](const SyncSettings& s) { return !s.notifyOnNewReviews; }},
        {"version events off", [&] { general.autoVersionEventsCheckbox()->click(); },
         [](const SyncSettings& s) { return !s.autoImportVersionEvents; }},
        {"tray icon off", [&] { general.menuExtraCheckbox()->click(); },
         [](const SyncSettings& s) { return !s.showMenuExtra; }},
        {"launch at login off", [&] { general.launchAtLoginCheckbox()->click(); },
         [](const SyncSettings& s) { return !s.launchAgentAtLogin; }},
    };
    for (const Case& c : cases) {
        c.act();
        // onDisk opens a second store on the same folder, so the change is seen only if it has
        // already been written.
        EXPECT_TRUE(c.holds(onDisk())) << c.name;
    }
    // Turning notifications off asks the agent nothing.
    EXPECT_EQ(permissionRequests, 0);
    EXPECT_FALSE(general.launchAtLoginCheckbox()->isChecked());

    // Choosing the stored entry again writes nothing.
    const QByteArray last = read("config.json");
    // Entry 5, manually only, was stored by the second case above, so this choice changes nothing
    // and the file must stay the same byte for byte.
    choose(general.intervalPopup(), 5);
    EXPECT_EQ(read("config.json"), last);
    // The update row stays off: this build has no updater.
    EXPECT_FALSE(general.updateCheckbox()->isEnabled());
    EXPECT_FALSE(general.checkForUpdatesButton()->isEnabled());
}

TEST_F(SettingsWindowTest, GeneralUserDefaultsAndAgentAvailability) {
    auto& general = tab<orv::GeneralSettingsViewController>();
    EXPECT_EQ(general.appearancePopup()->currentText(), "System");
    general.appearancePopup()->setCurrentIndex(2);
    // Emitted by hand because selecting the entry from code does not count as a user's choice.
    Q_EMIT general.appearancePopup()->activated(2);
    EXPECT_EQ(orv::AppearancePreference::stored(defaults), orv::AppearancePreference::dark);
    // One choice must give exactly one signal from the window.
    EXPECT_EQ(appearanceChanges, 1);
    EXPECT_TRUE(general.tableEventsCheckbox()->isChecked());
    general.tableEventsCheckbox()->click();
    // This choice is read back from the user defaults, where the pane keeps it, and not from
    // config.json.
    EXPECT_FALSE(orv::EventsInTablesPreference::showEventsInTables(defaults));

    // While the tab shows, the agent's availability refreshes launch at login; hidden, nothing.
    window().show();
    SyncSettings settings = app().settings();
    settings.launchAgentAtLogin = false;
    // Changes the settings in memory without going through updateSettings, so that the refresh can
    // be put down to the availability signal.
    app().mutableSettings() = settings;
    Q_EMIT agentAvailability.changed();
    EXPECT_FALSE(general.launchAtLoginCheckbox()->isChecked());
    window().hide();
    // The stored value is now true, but the box must still show false: a hidden pane does not
    // follow the signal.
    app().mutableSettings().launchAgentAtLogin = true;
    Q_EMIT agentAvailability.changed();
    EXPECT_FALSE(general.launchAtLoginCheckbox()->isChecked());
}

TEST_F(SettingsWindowTest, NotificationPermissionAlertOnlyWhenTheAgentSaysDenied) {
    SyncSettings settings = app().settings();
    // Both notices start off, because turning one on is what asks the agent for permission.
    settings.notifyOnNewData = false;
    settings.notifyOnNewInsight = false;
    app().updateSettings(settings);
    window().show();
    auto& general = tab<orv::GeneralSettingsViewController>();
    general.notifyCheckbox()->click();
    EXPECT_EQ(permissionRequests, 1);
    EXPECT_TRUE(onDisk().notifyOnNewData);
    // Gives an alert the chance to appear before the loop checks that none has.
    orvtest::drainEvents();
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && widget->objectName() == "NotificationsOffAlert");

    // The second half asks again from another tab, this time with an agent that says denied.
    agentReportsDenied = true;
    auto& insights = tab<orv::InsightsSettingsViewController>();
    insights.insightCheckbox()->click();
    QMessageBox* alert = shownAlert(QStringLiteral("NotificationsOffAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Notifications are turned off");
    // Cancel dismisses the alert and nothing more: the checkbox stays on and the saved setting
    // with it.
    press(alert, "Cancel");
    EXPECT_TRUE(onDisk().notifyOnNewInsight);
    EXPECT_TRUE(insights.insightCheckbox()->isChecked());
}

TEST_F(SettingsWindowTest, InsightsReportsAreWrittenTogetherAndTheNoteCountsHiddenKinds) {
    SyncSettings settings = app().settings();
    // The second name is not a known kind, so the note counts 1 although two entries are stored.
    settings.hiddenInsightKinds = {"firstSale", "noSuchKind"};
    app().updateSettings(settings);
    auto& insights = tab<orv::InsightsSettingsViewController>();
    EXPECT_EQ(insights.hiddenKindsNote()->text(), "1 kind is hidden.");
    // Clicks one of three boxes. The other two must be saved as still on, which shows that writing
    // the group does not reset them.
    insights.monthlyCheckbox()->click();
    const SyncSettings saved = onDisk();
    EXPECT_TRUE(saved.weeklyReports);
    EXPECT_FALSE(saved.monthlyReports);
    EXPECT_TRUE(saved.annualReports);

    // Changed elsewhere, shown on the next appearance.
    settings = app().settings();
    settings.hiddenInsightKinds = {"firstSale", "newTerritory", "appFeatured"};
    settings.weeklyReports = false;
    app().updateSettings(settings);
    // Leaves the tab and comes back, because the pane reads the stored settings again when it
    // appears.
    window().selectTab(0);
    tab<orv::InsightsSettingsViewController>();
    EXPECT_EQ(insights.hiddenKindsNote()->text(), "3 kinds are hidden.");
    EXPECT_FALSE(insights.weeklyCheckbox()->isChecked());
}

TEST_F(SettingsWindowTest, KindsSheetSavesEachToggleAndEscapeKeepsThem) {
    window().show();
    auto& insights = tab<orv::InsightsSettingsViewController>();
    // isHidden asks about the label's own flag, so the answer does not depend on whether a parent
    // is on screen.
    EXPECT_TRUE(insights.hiddenKindsNote()->isHidden());
    int insightPosts = 0;
    QObject observer;
    // Counts the posts so that one toggle can be shown to cause exactly one.
    center.addObserver(orv::NotificationName::dataStoreInsightsDidChange, &observer,
                       [&](const orv::NotificationCenter::Notification&) { ++insightPosts; });
    insights.chooseKinds();
    orv::InsightKindsViewController* sheet = insights.kindsSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->tableView()->rowCount(), orv::SettingsRules::hideableKinds().size());
    // Nothing is hidden yet, so there is nothing for Show All to do.
    EXPECT_FALSE(sheet->showAllButton()->isEnabled());

    // Narrows the table to one kind, so that row 0 below is certain to be the first sale.
    sheet->searchField()->setText(QStringLiteral("first sale"));
    ASSERT_EQ(sheet->visibleKinds().size(), 1);
    auto* check = qobject_cast<QCheckBox*>(sheet->tableView()->cellWidget(0, 0));
    ASSERT_TRUE(check);
    // A checked box means the kind is shown, so this click hides it and its name must appear in
    // the stored list.
    check->click();
    EXPECT_EQ(onDisk().hiddenInsightKinds, QStringList{"firstSale"});
    EXPECT_EQ(insightPosts, 1);
    EXPECT_TRUE(sheet->showAllButton()->isEnabled());

    // Escape closes the sheet without undoing anything, because the toggle was saved when it was
    // clicked. After the events are drained the pane no longer returns a sheet.
    QTest::keyClick(sheet, Qt::Key_Escape);
    orvtest::drainEvents();
    EXPECT_FALSE(insights.kindsSheet());
    EXPECT_EQ(onDisk().hiddenInsightKinds, QStringList{"firstSale"});
    EXPECT_EQ(insights.hiddenKindsNote()->text(), "1 kind is hidden.");

    // Show All un-hides kinds that are not on screen too.
    insights.chooseKinds();
    // Fetched again because the earlier sheet is gone and the old pointer must not be used.
    sheet = insights.kindsSheet();
    // The filter matches nothing, so the hidden kind has no row when Show All is clicked and must
    // still be shown again.
    sheet->searchField()->setText(QStringLiteral("zzzz"));
    EXPECT_EQ(sheet->tableView()->rowCount(), 0);
    sheet->showAllButton()->click();
    EXPECT_TRUE(onDisk().hiddenInsightKinds.isEmpty());
    EXPECT_FALSE(sheet->showAllButton()->isEnabled());
    sheet->doneButton()->click();
    orvtest::drainEvents();
    EXPECT_TRUE(insights.hiddenKindsNote()->isHidden());
}

TEST_F(SettingsWindowTest, ConnectionsFollowTheServerAndTheSetting) {
    auto& connections = tab<orv::ConnectionsSettingsViewController>();
    // A config.json without the key reads as refused.
    EXPECT_FALSE(app().settings().allowExternalMCP);
    EXPECT_EQ(connections.serverNote()->text(), "Only Orvenna’s own services can use this server.");
    EXPECT_EQ(connections.serverPath()->text(), *serverPath);
    EXPECT_TRUE(connections.externalServerCheckbox()->isEnabled());
    // Copying the path stays off until other apps are allowed to use the server, even though the
    // path is displayed.
    EXPECT_FALSE(connections.copyServerPathButton()->isEnabled());

    // One click must save the permission, enable the copy button and change the note.
    connections.externalServerCheckbox()->click();
    EXPECT_TRUE(onDisk().allowExternalMCP);
    EXPECT_TRUE(connections.copyServerPathButton()->isEnabled());
    EXPECT_EQ(connections.serverNote()->text(),
              "Other AI apps you connect can read your analytics, including sales and proceeds.");

    // Puts a different text on the clipboard first, so that the check below can pass only through
    // the button.
    QApplication::clipboard()->setText(QStringLiteral("something else"));
    connections.copyServerPathButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), *serverPath);
    EXPECT_EQ(connections.copyServerPathButton()->text(), "Copied");
    // The button says Copied for a while and then returns to its usual title; the wait allows up
    // to five seconds.
    EXPECT_TRUE(orvtest::waitUntil(
        [&] { return connections.copyServerPathButton()->text() == "Copy MCP Server Path"; }, 5000));

    // The path is now empty. The pane asks for it again when it next appears, so the test leaves
    // the tab and returns.
    serverPath.reset();
    window().selectTab(0);
    tab<orv::ConnectionsSettingsViewController>();
    EXPECT_EQ(connections.serverNote()->text(),
              "The read-only analytics server is missing. Reinstall Orvenna to restore it.");
    EXPECT_TRUE(connections.serverPath()->text().isEmpty());
    // With no server to allow, the checkbox is off limits although the permission is still stored
    // as granted.
    EXPECT_FALSE(connections.externalServerCheckbox()->isEnabled());
    EXPECT_FALSE(connections.copyServerPathButton()->isEnabled());
}

TEST_F(SettingsWindowTest, AccountsWarnSelectAndRemoveWithTheirApps) {
    orv::Account keyless = orvtest::makeAccount("Keyless");
    keyless.keyId.clear();
    orv::Account acme = orvtest::makeAccount("Acme");
    acme.listingKeyId = QStringLiteral("LISTING123");
    acme.keyAccess = QList<orv::ASCKeyAccess>{orv::ASCKeyAccess::analyticsReports};
    // Added first, so the account without a key is row 0 and Acme is row 1 in the checks below.
    app().addAccount(keyless);
    app().addAccount(acme);
    app().addApp(orvtest::makeApp("1", acme.id));
    // With two apps the removal question must say "2 apps".
    app().addApp(orvtest::makeApp("2", acme.id));
    window().show();
    auto& accounts = tab<orv::AccountsViewController>();
    QTableWidget* table = accounts.tableView();
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 0)->toolTip(),
              "This account has no API key, so nothing refreshes. Choose Edit… to add one.");
    EXPECT_TRUE(table->item(1, 0)->toolTip().isEmpty());
    EXPECT_EQ(table->item(1, 1)->text(), "issuer");

    // The keyring's "no key" text leads here: the window, this tab and its edit button, in order.
    EXPECT_TRUE(orv::KeychainStoreError::notFound().description().contains(
        window().windowTitle() + " \u203A " + window().tabTitle(1) + " \u203A " +
        accounts.editButton()->text() + " \u203A "));
    // Without a selection an account can be added, but there is none to edit or remove.
    EXPECT_TRUE(accounts.addButton()->isEnabled());
    EXPECT_FALSE(accounts.removeButton()->isEnabled());
    EXPECT_FALSE(accounts.editButton()->isEnabled());
    // An ID that is not in the list must leave nothing selected; falling back to some row could
    // lead to removing the wrong account.
    accounts.select(QUuid::createUuid());
    EXPECT_TRUE(table->selectedItems().isEmpty());
    window().selectTab(0);
    // Called from the General tab, so it has to switch the tab and select the account's row as
    // well.
    window().showAccounts(acme.id);
    EXPECT_EQ(window().currentTab(), 1);
    EXPECT_EQ(table->selectedItems().first()->row(), 1);
    EXPECT_TRUE(accounts.removeButton()->isEnabled());
    accounts.editButton()->click();
    accounts.chooseAppsButton()->click();
    // The whole log is compared, so the two buttons must have passed on the selected account, once
    // each and in this order.
    EXPECT_EQ(calls, (QStringList{"edit Acme", "apps Acme"}));

    accounts.removeButton()->click();
    QMessageBox* alert = shownAlert(QStringLiteral("RemoveAccountAlert"));
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Remove account “Acme”?");
    EXPECT_EQ(
        alert->informativeText(),
        "Its API keys will be removed from your keyring and cached analytics for 2 apps will be deleted.");
    // Cancel must leave both accounts in place; the removal is then started again from the same
    // selection.
    press(alert, "Cancel");
    EXPECT_EQ(app().accounts().size(), 2);

    accounts.removeButton()->click();
    press(shownAlert(QStringLiteral("RemoveAccountAlert")), "Remove");
    ASSERT_EQ(app().accounts().size(), 1);
    // The account's apps go with it, in memory here and, for the account itself, in the second
    // store read below.
    EXPECT_TRUE(app().apps(acme.id).isEmpty());
    EXPECT_EQ(makeStore(orv::DataStore::Program::agent)->accounts().size(), 1);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_TRUE(calls.contains("removed signal"));
    // The selected row has gone, so the button must be off again.
    EXPECT_FALSE(accounts.removeButton()->isEnabled());
}

// Lists the popup's entries as text, with "---" for a separator. Qt marks a separator by the word
// "separator" in its accessible description role, which is how it is told from an entry with an
// empty title.
QStringList items(QComboBox* popup) {
    QStringList list;
    for (int i = 0; i < popup->count(); ++i)
        list << (popup->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator"
                     ? "---"
                     : popup->itemText(i));
    return list;
}

// Picks an entry by its title and emits activated as a user's choice would. The ASSERT returns
// from this helper, not from the test, so a missing title is reported and the test goes on.
void choose(QComboBox* popup, const QString& title) {
    const int index = popup->findText(title);
    ASSERT_GE(index, 0) << title.toStdString();
    popup->setCurrentIndex(index);
    Q_EMIT popup->activated(index);
}

// Looks at the container's direct children and skips hidden ones, so a prompt that has been
// replaced but not yet deleted is not mistaken for the current one. Returns null when none is
// showing, which lets callers poll with it.
template <class Prompt>
Prompt* promptIn(QWidget* container) {
    for (auto* prompt : container->findChildren<Prompt*>(Qt::FindDirectChildrenOnly))
        if (!prompt->isHidden()) return prompt;
    return nullptr;
}

using orvtest::makeCatalog;

TEST_F(SettingsWindowTest, AgentsWithNothingInstalledOfferInstallPrompts) {
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    EXPECT_EQ(items(agents.popup()), (QStringList{"Claude Code (Not Installed)", "Codex (Not Installed)",
                                                  "OpenRouter (Not Installed)", "---", "None"}));
    // Nothing is saved yet, so the popup falls back to its first entry.
    EXPECT_EQ(agents.popup()->currentText(), "Claude Code (Not Installed)");
    for (QComboBox* popup : {agents.modelPopup(), agents.effortPopup()}) {
        EXPECT_EQ(items(popup), QStringList{"None available"});
        EXPECT_FALSE(popup->isEnabled());
    }
    auto* install = promptIn<orv::AIInstallPromptView>(agents.signInContainer());
    ASSERT_TRUE(install);
    EXPECT_FALSE(agents.signInContainer()->isHidden());

    // Picking a missing tool saves nothing; leaving the tab forgets the pick.
    choose(agents.popup(), "Codex (Not Installed)");
    // A tool that is not installed can be picked to see how to install it, but the stored choice
    // stays unset.
    EXPECT_FALSE(onDisk().aiBackend);
    orvtest::drainEvents();
    EXPECT_TRUE(promptIn<orv::AIInstallPromptView>(agents.signInContainer()));
    // Going to another tab and back rebuilds the choice from the settings, which hold no pick.
    window().selectTab(0);
    tab<orv::AgentsSettingsViewController>();
    EXPECT_EQ(agents.popup()->currentText(), "Claude Code (Not Installed)");

    // None is saved once and hides the area.
    choose(agents.popup(), "None");
    // The second pick is the same as the stored value, so it must neither save nor signal again;
    // the count of 1 below shows this.
    choose(agents.popup(), "None");
    EXPECT_EQ(onDisk().aiBackend, "none");
    EXPECT_EQ(calls.count("chosen none"), 1);
    orvtest::drainEvents();
    EXPECT_TRUE(agents.signInContainer()->isHidden());
}

// The Agents tab says which box the tools run in: a footnote where they have one, a warning where they
// can change everything, in the words AIToolSandbox gives for the box.
TEST_F(SettingsWindowTest, AgentsSayWhichBoxTheToolsRunInAndWarnWithoutOne) {
    using Status = orv::AIToolSandbox::Status;
    using Kind = orv::AIToolSandbox::Kind;
    // The three states are given by field position and differ in kind, which decides whether the
    // note or the warning shows.
    const Status states[] = {
        {Kind::bubblewrap, {}, 11, true, {}},
        {Kind::landlock,
         "bwrap: setting up uid map: Permission denied",
         2,
         false,
         {},
         true,
         "set kernel.unprivileged_userns_clone to 1"},
        {Kind::none, "bubblewrap is not installed (/usr/bin/bwrap)", 0, false, {}, false, {}},
    };
    for (const Status& state : states) {
        context.aiToolBox = [state] { return state; };
        // Drops the window of the state before, so the next window() call builds one from the
        // context with the new function.
        m_window.reset();
        window().show();
        auto& agents = tab<orv::AgentsSettingsViewController>();
        QLabel* note = nullptr;
        // The label has no object name to search for here, so it is found by its accessible name.
        for (QLabel* label : agents.findChildren<QLabel*>())
            if (label->accessibleName() == "AI tools' box") note = label;
        auto* warning = agents.findChild<orv::SetupNote*>("AIToolsUnboxed");
        // Both widgets exist in each state. What changes is which one is visible.
        ASSERT_TRUE(note && warning);
        const QString text = orv::AIToolSandbox::statusText(state);
        // The sentence arrives from a worker, so visibility is checked after the text has come.
        ASSERT_TRUE(orvtest::waitUntil([&] { return note->text() == text; }));
        // These two checks are opposites: for a given state exactly one of the note and the
        // warning may be visible.
        EXPECT_EQ(note->isVisible(), state.kind != Kind::none) << text.toStdString();
        EXPECT_EQ(warning->isVisible(), state.kind == Kind::none) << text.toStdString();
        EXPECT_EQ(warning->text(), text);
    }
}

// The Agents tab's "Privacy Policy" link takes the dark link colour when the appearance switches
// while the window is open, as in a window opened in dark.
TEST_F(SettingsWindowTest, ThePrivacyLinkFollowsALiveSwitchToDark) {
    const QPalette original = QApplication::palette();
    // The palette is shared by the whole application and is put back even if an ASSERT ends the
    // test early.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(original); });
    // Opens the Agents tab of the current window and returns its link label. It uses EXPECT
    // because gtest's ASSERT needs a function that returns void.
    const auto privacyLink = [this] {
        auto& agents = tab<orv::AgentsSettingsViewController>();
        QLabel* privacy = nullptr;
        for (QLabel* label : agents.findChildren<QLabel*>())
            if (label->accessibleName() == "Privacy Policy") privacy = label;
        EXPECT_TRUE(privacy);
        return privacy;
    };
    // The link's colour: the mean of the pixels much bluer than red.
    const auto linkColour = [](QLabel* label) {
        const QImage image = label->grab().toImage();
        long r = 0, g = 0, b = 0, n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A grey pixel of 90, 90, 90 has a difference of 0 and is skipped; a link pixel
                // with red 40 and blue 230 has 190 and is counted.
                if (c.blue() - c.red() < 120) continue;
                r += c.red(), g += c.green(), b += c.blue(), ++n;
            }
        // Without a matching pixel the result is an invalid colour, which also avoids dividing by
        // zero.
        return n ? QColor(int(r / n), int(g / n), int(b / n)) : QColor();
    };
    orv::AppearanceController::install(orv::Appearance::light);
    window().show();
    // This label is kept through the switch, so the same widget is drawn after the change to dark.
    QLabel* switched = privacyLink();
    orv::AppearanceController::install(orv::Appearance::dark);
    orvtest::drainEvents();
    // Read before the window is reset, because the reset deletes the label.
    const QColor live = linkColour(switched);
    m_window.reset();
    window().show();
    const QColor started = linkColour(privacyLink());
    // Without this check two invalid colours would compare equal and the test would pass without
    // having found a link.
    ASSERT_TRUE(started.isValid());
    EXPECT_EQ(live, started) << live.name().toStdString() << " " << started.name().toStdString();
}

TEST_F(SettingsWindowTest, AgentsSaveAnInstalledBackendAndShowOnlyTheLatestSignInAnswer) {
    installed = {orv::AIBackend::claude, orv::AIBackend::codex, orv::AIBackend::openRouter};
    // Codex is left out, so choosing it has to lead to a sign-in prompt.
    signedIn = {orv::AIBackend::claude};
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    EXPECT_EQ(items(agents.popup()).first(), "Claude Code");
    // Claude Code is active and signed in: the area stays hidden and the expired cards go.
    EXPECT_TRUE(orvtest::waitUntil([&] { return calls.contains("cards cleared"); }, 3000));
    EXPECT_TRUE(agents.signInContainer()->isHidden());

    // Three quick picks start checks that may still be running when the next begins. An answer for
    // Claude Code that arrives late must not replace the prompt for Codex.
    choose(agents.popup(), "Codex");
    choose(agents.popup(), "Claude Code");
    choose(agents.popup(), "Codex");
    EXPECT_EQ(onDisk().aiBackend, "codex");
    EXPECT_TRUE(orvtest::waitUntil(
        [&] { return promptIn<orv::AISignInPromptView>(agents.signInContainer()); }, 3000));
    orvtest::drainEvents();
    // Searches hidden children too, so the loop below can count how many prompts are showing at
    // once.
    const auto prompts = agents.signInContainer()->findChildren<orv::AISignInPromptView*>();
    int shown = 0;
    for (auto* prompt : prompts) shown += prompt->isHidden() ? 0 : 1;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(agents.signInPrompt(), promptIn<orv::AISignInPromptView>(agents.signInContainer()));
    EXPECT_TRUE(agents.signInPrompt()->findChildren<QLabel*>().size() > 0);
    bool codexMessage = false;
    // The text is compared with the message for Codex, which shows that the prompt belongs to the
    // last pick.
    for (QLabel* label : agents.signInPrompt()->findChildren<QLabel*>())
        codexMessage =
            codexMessage || label->text() == orv::AISignIn::notSignedInMessage(orv::AIBackend::codex);
    EXPECT_TRUE(codexMessage);
}

// A sign-in the box's runs can't use (Codex's in the keyring): the pane says what to do, as plain text.
TEST_F(SettingsWindowTest, AgentsSayWhatToDoForASignInTheBoxCantUse) {
    installed = {orv::AIBackend::codex};
    // Codex counts as signed in, so the note is the one reason for the area to be visible.
    signedIn = installed;
    // The path contains tags on purpose: shown as rich text they would disappear, so the label
    // must be set to plain text.
    codexNote = orv::AISignIn::keyringNote("~/.codex/<b>config</b>.toml");
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    QLabel* note = nullptr;
    // The lambda also stores the label it finds, so the checks below can use it once the wait
    // succeeds.
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return (note = agents.signInContainer()->findChild<QLabel*>("SignInNote")) != nullptr; },
        3000));
    EXPECT_EQ(note->text(), *codexNote);
    EXPECT_EQ(note->textFormat(), Qt::PlainText);
    EXPECT_FALSE(agents.signInContainer()->isHidden());
    // A note is not a request to sign in, so no prompt may stand beside it.
    EXPECT_EQ(agents.signInPrompt(), nullptr);
}

TEST_F(SettingsWindowTest, AgentsModelMenusFallBackAndKeepTheSavedEffortWithoutACatalogue) {
    installed = {orv::AIBackend::claude, orv::AIBackend::codex, orv::AIBackend::openRouter};
    signedIn = installed;
    SyncSettings settings = app().settings();
    settings.aiBackend = QStringLiteral("claude");
    // This level is not among the default ones, which makes it visible if the pane replaces the
    // saved value with one it can show.
    settings.aiReasoningEfforts.insert("claude", "minimal");
    app().updateSettings(settings);
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    // The discovery is counted even though it returns no catalogue. Draining the events then lets
    // the pane handle that answer.
    EXPECT_TRUE(orvtest::waitUntil([&] { return discoveries >= 1; }, 3000));
    orvtest::drainEvents();
    EXPECT_EQ(items(agents.modelPopup()), QStringList{"Claude Opus 5"});
    EXPECT_FALSE(agents.modelPopup()->isEnabled());
    // Without a catalogue the default levels stand in; the saved effort is not replaced.
    EXPECT_EQ(items(agents.effortPopup()), (QStringList{"Low", "Medium", "High", "XHigh", "Max"}));
    EXPECT_EQ(onDisk().aiReasoningEfforts.value("claude"), "minimal");

    // A catalogue without the saved model: it is offered as unavailable, selected.
    catalogs.insert(int(orv::AIBackend::codex), makeCatalog({"gpt-a", "gpt-b"}));
    settings = app().settings();
    settings.aiModels.insert("codex", "x/y");
    app().updateSettings(settings);
    choose(agents.popup(), "Codex");
    // The two models of the catalogue and the saved one that is not in it make three entries.
    EXPECT_TRUE(orvtest::waitUntil([&] { return agents.modelPopup()->count() == 3; }, 3000));
    EXPECT_EQ(agents.modelPopup()->currentText(), "x/y — Unavailable");
    EXPECT_EQ(onDisk().aiBackend, "codex");
    // The menu shows the model's title, while the setting must hold its ID.
    choose(agents.modelPopup(), "Model gpt-b");
    EXPECT_EQ(onDisk().aiModels.value("codex"), "gpt-b");
    choose(agents.effortPopup(), "High");
    // The menu says "High", but the value is saved in lower case.
    EXPECT_EQ(onDisk().aiReasoningEfforts.value("codex"), "high");
}

TEST_F(SettingsWindowTest, AgentsShowOneUsageCardPerBackendThatUsedTokensThisWeek) {
    // Set before the usage below is recorded.
    orv::AIUsageStore::setCurrentWriter(orv::AIUsageStore::Writer::ui);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    app().aiUsage().record(orv::AIUsage(5000, 1000), orv::AIBackend::codex, now.addDays(-3));
    // Thirty days old, so outside the week that the cards cover. Claude must get no card although
    // it has a record.
    app().aiUsage().record(orv::AIUsage(10, 0), orv::AIBackend::claude, now.addDays(-30));
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    ASSERT_TRUE(orvtest::waitUntil(
        [&] { return !agents.usageTable()->findChildren<orv::AIUsageCardView*>().isEmpty(); }, 3000));
    orvtest::drainEvents();
    const auto cards = agents.usageTable()->findChildren<orv::AIUsageCardView*>();
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards.first()->accessibleName(), "Codex usage");
    // Two steps up from the table, past the viewport, is the scroll area.
    QWidget* scroll = agents.usageTable()->parentWidget()->parentWidget();
    // A card inside a collapsed scroll area would exist without being seen, so the area's height
    // is checked too.
    EXPECT_GT(scroll->height(), 40);
}

// Finds a button by its exact title, including the ellipsis character where there is one, and
// passes over hidden buttons. Returns null when there is none, so it can be used inside a wait.
QPushButton* buttonTitled(QWidget* parent, const QString& title) {
    for (auto* button : parent->findChildren<QPushButton*>())
        if (button->text() == title && !button->isHidden()) return button;
    return nullptr;
}

TEST_F(SettingsWindowTest, OpenRouterKeyRowChangesAndRemovesTheKeyButKeepsTheBackend) {
    installed = {orv::AIBackend::claude, orv::AIBackend::codex, orv::AIBackend::openRouter};
    // Set before the window is built, so the pane's first check already finds a stored key.
    openRouterKey = true;
    SyncSettings settings = app().settings();
    settings.aiBackend = QStringLiteral("openrouter");
    app().updateSettings(settings);
    window().show();
    auto& agents = tab<orv::AgentsSettingsViewController>();
    QWidget* area = agents.signInContainer();
    ASSERT_TRUE(orvtest::waitUntil([&] { return buttonTitled(area, "Change API Key…") != nullptr; }, 3000));

    // A cancelled change puts the row back.
    buttonTitled(area, "Change API Key…")->click();
    EXPECT_EQ(calls.count("ask change"), 1);
    ASSERT_TRUE(orvtest::waitUntil([&] { return buttonTitled(area, "Remove API Key") != nullptr; }, 3000));

    buttonTitled(area, "Remove API Key")->click();
    QMessageBox* alert = shownAlert(QStringLiteral("RemoveOpenRouterKeyAlert"));
    ASSERT_TRUE(alert);
    // Cancelling the question must leave the key where it is.
    press(alert, "Cancel");
    EXPECT_TRUE(openRouterKey);
    // The button is looked up again instead of being kept, since the row may have been rebuilt.
    buttonTitled(area, "Remove API Key")->click();
    press(shownAlert(QStringLiteral("RemoveOpenRouterKeyAlert")), "Remove API Key");
    EXPECT_FALSE(openRouterKey);
    EXPECT_EQ(agents.openRouterModelButton()->text(), "Add an API key to load models");
    EXPECT_FALSE(agents.openRouterModelButton()->isEnabled());
    // Removing the key signs the user out of OpenRouter but does not change the chosen backend, so
    // the pane goes on to offer adding a key.
    EXPECT_EQ(onDisk().aiBackend, "openrouter");
    EXPECT_TRUE(orvtest::waitUntil([&] { return agents.signInPrompt() != nullptr; }, 3000));
    EXPECT_TRUE(buttonTitled(area, "Add API Key…"));
}

// Walks the widgets of each tab as they stand with nothing installed and no accounts, the
// fixture's starting state.
TEST_F(SettingsWindowTest, EveryControlIsNamedAndReachableByTab) {
    window().show();
    for (int index = 0; index < window().tabCount(); ++index) {
        window().selectTab(index);
        for (QWidget* widget : window().tab(index)->findChildren<QWidget*>()) {
            // Widgets that cannot take the focus or are not shown are outside this rule.
            if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(&window())) continue;
            // An editable popup contains a line edit of its own. The popup around it is what
            // carries the name, so the inner field is skipped.
            if (qobject_cast<QLineEdit*>(widget) && widget->parent() &&
                qobject_cast<QComboBox*>(widget->parent()))
                continue;
            // The accessible name comes first, and a button's own text stands in when that is
            // empty.
            QString name = widget->accessibleName();
            if (auto* button = qobject_cast<QAbstractButton*>(widget); name.isEmpty() && button)
                name = button->text();
            // A label's own text is what screen readers announce.
            if (auto* label = qobject_cast<QLabel*>(widget); name.isEmpty() && label) name = label->text();
            // Qt gives this object name to the viewport inside a scroll area, which is not a
            // control a user would look for by name.
            const bool viewport = widget->objectName() == "qt_scrollarea_viewport";
            EXPECT_TRUE(viewport || !name.isEmpty())
                << window().tabTitle(index).toStdString() << ": " << widget->metaObject()->className() << " "
                << widget->objectName().toStdString()
                << (qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text().toStdString() : "");
            // Buttons and popups must be reachable with Tab; a focus policy of click alone would
            // fail. Other widgets need just a name.
            if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
                EXPECT_TRUE(widget->focusPolicy() & Qt::TabFocus) << name.toStdString();
            }
        }
    }
}

}  // namespace

#include "SettingsWindowTest.moc"
