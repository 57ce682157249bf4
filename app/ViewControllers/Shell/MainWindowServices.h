#pragma once
// What a main window's panes reach outside themselves: the data store and notifications, the agent
// client, the usage signals, app icons, the insight lists and error cards, the scroll memory and toasts, and
// the sheets of other parts of the application (adding an account, choosing apps). main() fills one and every
// main window's content shares it; a test fills what it needs (an unset pointer or function means the part is
// not there: its command does nothing or is disabled).
//
// Main thread.
#include <QList>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <optional>

#include "Model/ASC/ASCApp.h"
#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"

class QWidget;

namespace qsw {
class UserDefaults;
}

namespace orv {

struct AccountSetupContext;
class AIChatStore;
class AIDataExporter;
class AgentClient;
class AppRefresher;
class Analytics;
class AppIconService;
class BinaryResolver;
class DataStore;
class DemoInsights;
class ErrorInsightsStore;
class InsightListHelpers;
class ListingSaves;
class ListingSheetServices;
class AccountKeyRecheck;
class NotificationCenter;
class ScreenshotUploads;
class ScrollPositionTable;
class ToastCenter;
class UIStateChanges;

struct MainWindowServices {
    DataStore* store = nullptr;
    NotificationCenter* notifications = nullptr;
    // The UI state's changes (insights seen, the events-in-tables switch), one per process.
    UIStateChanges* uiState = nullptr;
    qsw::UserDefaults* defaults = nullptr;
    AgentClient* agent = nullptr;
    Analytics* analytics = nullptr;
    AppIconService* icons = nullptr;
    InsightListHelpers* insights = nullptr;
    // The error cards, which the Insights tab dismisses.
    ErrorInsightsStore* errorCards = nullptr;
    // The demo app's insights, which the Insights tab dismisses.
    DemoInsights* demoInsights = nullptr;
    ScrollPositionTable* scrollPositions = nullptr;
    ToastCenter* toasts = nullptr;
    // The user's refreshes of an app (toolbar, dashboard), one per process; the detail pane makes its
    // own over `agent` when absent.
    AppRefresher* refresher = nullptr;
    // The saved chats and the AI tools' data export, one of each per process.
    AIChatStore* chats = nullptr;
    AIDataExporter* aiExport = nullptr;
    // Finds the AI command-line tools; none: the process's shared resolver.
    BinaryResolver* aiResolver = nullptr;
    // The listing sheets' I/O, when the listing was last saved, and the key re-test (one each per
    // process).
    const ListingSheetServices* listing = nullptr;
    ListingSaves* listingSaves = nullptr;
    AccountKeyRecheck* keyRecheck = nullptr;
    // The running screenshot uploads, one registry per process.
    ScreenshotUploads* screenshotUploads = nullptr;
    // The sheets of the dashboard's notices.
    const AccountSetupContext* setup = nullptr;
    // The add-account sheet over a window; it reports the added account with the apps it fetched.
    std::function<void(QWidget* from, std::function<void(const Account&, const QList<ASCApp>&)> onAdded)>
        presentAddAccount;
    // The app picker for an account over a window (the apps, when the caller already has them).
    std::function<void(QWidget* from, const Account& account, const std::optional<QList<ASCApp>>& apps)>
        presentAppPicker;
    // Shows the settings window at the Accounts tab with the account selected.
    std::function<void(const QUuid& accountID)> openAccountSettings;
    // Opens a web page with the user's default handler.
    std::function<void(const QUrl&)> openURL;
};

}  // namespace orv
