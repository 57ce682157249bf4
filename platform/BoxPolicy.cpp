/*
 * Turns one list of places into what each kind of box needs: mount options for bwrap, or path
 * rules and links for Landlock, plus a printable form. Each method walks `places` in list order
 * and switches on the kind. The two mechanisms skip the places marked for the other, while text()
 * prints both sorts and tags them. Nothing here touches the file system or changes the policy, so
 * the methods can be called in any order.
 */
#include "platform/BoxPolicy.h"

namespace orv {

namespace {

// Keeps first-seen order and drops empty paths and repeats, so a folder shown at two places yields
// one rule.
void addTo(QStringList& paths, const QString& path) {
    if (!path.isEmpty() && !paths.contains(path)) paths.append(path);
}

// Pads to four octal digits, the form bwrap's --perms reads: 0700 gives "0700" and 01777 gives
// "1777".
QString octal(int mode) {
    return QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'));
}

// Whole mebibytes print as MB, anything else as KB rounded down: 67108864 gives "64 MB", 1572864
// gives "1536 KB".
QString sizeText(qint64 bytes) {
    constexpr qint64 kMiB = 1024 * 1024;
    return bytes % kMiB == 0 ? QStringLiteral("%1 MB").arg(bytes / kMiB)
                             : QStringLiteral("%1 KB").arg(bytes / 1024);
}

}  // namespace

// bwrap carries out its mount options in the order given, so the order built here is part of the
// result: the places first, then the read-only remounts, the root last.
QStringList BoxPolicy::bubblewrapOptions() const {
    QStringList options;
    // Paths that must stay writable until every place is mounted, because bwrap creates the mount
    // points of later places inside them.
    QStringList readOnlyAfter;
    const auto sizedMemory = [&options](const Place& place) {
        // --perms and --size apply only to the next operation that takes them, so they must come
        // directly before their --tmpfs. The test is >= 0 because 0 is a real mode and -1 means
        // unset.
        if (place.mode >= 0) options << QStringLiteral("--perms") << octal(place.mode);
        options << QStringLiteral("--size") << QString::number(place.bytes) << QStringLiteral("--tmpfs")
                << place.path;
    };
    for (const Place& place : places) {
        if (place.only == Only::landlock) continue;
        switch (place.kind) {
            case Kind::shown:
                // `execute` plays no part here; only landlockRules() reads it.
                options << (place.access == Access::write ? QStringLiteral("--bind")
                                                          : QStringLiteral("--ro-bind"))
                        << place.source << place.path;
                break;
            case Kind::link:
                options << QStringLiteral("--symlink") << place.source << place.path;
                break;
            case Kind::memory:
                sizedMemory(place);
                break;
            case Kind::cover:
                sizedMemory(place);
                readOnlyAfter.append(place.path);
                break;
            case Kind::folder:
                if (place.mode >= 0) options << QStringLiteral("--perms") << octal(place.mode);
                options << QStringLiteral("--dir") << place.path;
                break;
            case Kind::processes:
                options << QStringLiteral("--proc") << place.path;
                break;
            case Kind::devices:
                options << QStringLiteral("--dev") << place.path;
                readOnlyAfter.append(place.path);
                break;
            case Kind::device:
                // bwrap's /dev holds it.
                break;
            case Kind::socket:
                options << QStringLiteral("--ro-bind") << place.source << place.path;
                break;
        }
    }
    // --remount-ro changes only the named mount, not those beneath it, so a writable place bound
    // inside a cover stays writable.
    for (const QString& path : readOnlyAfter) options << QStringLiteral("--remount-ro") << path;
    // The root holds only the places the rest is shown at.
    options << QStringLiteral("--remount-ro") << QStringLiteral("/");
    // bwrap changes folder inside the finished box, so this is a path as the program sees it, not
    // one outside.
    if (!workingFolder.isEmpty()) options << QStringLiteral("--chdir") << workingFolder;
    return options;
}

// Landlock can't move a path, so a place with a source gets its rule on the source. The lists
// overlap on purpose: a writable place is in `readable` too, and in `executable` as well if
// programs may run from it.
LandlockSandbox::Rules BoxPolicy::landlockRules() const {
    LandlockSandbox::Rules rules;
    for (const Place& place : places) {
        if (place.only == Only::bubblewrap) continue;
        switch (place.kind) {
            case Kind::shown:
                addTo(rules.readable, place.source);
                if (place.access == Access::write) addTo(rules.writable, place.source);
                if (place.execute) addTo(rules.executable, place.source);
                break;
            case Kind::cover:
                // A cover has no source; it names the path itself and adds no right to read or
                // write.
                addTo(rules.withheldFromExecuting, place.path);
                break;
            case Kind::processes:
                addTo(rules.readable, place.path);
                break;
            case Kind::device:
                addTo(rules.readable, place.path);
                addTo(rules.writable, place.path);
                break;
            case Kind::socket:
                addTo(rules.connectable, place.source);
                break;
            case Kind::link:
            case Kind::memory:
            case Kind::folder:
            case Kind::devices:
                // On the computer's own root these are there already, or can't be made.
                break;
        }
    }
    return rules;
}

// Each pair is the link's path, then its target. A place shown at its own path needs no link and
// is left out.
QList<std::pair<QString, QString>> BoxPolicy::linksUnderLandlock() const {
    QList<std::pair<QString, QString>> links;
    for (const Place& place : places)
        if (place.kind == Kind::shown && place.only != Only::bubblewrap && place.path != place.source)
            links.append({place.path, place.source});
    return links;
}

// A 64 MiB memory folder at /tmp with mode 0700, for bubblewrap only, prints as "/tmp = memory 64
// MB 0700 [bubblewrap]"; /usr shown at its own path with execute prints as "/usr = /usr (read,
// execute)".
QString BoxPolicy::text() const {
    QStringList lines;
    for (const Place& place : places) {
        QString line = place.path + QStringLiteral(" = ");
        switch (place.kind) {
            case Kind::shown:
                line +=
                    place.source +
                    (place.access == Access::write ? QStringLiteral(" (write") : QStringLiteral(" (read")) +
                    (place.execute ? QStringLiteral(", execute)") : QStringLiteral(")"));
                break;
            case Kind::link:
                line += QStringLiteral("link to ") + place.source;
                break;
            case Kind::memory:
                line += QStringLiteral("memory ") + sizeText(place.bytes);
                if (place.mode >= 0) line += QStringLiteral(" ") + octal(place.mode);
                break;
            case Kind::cover:
                line += QStringLiteral("cover ") + sizeText(place.bytes);
                break;
            case Kind::folder:
                line += QStringLiteral("folder");
                if (place.mode >= 0) line += QStringLiteral(" ") + octal(place.mode);
                break;
            case Kind::processes:
                line += QStringLiteral("processes");
                break;
            case Kind::devices:
                line += QStringLiteral("devices");
                break;
            case Kind::device:
                line += QStringLiteral("device (write)");
                break;
            case Kind::socket:
                line += QStringLiteral("socket ") + place.source;
                break;
        }
        if (place.only == Only::bubblewrap) line += QStringLiteral(" [bubblewrap]");
        if (place.only == Only::landlock) line += QStringLiteral(" [Landlock]");
        lines.append(line);
    }
    if (!workingFolder.isEmpty()) lines.append(QStringLiteral("working folder ") + workingFolder);
    // The text ends in a newline even when there are no places, where it is that newline alone.
    return lines.join(u'\n') + u'\n';
}

}  // namespace orv
