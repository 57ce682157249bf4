// The onboarding flow driven through its navigation bar with recording operations, and its window.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>
#include <atomic>
#include <memory>

#include "Services/AI/AIModelDiscovery.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/BinaryResolver.h"
#include "app/ViewControllers/Onboarding/OnboardingViewController.h"
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/ComboBoxAccessible.h"
#include "app/Views/Common/TintedView.h"
#include "support/FakeAITools.h"
#include "support/LogCapture.h"
#include "support/RecordTestSupport.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

using orv::Analytics;
using orv::OnboardingViewController;
using Page = OnboardingViewController::Page;
using orv::AIBackend;
using orv::AIModelCatalog;
using orv::AIModelChoice;
using SignInState = OnboardingViewController::AISignInState;

namespace {

// Everything onboarding asks of the outside world, recorded; answers are the test's to give.
struct Recorder {
    // One log for operations and signals alike: send appends the signal's name here as well as the
    // full text to signalsSent, so a test can check whether a signal goes out before or after an
    // operation. Tests that care only for operations remove the signal names first.
    QStringList calls;
    QStringList signalsSent;
    // The controller's clock. It stands still until a test moves it, so durations are exact:
    // adding 4500 ms between two pages gives a page time of 4.5 seconds, however long the test
    // really took.
    QDateTime now{QDate(2026, 4, 1), QTime(10, 0), Qt::UTC};
    bool storedLaunchAtLogin = true;
    // The data store as the connect page sees it.
    int accounts = 1;
    // One account and one app by default, which lets Continue leave the connect page in tests that
    // only pass through it.
    int apps = 1;
    // Set when the controller subscribes through observeConfiguration. A test changes accounts or
    // apps first and calls this afterwards, because the page reads the counts again during the
    // call.
    std::function<void()> configurationChanged;
    // Without a value the question is recorded but left unanswered, so a controller that asked
    // would stay on the background page.
    std::optional<OnboardingViewController::LaunchAtLoginConfirmationChoice> confirmation;
    // Permission requests stay open here until answer() takes the oldest, so a test can act while
    // one is running or answer after the user has moved on.
    QList<OnboardingViewController::NotificationCompletion> pendingRequests;

    // The AI tools as the ai page sees them. Status and discovery answers run on workers; a gate
    // holds a backend's answer until the test releases it.
    QList<AIBackend> installed{AIBackend::claude};
    orv::SyncSettings settings;
    int settingsWrites = 0;
    bool openRouterKey = true;
    // Keyed by the enum value. A backend without an entry counts as signed in, as the
    // aiSignInStatus lambda shows, so only tests about sign-in have to fill this.
    std::map<AIBackend::Value, std::optional<orv::AISignIn::Status>> statuses;
    std::map<AIBackend::Value, std::optional<AIModelCatalog>> discovered;
    // Each check takes one permit from its backend's semaphore, which starts with none. Releasing
    // one permit lets one check answer; releasing ten lets later checks through as well.
    std::map<AIBackend::Value, std::shared_ptr<QSemaphore>> statusGates;
    // Atomic because workers count here while the test reads, and held by a shared pointer so that
    // a worker which outlives its controller still has a counter to write to.
    std::shared_ptr<std::atomic<int>> discoveries = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> statusChecks = std::make_shared<std::atomic<int>>(0);
    QList<std::pair<AIBackend, std::function<void(bool)>>> signInQuestions;
    // What the prompt's sign-in answers: an error text, or none for success.
    std::optional<QString> signInError;
    qsw::UserDefaults* defaults = nullptr;
    void gate(AIBackend backend) { statusGates[backend] = std::make_shared<QSemaphore>(0); }

    // Builds the controller's view of the outside. Most lambdas capture this and see later changes
    // to the recorder at once. The status, discovery and sign-in lambdas copy their answers
    // instead, so a test must set statuses, discovered, the gates and signInError before calling
    // this; later changes reach only controllers built from a new call.
    OnboardingViewController::Operations operations() {
        OnboardingViewController::Operations ops;
        ops.now = [this] { return now; };
        ops.launchesAtLogin = [this] { return storedLaunchAtLogin; };
        ops.setLaunchesAtLogin = [this](bool on) {
            calls << QStringLiteral("setLaunchesAtLogin(%1)").arg(on ? "true" : "false");
        };
        ops.confirmLaunchAtLoginChoice = [this](auto done) {
            calls << "confirm";
            if (confirmation) done(*confirmation);
        };
        ops.requestNotificationAuthorization = [this](QObject*,
                                                      OnboardingViewController::NotificationCompletion done) {
            calls << "request";
            pendingRequests << done;
        };
        ops.setNotificationsEnabled = [this](bool on) {
            calls << QStringLiteral("setNotificationsEnabled(%1)").arg(on ? "true" : "false");
        };
        ops.openNotificationSettings = [this] { calls << "openNotificationSettings"; };
        ops.installDemoApp = [this] { calls << "installDemoApp"; };
        ops.send = [this](Analytics::Signal signal, const QMap<QString, QString>& parameters,
                          std::optional<double> value) {
            // The text is the signal's name, then its parameters in key order, since a QMap is
            // sorted, then the value after @, for example "Onboarding.pageLeft direction=back
            // page=connect @1".
            QString text = Analytics::name(signal);
            for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
                text += " " + it.key() + "=" + it.value();
            if (value) text += QStringLiteral(" @%1").arg(*value);
            signalsSent << text;
            calls << Analytics::name(signal);
        };
        ops.recordQuit = [this](const QString& page, double seconds) {
            calls << QStringLiteral("recordQuit(%1, %2)").arg(page).arg(seconds);
        };
        ops.accountCount = [this] { return accounts; };
        ops.trackedAppCount = [this] { return apps; };
        // There is a first account exactly when the count isn't zero, so the two answers can't
        // contradict each other.
        ops.firstAccount = [this]() -> std::optional<orv::Account> {
            if (accounts == 0) return std::nullopt;
            orv::Account first;
            first.name = "First";
            return first;
        };
        ops.presentAddAccount = [this](QWidget*, auto onAdded) {
            calls << "presentAddAccount";
            addedHandler = onAdded;
        };
        ops.presentAppPicker = [this](QWidget*, const orv::Account& account,
                                      const std::optional<QList<orv::ASCApp>>& list,
                                      std::function<void()> onSaved) {
            // "load" stands for a missing list, where the picker has to fetch the apps itself; a
            // number is the size of the list the caller already had.
            calls << QStringLiteral("presentAppPicker(%1, %2)")
                         .arg(account.name)
                         .arg(list ? QString::number(list->size()) : QStringLiteral("load"));
            savedHandler = onSaved;
        };
        ops.observeConfiguration = [this](QObject*, std::function<void()> changed) {
            configurationChanged = changed;
        };
        ops.installedAIBackends = [this] { return installed; };
        ops.resolveAIExecutable = [this](AIBackend backend) -> std::optional<QString> {
            if (!installed.contains(backend)) return std::nullopt;
            return "/fake/" + backend.cliName();
        };
        // The captures copy the answers and share the counter, so the worker doesn't touch the
        // recorder while the test changes it. A backend without an entry gives nullopt, as a
        // discovery that found nothing would.
        ops.discoverModelCatalog = [answers = discovered, count = discoveries](AIBackend backend,
                                                                               const QString&) {
            ++*count;
            const auto found = answers.find(backend);
            return found == answers.end() ? std::nullopt : found->second;
        };
        // The count goes up before the gate, so a check that is being held has already been
        // counted. The map is a copy, but its semaphores are shared with the test, which can
        // therefore still release them.
        ops.aiSignInStatus = [answers = statuses, gates = statusGates, count = statusChecks](
                                 AIBackend backend) -> std::optional<orv::AISignIn::Status> {
            ++*count;
            if (const auto gate = gates.find(backend); gate != gates.end()) gate->second->acquire();
            const auto found = answers.find(backend);
            if (found == answers.end()) return orv::AISignIn::Status{true, std::nullopt};
            return found->second;
        };
        ops.hasOpenRouterKey = [this] { return openRouterKey; };
        ops.confirmAISignIn = [this](AIBackend backend, std::function<void(bool)> answer) {
            calls << "confirmAISignIn(" + backend.rawValue() + ")";
            signInQuestions.append({backend, answer});
        };
        ops.aiSignInActions.signIn =
            [error = signInError](AIBackend, std::function<void(const QString&)>) -> std::optional<QString> {
            return error;
        };
        ops.clearCredentialsExpiredCards = [this] { calls << "clearCredentialsExpiredCards"; };
        ops.settings = [this] { return settings; };
        ops.updateSettings = [this](const orv::SyncSettings& changed) {
            settings = changed;
            ++settingsWrites;
        };
        // Null in the plain fixture; OnboardingAIPageTest points it at a file of its own so that
        // catalogues and recent models can be stored and read back.
        ops.defaults = defaults;
        return ops;
    }
    // Answers the oldest open request. The request leaves the list before its callback runs, so a
    // callback that makes a new request finds the list in order. A failing ASSERT leaves only this
    // helper, and the calling test goes on.
    void answer(std::optional<OnboardingViewController::NotificationAnswer> answer) {
        ASSERT_FALSE(pendingRequests.isEmpty());
        pendingRequests.takeFirst()(answer);
    }
    // Returns what was sent since the last call and empties the list, so each expectation covers
    // only the steps taken since the one before.
    QStringList takeSignals() { return std::exchange(signalsSent, {}); }
    std::function<void(const orv::Account&, const QList<orv::ASCApp>&)> addedHandler;
    std::function<void()> savedHandler;
    QStringList takeCalls() { return std::exchange(calls, {}); }
};

class OnboardingTest : public ::testing::Test {
protected:
    // recorder is declared before controller, and that order matters: it is constructed first, so
    // operations() has an object to capture, and destroyed last, after the controller that holds
    // lambdas pointing into it.
    OnboardingTest() : controller(std::make_unique<OnboardingViewController>(recorder.operations())) {}

