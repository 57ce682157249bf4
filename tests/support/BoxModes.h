#pragma once
// The modes the AI tools' box runs in on the kernels users have, listed once for every suite that
// plays them, each played on this kernel by a seam: Landlock's version capped with ORVENNA_LANDLOCK_ABI,
// the user-mode network stack named by ORVENNA_SLIRP4NETNS as a program that isn't there, bwrap named
// by ORVENNA_BWRAP as a program that fails as bwrap does where user namespaces are refused
// (FailingBubblewrap).
#include <QFile>
#include <optional>
#include <string_view>
#include <vector>

#include "Services/AI/AIToolSandbox.h"
#include "platform/BoxNetwork.h"
#include "platform/Bubblewrap.h"
#include "platform/LandlockSandbox.h"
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
    "They can still read the system\u2019s folders and your programs\u2019 command lines. They share this "
    "computer\u2019s network, though none of its local services.";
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

// The mode of kBoxModes named `name`; in a constant, a name it lacks does not compile.
constexpr const BoxMode& boxMode(std::string_view name) {
    for (const BoxMode& mode : kBoxModes)
        if (name == mode.name) return mode;
    throw "no box mode of that name";
}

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

// Plays `mode` on this kernel by its seams while the object lives; skipReason() says why this kernel
// can't play it (empty where it does).
class PlayedBoxMode {
public:
    explicit PlayedBoxMode(const BoxMode& mode) {
        const int kernel = orv::LandlockSandbox::abiVersion();
        if (mode.bubblewrap) {
            if (const orv::Bubblewrap::Probe probe = orv::Bubblewrap::probe(orv::Bubblewrap::program());
                !probe.works)
                m_skipReason = QStringLiteral("bubblewrap can't make its box here: ") + probe.reason;
            else if (mode.landlock < 0 && kernel < orv::LandlockSandbox::scopesVersion)
                m_skipReason = QStringLiteral("this kernel's Landlock has no scopes");
            else if (mode.ownNetwork && !orv::BoxNetwork::probe().works)
                m_skipReason =
                    QStringLiteral("no network of its own here: ") + orv::BoxNetwork::probe().failure.reason;
        } else {
            if (kernel < mode.landlock)
                m_skipReason = QStringLiteral("this kernel's Landlock is older than %1").arg(mode.landlock);
            m_failing.emplace();
        }
        if (mode.landlock >= 0)
            m_landlock.emplace(orv::LandlockSandbox::capVariable, QByteArray::number(mode.landlock));
        if (mode.bubblewrap && !mode.ownNetwork)
            m_stack.emplace(orv::BoxNetwork::programVariable, QByteArray("/nonexistent/slirp4netns"));
    }
    QString skipReason() const { return m_skipReason; }

private:
    QString m_skipReason;
    std::optional<FailingBubblewrap> m_failing;
    std::optional<ScopedEnv> m_landlock;
    std::optional<ScopedEnv> m_stack;
};

}  // namespace orvtest
