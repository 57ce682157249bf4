// Which report requests an app lacks, the key ID in a key file's name, and the creation of the
// missing requests against the App Store Connect stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <chrono>
#include <future>

#include "app/Models/Accounts/ASCKeyFile.h"
#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/ReportActivationNeed.h"
#include "app/Models/Accounts/ReportRequestCreation.h"
#include "platform/KeychainMemoryBackend.h"

using orv::ASCReportRequest;
using orv::ReportActivationNeed;
using orv::ReportRequestCreation;

namespace orvtest {
namespace {

ASCReportRequest ongoing(const char* id, bool stopped = false) {
    return {id, "ONGOING", stopped};
}
ASCReportRequest snapshot(const char* id) {
    return {id, "ONE_TIME_SNAPSHOT", false};
}

TEST(ReportActivationNeed, NeedAndWhatRemains) {
    struct Case {
        const char* name;
        QList<ASCReportRequest> requests;
        bool history;
        ReportActivationNeed need;
    };
    const Case cases[] = {
        {"nothing", {}, false, {true, true}},
        {"stopped ongoing and a snapshot", {ongoing("a", true), snapshot("b")}, false, {true, false}},
        {"... and history wanted", {ongoing("a", true), snapshot("b")}, true, {true, true}},
        {"all there", {ongoing("a"), snapshot("b")}, false, {false, false}},
        {"access types compare exactly", {{"a", "ongoing", false}}, false, {true, true}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReportActivationNeed(row.requests, row.history), row.need);
    }

    const ReportActivationNeed both{true, true};
    const QList<ASCReportRequest> before{snapshot("old")};
    // The snapshot that was there at load never counts; a new one does, even without daily reports.
    EXPECT_EQ(both.remaining(before, {snapshot("old")}), ReportActivationNeed(true, true));
    EXPECT_EQ(both.remaining(before, {snapshot("old"), snapshot("new")}), ReportActivationNeed(true, false));
    EXPECT_EQ(both.remaining({}, {snapshot("old")}), ReportActivationNeed(true, false));
    // A new live ongoing request clears daily reports; a stopped one does not.
    EXPECT_EQ(both.remaining(before, {ongoing("o")}), ReportActivationNeed(false, true));
    EXPECT_EQ(both.remaining(before, {ongoing("o", true)}), ReportActivationNeed(true, true));
    // Flags only ever clear.
    EXPECT_EQ(ReportActivationNeed(false, false).remaining({}, {}), ReportActivationNeed(false, false));
}

TEST(ASCKeyFile, KeyIDFromTheFileName) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"AuthKey_ABC123XYZ9.p8", QString("ABC123XYZ9")},
        {"AuthKey_A.p8", QString("A")},
        {"AuthKey_abc.p8", std::nullopt},
        {"AuthKey_.p8", std::nullopt},
        {"MyAuthKey_ABC.p8", std::nullopt},
        {"AuthKey_ABC (1).p8", std::nullopt},
        {"AuthKey_ABC.p8.txt", std::nullopt},
        {"mykey.p8", std::nullopt},
    };
    for (const auto& [name, id] : cases) EXPECT_EQ(orv::ASCKeyFile::keyID(name), id) << name;
}

