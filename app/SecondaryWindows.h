#pragma once
// The application's windows beside the main windows, joined to the shell: the install-location
// check, the updater's place, release notes and What's New, the feedback window, the help pages and
// the report window. main() makes one, lets it fill the shell's extensions before the delegate is
// made, and tells it the delegate afterwards (What's New and the feedback facts read the current
// main window through it).
//
// Main thread only; lives as long as main().
#include <QPointer>
#include <memory>

#include "app/AppDelegate.h"
#include "app/Models/Feedback/FeedbackEnvironment.h"
#include "app/ShellExtensions.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class AgentClient;
class Analytics;
class AppIconService;
class AppUpdateController;
class DataStore;

class SecondaryWindows {
public:
    struct Services {
        DataStore& store;
        AgentClient& agentClient;
        Analytics& analytics;
        qsw::UserDefaults& defaults;
        // The apps' icons (the report banner's); none: no icon.
        AppIconService* icons = nullptr;
    };

    explicit SecondaryWindows(Services services);
    ~SecondaryWindows();

    // Fills the slots these windows serve.
    void install(ShellExtensions& extensions);
    void setDelegate(AppDelegate* delegate) { m_delegate = delegate; }

    // The facts sent with feedback, as now.
    FeedbackEnvironment feedbackEnvironment() const;
    // The What's New rule, applied now.
    void showWhatsNewIfNeeded();

private:
    Services m_services;
    QPointer<AppDelegate> m_delegate;
    std::unique_ptr<AppUpdateController> m_updater;
};

}  // namespace orv
