// A new user's first session, from onboarding into the main window, as the shell runs it: the demo
// app added from onboarding's last page, or an account added on its connect page (tested at the App
// Store Connect stand-in, its apps picked). The tiles made after the window join its keyboard order:
// Tab goes round the toolbar, the rail, the sidebar, the detail pane and the chat in reading order,
// and Shift+Tab the other way.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "app/Common/ShellWorld.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Sidebar/NavigationDestination.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/ViewControllers/AI/AIChatViewController.h"
#include "app/ViewControllers/Accounts/AddAccountView.h"
#include "app/ViewControllers/Accounts/AppPickerViewController.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Shell/DetailTabViewController.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/Views/Accounts/SetupChoiceCard.h"
#include "app/Views/Reviews/ReviewsView.h"
#include "app/Views/Shell/DetailToolbarTitleView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "platform/KeychainMemoryBackend.h"

namespace orvtest {
namespace {

using Page = orv::OnboardingViewController::Page;

class FirstSession : public ::testing::Test, protected ShellWorld {
protected:
    FirstSession() {
        asc.apps({{"111", "First"}, {"222", "Second"}});
        asc.grants({"111", "222"}, true, true);
    }

    // The shell over a fresh data folder: onboarding shows, with its real operations but for the AI
    // tools (none installed) and the notifications (the agent's answer, none here).
    void launchIntoOnboarding() {
        launch(data.file("Orvenna"), [this](orv::ShellExtensions& extensions) {
            setup = std::make_unique<orv::AccountSetupContext>(*store, keys);
            setup->openURL = [](const QUrl&) {};
            setup->copyText = [](const QString&) {};
            extensions.makeOnboardingWindow = [this]() -> std::unique_ptr<orv::OnboardingWindowController> {
                orv::OnboardingViewController::Services parts{
                    *store,
                    *client,
                    *agentService,
                    *analytics,
                    [this] { installDemoApp(*store); },
                    [this](QWidget* from, auto onAdded) {
                        sheet = orv::AddAccountView::presentSheet(*setup, std::move(onAdded), from);
                    },
                    [this](QWidget* from, const orv::Account& account,
                           const std::optional<QList<orv::ASCApp>>& apps, std::function<void()> onSaved) {
                        picker = orv::AppPickerViewController::present(*setup, account, apps, from,
                                                                       std::move(onSaved));
                    },
                    &defaults};
                orv::OnboardingViewController::Operations ops =
                    orv::OnboardingViewController::defaultOperations(parts);
                ops.installedAIBackends = [] { return QList<orv::AIBackend>(); };
                ops.resolveAIExecutable = [](orv::AIBackend) { return std::optional<QString>(); };
                ops.whenAIToolFound = [](QObject*, orv::AIBackend, std::function<void()>) {};
                return std::make_unique<orv::OnboardingWindow>(std::move(ops), defaults);
            };
        });
        ASSERT_TRUE(onboarding());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(onboarding()));
    }
    orv::OnboardingWindow* onboarding() {
        return static_cast<orv::OnboardingWindow*>(delegate->onboardingWindow());
    }

