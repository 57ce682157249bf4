/*
 * Opens the tray module with dlopen, checks the table it exports and wraps that table in one
 * MenuExtraTray per path. A successful open is remembered, so later calls for the same path return
 * the same pointer; a failed one is not, so the next call tries again.
 */
#include "agent/MenuExtraTray.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <mutex>

namespace orv {

const MenuExtraTray* MenuExtraTray::open(const QString& directory, QString* error) {
    static std::mutex mutex;
    static QHash<QString, MenuExtraTray*> opened;  // guarded by mutex; never freed, like the modules
    const auto fail = [error](const QString& why) -> const MenuExtraTray* {
        if (error) *error = why;
        return nullptr;
    };
    if (!QDir::isAbsolutePath(directory)) return fail(QStringLiteral("the folder is not an absolute path"));
    const QString path = QDir(directory).filePath(QString::fromLatin1(moduleFileName));

    // Held across the load as well as the lookup, so two threads asking for one path cannot both
    // insert a wrapper.
    std::lock_guard lock(mutex);
    if (MenuExtraTray* known = opened.value(path)) return known;
    // Local: the module's names stay its own; now: a module with a missing symbol fails here, not later.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return fail(why ? QString::fromLocal8Bit(why) : QStringLiteral("%1 could not be opened").arg(path));
    }
    const auto function =
        reinterpret_cast<MenuExtraTrayEntryFunction>(::dlsym(handle, MenuExtraTrayEntry::symbolName));
    const MenuExtraTrayEntry* entry = function ? function() : nullptr;
    // The version is compared before the pointers are read, because a table of another version may
    // lay them out differently.
    if (!entry || entry->abiVersion != MenuExtraTrayEntry::currentABIVersion || !entry->makeApplication ||
        !entry->systemTrayAvailable || !entry->makeView || !entry->menuExtraImage) {
        ::dlclose(handle);
        return fail(QStringLiteral("%1 is not this agent's tray module").arg(path));
    }
    auto* tray = new MenuExtraTray(entry);
    opened.insert(path, tray);
    return tray;
}

}  // namespace orv
