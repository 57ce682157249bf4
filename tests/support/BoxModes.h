#pragma once
// The modes the AI tools' box runs in on the kernels users have, listed once for every suite that
// plays them, each played on this kernel by a seam: Landlock's version capped with ORVENNA_LANDLOCK_ABI,
// the user-mode network stack named by ORVENNA_SLIRP4NETNS as a program that isn't there, bwrap named
// by ORVENNA_BWRAP as a program that fails as bwrap does where user namespaces are refused
// (FailingBubblewrap).
#include <QFile>
#include <vector>

#include "Services/AI/AIToolSandbox.h"
#include "platform/Bubblewrap.h"
#include "support/TestSupport.h"

namespace orvtest {

struct BoxMode {
    const char* name;
    bool bubblewrap;  // else bwrap fails as it does without user namespaces
    int landlock;     // Landlock's version as played; -1: this kernel's own (with its scopes)
    bool ownNetwork;  // with the user-mode network stack
    orv::AIToolSandbox::Kind kind;
    // What Settings › Agents says in that mode, of what the tools can reach there.
    const char* says;
};

namespace boxsays {
constexpr const char* inBubblewrap = "Nothing of this computer\u2019s local services is in their reach.";
constexpr const char* sharedNetwork =
    "They share this computer\u2019s network, though none of its local services";
constexpr const char* landlockAlone =
    "They can still read the system\u2019s folders and your programs\u2019 command lines. They use this "
    "computer\u2019s network, local services included.";
constexpr const char* noBox = "They can read and change everything your user can.";
}  // namespace boxsays

// Bubblewrap with Landlock's scopes, without them, without slirp4netns, without either (Debian 12 where
// /dev/net/tun is not open to the user); Landlock alone at 11, 6, 4 (Ubuntu 24.04) and 2 (Debian 12);
// no box.
inline constexpr BoxMode kBoxModes[] = {
    {"Bubblewrap", true, -1, true, orv::AIToolSandbox::Kind::bubblewrap, boxsays::inBubblewrap},
    {"BubblewrapWithoutScopes", true, 5, true, orv::AIToolSandbox::Kind::bubblewrap, boxsays::inBubblewrap},
    {"BubblewrapWithoutSlirp4netns", true, -1, false, orv::AIToolSandbox::Kind::bubblewrap,
     boxsays::sharedNetwork},
    {"BubblewrapWithoutSlirp4netnsOrScopes", true, 5, false, orv::AIToolSandbox::Kind::bubblewrap,
     boxsays::sharedNetwork},
    {"Landlock11", false, 11, false, orv::AIToolSandbox::Kind::landlock, boxsays::landlockAlone},
    {"Landlock6", false, 6, false, orv::AIToolSandbox::Kind::landlock, boxsays::landlockAlone},
    {"Landlock4", false, 4, false, orv::AIToolSandbox::Kind::landlock, boxsays::landlockAlone},
    {"Landlock2", false, 2, false, orv::AIToolSandbox::Kind::landlock, boxsays::landlockAlone},
    {"NoBox", false, 0, false, orv::AIToolSandbox::Kind::none, boxsays::noBox},
};
inline constexpr int kBoxModeCount = int(std::size(kBoxModes));

// The Landlock versions of the modes under Landlock alone, in their order.
inline std::vector<int> landlockAloneVersions() {
    std::vector<int> versions;
    for (const BoxMode& mode : kBoxModes)
        if (mode.kind == orv::AIToolSandbox::Kind::landlock) versions.push_back(mode.landlock);
    return versions;
}

// A bwrap that fails as it does where the system refuses unprivileged user namespaces, named by
// ORVENNA_BWRAP while the object lives.
class FailingBubblewrap {
public:
    static constexpr const char* reason = "bwrap: setting up uid map: Permission denied";
    FailingBubblewrap() {
        writeFile(path(), QByteArray("#!/bin/sh\necho '") + reason + "' >&2\nexit 1\n");
        QFile(path()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return m_bin.file("bwrap"); }

private:
    TempDir m_bin;
    ScopedEnv m_named{orv::Bubblewrap::programVariable, path().toUtf8()};
};

}  // namespace orvtest
