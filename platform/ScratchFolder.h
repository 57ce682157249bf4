#pragma once
// A folder this process makes for a child to work in (an AI tool's working folder, its runtime
// folder) and removes when the child is done. The child owns what is inside while it runs: it may
// have renamed the folder and put a link to another folder in its place, or filled it with links.
// Removal therefore never follows a link, never leaves the folder's file system, and removes only
// the folder that was made: the entry at its path must still be a folder with the device and inode
// recorded when it was made. Anything else found at the path is left alone and logged.
//
// A value; any thread, one thread per object at a time.
#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <optional>

namespace orv {

class ScratchFolder {
public:
    // "<parent>/<prefix><random UUID>", mode 0700 whatever the umask, made afresh (an existing entry of
    // that name is never taken over). None when it cannot be made; errno then says why.
    static std::optional<ScratchFolder> make(const QString& parent, const QString& prefix);

    const QString& path() const { return m_path; }

    // Removes the folder and everything in it, as the class comment says. False when something was
    // left: the entry at the path is not the folder made, or an entry inside could not be removed.
    bool remove() const;

    // Removes a file, a link or a folder tree at `path`, without following links (a link is removed
    // itself) and without leaving the file system of `path`; no identity check. Failures are ignored.
    static void removeTree(const QString& path);
    // The same for the entry `name` of the folder open as `parent` (the descriptor stays open).
    static void removeTreeAt(int parent, const QByteArray& name);

private:
    ScratchFolder(QString path, dev_t device, ino_t inode)
        : m_path(std::move(path)), m_device(device), m_inode(inode) {}

    QString m_path;
    dev_t m_device;
    ino_t m_inode;
};

}  // namespace orv