TEST(ASCKeyFile, ReadingAndCheckingKeyFiles) {
    TempDir dir;
    EXPECT_EQ(orv::ASCKeyFile::problem(makeECKeyPEM()), std::nullopt);
    EXPECT_EQ(orv::ASCKeyFile::problem("hello"), orv::ASCKeyFile::notAKeyText());
    EXPECT_EQ(orv::ASCKeyFile::problem(makeECKeyPEM("P-384")), orv::ASCKeyFile::unusableKeyText());
    EXPECT_EQ(orv::ASCKeyFile::problem("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
              orv::ASCKeyFile::unusableKeyText());

    const QString pem = makeECKeyPEM();
    EXPECT_EQ(orv::ASCKeyFile::read(writeKeyFile(dir, "AuthKey_A.p8", pem)).text, pem);
    writeFile(dir.file("big.p8"), QByteArray(orv::ASCKeyFile::maximumSize + 1, 'A'));
    EXPECT_EQ(orv::ASCKeyFile::read(dir.file("big.p8")).problem, orv::ASCKeyFile::tooBigText());
    writeFile(dir.file("binary.p8"), QByteArray("\xff\xfe\x00", 3));
    EXPECT_EQ(orv::ASCKeyFile::read(dir.file("binary.p8")).problem, orv::ASCKeyFile::notAKeyText());
    EXPECT_EQ(orv::ASCKeyFile::read(dir.file("missing.p8")).problem, orv::ASCKeyFile::notAKeyText());
    // A file cut inside a character is no text, however it is cut (two of three bytes of "€", one of
    // two of "é", three of four of an emoji).
    for (const QByteArray& tail : {QByteArray("\xE2\x82"), QByteArray("\xC3"), QByteArray("\xF0\x9F\x98")}) {
        writeFile(dir.file("cut.p8"), pem.toUtf8() + tail);
        const orv::ASCKeyFile::Read read = orv::ASCKeyFile::read(dir.file("cut.p8"));
        EXPECT_FALSE(read.text) << tail.toHex().toStdString();
        EXPECT_EQ(read.problem, orv::ASCKeyFile::notAKeyText());
    }
}

// A chosen path that is no regular file is refused at once with its own message: a FIFO (which
// would block a plain open until some writer came), a device that never ends, a folder.
TEST(ASCKeyFile, OnlyARegularFileIsRead) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("AuthKey_FIFOKEY001.p8")).constData(), 0600), 0);
    QDir().mkpath(dir.file("AuthKey_FOLDER0001.p8"));
    for (const QString& path :
         {dir.file("AuthKey_FIFOKEY001.p8"), QString("/dev/zero"), dir.file("AuthKey_FOLDER0001.p8")}) {
        SCOPED_TRACE(path.toStdString());
        auto reading = std::async(std::launch::async, [path] { return orv::ASCKeyFile::read(path); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the read is still waiting";
            // A writer that comes and goes lets a reader stuck in the FIFO's open see its end.
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) ::close(writer);
        }
        const orv::ASCKeyFile::Read read = reading.get();
        EXPECT_FALSE(read.text.has_value());
        EXPECT_EQ(read.problem, orv::ASCKeyFile::notAFileText());
    }
    // A link to a real key file is read as that file.
    const QString pem = makeECKeyPEM();
    ASSERT_TRUE(QFile::link(writeKeyFile(dir, "AuthKey_A.p8", pem), dir.file("link.p8")));
    EXPECT_EQ(orv::ASCKeyFile::read(dir.file("link.p8")).text, pem);
}

class ReportRequests : public ::testing::Test {
protected:
    ReportRequests() {
        account.id = QUuid::createUuid();
        account.issuerId = testIssuer;
        asc.server.set("POST", "/v1/analyticsReportRequests", ScriptedASC::created("new", "ONGOING"));
    }
    ReportRequestCreation::Result run(const QList<ReportRequestCreation::Item>& items,
                                      const QString& pem = makeECKeyPEM()) {
        orv::ASCServerInterface admin(account, keys, orv::ASCServerInterface::Purpose::general,
                                      orv::ASCServerInterface::OnceKey{"ADMINKEY01", pem});
        admin.setRetryBaseDelay(0);
        return ReportRequestCreation::requestReports(items, admin);
    }

    ScriptedASC asc;
    orv::Account account;
    orv::KeychainStore keys = orv::KeychainStore::apiKeys(std::make_shared<orv::KeychainMemoryBackend>());
};