    OnboardingViewController& c() { return *controller; }
    // Visible, title, enabled of a button.
    static QString state(QPushButton* button) {
        // isVisibleTo asks whether the button would show if its parent did, so hidden buttons are
        // told apart even in tests that don't show the window.
        if (!button->isVisibleTo(button->parentWidget())) return QStringLiteral("hidden");
        return button->text() + (button->isEnabled() ? "" : " (disabled)");
    }
    QString thankYouBody() {
        // Looked up on each call because showing a page replaces its view; a page without this
        // label gives an empty string instead of a null access.
        auto* label = c().pageView()->findChild<QLabel*>("onboarding.thankYouBody");
        return label ? label->text() : QString();
    }
    // Continue on the ai page once its sign-in check has answered.
    void passAIPage() {
        // The sign-in check runs on a worker, so Continue is off until the answer comes back
        // through the event loop. QTRY_VERIFY keeps that loop running while it waits, which a
        // plain check wouldn't do.
        ASSERT_EQ(c().page(), Page::ai);
        QTRY_VERIFY(c().continueButton()->isEnabled());
        c().continueForward();
    }
    // Walks from welcome to notifications by Continue. This needs a tracked app, an installed tool
    // that is signed in, and launch at login stored as on, so that no question comes up on the
    // way. The calls and signals of the walk are dropped, so the caller starts with empty logs.
    void goToNotifications() {
        c().continueForward();
        c().continueForward();
        passAIPage();
        c().continueForward();
        ASSERT_EQ(c().page(), Page::notifications);
        recorder.takeCalls();
        recorder.takeSignals();
    }

    Recorder recorder;
    std::unique_ptr<OnboardingViewController> controller;
};

}  // namespace

// Building the controller in the fixture is enough to show the welcome page, so its signal is
// waiting before the test does anything.
TEST_F(OnboardingTest, FirstPageIsShownWithoutALeaveSignal) {
    EXPECT_EQ(c().page(), Page::welcome);
    EXPECT_TRUE(c().hasShownPage());
    EXPECT_EQ(recorder.takeSignals(), QStringList{"Onboarding.pageShown page=welcome"});
}

// The navigation bar of every page this build has, and where each button leads.
TEST_F(OnboardingTest, NavigationBarAndButtonsOfEveryPage) {
    struct Expected {
        Page page;
        const char* back;
        const char* skip;
        const char* next;
    };
    // The ai row is read right after show, before the event loop can deliver the sign-in answer,
    // which is why Continue is still disabled there. The connect row has Continue enabled because
    // the recorder tracks one app.
    const Expected table[] = {
        {Page::welcome, "hidden", "hidden", "Get Started"},
        {Page::connect, "Back", "Skip for Now", "Continue"},
        {Page::ai, "Back", "Skip for Now", "Continue (disabled)"},
        {Page::background, "Back", "hidden", "Continue"},
        {Page::notifications, "Back", "Not Now", "Enable Notifications"},
        {Page::thankYou, "hidden", "Add Demo App Now", "Finish"},
    };
    for (const Expected& row : table) {
        SCOPED_TRACE(OnboardingViewController::pageName(row.page).toStdString());
        c().show(row.page, false);
        EXPECT_EQ(state(c().backButton()), row.back);
        EXPECT_EQ(state(c().skipButton()), row.skip);
        EXPECT_EQ(state(c().continueButton()), row.next);
        // The titles change from page to page and the accessible names have to follow, or a screen
        // reader would announce the button of an earlier page.
        for (QPushButton* button : {c().backButton(), c().skipButton(), c().continueButton()})
            EXPECT_EQ(button->accessibleName(), button->text());
    }
    EXPECT_EQ(c().backButton()->objectName(), "onboarding.back");
    EXPECT_EQ(c().skipButton()->objectName(), "onboarding.skip");
    EXPECT_EQ(c().continueButton()->objectName(), "onboarding.continue");

    // Back from each page, passing over the pages this build does not have.
    const std::pair<Page, Page> back[] = {
        {Page::connect, Page::welcome},        {Page::ai, Page::connect},
        {Page::background, Page::ai},          {Page::notifications, Page::background},
        {Page::thankYou, Page::notifications}, {Page::welcome, Page::welcome}};
    // goBack is called directly, so pages whose Back button is hidden are covered too: thankYou
    // goes to notifications, and welcome stays where it is.
    for (const auto& [from, to] : back) {
        c().show(from, false);
        c().goBack();
        EXPECT_EQ(c().page(), to) << OnboardingViewController::pageName(from).toStdString();
    }
    // Skip where the button is hidden does nothing.
    for (Page page : {Page::welcome, Page::background}) {
        c().show(page, false);
        c().skip();
        EXPECT_EQ(c().page(), page);
    }
}

TEST_F(OnboardingTest, PageChangesSendLeaveAndShowSignals) {
    // Drops the signal that the welcome page sent when the fixture built the controller.
    recorder.takeSignals();
    // Page times are reported in whole seconds, rounded: 4500 ms becomes 5 and the 1400 ms further
    // down become 1. The second figure also shows that counting starts again on each page, since
    // the 5900 ms in all would give 6.
    recorder.now = recorder.now.addMSecs(4500);
    c().continueForward();
    EXPECT_EQ(c().page(), Page::connect);
    EXPECT_EQ(recorder.takeSignals(), (QStringList{"Onboarding.pageLeft direction=forward page=welcome @5",
                                                   "Onboarding.pageShown page=connect"}));
    recorder.now = recorder.now.addMSecs(1400);
    c().goBack();
    EXPECT_EQ(recorder.takeSignals(), (QStringList{"Onboarding.pageLeft direction=back page=connect @1",
                                                   "Onboarding.pageShown page=welcome"}));
    // The page on screen again: rebuilt, no signals.
    QWidget* before = c().pageView();
    c().show(Page::welcome, true);
    EXPECT_NE(c().pageView(), before);
    EXPECT_TRUE(recorder.takeSignals().isEmpty());
}

TEST_F(OnboardingTest, ReturnPressesContinue) {
    c().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c()));
    QTest::keyClick(&c(), Qt::Key_Return);
    EXPECT_EQ(c().page(), Page::connect);
    QTest::keyClick(&c(), Qt::Key_Return);
    EXPECT_EQ(c().page(), Page::ai);
    QTRY_VERIFY(c().continueButton()->isEnabled());
    QTest::keyClick(&c(), Qt::Key_Return);
    EXPECT_EQ(c().page(), Page::background);
    // Still Continue when another control has the focus.
    c().launchAtLoginCheckbox()->setFocus();
    // The key goes to the checkbox and not to the window, so this covers the way a Return travels
    // from a control of the page to Continue.
    QTest::keyClick(c().launchAtLoginCheckbox(), Qt::Key_Return);
    EXPECT_EQ(c().page(), Page::notifications);
    // Disabled while a permission request runs: Return does nothing.
    c().continueForward();
    QTest::keyClick(&c(), Qt::Key_Return);
    // The one request comes from continueForward; a second entry would mean that Return had
    // started another.
    EXPECT_EQ(recorder.pendingRequests.size(), 1);
}

// On a focused button Return presses that button, as Space does, so the keyboard alone leaves the
// connect page while Continue is off: the connect button opens the add-account sheet, Skip for Now
// goes on, Back goes back.
TEST_F(OnboardingTest, ReturnPressesTheFocusedButton) {
    // With no account and no app Continue is off on the connect page, so whatever Return does in
    // this test comes from the focused button.
    recorder.accounts = 0;
    recorder.apps = 0;
    c().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c()));
    struct Case {
        const char* name;
        QPushButton* button;
        QStringList calls;
        Page page;
    };
    // The buttons are looked up once, before the connect page is shown, and used after several
    // page changes, so they have to be the same objects throughout.
    const Case cases[] = {
        {"the connect button", c().connectButton(), {"presentAddAccount"}, Page::connect},
        {"Skip for Now", c().findChild<QPushButton*>("onboarding.skip"), {}, Page::ai},
        {"Back", c().findChild<QPushButton*>("onboarding.back"), {}, Page::welcome},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Each case starts from the connect page again, because Skip for Now and Back leave it.
        c().show(Page::connect, false);
        orvtest::drainEvents();  // the new page's controls show
        ASSERT_FALSE(c().continueButton()->isEnabled());
        recorder.takeCalls();
        ASSERT_TRUE(test.button);
        test.button->setFocus(Qt::TabFocusReason);
        // Focus can be refused, for instance while a widget is hidden. Checking it here keeps such
        // a failure from looking like a wrong reaction to Return.
        ASSERT_TRUE(test.button->hasFocus());
        QTest::keyClick(test.button, Qt::Key_Return);
        // Page signals land in calls as well; the filter keeps only the sheets, whose names begin
        // with "present".
        EXPECT_EQ(recorder.takeCalls().filter("present"), test.calls);
        EXPECT_EQ(c().page(), test.page);
    }
}

