#pragma once
// A private view of the file system for a child process: between fork and exec the child enters a user
// and a mount namespace of its own, in which some paths are read-only, some folders show only a few
// of their entries and some files are covered. Other processes see nothing of it, and it ends with the
// child and what it started.
//
// The rules:
//   protectedPaths  are not to be changed or created. An existing one is mounted read-only over itself,
//                   so it can be neither written nor removed nor renamed (a link: the file it leads to
//                   is, and the folder holding the link is shown as a stand-in, so the link cannot be
//                   swapped). A missing one cannot be made for real: its nearest existing folder within
//                   `standInsWithin` is shown as a stand-in, a folder in memory whose entries are the
//                   real ones mounted in (read-only where protected), so that a new name made there
//                   lands in memory and is gone with the namespace. A missing path outside
//                   `standInsWithin` is not covered.
//   hiddenFolder    is shown as an empty stand-in except for `hiddenFolderKeeps` (entries of it, shown
//                   read-only): the user's runtime folder, with the session bus, the keyring's and the
//                   desktop's sockets.
//   coveredFiles    existing files or sockets covered by /dev/null (a session bus elsewhere).
// `stage` is an empty folder of ours, where stand-ins are put together before they move in place.
//
// The child keeps its user and group ids; it gets no capabilities in the new namespace (the bounding
// set is emptied, so a program run as root does not get them back at exec), so it cannot undo the
// mounts, and mounts made here are locked in any namespace it makes itself.
//
// Everything is worked out in the parent (entries listed, mount flags read); the child runs a list of
// system calls, all of them safe between fork and exec. The entries of a stand-in are those of the
// moment make() ran.
//
// Threads: available() and make() on any thread; the object is immutable afterwards and
// applyInChild() is async-signal-safe.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace orv {

class MountNamespaceBox {
public:
    struct Rules {
        QStringList protectedPaths;
        QString standInsWithin;
        QString hiddenFolder;
        QStringList hiddenFolderKeeps;
        QStringList coveredFiles;
        QString stage;
    };

    // Whether this system lets a child of ours make its own user and mount namespaces and mount in
    // them; tried once per process with a child that does just that. Logged once with `logPrefix`
    // when it does not.
    static bool available(const QString& logPrefix);

    // The box for `rules`; nothing when the system does not allow it (see available()).
    static std::shared_ptr<const MountNamespaceBox> make(const Rules& rules, const QString& logPrefix);

    // In the child between fork and exec: 0, or the errno of the step that failed (the caller then must
    // not exec).
    int applyInChild() const noexcept;

    // The paths made read-only and the folders shown as stand-ins, in the order they are mounted.
    const QStringList& readOnlyPaths() const { return m_readOnly; }
    const QStringList& standIns() const { return m_standIns; }

    struct Step {
        enum class Op { memoryFolder, makeFolder, makeFile, makeLink, bind, readOnly, move, cover };
        Op op;
        QByteArray path;
        QByteArray source;  // bind, move: what is mounted; makeLink: the link's text; memoryFolder: options
        unsigned long flags = 0;  // readOnly: the mount's flags to keep
        // A step that may fail (an entry gone since it was listed): the steps on its path that follow
        // are skipped.
        bool optional = false;
    };

private:
    MountNamespaceBox() = default;
    // A stand-in for `folder` with its entries (`only` those, when given), those in `readOnly`
    // read-only.
    void addStandIn(const QString& folder, const QString& stage, const QStringList& readOnly,
                    const std::optional<QStringList>& only);

    std::vector<Step> m_steps;
    QByteArray m_uidMap;
    QByteArray m_gidMap;
    QStringList m_readOnly;
    QStringList m_standIns;
};

}  // namespace orv
