// The activation tool's command and message, and the tool itself (resources/tools/activate-reports.sh)
// run by sh against the App Store Connect stand-in, both directly and through the pasted command.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>

#include "app/Models/Accounts/AccountSetupTestSupport.h"
#include "app/Models/Accounts/ActivationTool.h"

using orv::ActivationTool;

namespace orvtest {
namespace {

const QString toolPath = QStringLiteral(ORV_TEST_SUPPORT_DIR "/../../resources/tools/activate-reports.sh");

TEST(ActivationTool, ArgumentsAndQuoting) {
    const QList<ActivationTool::App> apps{
        {"123", "Bob's Bakery", false}, {"456", "New\tHist\u0007ory\n", true}, {"789", "Plain", false}};
    EXPECT_EQ(ActivationTool::arguments("ISSUER", {{"123", "Bob's Bakery", false}}),
              (QStringList{"--issuer", "ISSUER", "--app", "123=Bob's Bakery"}));
    // New history right after its app's pair; control characters gone from names.
    EXPECT_EQ(ActivationTool::arguments("ISSUER", apps),
              (QStringList{"--issuer", "ISSUER", "--app", "123=Bob's Bakery", "--app", "456=NewHistory",
                           "--new-history", "456", "--app", "789=Plain"}));
    EXPECT_EQ(ActivationTool::shellQuoted("Bob's Bakery"), "'Bob'\\''s Bakery'");

    ActivationTool::Settings settings = ActivationTool::defaults();
    const QString command =
        ActivationTool::activationCommand("is'suer", {{"123", "Bob's Bakery", false}}, settings);
    EXPECT_TRUE(command.startsWith("sh -c '")) << command.toStdString();
    EXPECT_TRUE(command.endsWith(" activate-reports '" + settings.scriptURL + "' '" + settings.sha256 +
                                 "' '--issuer' 'is'\\''suer' '--app' '123=Bob'\\''s Bakery'"))
        << command.toStdString();
    EXPECT_TRUE(settings.scriptURL.endsWith("/v1/activate-reports.sh"));
    EXPECT_FALSE(command.contains('\n'));
    // The checksum built in is the repository copy's.
    EXPECT_EQ(settings.sha256,
              QString::fromLatin1(
                  QCryptographicHash::hash(readFile(toolPath), QCryptographicHash::Sha256).toHex()));

    // No apps: only the issuer; the message carries the command exactly.
    EXPECT_TRUE(ActivationTool::activationCommand("ISSUER", {}).endsWith("'--issuer' 'ISSUER'"));
    const QString message = ActivationTool::adminMessage("ISSUER", apps);
    EXPECT_TRUE(message.startsWith(
        "Could you activate App Store Connect analytics reports for Bob's Bakery, "
        "NewHistory and Plain? It needs an App Store Connect API key with the Admin role."))
        << message.toStdString();
    EXPECT_TRUE(message.contains("\n\n" + ActivationTool::activationCommand("ISSUER", apps) + "\n\n"));
    EXPECT_TRUE(message.contains("(https://appstoreconnect.apple.com/access/integrations/api)"));
    EXPECT_TRUE(message.endsWith("You can review the tool first: " + settings.repositoryURL.toString()));
}

// The tool, run as a user would run it, against the stand-in.
class ActivationToolRun : public ::testing::Test {
protected:
    ActivationToolRun() {
        // 111 has nothing; 222 has both but wants new history; 333 has both.
        asc.requests("111", {});
        asc.requests("222", {{"o2", "ONGOING", false}, {"s2", "ONE_TIME_SNAPSHOT", false}});
        asc.requests("333", {{"o3", "ONGOING", false}, {"s3", "ONE_TIME_SNAPSHOT", false}});
        asc.server.set("POST", "/v1/analyticsReportRequests", ScriptedASC::created("new", "ONGOING"));
        keyFile = writeKeyFile(dir, "AuthKey_ADMINKEY01.p8", pem);
    }
    struct Outcome {
        int exitCode = -1;
        QString output;
    };
    Outcome run(const QString& program, const QStringList& arguments) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_ASC_BASE_URL", asc.server.baseURL().toString());
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(60000)) process.kill();
        return {process.exitCode(), QString::fromUtf8(process.readAll())};
    }
    QList<ActivationTool::App> apps() const {
        return {{"111", "Bob's Bakery", false}, {"222", "Second", true}, {"333", "Third", false}};
    }
    QStringList unattended() const { return {"--key-file", keyFile, "--yes"}; }
    void expectRequestsMade() {
        EXPECT_EQ(asc.createdRequests(),
                  (QStringList{"111:ONGOING", "111:ONE_TIME_SNAPSHOT", "222:ONE_TIME_SNAPSHOT"}));
        // A token of the Admin key: ES256 over header.payload, the key ID from the file name.
        const auto posts = asc.server.requests("POST", "/v1/analyticsReportRequests");
        ASSERT_FALSE(posts.empty());
        const std::string bearer = posts.front().header("Authorization");
        ASSERT_EQ(bearer.rfind("Bearer ", 0), 0u);
        const QList<QByteArray> parts = QByteArray::fromStdString(bearer.substr(7)).split('.');
        ASSERT_EQ(parts.size(), 3);
        const auto decode = [](const QByteArray& part) {
            return QByteArray::fromBase64(part,
                                          QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        };
        const QJsonObject header = QJsonDocument::fromJson(decode(parts[0])).object();
        const QJsonObject payload = QJsonDocument::fromJson(decode(parts[1])).object();
        EXPECT_EQ(header.value("alg").toString(), "ES256");
        EXPECT_EQ(header.value("kid").toString(), "ADMINKEY01");
        EXPECT_EQ(payload.value("iss").toString(), testIssuer);
        EXPECT_EQ(payload.value("aud").toString(), "appstoreconnect-v1");
        EXPECT_EQ(payload.value("exp").toInteger() - payload.value("iat").toInteger(), 1140);
        EXPECT_TRUE(verifiesES256(pem, parts[0] + "." + parts[1], decode(parts[2])));
    }

    ScriptedASC asc;
    TempDir dir;
    QString pem = makeECKeyPEM();
    QString keyFile;
};

TEST_F(ActivationToolRun, TheToolCreatesOnlyTheMissingRequests) {
    QStringList arguments{toolPath};
    arguments << ActivationTool::arguments(testIssuer, apps()) << unattended();
    const Outcome outcome = run("sh", arguments);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    expectRequestsMade();
    EXPECT_TRUE(outcome.output.contains("Third: already active")) << outcome.output.toStdString();
    // The key never appears on a command line or in what the tool prints.
    EXPECT_FALSE(outcome.output.contains("PRIVATE KEY"));
}

TEST_F(ActivationToolRun, TheToolStopsOnAKeyWithoutTheAdminRole) {
    asc.server.set("POST", "/v1/analyticsReportRequests", FakeASCServer::error(403, "FORBIDDEN_ERROR"));
    QStringList arguments{toolPath};
    arguments << ActivationTool::arguments(testIssuer, apps()) << unattended();
    const Outcome outcome = run("sh", arguments);
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.output.contains("doesn't have the Admin role")) << outcome.output.toStdString();
    EXPECT_EQ(asc.server.requests("POST", "/v1/analyticsReportRequests").size(), 1u);
}