TEST_F(OnboardingTest, LaunchAtLoginChoices) {
    struct Case {
        const char* name;
        bool stored;
        bool uncheck;
        std::optional<OnboardingViewController::LaunchAtLoginConfirmationChoice> confirmation;
        QStringList calls;
        QString choice;
    };
    using Choice = OnboardingViewController::LaunchAtLoginConfirmationChoice;
    // The last row needs no click: a box that starts unchecked because the setting is off leads to
    // the same question as one that was just unchecked. The lists also fix the order, which is the
    // question, the signal and then the setting.
    const Case cases[] = {
        {"kept", true, false, std::nullopt, {"Onboarding.launchAtLogin", "setLaunchesAtLogin(true)"}, "kept"},
        {"unchecked, then kept after the warning",
         true,
         true,
         Choice::keepEnabled,
         {"confirm", "Onboarding.launchAtLogin", "setLaunchesAtLogin(true)"},
         "keptAfterWarning"},
        {"unchecked and confirmed",
         true,
         true,
         Choice::continueDisabled,
         {"confirm", "Onboarding.launchAtLogin", "setLaunchesAtLogin(false)"},
         "disabled"},
        {"stored off, confirmed",
         false,
         false,
         Choice::continueDisabled,
         {"confirm", "Onboarding.launchAtLogin", "setLaunchesAtLogin(false)"},
         "disabled"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        recorder.storedLaunchAtLogin = row.stored;
        recorder.confirmation = row.confirmation;
        c().show(Page::background, false);
        EXPECT_EQ(c().launchAtLoginCheckbox()->isChecked(), row.stored);
        if (row.uncheck) c().launchAtLoginCheckbox()->setChecked(false);
        // Whatever showing the page and unchecking the box recorded is dropped, so the calls below
        // come from Continue alone.
        recorder.takeCalls();
        recorder.takeSignals();
        c().continueForward();
        QStringList calls = recorder.takeCalls();
        // The page signals are the same in each row, so they are taken out here rather than
        // repeated in the table.
        calls.removeAll("Onboarding.pageLeft");
        calls.removeAll("Onboarding.pageShown");
        EXPECT_EQ(calls, row.calls);
        EXPECT_EQ(recorder.takeSignals().first(), "Onboarding.launchAtLogin choice=" + row.choice);
        EXPECT_EQ(c().page(), Page::notifications);
        // Keeping the setting after the warning has to tick the box again, or the page would
        // contradict what was stored.
        if (row.confirmation == Choice::keepEnabled) {
            EXPECT_TRUE(c().launchAtLoginCheckbox()->isChecked());
        }
    }
    // Back on the page the box shows what is stored, not what was last clicked.
    recorder.storedLaunchAtLogin = true;
    c().show(Page::background, false);
    c().launchAtLoginCheckbox()->setChecked(false);
    // Leaves by show and not by Continue, so the unchecked box isn't committed and the stored
    // value is what counts on the way back.
    c().show(Page::notifications, false);
    c().goBack();
    EXPECT_TRUE(c().launchAtLoginCheckbox()->isChecked());
}

TEST_F(OnboardingTest, NotificationAnswers) {
    struct Case {
        const char* name;
        std::optional<OnboardingViewController::NotificationAnswer> answer;
        QString result;
        Page page;
        QStringList calls;
        bool notifySentence;
    };
    // The answer's first flag says whether notifications are allowed, the second whether they had
    // been turned off earlier. A yes or no at the prompt writes the setting and moves on; the
    // other two outcomes write nothing and stay on the page. The error row has to stay last,
    // because the checks after the loop read the page it leaves behind.
    const Case cases[] = {
        {"allowed",
         OnboardingViewController::NotificationAnswer{true, false},
         "allowed",
         Page::thankYou,
         {"setNotificationsEnabled(true)"},
         true},
        {"declined at the prompt",
         OnboardingViewController::NotificationAnswer{false, false},
         "denied",
         Page::thankYou,
         {"setNotificationsEnabled(false)"},
         false},
        {"turned off earlier",
         OnboardingViewController::NotificationAnswer{false, true},
         "previouslyDenied",
         Page::notifications,
         {},
         false},
        {"the agent could not be asked", std::nullopt, "error", Page::notifications, {}, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row gets a new controller, since the page and the button state left by the row
        // before would change what Continue does.
        controller = std::make_unique<OnboardingViewController>(recorder.operations());
        recorder.pendingRequests.clear();
        goToNotifications();
        c().continueForward();
        c().continueForward();  // a second press while the first request runs starts nothing
        EXPECT_EQ(recorder.pendingRequests.size(), 1);
        EXPECT_FALSE(c().continueButton()->isEnabled());
        recorder.answer(row.answer);
        QStringList calls = recorder.takeCalls();
        calls.removeAll("request");
        calls.removeAll("Onboarding.notifications");
        calls.removeAll("Onboarding.pageLeft");
        calls.removeAll("Onboarding.pageShown");
        EXPECT_EQ(calls, row.calls);
        // The result is sent before the page signals, so it is the first one since
        // goToNotifications emptied the list.
        EXPECT_EQ(recorder.takeSignals().first(), "Onboarding.notifications result=" + row.result);
        EXPECT_EQ(c().page(), row.page);
        EXPECT_FALSE(c().isRequestingNotificationAuthorization());
        if (row.page == Page::thankYou) {
            // The sentence about notifications follows only an allowed answer. After a refusal the
            // body ends with the import time, because the recorder still tracks one app.
            EXPECT_EQ(thankYouBody().endsWith(" Orvenna will notify you when your first data arrives."),
                      row.notifySentence);
            if (!row.notifySentence) {
                EXPECT_TRUE(thankYouBody().endsWith("4 days."));
            }
        }
    }
    // After an error the page is usable again with the red text.
    EXPECT_EQ(c().notificationStatus()->text(), "Couldn’t ask for permission. Try again, or choose Not Now.");
    EXPECT_EQ(state(c().continueButton()), "Enable Notifications");
}

// Turned off for the agent: Continue opens the settings, and coming back after allowing them there
// moves on by itself.
TEST_F(OnboardingTest, PreviouslyDeniedThenAllowedInSettings) {
    goToNotifications();
    c().continueForward();
    // This is the answer for notifications that were turned off earlier; it changes Continue from
    // a permission request into the way to the settings.
    recorder.answer(OnboardingViewController::NotificationAnswer{false, true});
    EXPECT_EQ(state(c().continueButton()), "Open Notification Settings");
    EXPECT_TRUE(c().notificationStatus()->text().startsWith("Notifications are off for Orvenna."));
    recorder.takeCalls();
    c().continueForward();
    // Pressing Continue now opens the settings and makes no request. The permission is asked for
    // again when the application becomes active.
    EXPECT_EQ(recorder.takeCalls(), QStringList{"openNotificationSettings"});

    // Still off when the user comes back: nothing changes.
    c().appDidBecomeActive();
    // Becoming active has started a new request, and Continue stays off until that one is
    // answered.
    EXPECT_FALSE(c().continueButton()->isEnabled());
    c().appDidBecomeActive();  // no second request while one runs
    EXPECT_EQ(recorder.pendingRequests.size(), 1);
    recorder.answer(OnboardingViewController::NotificationAnswer{false, true});
    EXPECT_EQ(c().page(), Page::notifications);
    EXPECT_EQ(state(c().continueButton()), "Open Notification Settings");

    recorder.takeSignals();
    c().appDidBecomeActive();
    recorder.answer(OnboardingViewController::NotificationAnswer{true, false});
    EXPECT_EQ(c().page(), Page::thankYou);
    EXPECT_TRUE(c().notificationsEnabled());
    // The answer is the same as for a yes at the prompt, but it is reported as allowedInSettings
    // because an earlier answer had found notifications turned off.
    EXPECT_EQ(recorder.takeSignals().first(), "Onboarding.notifications result=allowedInSettings");
    EXPECT_TRUE(thankYouBody().endsWith("arrives."));
}

TEST_F(OnboardingTest, NotNowAndLateAnswers) {
    goToNotifications();
    // Not Now stores the refusal first and reports it afterwards. The list has no "request", so
    // nobody is asked for permission on this path.
    c().skip();
    EXPECT_EQ(recorder.takeCalls(), (QStringList{"setNotificationsEnabled(false)", "Onboarding.notifications",
                                                 "Onboarding.pageLeft", "Onboarding.pageShown"}));
    EXPECT_EQ(c().page(), Page::thankYou);

    // An answer that arrives after the user left the page changes no page.
    c().goBack();
    // Starts a request, and the next line leaves the page while it is open. The late yes is then
    // dropped whole: it changes neither the page nor the stored setting, as the empty call list
    // shows.
    c().continueForward();
    c().goBack();
    EXPECT_EQ(c().page(), Page::background);
    recorder.takeCalls();
    recorder.answer(OnboardingViewController::NotificationAnswer{true, false});
    EXPECT_EQ(c().page(), Page::background);
    EXPECT_TRUE(recorder.takeCalls().isEmpty());

    // ... or after the controller is gone.
    c().continueForward();
    c().continueForward();
    recorder.takeCalls();
    // The recorder still holds the callback after the controller is destroyed, so calling it must
    // have no effect.
    controller.reset();
    recorder.answer(OnboardingViewController::NotificationAnswer{true, false});
    EXPECT_TRUE(recorder.takeCalls().isEmpty());
}

// The thank-you page promises reports only when something is tracked; a user who skipped adding an
// account is told where to add one.
TEST_F(OnboardingTest, TheThankYouPageSaysWhatIsTrue) {
    struct Case {
        int apps;
        bool notifications;
        QString lead;
        QString body;
    };
    const QString notify = " Orvenna will notify you when your first data arrives.";
    // The first two rows differ only in the notifications answer, which adds one sentence to the
    // same body. The third has no app, so it promises no reports on the way and explains where to
    // add an account.
    const Case cases[] = {
        {1, false, "Orvenna is already fetching your first reports from Apple.",
         "Your first analytics should appear in 24-48 hours. Importing all available history can take up to "
         "4 "
         "days."},
        {1, true, "Orvenna is already fetching your first reports from Apple.",
         "Your first analytics should appear in 24-48 hours. Importing all available history can take up to "
         "4 "
         "days." +
             notify},
        {0, false, "No App Store Connect account is connected yet.",
         "Add an account any time with File › Add Account… and choose its apps. Their first analytics appear "
         "24-48 hours later."},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.apps);
        // The number of accounts follows the number of apps, so 0 means that there is no account
        // either. Both are set before the new controller can read them.
        recorder.apps = row.apps;
        recorder.accounts = row.apps;
        controller = std::make_unique<OnboardingViewController>(recorder.operations());
        c().continueForward();
        c().skip();  // past the connect page, with or without an account
        passAIPage();
        c().continueForward();
        ASSERT_EQ(c().page(), Page::notifications);
        // Both ways out of the notifications page lead to the thank-you page, but only the allowed
        // one adds the sentence about notifying.
        if (row.notifications) {
            c().continueForward();
            recorder.answer(OnboardingViewController::NotificationAnswer{true, false});
        } else {
            c().skip();
        }
        ASSERT_EQ(c().page(), Page::thankYou);
        auto* lead = c().pageView()->findChild<QLabel*>("onboarding.thankYouLead");
        ASSERT_TRUE(lead);
        EXPECT_EQ(lead->text(), row.lead);
        EXPECT_EQ(thankYouBody(), row.body);
    }
}

TEST_F(OnboardingTest, FinishingOnce) {
    struct Case {
        const char* name;
        bool addDemo;
        QStringList calls;
    };
    const Case cases[] = {
        {"Finish", false, {"Onboarding.finished", "onFinished"}},
        {"Add Demo App Now",
         true,
         {"installDemoApp", "Demo.added.onboarding", "Onboarding.finished", "onFinished"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        controller = std::make_unique<OnboardingViewController>(recorder.operations());
        // The finished signal goes into the same log as the operations, so its place is checked
        // too: the demo app is installed and reported before the finish, and listeners hear of the
        // finish last.
        QObject::connect(&c(), &OnboardingViewController::finished,
                         [this] { recorder.calls << "onFinished"; });
        c().show(Page::thankYou, false);
        recorder.takeCalls();
        recorder.takeSignals();
        recorder.now = recorder.now.addSecs(95);
        // The second click must do nothing, or the demo app would be installed twice and listeners
        // would hear of two finishes.
        for (int press = 0; press < 2; ++press)
            row.addDemo ? c().skipButton()->click() : c().continueButton()->click();
        EXPECT_EQ(recorder.takeCalls(), row.calls);
        // addedDemo tells the two ways out apart, and 95 is the number of seconds the clock was
        // moved on after this row's controller was built.
        EXPECT_EQ(recorder.takeSignals().last(),
                  QStringLiteral("Onboarding.finished addedDemo=%1 @95").arg(row.addDemo ? "true" : "false"));
        EXPECT_TRUE(c().isFinished());
        // Quitting after finishing records nothing.
        c().appWillTerminate();
        EXPECT_TRUE(recorder.takeCalls().isEmpty());
    }
}

TEST_F(OnboardingTest, QuittingMidwayIsRecorded) {
    goToNotifications();
    // 12600 ms are recorded as 13, rounded like the page times. Quitting goes through recordQuit
    // alone: a signal sent as well would show up in the same list.
    recorder.now = recorder.now.addMSecs(12600);
    c().appWillTerminate();
    EXPECT_EQ(recorder.takeCalls(), QStringList{"recordQuit(notifications, 13)"});
}

// Without an answer of its own the controller asks with its alert, as a sheet on the window.
TEST_F(OnboardingTest, TheBuiltInAlertAsksBeforeGoingOnWithoutLaunchAtLogin) {
    OnboardingViewController::Operations ops = recorder.operations();
    // An empty function tells the controller to ask with its own alert. The other operations still
    // go to the recorder.
    ops.confirmLaunchAtLoginChoice = nullptr;
    for (const char* button : {"Keep Launch at Login", "Continue Without It"}) {
        SCOPED_TRACE(button);
        // This local controller hides the fixture's one. Both write to the same recorder, so the
        // signals are emptied just before the press that is being tested.
        OnboardingViewController controller(ops);
        controller.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller));
        controller.show(Page::background, false);
        controller.launchAtLoginCheckbox()->setChecked(false);
        recorder.takeSignals();
        controller.continueForward();
        // continueForward returns while the alert is still open, so the test can find it among the
        // controller's children and press a button itself. An alert that blocked here would hang
        // the test.
        QMessageBox* alert = controller.findChild<QMessageBox*>();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "Are you sure?");
        EXPECT_EQ(
            alert->informativeText(),
            "After login Orvenna will only be able to generate reports and insights after you open the app.");
        // Window modality ties the question to this window only, and the page stays at background
        // until a button is chosen.
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        EXPECT_EQ(controller.page(), Page::background);
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : alert->buttons())
            if (b->text() == button) chosen = b;
        ASSERT_TRUE(chosen);
        chosen->click();
        EXPECT_EQ(controller.page(), Page::notifications);
        const bool kept = QString(button).startsWith("Keep");
        EXPECT_EQ(controller.launchAtLoginCheckbox()->isChecked(), kept);
        EXPECT_EQ(recorder.takeSignals().first(),
                  QString("Onboarding.launchAtLogin choice=") + (kept ? "keptAfterWarning" : "disabled"));
    }
}

