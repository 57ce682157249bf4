#pragma once
// The start-up check of where the programs run from: a copy run from inside the user's Downloads
// folder (the XDG download folder) is usually a first try straight from an archive, and the login
// agent and the desktop entry registered from there break when the user tidies that folder away.
// The check asks the user to move the Orvenna folder first, offering to quit (and show the folder in
// the file manager) or to continue.
//
// There is no translocated copy on this system, so the only place that counts is Downloads. A
// download folder that is the home folder itself (some desktops set it so) counts as none.
//
// Main thread, early in start-up; the question is application-modal and start-up waits for its answer.
#include <QString>
#include <functional>
#include <optional>

namespace orv {

class InstallLocation {
public:
    InstallLocation() = delete;

    // The finding that the programs should be moved: the folder of the programs as the user sees it.
    struct Placement {
        std::optional<QString> originalPath;
        bool operator==(const Placement&) const = default;
    };

    // The question's words.
    struct Alert {
        QString message;
        QString informativeText;
        QString quitButton;
        QString continueButton;
        bool operator==(const Alert&) const = default;
    };

    struct Environment {
        // The folder of the running programs (resolved).
        QString bundlePath;
        // The user's download folder.
        QString downloadsPath;
        QString homePath;
        // Asks the question and returns; `answered` gets true when the user chose to quit.
        std::function<void(const Alert&, std::function<void(bool quit)> answered)> ask;
        // Shows the folder of the programs, selected, in the file manager.
        std::function<void(const QString& path)> reveal;
        // Asks the application to quit.
        std::function<void()> terminate;
    };

    // The standard environment: the running programs, the XDG download folder and an application-modal
    // alert.
    static Environment standardEnvironment();

    // Where the programs lie when that is inside the download folder ("<downloads>/" as the prefix,
    // so a sibling folder whose name merely begins alike does not count); none otherwise.
    static std::optional<Placement> placement(const Environment& environment);
    // The question for a placement: it names the folder that contains the programs' folder.
    static Alert alert(const Placement& placement);

    // Calls `proceed` with true when start-up goes on, false when the application is quitting: at once
    // when the programs are not in the download folder, else once the user answered. Logs
    // "InstallLocation: running from <path>" before it asks.
    static void runIfNeeded(const Environment& environment, std::function<void(bool goOn)> proceed);
};

}  // namespace orv
