#pragma once
// Where every program of the product keeps its data, which user-defaults store it uses, and where the
// product's web pages are. The same code runs in all three programs, so they resolve the same folder.
//
// The data folder is, in this order:
//   1. the folder named by ORVENNA_DATA_DIR, when set and not empty (tests and demos);
//   2. in an isolated run (a process started by the test runner), the scratch folder of IsolatedRun;
//   3. "Orvenna" in the user's data folder ($XDG_DATA_HOME, default ~/.local/share), shared by the
//      application, the agent and the MCP server.
// The user-defaults store is the isolated run's scratch store in an isolated run, else
// `qsw::UserDefaults::standard()`.
//
// Everything here may be read from any thread; values built once are built safely on first read.
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

namespace qsw {
class UserDefaults;
}

namespace orv {

class AppEnvironment {
public:
    AppEnvironment() = delete;

    // The data folder, recomputed from the environment on every read; reading it creates nothing.
    // Stops the process when no user data folder can be found.
    static QString dataRootURL();
    // The user's own data folder, the third of the choices above, whatever the environment overrides.
    static QString userDataRootURL();
    // The runtime folder of the programs' socket and lock file: "Orvenna" in $XDG_RUNTIME_DIR (when
    // set and absolute; else Qt's runtime location). Reading it creates nothing.
    static QString runtimeFolderURL();
    // Make the data folder / the runtime folder, with any missing folders on the way, and give it mode
    // 0700 whatever the umask (an existing one too: it holds keys' metadata, logs and the socket).
    // Answer the folder; throw qsw::FileWriteError when it cannot be made private.
    static QString makeDataFolder();
    static QString makeRuntimeFolder();
    // The store for the product's own keys (window and table state, one-time migration flags,
    // onboarding completion). Built on first read.
    static qsw::UserDefaults& defaults();

    // A process is in an isolated run when its environment holds "ORV_TESTING" (whatever the value),
    // the mark the test harness sets on every process it starts.
    static bool isIsolatedRun(const QProcessEnvironment& environment);
    static bool isIsolatedRun();

    // The isolated run of this process, made on first read (see IsolatedRun).
    static QString isolatedRunID();
    static QString isolatedDataRootURL();
    static qsw::UserDefaults& isolatedDefaults();

    static QUrl websiteURL();
    static QUrl helpURL();           // the site's "/docs"
    static QUrl privacyPolicyURL();  // the site's "/privacy"
};

}  // namespace orv