// Onboarding keeps the light appearance whatever the application's, and its alerts keep it with it:
// one opened while the application is dark, and one left open while it is switched to dark.
TEST_F(OnboardingTest, ItsAlertsStayLightWhenTheApplicationIsDark) {
    using orv::Appearance;
    using orv::ColorRoles;
    const QPalette before = QApplication::palette();
    // The palette belongs to the whole application, so the guard puts it back even when an ASSERT
    // leaves the test early; later tests in the same process would otherwise start in the dark.
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    OnboardingViewController::Operations ops = recorder.operations();
    ops.confirmLaunchAtLoginChoice = nullptr;
    orvtest::TempDir folder;
    qsw::UserDefaults defaults(folder.file("defaults.json"));
    for (const bool switchedLive : {false, true}) {
        SCOPED_TRACE(switchedLive ? "switched while open" : "opened while dark");
        // Sets the starting palette of the pass: dark before the window exists, or light, with the
        // switch to dark coming once the alert is open.
        QApplication::setPalette(ColorRoles::palette(switchedLive ? Appearance::light : Appearance::dark));
        orvtest::drainEvents();
        orv::OnboardingWindow window(ops, defaults);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.controller().show(Page::background, false);
        window.controller().launchAtLoginCheckbox()->setChecked(false);
        window.controller().continueForward();
        QMessageBox* alert = window.findChild<QMessageBox*>();
        ASSERT_TRUE(alert);
        if (switchedLive) QApplication::setPalette(ColorRoles::palette(Appearance::dark));
        // Lets the events that follow a palette change be handled, so the checks see the colours
        // as they are after it.
        orvtest::drainEvents();
        EXPECT_EQ(ColorRoles::appearanceOf(&window.controller()), Appearance::light);
        EXPECT_EQ(ColorRoles::appearanceOf(alert), Appearance::light);
        // Each button is checked by its own palette, since a child widget can have colours that
        // differ from those of the alert around it.
        for (QAbstractButton* button : alert->buttons())
            EXPECT_EQ(ColorRoles::appearanceOf(button->palette()), Appearance::light)
                << button->text().toStdString();
        // Ends the open question before the window is destroyed at the end of the pass.
        alert->reject();
    }
}

TEST_F(OnboardingTest, TheWindowCannotBeClosedAndRecordsCompletion) {
    orvtest::TempDir folder;
    qsw::UserDefaults defaults(folder.file("defaults.json"));
    orv::OnboardingWindow window(recorder.operations(), defaults);
    int finished = 0;
    QObject::connect(&window, &orv::OnboardingWindow::finished, [&] { ++finished; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.size(), QSize(680, 500));
    // Equal limits are what makes the size fixed.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_EQ(window.windowTitle(), "Welcome to Orvenna");
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    // close() returns false because the window refuses to close while onboarding is unfinished.
    // After the finish the same call at the end of the test returns true.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    window.controller().show(Page::thankYou, false);
    // The first call hides the window and stores the completed flag. The second, although it asks
    // for the demo app, is ignored, as the count of 1 shows.
    window.controller().finish(false);
    window.controller().finish(true);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(defaults.boolean("onboarding.completed.v2"), true);
    EXPECT_TRUE(window.close());
}

namespace {

// Gives the same word for a missing label and a hidden one, so a table can state what should be on
// the page as plain text.
QString textOf(QLabel* label) {
    return label && label->isVisibleTo(label->parentWidget()) ? label->text() : QStringLiteral("hidden");
}

}  // namespace

// The connect page follows the data store: its card, its button and whether Continue is enabled.
TEST_F(OnboardingTest, TheConnectPageShowsWhatIsConnected) {
    struct Case {
        int accounts;
        int apps;
        const char* button;
        const char* status;
        const char* detail;
        bool tinted;
        bool canContinue;
    };
    // An account without an app changes the button's title but leaves Continue off; a tracked app
    // is what turns it on. The last two rows cover the singular and the plural, "1 app" and "3
    // apps".
    const Case cases[] = {
        {0, 0, "Add Account & Choose Apps…", "hidden", "hidden", false, false},
        {1, 0, "Choose Apps…", "hidden", "hidden", false, false},
        {1, 1, "Choose Apps…", "1 app ready to track", "Connected through 1 App Store Connect account.", true,
         true},
        {2, 3, "Choose Apps…", "3 apps ready to track", "Connected through 2 App Store Connect accounts.",
         true, true},
    };
    // The page is shown once, before the loop. The rows change it only through
    // configurationChanged, so the test fails if the page reads the counts just when it is built.
    c().show(Page::connect, false);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.status);
        recorder.accounts = row.accounts;
        recorder.apps = row.apps;
        ASSERT_TRUE(recorder.configurationChanged);
        recorder.configurationChanged();
        EXPECT_EQ(c().connectButton()->accessibleName(), row.button);
        EXPECT_EQ(textOf(c().connectionStatus()), row.status);
        EXPECT_EQ(textOf(c().connectionDetail()), row.detail);
        // A static_cast isn't checked at run time, so this line relies on the card being a
        // TintedView. The tint shows only while an app is tracked.
        EXPECT_EQ(static_cast<orv::TintedView*>(c().connectionStatusCard())->isTintHidden(), !row.tinted);
        EXPECT_EQ(c().continueButton()->isEnabled(), row.canContinue);
    }
    // Continue does nothing while no app is tracked (Return included).
    recorder.apps = 0;
    // Tells the page that the apps are gone. The accounts stay at 2 from the last row, which is
    // why the skip signal below says hasAccount=true.
    recorder.configurationChanged();
    c().continueForward();
    EXPECT_EQ(c().page(), Page::connect);
    // Skipping says whether an account exists.
    recorder.takeSignals();
    c().skip();
    EXPECT_EQ(c().page(), Page::ai);
    EXPECT_EQ(recorder.takeSignals().first(), "Onboarding.connectSkipped hasAccount=true");
}

