#pragma once
// The scratch data folder and user-defaults store of a process started by the test runner, so that
// such a process never touches the user's data.
//
// Both live in a private folder (mode 0700, random name) made in the temporary folder when the object
// is created: the data folder "OrvennaTests-<run id>-data" and the defaults file of the suite
// "OrvennaTests-<run id>-host". A fresh private folder per process means every run starts with no
// files and no keys, and nobody else can plant anything at those paths. The object removes the private
// folder when it is destroyed; links found inside are removed, never followed.
//
// AppEnvironment owns the process's one instance; tests may make their own. Not copyable; the
// accessors may be called from any thread.
#include <QProcessEnvironment>
#include <QString>
#include <memory>

namespace qsw {
class UserDefaults;
}

namespace orv {

class IsolatedRun {
public:
    // Stops the process when the private folder cannot be made under `tempRoot`.
    explicit IsolatedRun(const QProcessEnvironment& environment, const QString& tempRoot);
    ~IsolatedRun();
    IsolatedRun(const IsolatedRun&) = delete;
    IsolatedRun& operator=(const IsolatedRun&) = delete;

    // The value of "ORVENNA_DEFAULTS_RUN_ID" when present (an empty value counts), else "manual-" and
    // the process id. A value holding "/" or ".." could lead the names out of the private folder: it
    // is refused with a line on standard error, and the "manual-" form is used instead.
    static QString runID(const QProcessEnvironment& environment);

    // Removes a file, a link or a folder tree at `path`; a link is removed itself, its target is never
    // touched. Failures are ignored.
    static void removeWithoutFollowingLinks(const QString& path);

    QString runID() const { return m_runID; }
    QString privateFolder() const { return m_privateFolder; }
    // "<private folder>/OrvennaTests-<run id>-data". Not created here: its first writer creates it.
    QString dataRootURL() const;
    // The suite "OrvennaTests-<run id>-host", kept as a defaults file in the private folder.
    qsw::UserDefaults& defaults() const { return *m_defaults; }

private:
    QString m_runID;
    QString m_privateFolder;
    std::unique_ptr<qsw::UserDefaults> m_defaults;
};

}  // namespace orv
