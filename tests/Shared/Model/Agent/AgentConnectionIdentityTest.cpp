/*
 * Checks how the two ends of an agent connection are identified and how the answer to a listing
 * request is handed between threads. Requirement texts and executable paths are built from a
 * bundle folder and a user id, then matched against sample peers. The reader tests cover the
 * outcome values, a reply that keeps the first outcome recorded, a box for the listing and a
 * holder that gives its connection away once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <thread>

#include "Model/Accounts/DeveloperTeam.h"
#include "Model/Agent/AgentConnectionIdentity.h"
#include "Model/Agent/AgentListingReader.h"
#include "Model/Agent/PeerRequirement.h"

using namespace orv;

namespace {

TEST(AgentConnectionIdentity, ServiceRequirementText) {
    // The expected texts are built from this value, so they follow the team identifier when it
    // changes. Only its length of ten is fixed here.
    const QString team = DeveloperTeam::identifier();
    EXPECT_EQ(team.size(), 10);
    EXPECT_EQ(AgentConnectionIdentity::agentServiceRequirement("com.quistralworks.OrvennaAgent"),
              "identifier \"com.quistralworks.OrvennaAgent\" and anchor apple generic and "
              "certificate leaf[subject.OU] = \"" +
                  team + "\"");
    // The folder and user id given here do not appear in the text. They matter only to admits and
    // executablePaths.
    EXPECT_EQ(
        PeerRequirement::agentClients("/opt/orvenna", 1000).text(),
        "(identifier \"com.quistralworks.Orvenna\" or identifier \"orvenna-mcp\") and anchor apple generic "
        "and certificate leaf[subject.OU] = \"" +
            team + "\"");
}

// The identity is the cleaned folder path, a bar and the suffix. A trailing slash and "." or ".."
// parts disappear, so "/opt/./orvenna/lib/x/../orvenna" with "345" gives
// "/opt/orvenna/lib/orvenna|345". Under AppTranslocation the random folder changes, so only the
// application's folder name is kept and both sample paths give the same identity.
TEST(AgentConnectionIdentity, RegistrationIdentity) {
    const struct {
        const char* path;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"/opt/orvenna/lib/orvenna", "345", "/opt/orvenna/lib/orvenna|345"},
        {"/opt/orvenna/lib/orvenna/", "345", "/opt/orvenna/lib/orvenna|345"},
        {"/opt/./orvenna/lib/x/../orvenna", "345", "/opt/orvenna/lib/orvenna|345"},
        {"/opt/orvenna/lib/orvenna", "", "/opt/orvenna/lib/orvenna|"},
        {"/private/var/folders/ab/T/AppTranslocation/1F2E-RANDOM/d/Orvenna.app", "7",
         "AppTranslocation/Orvenna.app|7"},
        {"/private/var/folders/ab/T/AppTranslocation/OTHER-9/d/Orvenna.app/", "7",
         "AppTranslocation/Orvenna.app|7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgentConnectionIdentity::agentRegistrationIdentity(c.path, c.suffix), c.expected) << c.path;
}

TEST(PeerRequirement, AdmitsOnlyOurUserRunningABundleExecutable) {
    // A fixed user id keeps the table independent of the account that runs the tests.
    const uid_t me = 1000;
    // The trailing slash is deliberate: the path built from this folder must still hold a single
    // slash before the file name.
    const PeerRequirement agent =
        PeerRequirement::agentService(PeerRequirement::agentIdentifier, "/opt/orvenna/lib/orvenna/", me);
    const PeerRequirement clients = PeerRequirement::agentClients("/opt/orvenna/lib/orvenna", me);
    EXPECT_EQ(agent.executablePaths(), QStringList({"/opt/orvenna/lib/orvenna/OrvennaAgent"}));

    // Both user and path have to match, and the path is compared as text.
    // "/opt/orvenna/lib/orvenna/../orvenna/OrvennaAgent" names the right file but is turned down
    // because it is not resolved. Linux adds " (deleted)" to the link target of a running
    // executable whose file was removed or replaced, so that path fails too.
    const struct {
        const char* name;
        const PeerRequirement& requirement;
        uid_t uid;
        const char* exe;
        bool admitted;
    } cases[] = {
        {"the agent", agent, me, "/opt/orvenna/lib/orvenna/OrvennaAgent", true},
        {"the agent of another user", agent, 1001, "/opt/orvenna/lib/orvenna/OrvennaAgent", false},
        {"root running the agent", agent, 0, "/opt/orvenna/lib/orvenna/OrvennaAgent", false},
        {"the application posing as the agent", agent, me, "/opt/orvenna/lib/orvenna/Orvenna", false},
        {"an agent from another folder", agent, me, "/home/u/OrvennaAgent", false},
        {"an unresolved path", agent, me, "/opt/orvenna/lib/orvenna/../orvenna/OrvennaAgent", false},
        {"a replaced executable", agent, me, "/opt/orvenna/lib/orvenna/OrvennaAgent (deleted)", false},
        {"no executable", agent, me, "", false},
        {"the application as client", clients, me, "/opt/orvenna/lib/orvenna/Orvenna", true},
        {"the MCP server as client", clients, me, "/opt/orvenna/lib/orvenna/orvenna-mcp", true},
        {"the agent as client", clients, me, "/opt/orvenna/lib/orvenna/OrvennaAgent", false},
        {"a client of another user", clients, 1001, "/opt/orvenna/lib/orvenna/Orvenna", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.requirement.admits(c.uid, c.exe), c.admitted) << c.name;

    // Unknown identifiers and a relative bundle folder admit nobody.
    EXPECT_TRUE(
        PeerRequirement::agentService("com.example.Other", "/opt/orvenna", me).executablePaths().isEmpty());
    // The folder joined with the file name would equal the path tested below, so this shows that a
    // relative folder is refused even when the texts match.
    const PeerRequirement relative =
        PeerRequirement::agentService(PeerRequirement::agentIdentifier, "bin", me);
    EXPECT_FALSE(relative.admits(me, "bin/OrvennaAgent"));
    // An empty folder must not turn into the root, which would make "/OrvennaAgent" match.
    EXPECT_FALSE(
        PeerRequirement::agentService(PeerRequirement::agentIdentifier, "", me).admits(me, "/OrvennaAgent"));
}

TEST(PeerRequirement, ThisProcessIsNoAgent) {
    // The test runner runs as us but is not a bundle executable.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    // Folder and user are left to their defaults here, while the next check passes the runner's
    // own folder to show that the path is built from it.
    EXPECT_FALSE(PeerRequirement::agentService(PeerRequirement::agentIdentifier).admits(::getuid(), self));
    EXPECT_TRUE(PeerRequirement::agentService(PeerRequirement::agentIdentifier,
                                              QFileInfo(self).absolutePath(), ::getuid())
                    .executablePaths()
                    .first()
                    .endsWith("/OrvennaAgent"));
}

TEST(AgentListingReader, OutcomeEquality) {
    using O = AgentListingReader::Outcome;
    EXPECT_NE(O::refused("a"), O::refused("b"));
    EXPECT_EQ(O::refused("a"), O::refused("a"));
    EXPECT_EQ(O(O::Case::read), O(O::Case::read));
    EXPECT_NE(O(O::Case::notReachable), O(O::Case::stillReading));
    // A refusal with an empty message is still a refusal and must not compare equal to a plain
    // case.
    EXPECT_NE(O::refused(""), O(O::Case::read));
}

TEST(AgentListingReader, FirstOutcomeRecordedFromAnotherThreadIsTheOneWaitedFor) {
    using O = AgentListingReader::Outcome;
    auto reply = std::make_shared<AgentListingReader::Reply>();
    auto box = std::make_shared<AgentListingReader::Box<QStringList>>();
    // Nothing has been recorded yet, so a wait of zero returns at once with stillReading.
    EXPECT_EQ(reply->wait(std::chrono::milliseconds(0)), O(O::Case::stillReading));

    // The handler captures both shared pointers by value and so holds its own share of the reply
    // and the box while it runs.
    std::thread handler([reply, box] {
        // The listing is stored before the outcome is recorded, so a waiter that sees "read" finds
        // the box already filled.
        box->store({"en-US"});
        reply->record(O(O::Case::read));
        reply->record(O(O::Case::notReachable));  // an invalidation after the answer does not count
    });
    EXPECT_EQ(reply->wait(std::chrono::seconds(30)), O(O::Case::read));
    // The wait may return between the two record calls. Only after the join is it certain that the
    // second one ran and left the outcome unchanged.
    handler.join();
    EXPECT_EQ(reply->outcome(), O(O::Case::read));
    EXPECT_EQ(box->stored(), QStringList{"en-US"});
    // The result of record tells whether the outcome was taken, and it is false once one is in
    // place.
    EXPECT_FALSE(reply->record(O::refused("late")));
}

TEST(AgentListingReader, ConnectionHolderHandsTheConnectionOutOnce) {
    AgentListingReader::ConnectionHolder<int> holder;
    EXPECT_EQ(holder.take(), nullptr);
    holder.set(std::make_shared<int>(7));
    // Taking empties the holder, so the second take below returns null just as the one before set
    // did.
    const auto taken = holder.take();
    ASSERT_TRUE(taken);
    EXPECT_EQ(*taken, 7);
    EXPECT_EQ(holder.take(), nullptr);
}

}  // namespace