TEST_F(OnboardingTest, TheConnectButtonAddsAnAccountThenOpensThePicker) {
    recorder.accounts = 0;
    recorder.apps = 0;
    c().show(Page::connect, false);
    recorder.takeCalls();
    c().connectButton()->click();
    // No sheet opens here: the recorder has kept the handler that a sheet would call, and the test
    // calls it below.
    ASSERT_EQ(recorder.takeCalls(), QStringList{"presentAddAccount"});
    // The sheet added an account: the page follows and the picker opens with the apps the key sees.
    recorder.accounts = 1;
    orv::Account added;
    added.name = "Added";
    // The handler passes on the two apps that the new key sees, so the picker gets a list of 2 and
    // has nothing to load. The account count was raised before this call, because the page reads
    // it again and changes its button.
    recorder.addedHandler(added,
                          {orv::ASCApp{"111", "One", std::nullopt}, orv::ASCApp{"222", "Two", std::nullopt}});
    EXPECT_EQ(recorder.takeCalls(), QStringList{"presentAppPicker(Added, 2)"});
    EXPECT_EQ(c().connectButton()->accessibleName(), "Choose Apps…");
    recorder.apps = 2;
    // Saving in the picker makes the page count again. It finds two apps, so the text changes and
    // Continue comes on.
    recorder.savedHandler();
    EXPECT_EQ(c().connectionStatus()->text(), "2 apps ready to track");
    EXPECT_TRUE(c().continueButton()->isEnabled());
    // With an account already there the picker opens for the first one and loads its apps.
    c().connectButton()->click();
    EXPECT_EQ(recorder.takeCalls(), QStringList{"presentAppPicker(First, load)"});
    // Keyboard: the page's button comes before the navigation bar.
    EXPECT_EQ(c().connectButton()->nextInFocusChain(), c().backButton());
    EXPECT_EQ(c().connectButton()->accessibleName(), "Choose Apps…");
}

// ---- the ai page ----

namespace {

// Leaves the context window and the effort support empty unless they are given, as for a tool that
// doesn't report them. Empty isn't the same as false here: CommittingTheChoice checks what happens
// to a stored value when the model says nothing.
AIModelChoice modelChoice(const QString& id, const QString& name, std::optional<qint64> window = std::nullopt,
                          std::optional<bool> effort = std::nullopt) {
    AIModelChoice choice;
    choice.id = id;
    choice.displayName = name;
    choice.contextWindow = window;
    choice.supportsEffort = effort;
    return choice;
}

// fetchedAt decides whether a catalogue still counts as fresh. The tests pass the recorder's
// clock, so a catalogue saved this way isn't asked for again.
AIModelCatalog catalogOf(QList<AIModelChoice> models, const QString& defaultID, const QDateTime& fetchedAt) {
    return AIModelCatalog{std::move(models), defaultID, fetchedAt};
}

QStringList itemTitles(QComboBox* box) {
    QStringList titles;
    for (int i = 0; i < box->count(); ++i) titles << box->itemText(i);
    return titles;
}

// Adds a defaults file in a temporary folder, where catalogues and recent models are kept. The
// file's path is made from the folder, so folder has to be declared before defaults.
class OnboardingAIPageTest : public OnboardingTest {
protected:
    // The base class has already built a controller with null defaults by now. Setting the pointer
    // matters only for the next call of operations(), so the tests go through openAIPage before
    // they use c().
    OnboardingAIPageTest() : defaults(folder.file("defaults.json")) { recorder.defaults = &defaults; }
    // A new controller on the ai page with the recorder as it is now.
    void openAIPage() {
        // operations() copies the answers for the workers, so statuses, catalogues, gates and the
        // sign-in error have to be in the recorder before this line.
        controller = std::make_unique<OnboardingViewController>(recorder.operations());
        c().show(Page::ai, false);
        recorder.takeSignals();
    }
    // Waits for the model probes of all three backends, but only for the selected backend's
    // sign-in check: one left behind by a change of backend can stay at checking, since its late
    // answer is dropped. With a closed gate on the selected backend this runs into the timeout.
    void settle() {
        QTRY_VERIFY(!c().isProbingModels(AIBackend::claude) && !c().isProbingModels(AIBackend::codex) &&
                    !c().isProbingModels(AIBackend::openRouter));
        QTRY_VERIFY(!c().selectedBackend() ||
                    c().aiSignInState(*c().selectedBackend()) != SignInState::checking);
    }
    void pick(AIBackend backend) {
        // setCurrentIndex doesn't emit activated, the signal of a user's choice, so the slot is
        // called by hand on the next line. The items are in the order of the enum, Claude Code 0,
        // Codex 1 and OpenRouter 2, so the value serves as the index.
        c().backendPopup()->setCurrentIndex(int(AIBackend::Value(backend)));
        c().backendChanged(int(AIBackend::Value(backend)));
    }

    orvtest::TempDir folder;
    qsw::UserDefaults defaults;
};

}  // namespace

// Return in an open pop-up list chooses the item and nothing else: Continue is pressed only by a
// Return that no pop-up takes.
TEST_F(OnboardingAIPageTest, ReturnInAnOpenPopUpListChoosesTheItemOnly) {
    recorder.installed = {AIBackend::claude, AIBackend::codex, AIBackend::openRouter};
    openAIPage();
    settle();
    c().show();
    c().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c()));
    QComboBox* popup = c().backendPopup();
    popup->setFocus();
    popup->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    // While the list is open the focus is inside it and not on the combo box, so the keys are sent
    // there, as a user's would be.
    QWidget* list = QApplication::focusWidget();
    ASSERT_TRUE(list);
    QTest::keyClick(list, Qt::Key_Down);
    // Down has moved from Claude Code, item 0, to Codex, item 1, and Return takes it. If this
    // Return also reached Continue, the effect would show by the time the events below are
    // drained.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    orvtest::drainEvents();
    EXPECT_EQ(c().page(), Page::ai);
    EXPECT_EQ(popup->currentIndex(), 1);

    // The new backend gets a sign-in check of its own, and Continue is off until it ends. Only
    // then can a Return on the closed pop-up press it.
    settle();
    QTRY_VERIFY(c().continueButton()->isEnabled());
    QTest::keyClick(popup, Qt::Key_Return);
    EXPECT_EQ(c().page(), Page::background);
}

// The OpenRouter chooser pops up as light as onboarding while the application is dark.
TEST_F(OnboardingAIPageTest, TheOpenRouterChooserIsAsLightAsOnboarding) {
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(orv::ColorRoles::palette(orv::Appearance::dark));
    recorder.installed = {AIBackend::openRouter};
    recorder.settings.aiBackend = "openrouter";
    // A catalogue saved with the current time gives the chooser a model to show without asking the
    // service.
    orv::AIModelDiscovery::saveCatalog(
        catalogOf({modelChoice("openrouter/auto", "Auto Router")}, "openrouter/auto", recorder.now),
        AIBackend::openRouter, defaults);
    openAIPage();
    c().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&c()));
    settle();
    c().showOpenRouterModelChooser();
    orv::OpenRouterModelChooserViewController* chooser = c().modelChooser();
    ASSERT_TRUE(chooser);
    orvtest::drainEvents();
    // The chooser and its search field are checked separately, because the field could take the
    // application's dark palette while the window around it is light.
    EXPECT_EQ(orv::ColorRoles::appearanceOf(chooser), orv::Appearance::light);
    EXPECT_EQ(orv::ColorRoles::appearanceOf(chooser->searchField()), orv::Appearance::light);
    chooser->close();
}

// The same for the OpenRouter chooser, whose Return chooses the model in its list.
TEST_F(OnboardingAIPageTest, ReturnInTheOpenRouterChooserChoosesTheModelOnly) {
    recorder.installed = {AIBackend::codex, AIBackend::openRouter};
    recorder.settings.aiBackend = "openrouter";
    orv::AIModelDiscovery::saveCatalog(
        catalogOf({modelChoice("openrouter/auto", "Auto Router"), modelChoice("b/two", "Two")},
                  "openrouter/auto", recorder.now),
        AIBackend::openRouter, defaults);
    openAIPage();
    c().show();
    c().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c()));
    settle();
    // Continue has to be on before the chooser opens. With it off, the test would pass even if
    // Return went on to the page.
    QTRY_VERIFY(c().continueButton()->isEnabled());
    c().showOpenRouterModelChooser();
    orv::OpenRouterModelChooserViewController* chooser = c().modelChooser();
    ASSERT_TRUE(chooser);
    // Typing the id leaves "Two" as the match that Return chooses. The page is checked after the
    // events are drained, when a Return passed on to Continue would have had its effect.
    QTest::keyClicks(chooser->searchField(), "b/two");
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    QTRY_VERIFY(!c().modelChooser());
    orvtest::drainEvents();
    EXPECT_EQ(c().openRouterModelButton()->text(), "Two");
    EXPECT_EQ(c().page(), Page::ai);
}

