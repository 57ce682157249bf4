// The agent listing reader against a stand-in agent on a real socket: each outcome, the peer check,
// replies that are not of the protocol and the time limit.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <mutex>

#include "mcp/StandInAgent.h"
#include "support/TestSupport.h"

namespace {

using orv::mcp::AgentListingReader;
using Outcome = AgentListingReader::Outcome;
using orvtest::StandInAgent;

const QJsonObject kScreenshots{
    {"localizationIDs", QJsonObject{{"en-US", "loc-1"}}},
    {"sets", QJsonObject{{"en-US", QJsonArray{QJsonObject{{"id", "set-1"},
                                                          {"displayType", "APP_IPHONE_67"},
                                                          {"screenshots", QJsonArray{}}}}}}}};

class AgentListingReaderTest : public ::testing::Test {
protected:
    // The stand-in answers each operation with the reply the test put under its name (a missing
    // name is held unanswered); a reply given as {"fail": text} answers as a protocol failure.
    void serve(const QJsonObject& replies) {
        agent = std::make_unique<StandInAgent>(
            dir.file("agent.sock"), [this, replies](const auto& request, const auto& reply) {
                {
                    std::lock_guard lock(mutex);
                    received.append(request.op + " " +
                                    QJsonDocument(request.args).toJson(QJsonDocument::Compact));
                }
                if (!replies.contains(request.op)) {
                    agent->held.push_back(reply);
                    return;
                }
                const QJsonValue answer = replies.value(request.op);
                if (answer.isObject() && answer.toObject().contains("fail"))
                    reply.fail(answer.toObject().value("fail").toString());
                else
                    reply.send(answer);
            });
        ASSERT_TRUE(agent->listening());
    }
    AgentListingReader reader(AgentListingReader::Timeouts timeouts = {}) const {
        return AgentListingReader(agent->agent(), timeouts);
    }

    orvtest::TempDir dir;
    std::unique_ptr<StandInAgent> agent;
    std::mutex mutex;
    QStringList received;  // guarded by mutex
};

TEST_F(AgentListingReaderTest, TextRepliesAreReadOrRefusedAndAnythingElseIsNoAgent) {
    struct Case {
        const char* name;
        QJsonValue reply;
        Outcome expected;
    } cases[] = {
        {"null", QJsonValue::Null, Outcome::read()},
        {"message", "That app is no longer being tracked.",
         Outcome::refused("That app is no longer being tracked.")},
        {"empty message", "", Outcome::refused("")},
        {"not of the protocol", 42, Outcome::notReachable()},
        {"unknown operation", QJsonObject{{"fail", "Unknown operation"}}, Outcome::notReachable()},
    };
    for (const Case& c : cases) {
        serve({{"refreshListing", c.reply}, {"fetchListingVersion", c.reply}});
        EXPECT_EQ(reader().refreshListing("123"), c.expected) << c.name;
        EXPECT_EQ(reader().fetchListingVersion("123", "v1"), c.expected) << c.name;
        agent.reset();
    }
    EXPECT_TRUE(received.contains(R"(fetchListingVersion {"appID":"123","versionID":"v1"})"));
}

TEST_F(AgentListingReaderTest, ScreenshotRepliesTheMessageWinsAndUnreadableDataIsRefused) {
    const QString unreadable = "Orvenna\u2019s background agent sent an answer that couldn\u2019t be read.";
    struct Case {
        const char* name;
        QJsonObject reply;
        Outcome expected;
        bool payload;
    } cases[] = {
        {"data", {{"screenshots", kScreenshots}, {"failure", QJsonValue::Null}}, Outcome::read(), true},
        {"data and text",
         {{"screenshots", kScreenshots}, {"failure", "No key."}},
         Outcome::refused("No key."),
         false},
        {"undecodable data",
         {{"screenshots", QJsonObject{{"sets", 1}}}},
         Outcome::refused(unreadable),
         false},
        {"neither", {}, Outcome::refused(unreadable), false},
    };
    for (const Case& c : cases) {
        serve({{"fetchScreenshots", c.reply}});
        const auto [outcome, screenshots] = reader().fetchScreenshots("123", "v1", std::nullopt);
        EXPECT_EQ(outcome, c.expected) << c.name;
        EXPECT_EQ(screenshots.has_value(), c.payload) << c.name;
        if (c.payload) {
            EXPECT_EQ(screenshots->localizationIDs.value("en-US"), "loc-1");
        }
        agent.reset();
    }
    EXPECT_TRUE(received.contains(R"(fetchScreenshots {"appID":"123","locale":null,"versionID":"v1"})"));
}

TEST_F(AgentListingReaderTest, NoAgentAnImpostorAndASilentAgent) {
    // Nobody listens: answered at once, long before the 25 s limit.
    AgentListingReader nobody({dir.file("none.sock"), &StandInAgent::admitsThisProcess});
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(nobody.refreshListing("123"), Outcome::notReachable());
    EXPECT_LT(timer.elapsed(), 5000);

    serve({{"refreshListing", QJsonValue::Null}});
    // The process at the socket fails the client's check: not our agent, so no agent.
    AgentListingReader wary({dir.file("agent.sock"), [](const orv::PeerCredentials&) { return false; }});
    EXPECT_EQ(wary.refreshListing("123"), Outcome::notReachable());

    // An agent that holds the request: still reading once the limit passes.
    AgentListingReader::Timeouts shortLimits;
    shortLimits.listingVersionMs = 200;
    EXPECT_EQ(reader(shortLimits).fetchListingVersion("123", "v1"), Outcome::stillReading());
}

}  // namespace
