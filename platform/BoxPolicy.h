#pragma once
// What a boxed program may see: one list of places, each the path the program finds it at, what is
// there and how it may use it. Both boxes are made from it: bubblewrap's mounts (bubblewrapOptions())
// where the box has namespaces of its own, and Landlock's rules (landlockRules()) where it runs on the
// computer's own file system; text() prints it, a line a place. Its maker says why each place is there.
//
// Some places belong to one mechanism only, and say so (`only`): bubblewrap builds a root of its own
// from nothing, so it needs the memory folders, links and covers that make that root, which Landlock,
// on the computer's own root, neither needs nor can make; Landlock grants rights on what already
// exists, so it needs rules on single devices and on the program's own run folder, which bubblewrap's
// minimal /dev and memory folders stand in for.
//
// bubblewrap mounts the places in their order: a place shown later covers what an earlier one shows
// at or beneath its path (so read-only places inside a writable one come after it). Where a place is
// shown elsewhere than at its own path (`path` differs from `source`), Landlock needs a link at `path`
// leading to `source`, which its maker keeps there; the rule is made on `source`.
//
// A value; any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "platform/LandlockSandbox.h"

namespace orv {

struct BoxPolicy {
    enum class Kind {
        shown,      // `source` (a folder or a file outside) shown at `path`
        link,       // a link at `path` leading to `source`
        memory,     // an empty folder in memory, `bytes` at most (mode `mode` where it is set)
        cover,      // an empty folder in memory over what a place above shows of `path`; read-only once the
                    // places inside it are there. Under Landlock nothing beneath it may run.
        folder,     // an empty folder (mode `mode`) on the box's root
        processes,  // a /proc of the program's own processes; under Landlock the computer's, read-only
        devices,    // a minimal /dev, read-only once the places inside it are there
        device,     // one device the program may read and write
        socket,     // a Unix socket the program may connect to
    };
    enum class Access { read, write };
    // Which box a place is for.
    enum class Only { both, bubblewrap, landlock };

    struct Place {
        Kind kind = Kind::shown;
        QString path = {};
        QString source = {};  // shown, link, socket
        Access access = Access::read;
        // Landlock only: programs beneath it may run (bubblewrap cannot refuse running what it shows).
        bool execute = false;
        qint64 bytes = 0;  // memory, cover
        int mode = -1;     // memory, folder: the folder's permission bits, -1 for bubblewrap's default
        Only only = Only::both;
        bool operator==(const Place&) const = default;
    };

    QList<Place> places;
    // Where the program starts; empty: where it was started.
    QString workingFolder;

    // bwrap's options for the places (mounts, links, remounts, the working folder), without the
    // namespace options and "--".
    QStringList bubblewrapOptions() const;
    // The rules for the places; the Unix sockets it may connect to among them.
    LandlockSandbox::Rules landlockRules() const;
    // The links Landlock needs, each at a place shown elsewhere than at its path, to what is shown.
    QList<std::pair<QString, QString>> linksUnderLandlock() const;
    // One line a place: "<path>  <what>  <access>", with the mechanism when it is one only.
    QString text() const;

    bool operator==(const BoxPolicy&) const = default;
};

}  // namespace orv