// Which backend is selected, and how the pop-up names the tools that are missing.
TEST_F(OnboardingAIPageTest, TheBackendChosenAndTheMissingTools) {
    struct Case {
        const char* name;
        QList<AIBackend> installed;
        std::optional<QString> saved;
        std::optional<AIBackend> picked;
        int selected;
        bool canContinue;
        QStringList titles;
    };
    const QStringList allThere{"Claude Code", "Codex", "OpenRouter"};
    // A pick by the user beats the saved backend, and the saved one beats the first installed. In
    // two rows the saved text can't be used, because claude is missing or because "none" names no
    // tool, and both fall back to Codex at index 1. A pick is kept even when its tool is missing,
    // and then Continue stays off.
    const Case cases[] = {
        {"nothing installed",
         {},
         std::nullopt,
         std::nullopt,
         0,
         false,
         {"Claude Code (Not Installed)", "Codex (Not Installed)", "OpenRouter (Not Installed)"}},
        {"only claude: openrouter runs through codex",
         {AIBackend::claude},
         QString("codex"),
         std::nullopt,
         0,
         true,
         {"Claude Code", "Codex (Not Installed)", "OpenRouter (Not Installed)"}},
        {"saved and installed",
         {AIBackend::claude, AIBackend::codex, AIBackend::openRouter},
         QString("openrouter"),
         std::nullopt,
         2,
         true,
         allThere},
        {"saved but missing: the first installed",
         {AIBackend::codex, AIBackend::openRouter},
         QString("claude"),
         std::nullopt,
         1,
         true,
         {"Claude Code (Not Installed)", "Codex", "OpenRouter"}},
        {"none saved: the first installed",
         {AIBackend::codex, AIBackend::openRouter},
         QString("none"),
         std::nullopt,
         1,
         true,
         {"Claude Code (Not Installed)", "Codex", "OpenRouter"}},
        {"picked wins over saved",
         {AIBackend::claude, AIBackend::codex, AIBackend::openRouter},
         QString("claude"),
         AIBackend::codex,
         1,
         true,
         allThere},
        {"picked but missing: kept, no Continue",
         {AIBackend::claude},
         QString("claude"),
         AIBackend::codex,
         1,
         false,
         {"Claude Code", "Codex (Not Installed)", "OpenRouter (Not Installed)"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        recorder.installed = row.installed;
        recorder.settings.aiBackend = row.saved;
        openAIPage();
        if (row.picked) {
            pick(*row.picked);
            // A reload (coming back to the page) keeps the pick.
            c().goBack();
            c().continueForward();
            // Rows that may continue wait for the check of the reloaded page. The others pass at
            // once, because no answer would turn their button on.
            QTRY_VERIFY(c().continueButton()->isEnabled() || !row.canContinue);
        }
        settle();
        EXPECT_EQ(itemTitles(c().backendPopup()), row.titles);
        EXPECT_EQ(c().backendPopup()->currentIndex(), row.selected);
        EXPECT_EQ(c().continueButton()->isEnabled(), row.canContinue);
        // Turns the expected index back into a backend. That is true for the first and the last
        // row, which then also need the empty model list and the prompt to install the tool.
        const bool missing = !row.installed.contains(AIBackend::Value(row.selected));
        if (missing) {
            EXPECT_EQ(itemTitles(c().modelPopup()), QStringList{"No models available"});
            EXPECT_FALSE(c().modelPopup()->isEnabled());
            ASSERT_FALSE(c().aiSignInContainer()->findChildren<orv::AIInstallPromptView*>().isEmpty());
        }
    }
}

// The model list: a cached catalogue, none (the default title, or "Loading models…" while asked), and
// OpenRouter without a key.
TEST_F(OnboardingAIPageTest, TheModelList) {
    recorder.installed = {AIBackend::claude, AIBackend::codex, AIBackend::openRouter};
    // The saved model isn't the catalogue's default, so the selected item shows which of the two
    // wins: the saved one.
    recorder.settings.aiModels["claude"] = "claude-sonnet-5";
    orv::AIModelDiscovery::saveCatalog(catalogOf({modelChoice("claude-opus-5", "Claude Opus 5"),
                                                  modelChoice("claude-sonnet-5", "Claude Sonnet 5")},
                                                 "claude-opus-5", recorder.now),
                                       AIBackend::claude, defaults);
    // A stored value that can't be read as a catalogue counts as none, so the tool is asked again
    // and the result replaces it.
    defaults.setValue("aiModelCatalog.v1.codex", QJsonValue("not a catalogue"));
    recorder.discovered[AIBackend::codex] =
        catalogOf({modelChoice("gpt-5.6-sol", "GPT-5.6 Sol"), modelChoice("gpt-5.6-mini", "GPT-5.6 Mini")},
                  "gpt-5.6-sol", recorder.now);
    openAIPage();
    EXPECT_EQ(itemTitles(c().modelPopup()), (QStringList{"Claude Opus 5", "Claude Sonnet 5"}));
    EXPECT_EQ(c().modelPopup()->currentData().toString(), "claude-sonnet-5");
    EXPECT_TRUE(c().modelPopup()->isEnabled());
    EXPECT_EQ(c().aiStatus()->text(), "Used for chat, insights, and reports.");
    EXPECT_EQ(*recorder.discoveries, 0);  // fresh: not asked again

    // Codex: its cached data is unreadable, so the tool is asked; meanwhile "Loading models…".
    pick(AIBackend::codex);
    // Read before the event loop runs again, so the probe's answer can't have been applied yet and
    // the loading text must still be there.
    EXPECT_EQ(itemTitles(c().modelPopup()), QStringList{"Loading models\u2026"});
    EXPECT_FALSE(c().modelPopup()->isEnabled());
    EXPECT_EQ(c().aiStatus()->text(), "Checking the models available to your account\u2026");
    settle();
    EXPECT_EQ(itemTitles(c().modelPopup()), (QStringList{"GPT-5.6 Sol", "GPT-5.6 Mini"}));
    // What the tool answered is also saved, so a later controller can start with it.
    EXPECT_TRUE(orv::AIModelDiscovery::loadCatalog(AIBackend::codex, defaults).has_value());

    // OpenRouter with a key but no catalogue from the service: the default title, disabled.
    pick(AIBackend::openRouter);
    // discovered has no entry for OpenRouter, so its probe ends with nothing and the button falls
    // back to the default title.
    settle();
    EXPECT_TRUE(c().openRouterModelButton()->isVisible() || !c().isVisible());
    EXPECT_EQ(c().openRouterModelButton()->text(), "OpenRouter Auto");
    EXPECT_FALSE(c().openRouterModelButton()->isEnabled());
    EXPECT_EQ(c().aiStatus()->text(), "The model list will refresh after you sign in.");

    // Without a key: no probe at all.
    recorder.openRouterKey = false;
    openAIPage();
    // Counted after the page has opened and before the pick, so a probe started by picking
    // OpenRouter without a key would make the last check fail.
    const int asked = *recorder.discoveries;
    pick(AIBackend::openRouter);
    EXPECT_EQ(c().openRouterModelButton()->text(), "Add an API key first");
    EXPECT_EQ(c().openRouterModelButton()->accessibleName(), "Model: Add an API key first");
    EXPECT_FALSE(c().openRouterModelButton()->isEnabled());
    EXPECT_EQ(c().aiStatus()->text(), "OpenRouter needs an API key before it can load your models.");
    settle();
    EXPECT_EQ(*recorder.discoveries, asked);
}

// One probe per backend at a time, and a result for a controller that is gone is dropped.
TEST_F(OnboardingAIPageTest, ModelProbes) {
    recorder.discovered[AIBackend::claude] =
        catalogOf({modelChoice("claude-opus-5", "Claude Opus 5")}, "claude-opus-5", recorder.now);
    openAIPage();
    ASSERT_TRUE(c().isProbingModels(AIBackend::claude));
    // This and the next call ask for the models again while the first probe runs. The count of 1
    // below shows that they don't start another.
    c().reloadAIControls();
    c().backendChanged(0);
    settle();
    EXPECT_EQ(*recorder.discoveries, 1);
    // Fresh for 900 seconds in this controller.
    c().reloadAIControls();
    // The recorder's clock hasn't moved, so the result is 0 seconds old and well within the limit.
    EXPECT_FALSE(c().isProbingModels(AIBackend::claude));

    defaults.remove("aiModelCatalog.v1.claude");
    openAIPage();
    ASSERT_TRUE(c().isProbingModels(AIBackend::claude));
    // The controller goes while its probe is open. The wait gives the worker time to finish, and
    // the catalogue stays missing from the defaults because nobody is left to take the result.
    controller.reset();
    QTest::qWait(50);
    EXPECT_FALSE(defaults.value("aiModelCatalog.v1.claude").has_value());
}

// What Continue writes: the model, its context window, whether it takes an effort, and the effort; the
// selection line only when something changed; nothing while browsing.
TEST_F(OnboardingAIPageTest, CommittingTheChoice) {
    recorder.installed = {AIBackend::claude, AIBackend::codex, AIBackend::openRouter};
    AIModelChoice mini = modelChoice("gpt-5.6-mini", "GPT-5.6 Mini", 400000, true);
    // This model names its own levels, and medium isn't one of them. A fixed default would store
    // an effort it doesn't offer, so its own default, high, is expected below.
    mini.effortLevels = QStringList{"low", "high"};
    mini.defaultEffort = "high";
    orv::AIModelDiscovery::saveCatalog(
        catalogOf({modelChoice("gpt-5.6-sol", "GPT-5.6 Sol", 200000), mini}, "gpt-5.6-sol", recorder.now),
        AIBackend::codex, defaults);
    recorder.settings.aiBackend = "claude";
    // An old entry for a model whose catalogue says nothing about effort. Committing that model
    // has to remove the entry, and as it is the only one for codex, the key codex goes with it.
    recorder.settings.aiModelSupportsEffort["codex"]["gpt-5.6-sol"] = false;
    orvtest::LogCapture log;
    openAIPage();
    pick(AIBackend::codex);
    c().modelPopup()->setCurrentIndex(0);
    pick(AIBackend::claude);
    pick(AIBackend::codex);
    settle();
    EXPECT_EQ(recorder.settingsWrites, 0);  // browsing writes nothing

    c().modelPopup()->setCurrentIndex(0);
    c().continueForward();
    EXPECT_EQ(c().page(), Page::background);
    EXPECT_EQ(recorder.settings.aiBackend, "codex");
    EXPECT_EQ(recorder.settings.aiModels.value("codex"), "gpt-5.6-sol");
    EXPECT_EQ(recorder.settings.aiModelContextWindows.value("codex").value("gpt-5.6-sol"), 200000);
    EXPECT_FALSE(recorder.settings.aiModelSupportsEffort.contains("codex"));  // absent: the entry goes
    // The model gives neither levels nor a default, so the effort falls back to medium.
    EXPECT_EQ(recorder.settings.aiReasoningEfforts.value("codex"), "medium");
    EXPECT_TRUE(log.text().contains(
        "AI selection changed: onboarding, provider codex, model gpt-5.6-sol, effort medium"));
    EXPECT_TRUE(recorder.takeSignals().contains("AI.backendChosen backend=codex via=onboarding"));

    // The effort follows the model's own levels.
    c().goBack();
    settle();
    c().modelPopup()->setCurrentIndex(1);
    c().continueForward();
    EXPECT_EQ(recorder.settings.aiModelSupportsEffort.value("codex").value("gpt-5.6-mini"), true);
    EXPECT_EQ(recorder.settings.aiReasoningEfforts.value("codex"), "high");

    // The same choice again: the signal, but no selection line.
    c().goBack();
    settle();
    // The log still holds the lines of both earlier commits, so the test compares the count before
    // and after instead of looking for the text.
    const int lines = log.text().count("AI selection changed");
    c().continueForward();
    EXPECT_EQ(log.text().count("AI selection changed"), lines);
    EXPECT_TRUE(recorder.takeSignals().contains("AI.backendChosen backend=codex via=onboarding"));

    // Claude without a catalogue: the model shown, no effort.
    c().goBack();
    pick(AIBackend::claude);
    settle();
    c().continueForward();
    // discovered has no entry for Claude, so there is no catalogue to choose from. The default
    // model is stored all the same, and no effort is stored with it.
    EXPECT_EQ(recorder.settings.aiModels.value("claude"), "claude-opus-5");
    EXPECT_FALSE(recorder.settings.aiReasoningEfforts.contains("claude"));
}

// The OpenRouter chooser: the model in use (unavailable here) first, then the recent ids, then the rest;
// Return chooses; the recent list.
TEST_F(OnboardingAIPageTest, TheOpenRouterChooser) {
    recorder.installed = {AIBackend::codex, AIBackend::openRouter};
    recorder.settings.aiBackend = "openrouter";
    // This id isn't in the catalogue below. As the model in use it is still listed first and
    // marked as unavailable, so the user can see what is set.
    recorder.settings.aiModels["openrouter"] = "gone/model";
    orv::AIModelDiscovery::saveCatalog(
        catalogOf({modelChoice("openrouter/auto", "Auto Router"), modelChoice("a/one", "One  \u2014  a/one"),
                   modelChoice("b/two", "Two")},
                  "openrouter/auto", recorder.now),
        AIBackend::openRouter, defaults);
    // Of these only b/two is in the catalogue. The x ids aren't offered, but they fill the list to
    // five, so one more choice shows which entry falls off.
    defaults.setValue("openRouterRecentModelIDs", QJsonArray{"b/two", "x/1", "x/2", "x/3", "x/4"});
    openAIPage();
    c().window()->show();
    EXPECT_EQ(c().openRouterModelButton()->text(), "gone/model");
    EXPECT_EQ(c().openRouterModelButton()->toolTip(), "gone/model");
    c().showOpenRouterModelChooser();
    orv::OpenRouterModelChooserViewController* chooser = c().modelChooser();
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->size(), QSize(520, 420));
    EXPECT_TRUE(chooser->isVisible());
    EXPECT_TRUE(chooser->searchField()->hasFocus());
    // visibleIDs gives the models only. The list widget has further rows that aren't models, which
    // is why gone/model is item 1 and a/one, third here, is item 5. Each id appears once: b/two
    // stands under the recent ones and isn't repeated among the rest.
    EXPECT_EQ(chooser->visibleIDs(), (QStringList{"gone/model", "b/two", "a/one", "openrouter/auto"}));
    EXPECT_EQ(chooser->list()->item(1)->text(), "gone/model \u2014 Unavailable");
    // The id at the end of the name is cut off, so "One  —  a/one" shows as "One".
    EXPECT_EQ(chooser->list()->item(5)->text(), "One");
    QTest::keyClicks(chooser->searchField(), "a/one");
    EXPECT_EQ(chooser->visibleIDs(), QStringList{"a/one"});
    // One match out of the four models listed above, the unavailable one included.
    EXPECT_EQ(chooser->countLabel()->text(), "1 of 4");
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    QTRY_VERIFY(!c().modelChooser());
    EXPECT_EQ(c().openRouterModelButton()->text(), "One");
    EXPECT_EQ(c().openRouterModelButton()->accessibleName(), "Model: One");
    // Choosing in the list changes the button only; the settings are written by Continue.
    EXPECT_EQ(recorder.settingsWrites, 0);
    c().continueForward();
    EXPECT_EQ(recorder.settings.aiModels.value("openrouter"), "a/one");
    // The chosen id goes to the front and the last one, x/4, falls off, so the list stays at five.
    // Ids that the catalogue doesn't have are kept.
    EXPECT_EQ(defaults.value("openRouterRecentModelIDs")->toArray(),
              (QJsonArray{"a/one", "b/two", "x/1", "x/2", "x/3"}));

    // Escape closes without a choice.
    c().goBack();
    settle();
    c().showOpenRouterModelChooser();
    ASSERT_TRUE(c().modelChooser());
    QTest::keyClick(c().modelChooser(), Qt::Key_Escape);
    QTRY_VERIFY(!c().modelChooser());
    c().window()->hide();
}

// Only the latest sign-in check is applied; each backend's state is reported once.
TEST_F(OnboardingAIPageTest, SignInChecks) {
    recorder.installed = {AIBackend::claude, AIBackend::codex, AIBackend::openRouter};
    recorder.statuses[AIBackend::claude] = orv::AISignIn::Status{true, std::nullopt};
    recorder.statuses[AIBackend::codex] = orv::AISignIn::Status{false, std::nullopt};
    recorder.gate(AIBackend::claude);
    // This pointer shares its semaphore with the copy that operations() makes, so the test can
    // still open the gate after the controller is built.
    auto claudeGate = recorder.statusGates[AIBackend::claude];
    openAIPage();
    EXPECT_EQ(c().aiSignInState(AIBackend::claude), SignInState::checking);
    EXPECT_FALSE(c().continueButton()->isEnabled());
    // Changing the backend makes the check for Codex the latest one while Claude's is still held
    // at its gate.
    pick(AIBackend::codex);
    QTRY_COMPARE(c().aiSignInState(AIBackend::codex), SignInState::signedOut);
    ASSERT_TRUE(c().aiSignInPrompt());
    EXPECT_TRUE(c().aiSignInContainer()->isVisibleTo(c().aiSignInContainer()->parentWidget()));
    // One permit lets the held check return its signed-in answer, at a time when Codex is
    // selected.
    claudeGate->release();
    QTest::qWait(50);
    QCoreApplication::processEvents();
    EXPECT_EQ(c().aiSignInState(AIBackend::claude), SignInState::checking);  // its late answer is dropped
    // Being signed out doesn't turn Continue off. The button then asks whether to sign in, as the
    // steps below show.
    EXPECT_TRUE(c().continueButton()->isEnabled());
    // Again and again: reported once per backend.
    claudeGate->release(10);
    // Each return to a backend checks it again. The ten permits keep Claude's check from blocking,
    // and the second check of Codex must not bring a second signal.
    pick(AIBackend::claude);
    QTRY_COMPARE(c().aiSignInState(AIBackend::claude), SignInState::signedIn);
    pick(AIBackend::codex);
    QTRY_COMPARE(c().aiSignInState(AIBackend::codex), SignInState::signedOut);
    EXPECT_EQ(recorder.takeSignals().filter("Onboarding.aiSignInChecked"),
              (QStringList{"Onboarding.aiSignInChecked backend=codex state=signedOut",
                           "Onboarding.aiSignInChecked backend=claude state=signedIn"}));

    // Continue while signed out asks; "Not Now" keeps the page.
    c().continueForward();
    ASSERT_EQ(recorder.signInQuestions.size(), 1);
    // false stands for "Not Now". The choice isn't committed, so the settings stay as they were.
    recorder.signInQuestions.takeFirst().second(false);
    EXPECT_EQ(c().page(), Page::ai);
    EXPECT_EQ(recorder.takeSignals(), QStringList{"Onboarding.aiSignInPrompt answer=notNow backend=codex"});
    EXPECT_EQ(recorder.settingsWrites, 0);

    // "Sign In": the prompt signs in, navigation is locked meanwhile, then the choice is committed
    // and the expired-sign-in cards go.
    recorder.takeCalls();
    c().continueForward();
    ASSERT_EQ(recorder.signInQuestions.size(), 1);
    recorder.signInQuestions.takeFirst().second(true);
    // The sign-in is still running when the answer call returns, so the locked state can be seen
    // here. A change of page or backend at this point would come in the middle of it.
    EXPECT_TRUE(c().aiSignInPrompt()->isSigningIn());
    for (QWidget* locked : std::initializer_list<QWidget*>{c().backButton(), c().skipButton(),
                                                           c().continueButton(), c().backendPopup()})
        EXPECT_FALSE(locked->isEnabled());
    QTRY_COMPARE(c().page(), Page::background);
    EXPECT_EQ(recorder.settings.aiBackend, "codex");
    EXPECT_EQ(c().aiSignInState(AIBackend::codex), SignInState::signedIn);
    EXPECT_EQ(recorder.takeCalls().count("clearCredentialsExpiredCards"), 1);
}

// A sign-in that fails leaves the expired-sign-in cards; one that works through the prompt's own
// button clears them.
TEST_F(OnboardingAIPageTest, OnlyASuccessfulSignInClearsTheExpiredCards) {
    recorder.installed = {AIBackend::codex};
    recorder.statuses[AIBackend::codex] = orv::AISignIn::Status{false, std::nullopt};
    // A text makes the sign-in fail; no text, the recorder's default, is a success.
    recorder.signInError = "The browser sign-in was cancelled.";
    openAIPage();
    QTRY_VERIFY(c().aiSignInPrompt());
    c().aiSignInPrompt()->button()->click();
    QTRY_VERIFY(!c().aiSignInPrompt()->isSigningIn());
    EXPECT_EQ(c().aiSignInState(AIBackend::codex), SignInState::signedOut);
    EXPECT_FALSE(recorder.takeCalls().contains("clearCredentialsExpiredCards"));

    recorder.signInError.reset();
    // The first controller holds a copy of the error, so the cleared value takes effect only with
    // a new one.
    openAIPage();
    QTRY_VERIFY(c().aiSignInPrompt());
    c().aiSignInPrompt()->button()->click();
    QTRY_COMPARE(c().aiSignInState(AIBackend::codex), SignInState::signedIn);
    EXPECT_EQ(recorder.takeCalls().count("clearCredentialsExpiredCards"), 1);
    // A sign-in started from the prompt's own button stays on the page and leaves going on to the
    // user, unlike one started by Continue.
    EXPECT_EQ(c().page(), Page::ai);
}

// Skip: a warning only when apps are tracked and an AI backend may be in use; the signal after it.
TEST_F(OnboardingAIPageTest, SkippingTheChoice) {
    struct Case {
        const char* name;
        int apps;
        std::optional<QString> saved;
        bool warns;
    };
    // A missing setting is treated like a backend in use and gets the warning. Of the rows with an
    // app, only the one with "none" saved passes without it.
    const Case cases[] = {
        {"no app tracked", 0, QString("claude"), false},
        {"already none", 1, QString("none"), false},
        {"apps and a backend", 1, QString("claude"), true},
        {"apps and nothing saved", 1, std::nullopt, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        recorder.apps = row.apps;
        recorder.settings.aiBackend = row.saved;
        openAIPage();
        c().window()->show();
        c().skip();
        if (row.warns) {
            EXPECT_EQ(c().page(), Page::ai);
            QMessageBox* box = nullptr;
            // The assignment is part of the condition, so each try looks for the alert again and
            // box points to it once it exists.
            QTRY_VERIFY((box = c().window()->findChild<QMessageBox*>("onboarding.skipAIAlert")) != nullptr);
            EXPECT_EQ(box->text(), "Continue Without an AI Agent?");
            // Nothing is reported while the question is open, since the user may still decide to
            // stay.
            EXPECT_TRUE(recorder.takeSignals().filter("skippedAI").isEmpty());
            for (QAbstractButton* button : box->buttons())
                if (button->text() == "Continue Without AI") button->click();
            QTRY_COMPARE(c().page(), Page::background);
            EXPECT_EQ(recorder.takeSignals().filter("skippedAI"), QStringList{"Onboarding.skippedAI"});
        } else {
            EXPECT_EQ(c().page(), Page::background);
            EXPECT_TRUE(recorder.takeSignals().filter("skippedAI").isEmpty());
        }
        // Skipping stores "none" in each row, with the warning or without it, so the earlier
        // backend isn't left in the settings.
        EXPECT_EQ(recorder.settings.aiBackend, "none");
        c().window()->hide();
    }
}

// The real back ends over a fixture home: the resolver finds only the stand-in "claude", which
// answers the status check (signed out) and lists its models.
TEST_F(OnboardingAIPageTest, RealToolsFoundListedAndChecked) {
    orv::ComboBoxAccessible::install();  // as the application does before it builds any pop-up
    orvtest::FakeAITools tools;
    const QString home = folder.file("home");
    QDir().mkpath(home + "/.local/bin");
    // Links the scripted tool into .local/bin under the test's home, which is where the resolver
    // finds it.
    QFile::link(tools.claude(), home + "/.local/bin/claude");
    // Two calls are answered. The status check gets loggedIn false, which leads to the signed-out
    // state. The model request gets an init line at once and the list after one line has been read
    // from the caller. The pop-up shows each displayName, so "Opus" and "Sonnet" are expected
    // below.
    tools.setScenario(R"(call
  when auth status --json
  out {"loggedIn": false}
call
  when --print --input-format stream-json --output-format stream-json --verbose
  out {"type":"system","subtype":"init"}
  read-line
  out {"type":"control_response","response":{"subtype":"success","request_id":"{request_id}","response":{"models":[{"value":"opus","displayName":"Opus","resolvedModel":"claude-opus-5","supportsEffort":true},{"value":"sonnet","displayName":"Sonnet","resolvedModel":"claude-sonnet-5"}]}}}
)");
    orv::BinaryResolver::Environment found;
    found.home = home;
    // A system root inside the temporary folder keeps tools installed on the machine out of the
    // result, so the titles expected below don't depend on where the test runs.
    found.systemRoot = folder.file("system");
    found.shell = QString("");
    found.searchPath = QString("");
    found.onMainThread = [] { return false; };
    found.codexApplicationCopies = {};
    orv::BinaryResolver resolver(found);
    // Gives the tool processes the test's home, both as HOME and as the home argument, so that
    // paths made from it lead into the temporary folder.
    const auto toolEnvironment = [&tools, home](const QString& binary) {
        QProcessEnvironment base = tools.environment();
        base.insert("HOME", home);
        return orv::AIToolEnvironment::make(std::nullopt, binary, base, home, std::nullopt);
    };
    // The recorder stays in place for everything else; only finding the tools, the sign-in status
    // and the model list go to the real code.
    OnboardingViewController::Operations ops = recorder.operations();
    ops.installedAIBackends = [&resolver] { return resolver.installedBackends(); };
    ops.resolveAIExecutable = [&resolver](AIBackend backend) { return resolver.resolve(backend); };
    ops.aiSignInStatus = [&resolver, toolEnvironment](AIBackend backend) {
        orv::AISignIn::Environment e;
        e.resolver = &resolver;
        e.openRouterKey = [] { return std::nullopt; };
        e.environment = toolEnvironment;
        return orv::AISignIn::status(backend, e);
    };
    ops.discoverModelCatalog = [home, toolEnvironment](AIBackend backend, const QString& binary) {
        orv::AIModelDiscovery::Environment e;
        e.environment = toolEnvironment;
        e.home = home;
        return orv::AIModelDiscovery::discover(backend, binary, e);
    };
    controller = std::make_unique<OnboardingViewController>(std::move(ops));
    // Drops the signal of the welcome page, which the constructor has already sent.
    recorder.takeSignals();
    c().show(Page::ai, false);
    EXPECT_EQ(itemTitles(c().backendPopup()),
              (QStringList{"Claude Code", "Codex (Not Installed)", "OpenRouter (Not Installed)"}));
    EXPECT_TRUE(recorder.takeSignals().contains("Onboarding.aiToolsFound installed=claude"));
    EXPECT_EQ(itemTitles(c().modelPopup()), QStringList{"Loading models\u2026"});
    // Processes are really started for the list and for the status, so both waits allow ten
    // seconds instead of the usual five.
    QTRY_COMPARE_WITH_TIMEOUT(itemTitles(c().modelPopup()), (QStringList{"Opus", "Sonnet"}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(c().aiSignInState(AIBackend::claude), SignInState::signedOut, 10000);
    ASSERT_TRUE(c().aiSignInPrompt());
    EXPECT_EQ(c().aiSignInPrompt()->button()->text(), "Sign In\u2026");

    // Keyboard: the pop-ups with their labels, then the prompt, then the navigation bar.
    c().window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(c().window()));
    // Builds the page again now that the window is visible. The prompt appears only with the
    // answer of the sign-in check, so it is waited for before the focus order is read.
    c().show(Page::ai, false);
    QTRY_VERIFY(c().aiSignInPrompt());
    QList<QLabel*> buddies;
    for (QLabel* label : c().pageView()->findChildren<QLabel*>())
        if (label->buddy()) buddies << label;
    // One label for each of the two pop-ups; the other labels of the page have no buddy.
    ASSERT_EQ(buddies.size(), 2);
    // Assistive tools read the pop-ups by their names, not by their chosen items.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c().backendPopup())->text(QAccessible::Name), "Agent");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c().backendPopup())->text(QAccessible::Value),
              "Claude Code");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c().modelPopup())->text(QAccessible::Name), "Model");
    c().backendPopup()->setFocus();
    QStringList order;
    // Each round notes the widget in focus and then presses Tab. It is noted by its accessible
    // name, else by the button's text, else by its object name, so an unexpected widget can be
    // recognised when the comparison fails.
    for (int i = 0; i < 5; ++i) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        auto* button = qobject_cast<QAbstractButton*>(focus);
        order << (!focus->accessibleName().isEmpty() ? focus->accessibleName()
                  : button                           ? button->text()
                                                     : focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(order, (QStringList{"Agent", "Model", "Sign In…", "Back", "Skip for Now"}));
    c().window()->hide();
}
