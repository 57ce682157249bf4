#pragma once
// Folders that only the user may enter, made whatever the process's umask, and the one test of
// whether a path lies inside a folder. The data folder and the runtime folder are made here, and so is
// every folder the stores make inside them.
//
// Stateless; safe on any thread.
#include <QString>

namespace qsw {

class PrivateFolder {
public:
    PrivateFolder() = delete;

    // Whether `path` is `folder` or lies beneath it, comparing cleaned absolute paths by whole
    // components (so "/x/data2" does not lie inside "/x/data"). Looks at the texts only.
    static bool contains(const QString& folder, const QString& path);
    // The same once every link in both paths is resolved; false when either does not exist.
    static bool resolvesInside(const QString& folder, const QString& path);

    // Makes `path` and every missing folder on the way with mode 0700; folders that exist keep their
    // mode. With `within`, the nearest existing folder on the way must resolve inside `within` before
    // anything is made, and `path` must afterwards, so no folder is made through a link that leads out.
    // Throws FileWriteError (createFolder, or linkRefused).
    static void make(const QString& path, const QString& within = {});
    // make(), then mode 0700 on `path` itself even when it existed: for the data and runtime folders.
    static void makePrivate(const QString& path);
};

}  // namespace qsw