    // Onboarding is over and the main window is up, active, its chat open.
    void enterTheMainWindow() {
        ASSERT_TRUE(waitUntil([&] { return !delegate->onboardingWindow(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        if (!content().isAIPanelVisible()) content().toggleAIPanel();
        ASSERT_TRUE(waitUntil([&] { return content().aiChatViewController()->isVisible(); }));
        drainEvents();
    }

    // Which region of the window a stop lies in: 0 the toolbar, 1 the rail, 2 the sidebar, 3 the
    // detail pane, 4 the chat; -1 none.
    int region(const QWidget* stop) {
        const QList<QWidget*> regions{delegate->primaryContext()->toolbar,
                                      content().sidebarViewController()->appRail(),
                                      content().sidebarViewController(), content().detailViewController(),
                                      content().aiChatViewController()};
        for (qsizetype i = 0; i < regions.size(); ++i)
            if (regions.at(i) == stop || regions.at(i)->isAncestorOf(stop)) return int(i);
        return -1;
    }

    // A stop as the failure messages name it: its class, its name and the region it lies in.
    QString describe(const QList<QWidget*>& stops) {
        QStringList names;
        for (const QWidget* stop : stops)
            names << QStringLiteral("%1 %2 \u201c%3\u201d")
                         .arg(region(stop))
                         .arg(QString::fromLatin1(stop->metaObject()->className()),
                              stop->accessibleName().isEmpty() ? stop->objectName() : stop->accessibleName());
        return names.join(QStringLiteral("\n"));
    }

    // The stops the keyboard meets from `start` until it is back there (or a stop comes round a second
    // time without it: a loop).
    QList<QWidget*> walk(QWidget* start, bool forward) {
        start->setFocus(Qt::TabFocusReason);
        QList<QWidget*> met{start};
        for (int step = 0; step < 500; ++step) {
            QWidget* at = QApplication::focusWidget();
            if (!at) break;
            QTest::keyClick(at, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                            forward ? Qt::NoModifier : Qt::ShiftModifier);
            QWidget* next = QApplication::focusWidget();
            if (next == start) return met;
            met.append(next);
            if (met.count(next) > 1) break;
        }
        ADD_FAILURE() << "Tab did not come back to where it started after " << met.size() << " stops:\n"
                      << describe(met).toStdString();
        return met;
    }

    // Tab goes round every region in reading order, through each tile and the add button, and
    // Shift+Tab meets the same stops the other way round.
    // The toolbar's first Tab stop.
    QWidget* firstToolbarStop() {
        QToolBar* toolbar = delegate->primaryContext()->toolbar;
        for (QWidget* w = toolbar; (w = w->nextInFocusChain()) != toolbar;)
            if (toolbar->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() &&
                w->isEnabled())
                return w;
        return nullptr;
    }

    void expectReadingOrder() {
        QWidget* first = firstToolbarStop();
        ASSERT_TRUE(first);
        const QList<QWidget*> forward = walk(first, true);
        QList<int> regions;
        for (QWidget* stop : forward) regions.append(region(stop));
        QList<int> sorted = regions;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(regions, sorted) << "out of reading order:\n" << describe(forward).toStdString();
        for (int expected = 0; expected <= 4; ++expected)
            EXPECT_TRUE(regions.contains(expected)) << "region " << expected << " never reached";
        orv::SidebarAppRail& rail = *content().sidebarViewController()->appRail();
        ASSERT_FALSE(rail.items().isEmpty());
        for (orv::SidebarAppRailItem* tile : rail.items()) EXPECT_TRUE(forward.contains(tile));
        EXPECT_TRUE(forward.contains(static_cast<QWidget*>(rail.addButton())));

        QList<QWidget*> backward = walk(first, false);
        std::reverse(backward.begin() + 1, backward.end());
        EXPECT_EQ(backward, forward) << "Shift+Tab:\n"
                                     << describe(backward).toStdString() << "\nTab:\n"
                                     << describe(forward).toStdString();
    }

    ScriptedASC asc;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
    std::unique_ptr<orv::AccountSetupContext> setup;
    QPointer<orv::AddAccountView> sheet;
    QPointer<orv::AppPickerViewController> picker;
};

TEST_F(FirstSession, TheDemoAppAddedFromOnboardingJoinsTheKeyboardOrder) {
    launchIntoOnboarding();
    orv::OnboardingViewController& flow = onboarding()->controller();
    flow.show(Page::thankYou, false);
    ASSERT_EQ(flow.skipButton()->text(), "Add Demo App Now");
    flow.skipButton()->click();
    enterTheMainWindow();
    expectReadingOrder();
}

TEST_F(FirstSession, AnAccountAddedFromOnboardingJoinsTheKeyboardOrder) {
    launchIntoOnboarding();
    orv::OnboardingViewController& flow = onboarding()->controller();
    flow.show(Page::connect, false);
    flow.connectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet && sheet->isVisible(); }));
    // The two ways to arrange keys are one choice: radio buttons.
    for (const auto method :
         {orv::AddAccountModel::Method::adminKey, orv::AddAccountModel::Method::limitedKeys}) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(sheet->card(method));
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->role(), QAccessible::RadioButton);
    }
    sheet->card(orv::AddAccountModel::Method::adminKey)->click();
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(sheet->card(orv::AddAccountModel::Method::adminKey))
                    ->state()
                    .checked);
    sheet->continueButton()->click();
    sheet->model().loadKey(makeECKeyPEM(), "AuthKey_FIRSTRUN01.p8", false);
    sheet->model().setIssuer(testIssuer);
    sheet->model().setName("Acme");
    ASSERT_TRUE(sheet->addButton()->isEnabled());
    sheet->addButton()->click();
    ASSERT_TRUE(waitUntil([&] { return picker && picker->isVisible(); }, 30000))
        << (sheet ? sheet->model().problem(false).value_or(QString()).toStdString() : std::string());
    ASSERT_TRUE(waitUntil([&] { return !picker->isLoading(); }, 30000));
    picker->setChecked("111", true);
    picker->setChecked("222", true);
    picker->save();
    ASSERT_TRUE(waitUntil([&] { return store->storedApps().size() == 2; }));
    flow.show(Page::thankYou, false);
    flow.continueButton()->click();
    enterTheMainWindow();
    expectReadingOrder();
}

