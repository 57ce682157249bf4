#pragma once
// The application's delegate over a data folder with the real main content, made as main() makes it
// from stand-in services (no agent, a manual clock, a login service that records): the primary window
// the shell suites look at. A suite adds what its road needs (an onboarding window, the account
// sheets) through the extensions before the delegate is made.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>

#include "Services/Storage/DataStore.h"
#include "app/AppDelegate.h"
#include "app/Common/ShellTestSupport.h"
#include "app/MainWindow.h"
#include "app/MainWindowContext.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AgentServiceManager.h"
#include "app/Services/Charts/BreakdownLoader.h"
#include "app/Services/Common/Analytics.h"
#include "app/Services/Dashboard/HistoryDepthCache.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Shell/LaunchStatusLog.h"
#include "app/ViewControllers/Listing/ListingViewController.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Shell/MainSplitViewController.h"
#include "app/ViewControllers/Territories/TerritoriesViewController.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace orvtest {

class ShellWorld {
public:
    ShellWorld() = default;
    ShellWorld(const ShellWorld&) = delete;
    ShellWorld& operator=(const ShellWorld&) = delete;
    virtual ~ShellWorld() { close(); }

    // Makes the delegate over `dataFolder` and runs its launch; `more` fills in the extensions first.
    void launch(const QString& dataFolder, const std::function<void(orv::ShellExtensions&)>& more = {}) {
        store = std::make_unique<orv::DataStore>(orv::DataStore::Program::application, dataFolder, center);
        agentService = std::make_unique<orv::AgentServiceManager>(
            *store, loginAgentEnvironment(std::make_unique<FakeLoginAgentService>(), defaults,
                                          folder.file("OrvennaAgent")));
        client = std::make_unique<orv::AgentClient>(*store, center,
                                                    scriptedAgentClient(runtime.file("agent.sock"), clock));
        orv::Analytics::Environment analyticsEnvironment;
        analyticsEnvironment.defaults = &defaults;
        analytics = std::make_unique<orv::Analytics>(*store, center, analyticsEnvironment);
        statusLog = std::make_unique<orv::LaunchStatusLog>(*store, [](const QString&) {});

        // The Insights tab's cards: the stored ones and the demo app's own.
        demoInsights = std::make_unique<orv::DemoInsights>(uiState);
        orv::InsightListHelpers::Sources insightSources;
        insightSources.demoInsights = [this](const QString& appID) { return demoInsights->insights(appID); };
        insightSources.demoSeenThrough = [this](const QString& appID) {
            return demoInsights->seenThrough(appID);
        };
        insightSources.markDemoSeen = [this](const QString& appID) { return demoInsights->markSeen(appID); };
        insightSources.demoReport = [](const orv::ReportPeriod& period) {
            return orv::DemoData::report(period);
        };
        insightLists = std::make_unique<orv::InsightListHelpers>(*store, uiState, defaults, insightSources);

        services.store = store.get();
        services.notifications = &center;
        services.uiState = &uiState;
        services.insights = insightLists.get();
        services.demoInsights = demoInsights.get();
        services.defaults = &defaults;
        services.agent = client.get();
        services.analytics = analytics.get();
        services.scrollPositions = &positions;
        services.toasts = &toasts;
        orv::ShellExtensions extensions;
        extensions.checkInstallLocation = [](std::function<void(bool)> done) { done(true); };
        extensions.makeMainContent = [this]() -> std::unique_ptr<orv::MainContent> {
            return std::make_unique<orv::MainSplitViewController>(services);
        };
        if (more) more(extensions);
        orv::AppDelegate::Environment environment;
        environment.arguments = {"Orvenna"};
        environment.applicationIsActive = [] { return true; };
        environment.openURL = [](const QUrl&) {};
        environment.quit = [] {};
        environment.registerURLScheme = [] {};
        environment.startsAgent = false;
        delegate = std::make_unique<orv::AppDelegate>(
            orv::AppDelegate::Services{*store, center, *client, *agentService, *analytics, defaults,
                                       *statusLog},
            std::move(extensions), std::move(environment));
        delegate->applicationDidFinishLaunching();
        drainEvents();
    }

    // launch(), then waits for the primary window on screen.
    void open(const QString& dataFolder) {
        launch(dataFolder);
        ASSERT_TRUE(delegate->primaryContext());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(delegate->primaryContext()->window));
    }

    void close() {
        delegate.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) widget->deleteLater();
        drainEvents();
    }

    orv::MainSplitViewController& content() {
        return static_cast<orv::MainSplitViewController&>(*delegate->primaryContext()->content);
    }
    orv::MainWindow& window() { return *delegate->primaryContext()->window; }

    // Whether everything the window's views load has arrived: the dashboard's history depths, the
    // territories' reports, a graph's breakdowns, the listing's reads and screenshot sets, and the
    // reviews' stored snapshot and refresh (the demo app's ends after a pause). Until then a text may
    // still change, and a text set just before a look would be measured before its layout pass.
    bool loadsFinished() {
        QWidget& root = window();
        for (const auto* cache : root.findChildren<orv::HistoryDepthCache*>())
            if (cache->hasReadsInFlight()) return false;
        for (const auto* territories : root.findChildren<orv::TerritoriesViewController*>())
            if (territories->isLoading()) return false;
        for (const auto* loader : root.findChildren<orv::BreakdownLoader*>())
            if (loader->runningCount() > 0) return false;
        for (const auto* listing : root.findChildren<orv::ListingViewController*>()) {
            if (listing->model().isRefreshing()) return false;
            for (const auto& entry : listing->model().screenshots().entries())
                if (entry.kind == orv::ListingScreenshotsModel::Entry::Kind::loading) return false;
        }
        for (const auto* reviews : root.findChildren<orv::ReviewsViewController*>())
            if (reviews->model().isLoading()) return false;
        return true;
    }

    // The demo app, installed as the application installs it (its icon left out).
    static void installDemoApp(orv::DataStore& into) {
        orv::DemoData::installDemoApp(into, [](const QString&, const QString&) { return true; });
    }

    TempDir data;
    TempDir runtime;
    TempDir folder;
    qsw::UserDefaults defaults{folder.file("defaults.json")};
    orv::NotificationCenter center;
    orv::UIStateChanges uiState;
    std::unique_ptr<orv::DataStore> store;
    ManualTaskClock clock;
    std::unique_ptr<orv::AgentServiceManager> agentService;
    std::unique_ptr<orv::AgentClient> client;
    std::unique_ptr<orv::Analytics> analytics;
    std::unique_ptr<orv::LaunchStatusLog> statusLog;
    std::unique_ptr<orv::DemoInsights> demoInsights;
    std::unique_ptr<orv::InsightListHelpers> insightLists;
    orv::ScrollPositionTable positions;
    orv::ToastCenter toasts;
    orv::MainWindowServices services;
    std::unique_ptr<orv::AppDelegate> delegate;
};

}  // namespace orvtest