TEST_F(ReportRequests, CreatesWhatEachAppLacksInOrder) {
    EXPECT_TRUE(run({}).requested.isEmpty());
    EXPECT_TRUE(asc.createdRequests().isEmpty());

    const auto result = run({{"111", {true, true}}, {"222", {false, true}}, {"333", {false, false}}});
    EXPECT_EQ(asc.createdRequests(),
              (QStringList{"111:ONGOING", "111:ONE_TIME_SNAPSHOT", "222:ONE_TIME_SNAPSHOT"}));
    EXPECT_EQ(result.requested.value("111"), ReportActivationNeed(true, true));
    EXPECT_EQ(result.requested.value("222"), ReportActivationNeed(false, true));
    EXPECT_FALSE(result.requested.contains("333"));
    EXPECT_TRUE(result.problems.isEmpty());
    EXPECT_EQ(result.keyProblem, std::nullopt);
    // The one-time key signed the requests; the keychain was never read.
    const std::string authorization =
        asc.server.requests("POST", "/v1/analyticsReportRequests").front().header("Authorization");
    EXPECT_EQ(authorization.rfind("Bearer ", 0), 0u);
}

TEST_F(ReportRequests, ConflictsAndOtherFailuresStayWithTheirApp) {
    asc.server.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    asc.server.on("POST", "/v1/analyticsReportRequests", ScriptedASC::created("s", "ONE_TIME_SNAPSHOT"));
    asc.server.on("POST", "/v1/analyticsReportRequests", FakeASCServer::error(409, "STATE_ERROR"));
    asc.server.on("POST", "/v1/analyticsReportRequests",
                  FakeASCServer::error(422, "ENTITY_ERROR", "Invalid", "The app is not available."));
    const auto result = run({{"111", {true, true}}, {"222", {false, true}}, {"333", {true, false}}});
    // A stopped ongoing request Apple would not restart; the snapshot still went through.
    EXPECT_EQ(result.problems.value("111"), ReportRequestCreation::stoppedDailyReportsText());
    EXPECT_EQ(result.requested.value("111"), ReportActivationNeed(false, true));
    // A conflicting snapshot counts as requested.
    EXPECT_EQ(result.requested.value("222"), ReportActivationNeed(false, true));
    EXPECT_EQ(result.problems.value("333"), "The app is not available.");
    EXPECT_EQ(result.keyProblem, std::nullopt);
}

TEST_F(ReportRequests, AnUnusableKeyStopsTheRun) {
    struct Case {
        const char* name;
        std::optional<FakeASCServer::Answer> second;
        QString pem;
        QString keyProblem;
        int requests;
    };
    const Case cases[] = {
        {"no Admin role", FakeASCServer::error(403, "FORBIDDEN_ERROR"), makeECKeyPEM(),
         ReportRequestCreation::noAdminRoleText(), 2},
        {"refused credentials", FakeASCServer::error(401, "NOT_AUTHORIZED"), makeECKeyPEM(),
         ReportRequestCreation::keyNotAcceptedText(), 3},  // the client tries once more with a new token
        {"not a key", std::nullopt, "not a key", orv::ASCKeyFile::notAKeyText(), 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        asc.server.set("POST", "/v1/analyticsReportRequests", ScriptedASC::created("a", "ONGOING"));
        if (row.second) asc.server.on("POST", "/v1/analyticsReportRequests", *row.second);
        const size_t before = asc.server.requests("POST", "/v1/analyticsReportRequests").size();
        const auto result =
            run({{"111", {true, false}}, {"222", {true, false}}, {"333", {true, false}}}, row.pem);
        EXPECT_EQ(result.keyProblem, row.keyProblem);
        EXPECT_EQ(int(asc.server.requests("POST", "/v1/analyticsReportRequests").size() - before),
                  row.requests);
        // What was created before the stop stays reported; nothing was sent for the third app.
        if (row.requests > 0) {
            EXPECT_EQ(result.requested.value("111"), ReportActivationNeed(true, false));
        }
    }
}

}  // namespace
}  // namespace orvtest