// One whole screen as a screen reader meets it, the demo's Reviews: every Tab stop has a name, none
// stands for the window's content without one, titles read as what they show, the Reply and Edit
// buttons say which review they answer, and a choice of one (the dashboard's Daily, Weekly, …) reads
// as radio buttons.
TEST_F(FirstSession, AScreenReaderHearsWhatEachControlShows) {
    launchIntoOnboarding();
    onboarding()->controller().show(Page::thankYou, false);
    onboarding()->controller().skipButton()->click();
    enterTheMainWindow();
    content().selectTab(QStringLiteral("reviews"), true);
    auto* reviews = window().findChild<orv::ReviewsViewController*>();
    ASSERT_TRUE(reviews);
    ASSERT_TRUE(waitUntil(
        [&] { return !reviews->model().isLoading() && !reviews->model().reviews().isEmpty(); }, 30000));
    drainEvents();
    const auto nameOf = [](QObject* object) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(object);
        return spoken ? spoken->text(QAccessible::Name) : QString();
    };

    // Every Tab stop of the whole window, on each fixed view.
    QStringList unnamed;
    for (const orv::NavigationDestination::PinnedSection& row :
         orv::NavigationDestination::pinnedSections()) {
        content().selectTab(row.id, true);
        ASSERT_TRUE(waitUntil([&] { return loadsFinished(); }, 60000)) << row.id.toStdString();
        drainEvents();
        for (QWidget* stop : walk(firstToolbarStop(), true))
            if (nameOf(stop).trimmed().isEmpty()) unnamed << row.id + u' ' + describe({stop});
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
    content().selectTab(QStringLiteral("reviews"), true);
    drainEvents();

    orv::DetailToolbarTitleView* title = window().findChild<orv::DetailToolbarTitleView*>();
    ASSERT_TRUE(title);
    EXPECT_EQ(nameOf(title->titleLabel()), title->title());
    QLabel* appName = content().sidebarViewController()->appTitle();
    EXPECT_EQ(nameOf(appName), appName->text());

    QStringList replies;
    for (QAbstractButton* button : reviews->view()->findChildren<QAbstractButton*>())
        if (button->isVisible() && (button->text() == "Reply" || button->text() == "Edit"))
            replies << nameOf(button);
    ASSERT_FALSE(replies.isEmpty());
    EXPECT_EQ(QSet<QString>(replies.begin(), replies.end()).size(), replies.size())
        << replies.join(u'\n').toStdString();
    for (const QString& name : std::as_const(replies))
        EXPECT_TRUE(name.startsWith("Reply to ") || name.startsWith("Edit the response to "))
            << name.toStdString();

    content().selectTab(QStringLiteral("overview.appStore"), true);
    drainEvents();
    QWidget* modes = window().findChild<QWidget*>(QStringLiteral("dashboard.modeControl"));
    ASSERT_TRUE(modes);
    const QList<QToolButton*> segments = modes->findChildren<QToolButton*>();
    ASSERT_FALSE(segments.isEmpty());
    for (QToolButton* segment : segments) {
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(segment);
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->role(), QAccessible::RadioButton) << segment->text().toStdString();
        EXPECT_EQ(spoken->state().checked, segment->isChecked());
        EXPECT_EQ(spoken->text(QAccessible::Name), segment->text());
    }
}

