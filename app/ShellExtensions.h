#pragma once
// The places where the application shell calls on windows and services that other parts of the
// application provide: onboarding, settings, the main window's panes, release notes, feedback, the
// updater, the demo app, app icons, error cards and the one-time migrations of other areas. Each is
// a plain function or factory that main() fills with what exists; an empty one means that part is
// not there yet and the shell goes on without it (see each entry).
//
// Main thread only.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "app/Models/Shell/HelpTopic.h"
#include "app/ViewControllers/Onboarding/OnboardingWindowController.h"

class QWidget;

namespace orv {

class DataStore;
class MainContent;

struct ShellExtensions {
    // ---- start-up ----
    // Whether start-up goes on from where the programs are installed: `proceed` gets false when the
    // user chose to quit; it may come at once or after a question. Empty: always.
    std::function<void(std::function<void(bool goOn)> proceed)> checkInstallLocation;
    // Renames an installed demo app back to its fixed title.
    std::function<void()> refreshDemoAppName;
    // The version of the application's own release notes, when there are notes.
    std::function<std::optional<QString>()> releaseNotesVersion;
    // Tests the keys of accounts saved before key testing existed (runs as its own task).
    std::function<void()> recheckAccountKeys;
    // One-time moves of older settings into config.json.
    std::function<void(DataStore&)> migrateSettingsToConfig;
    // The timeline tables' one-time column changes (the reset for section tabs and the column
    // migrations, each behind its flag).
    std::function<void(DataStore&)> migrateTimelineColumnsAtLaunch;
    // Loads the error cards and starts following the changes they show.
    std::function<void()> startErrorCards;
    // Start-up work that waits for the primary window's first frame (or a few seconds, when the
    // window does not paint): work that only readies answers for later, such as the AI tools'
    // look-up through a login shell, which would take a loaded machine's time from the first frame.
    std::function<void()> afterFirstFrame;
    // Fetches the icons of these apps that are missing or stale.
    std::function<void(const QList<TrackedApp>&)> refreshAppIcons;
    // At launch: deletes what screenshot uploads of earlier runs left in their work folders. Whether
    // an upload is sending now (then quitting asks first). Before quitting: stops every upload (parts
    // in flight cancelled, their reservations deleted; a few seconds at most).
    std::function<void()> removeScreenshotPreviews;
    std::function<bool()> screenshotUploadRunning;
    std::function<void()> stopScreenshotUploads;

    // ---- windows ----
    // The content of a main window. Empty: EmptyMainContent.
    std::function<std::unique_ptr<MainContent>()> makeMainContent;
    // The onboarding window. Empty: onboarding ends at once and the main window shows.
    std::function<std::unique_ptr<OnboardingWindowController>()> makeOnboardingWindow;
    // The settings window, made once and kept. Empty: the Settings command is disabled.
    std::function<QWidget*()> makeSettingsWindow;
    // Shows the release notes (Help menu) and applies the What's New rule on activation.
    std::function<void()> showReleaseNotes;
    std::function<void()> showWhatsNewIfNeeded;
    // Opens the feedback window for the Help menu's command. Empty: the command is disabled.
    std::function<void()> showFeedback;
    // Whether a feedback window is open (What's New waits for it).
    std::function<bool()> feedbackWindowOpen;
    // Opens a help page's window. Empty: the Help menu's topics are disabled.
    std::function<void(HelpTopic)> showHelp;

    // ---- updates ----
    std::function<void()> startUpdater;
    std::function<bool()> canCheckForUpdates;
    std::function<void()> checkForUpdates;

    // ---- accounts ----
    // Opens the add-account sheet (and then the app picker) over the window. Empty: File › Add
    // Account… is disabled.
    std::function<void(QWidget* window)> addAccount;

    // ---- the demo app ----
    std::function<void()> installDemoApp;
    // The number of saved chats about an app.
    std::function<int(const TrackedApp&)> savedChatCount;
};

}  // namespace orv