// App names are the outside values the tool prints. Under dash's echo a backslash-c would end the
// output (the plan line the user confirms among it) and backslash-033 would reach the terminal as a
// control code; a line break in a name would start another app. Every shell prints them as they are.
TEST_F(ActivationToolRun, AppNamesArePrintedAsTheyAreUnderEveryShell) {
    asc.requests("444", {});
    const QStringList names{"Bob\\cHidden", "\\033[2JWipe", "100%s%n%%", "Line\n555=Injected"};
    const QStringList arguments{
        toolPath,          "--issuer",        testIssuer,       "--app", "111=" + names[0],
        "--app",           "222=" + names[1], "--new-history",  "222",   "--app",
        "333=" + names[2], "--app",           "444=" + names[3]};
    for (const char* shell : {"dash", "bash"}) {
        SCOPED_TRACE(shell);
        const size_t created = asc.createdRequests().size();
        const Outcome outcome = run(shell, arguments + unattended());
        const QString& out = outcome.output;
        EXPECT_EQ(outcome.exitCode, 0) << out.toStdString();
        for (const QString& line : QStringList{
                 "  Bob\\cHidden: will ask for daily reports (ONGOING) and past data (ONE_TIME_SNAPSHOT)",
                 "  \\033[2JWipe: will ask for past data (ONE_TIME_SNAPSHOT)", "  100%s%n%%: already active",
                 "  Line555=Injected: will ask for daily reports (ONGOING) and past data (ONE_TIME_SNAPSHOT)",
                 "  Bob\\cHidden: asked for ONE_TIME_SNAPSHOT",
                 "Done. Go back to Orvenna and click Check Again."})
            EXPECT_TRUE(out.contains(line + "\n")) << line.toStdString() << "\n" << out.toStdString();
        EXPECT_FALSE(out.contains(QChar(0x1b)));
        EXPECT_TRUE(asc.server.requests("GET", "/v1/apps/555/analyticsReportRequests").empty());
        EXPECT_EQ(asc.createdRequests().size(), created + 5);
    }
}

// The pasted command downloads the tool, runs it only when its SHA-256 matches, and passes the
// arguments through untouched.
TEST_F(ActivationToolRun, ThePastedCommandChecksTheDownloadBeforeRunningIt) {
    const QByteArray tool = readFile(toolPath);
    asc.server.set("GET", "/tools/v1/activate-reports.sh", FakeASCServer::bytes(200, tool, "text/plain"));
    ActivationTool::Settings settings = ActivationTool::defaults();
    settings.scriptURL = asc.server.baseURL().toString() + "/tools/v1/activate-reports.sh";
    QString command = ActivationTool::activationCommand(testIssuer, apps(), settings);
    for (const QString& argument : unattended()) command += " " + ActivationTool::shellQuoted(argument);
    Outcome outcome = run("sh", {"-c", command});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    expectRequestsMade();

    // A download that differs from the tool the application knows is never run.
    const size_t posts = asc.server.requests("POST", "/v1/analyticsReportRequests").size();
    const size_t reads = asc.server.requests("GET", "/v1/apps/111/analyticsReportRequests").size();
    asc.server.set("GET", "/tools/v1/activate-reports.sh",
                   FakeASCServer::bytes(200, tool + "\necho tampered\n", "text/plain"));
    outcome = run("sh", {"-c", command});
    EXPECT_EQ(outcome.exitCode, 1);
    EXPECT_TRUE(outcome.output.contains("does not match the expected checksum"))
        << outcome.output.toStdString();
    EXPECT_FALSE(outcome.output.contains("tampered"));
    EXPECT_EQ(asc.server.requests("POST", "/v1/analyticsReportRequests").size(), posts);
    EXPECT_EQ(asc.server.requests("GET", "/v1/apps/111/analyticsReportRequests").size(), reads);
}

}  // namespace
}  // namespace orvtest