// The main window inside its screen's available area, whatever the scale and the font size (CTest
// runs this at 192 dpi on 1280 by 720 and at twice the scale on 1920 by 1200): the panes fold before
// the window grows past the screen, and nothing scrolls sideways for want of a scroll bar's width.
TEST_F(FirstSession, TheMainWindowFitsItsScreen) {
    launchIntoOnboarding();
    onboarding()->controller().show(Page::thankYou, false);
    onboarding()->controller().skipButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !delegate->onboardingWindow(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
    // The shown app and its figures first: the chat is asked for an app, and the layout the figures
    // make is the window's before it is.
    ASSERT_TRUE(waitUntil([&] { return content().sidebarViewController()->selectedApp().has_value(); }));
    if (auto* dashboard = window().findChild<orv::DashboardViewController*>())
        ASSERT_TRUE(waitUntil([&] { return !dashboard->isReading() && !dashboard->viewState().loading; }));
    drainEvents();
    const QRect area = window().screen()->availableGeometry();
    SCOPED_TRACE(QStringLiteral("%1x%2 available").arg(area.width()).arg(area.height()).toStdString());
    EXPECT_TRUE(area.contains(window().frameGeometry()));
    EXPECT_LE(window().minimumWidth(), area.width());
    EXPECT_LE(window().minimumHeight(), area.height());
    orv::SidebarViewController& sidebar = *content().sidebarViewController();
    QScrollArea& fit = *content().fitArea();
    const int room = fit.viewport()->width();
    const int handles = 2 * content().splitter()->handleWidth();
    const int rail = orv::MainSplitViewController::railWidth;
    const int detail = orv::MainSplitViewController::minimumDetailWidth;
    const int list = orv::SidebarViewController::minimumListWidth;
    const int chat = orv::MainSplitViewController::minimumAIWidth;
    // The layout settles over a few turns of the event loop.
    const auto settled = [&](bool listFolded, bool chatShown) {
        return waitUntil([&] {
            return sidebar.isListFolded() == listFolded &&
                   content().aiChatViewController()->isVisible() == chatShown &&
                   fit.horizontalScrollBar()->maximum() == 0;
        });
    };
    EXPECT_TRUE(settled(room < rail + list + detail + handles, false));

    // The chat, asked for: beside the rail where the list leaves it no room.
    content().toggleAIPanel();
    if (room >= rail + detail + chat + handles) {
        EXPECT_TRUE(settled(room < rail + list + detail + chat + handles, true));
    } else {
        // Shown without the room it needs until it is closed again (or the window changes).
        EXPECT_TRUE(waitUntil([&] { return content().aiChatViewController()->isVisible(); }));
        EXPECT_TRUE(sidebar.isListFolded());
        content().toggleAIPanel();
        EXPECT_TRUE(settled(room < rail + list + detail + handles, false));
    }
    EXPECT_TRUE(area.contains(window().frameGeometry()));
}

}  // namespace
}  // namespace orvtest
