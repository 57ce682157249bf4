// Whether bwrap can make its box, as the probe finds it: a program that works is kept for the process,
// one that failed is tried again (a loaded machine, a setting changed back), and what bwrap tells of
// the box it made gives the process group the tool runs in.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/Bubblewrap.h"
#include "platform/BubblewrapInfo.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

TEST(Bubblewrap, AFailedProbeIsTriedAgainAndOneThatWorkedIsKept) {
    orvtest::TempDir bin;
    const QString program = bin.file("bwrap");
    // Works while the file "works" is there; counts its runs.
    orvtest::writeFile(program,
                       QStringLiteral("#!/bin/sh\necho run >> '%1'\n[ -e '%2' ] && exit 0\n"
                                      "echo 'bwrap: setting up uid map: Permission denied' >&2\nexit 1\n")
                           .arg(bin.file("runs"), bin.file("works"))
                           .toUtf8());
    QFile(program).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const auto runs = [&] { return orvtest::readFile(bin.file("runs")).count('\n'); };

    Bubblewrap::Probe probe = Bubblewrap::probe(program);
    EXPECT_FALSE(probe.works);
    EXPECT_EQ(probe.reason, "bwrap: setting up uid map: Permission denied");
    EXPECT_FALSE(Bubblewrap::probe(program).works);
    EXPECT_EQ(runs(), 2);

    orvtest::writeFile(bin.file("works"), "");
    EXPECT_TRUE(Bubblewrap::probe(program).works);
    QFile::remove(bin.file("works"));
    EXPECT_TRUE(Bubblewrap::probe(program).works);
    EXPECT_EQ(runs(), 3);
}

TEST(Bubblewrap, TheBoxLeaderIsReadFromWhatBwrapWrites) {
    const struct {
        QByteArray text;
        std::optional<pid_t> leader;
    } cases[] = {
        {"{\n    \"child-pid\": 21529,\n    \"ipc-namespace\": 4026532203\n}\n", 21529},
        {"{\"child-pid\":7}", 7},
        {"{\n    \"child-pid\": 215", std::nullopt},  // not all written yet
        {"{\"child-pid\": 1}", std::nullopt},         // never a group of ours to signal
        {"{\"ipc-namespace\": 4026532203}", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(BubblewrapInfo::leaderIn(c.text), c.leader) << c.text.constData();
}

}  // namespace
