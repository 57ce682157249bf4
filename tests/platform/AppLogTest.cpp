#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <optional>

#include "platform/AppLog.h"
#include "support/LocalHTTPServer.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/Logger.h"
#include "utils/QSWServerInterface.h"
#include "utils/UserDefaults.h"

namespace {

using orvtest::readFile;
using orvtest::ScopedEnv;
using orvtest::writeFile;

using orv::AppLog;

// One line given to the redactor and what must come out.
struct RedactCase {
    const char* name;
    QString in;
    QString out;
};

TEST(AppLogRedact, RemovesEverySecretKind) {
    ScopedEnv home("HOME", "/home/tester");
    const QList<RedactCase> cases = {
        {"home folder", "read /home/tester/Library/x", "read ~/Library/x"},
        {"home folder in another case", "read /HOME/TESTER/Library/x", "read /HOME/TESTER/Library/x"},
        {"private key across lines",
         "key -----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMG\n-----END PRIVATE KEY----- done",
         "key <private key redacted> done"},
        {"private key after a broken block",
         "a -----BEGIN EC PRIVATE KEY----- -----END EC -----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMG\n"
         "-----END PRIVATE KEY----- b",
         "a <private key redacted>"},
        {"private key after a broken block of another kind",
         "a -----BEGIN X----- -----END Y -----BEGIN PRIVATE KEY-----\nMIGTAgEAMBMG\n-----END PRIVATE "
         "KEY----- b",
         "a -----BEGIN X----- -----END Y <private key redacted> b"},
        {"private key without its end", "k -----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA",
         "k <private key redacted>"},
        {"certificate", "c -----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE----- d",
         "c <private key redacted> d"},
        {"Authorization with Bearer", "Authorization: Bearer abc.DEF-123~x",
         "<credential redacted> <credential redacted>"},
        {"Authorization with Basic", "Authorization: Basic dXNlcjpodW50ZXIy",
         "<credential redacted> <credential redacted>"},
        {"bare Basic credentials", "sent basic dXNlcjpodW50ZXIy=", "sent Basic <credential redacted>"},
        {"JSON web token", "token eyJhbGciOiJFUzI1NiJ9.eyJpc3MiOiJ4In0.c2lnbmF0dXJl ok",
         "token <token redacted> ok"},
        {"credential assignment", "api_key=abc123, issuer id: \"57246542-96fe\"; x",
         "<credential redacted>, <credential redacted>\"; x"},
        {"password assignment", "login password=hunter2 user=x; Password: 'p4ss'",
         "login <credential redacted> user=x; <credential redacted>'"},
        {"secret key", "using sk-or-v1-abcdefghijklmnop1234 now", "using <credential redacted> now"},
        {"URL with path and query", "GET https://api.appstoreconnect.apple.com/v1/apps/123?x=1 done",
         "GET https://api.appstoreconnect.apple.com/<path redacted> done"},
        {"URL without path", "see https://example.com", "see https://example.com/<path redacted>"},
        {"URL password", "fetch https://user:hunter2@example.com/x",
         "fetch https://user:<credential redacted>@example.com/<path redacted>"},
        {"URL password holding @ and a port", "http://u:p@ss@localhost:8080?q",
         "http://u:<credential redacted>@localhost:8080/<path redacted>"},
        {"bare App Store Connect path", "GET /v1/apps/1234567890/appStoreVersions",
         "GET /v1/apps/<id redacted>/appStoreVersions"},
        {"e-mail", "from a.b+c@example.co.uk.", "from <email redacted>."},
        {"UUID", "acct 123e4567-e89b-12d3-a456-426614174000", "acct <id redacted>"},
        {"UUID in upper case", "acct 123E4567-E89B-42D3-B456-426614174000", "acct <id redacted>"},
        {"UUID of version 6 stays", "x 123e4567-e89b-62d3-a456-426614174000",
         "x 123e4567-e89b-62d3-a456-426614174000"},
        {"UUID of variant c stays", "x 123e4567-e89b-12d3-c456-426614174000",
         "x 123e4567-e89b-12d3-c456-426614174000"},
        {"amount before a code", "got 12.50 EUR", "got <financial value redacted>"},
        {"code before an amount", "got usd 3", "got <financial value redacted>"},
        {"sign before an amount", "got $ -4,00 and €7",
         "got <financial value redacted> and <financial value redacted>"},
        {"lines and blanks", "a\nb\r\nc\t\td\u2028e\tf", "a b c d e\tf"},
    };
    for (const RedactCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppLog::redact(c.in), c.out);
    }
}

// A secret must go whatever opens it: a credential word after Bearer or Basic, a chain of
// assignments, or a URL password under any scheme. None of these lines may keep "X" or "pw".
TEST(AppLogRedact, ChainedOpenersAndAnySchemeLeaveNoSecret) {
    const QList<RedactCase> cases = {
        {"Bearer then a token name", "Bearer refresh_token: X", "Bearer <credential redacted>"},
        {"Bearer then api_key", "Bearer api_key=X", "Bearer <credential redacted>"},
        {"Bearer then password", "Bearer password=X", "Bearer <credential redacted>"},
        {"Basic then password", "Basic password=X", "Basic <credential redacted>"},
        {"Bearer twice", "Bearer Bearer X", "Bearer Bearer <credential redacted>"},
        {"Bearer then Basic", "Bearer Basic X", "Bearer Basic <credential redacted>"},
        {"name twice", "refresh_token: refresh_token: X", "refresh_token: <credential redacted>"},
        {"api_key then password", "api_key=password=X", "api_key=<credential redacted>"},
        {"password then api_key", "password=api_key=X", "password=<credential redacted>"},
        {"Authorization, Bearer, name", "Authorization: Bearer refresh_token: X",
         "Authorization: Bearer <credential redacted>"},
        {"sftp URL", "sftp://user:pw@host/", "sftp://user:<credential redacted>@host/"},
        {"sftp URL with @ in the password", "open sftp://u:p@ss@example.com/dir",
         "open sftp://u:<credential redacted>@example.com/dir"},
        {"database URL", "postgres+ssl://admin:pw@db:5432/x",
         "postgres+ssl://admin:<credential redacted>@db:5432/x"},
        {"user without password stays", "ssh://git@host/repo", "ssh://git@host/repo"},
    };
    for (const RedactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = AppLog::redact(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_FALSE(
            out.contains(QRegularExpression(QStringLiteral(R"((?<![A-Za-z])(X|pw|p@ss)(?![A-Za-z]))"))))
            << qPrintable(out);
    }
}

// Error texts shown to users, stored in files or sent to other programs lose their secrets and
// nothing else; a bare JSON web token is known in every form a server echoes it.
TEST(AppLogRedact, SecretsOnlyKeepTheRestOfAnErrorText) {
    const QString jwt = QStringLiteral(
        "eyJhbGciOiJFUzI1NiIsImtpZCI6IktFWTEyMzQ1NjciLCJ0eXAiOiJKV1QifQ.eyJpc3MiOiI2OWE2ZGU3ZSJ9.Ab-_9x-");
    const QList<RedactCase> cases = {
        {"bare token ending in a dash", "The token " + jwt + " has expired.",
         "The token <token redacted> has expired."},
        {"bare token in JSON", "{\"token\":\"" + jwt + "\"}", "{\"token\":\"<token redacted>\"}"},
        {"unsigned token", "got ewogImFsZyI6Im5vbmUifQ.eyJzdWIiOiIxIn0. back", "got <token redacted> back"},
        {"Bearer", "Rejected Bearer " + jwt + ".", "Rejected Bearer <credential redacted>"},
        {"Authorization header", "sent Authorization: Bearer " + jwt,
         "sent <credential redacted> <credential redacted>"},
        {"private key", "key -----BEGIN PRIVATE KEY-----\nMIGT\n-----END PRIVATE KEY-----",
         "key <private key redacted>"},
        {"URL password", "https://u:pw@example.com/v1/apps/123",
         "https://u:<credential redacted>@example.com/v1/apps/123"},
        {"everything else stays",
         "GET https://api.example.com/v1/apps/1234567890 failed for a@b.io: $12.50\nsee id "
         "123e4567-e89b-12d3-a456-426614174000 and eyes.of.March",
         "GET https://api.example.com/v1/apps/1234567890 failed for a@b.io: $12.50\nsee id "
         "123e4567-e89b-12d3-a456-426614174000 and eyes.of.March"},
    };
    for (const RedactCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = AppLog::redactSecrets(c.in);
        EXPECT_EQ(out, c.out);
        EXPECT_FALSE(out.contains(QStringLiteral("eyJpc3MiOiI2OWE2ZGU3ZSJ9"))) << qPrintable(out);
        // The log's redaction takes the same secrets.
        EXPECT_FALSE(AppLog::redact(c.in).contains(QStringLiteral("eyJpc3MiOiI2OWE2ZGU3ZSJ9")));
    }
    const QString long800(900, QLatin1Char('a'));
    EXPECT_EQ(AppLog::redactSecrets(long800), long800);
}

TEST(AppLogRedact, RealLogLinesKeepTheirShape) {
    ScopedEnv home("HOME", "/home/tester");
    EXPECT_EQ(
        AppLog::redact(
            "SyncEngine: GET /v1/analyticsReportRequests/5f1c2d3e-aaaa-bbbb-cccc-1234567890ab/reports "
            "failed for dev@example.com: HTTP 403 (Authorization: Bearer eyJa.eyJb.sig)"),
        "SyncEngine: GET /v1/analyticsReportRequests/<id redacted>/reports failed for <email redacted>: "
        "HTTP 403 (<credential redacted> <credential redacted>)");
    EXPECT_EQ(AppLog::redact("AI: turn failed: codex exited 1\n  at /home/tester/.codex/config.toml\n"),
              "AI: turn failed: codex exited 1 at ~/.codex/config.toml ");
}

TEST(AppLogRedact, CapsAt800Characters) {
    const QString exactly(800, QLatin1Char('a'));
    EXPECT_EQ(AppLog::redact(exactly), exactly);
    EXPECT_EQ(AppLog::redact(exactly + "b"), exactly + QStringLiteral("… <truncated>"));
    // Characters, not code units: "e" with a combining accent is one character.
    const QString accented = QStringLiteral("e\u0301");
    EXPECT_EQ(AppLog::redact(accented.repeated(800)), accented.repeated(800));
    EXPECT_EQ(AppLog::redact(accented.repeated(801)),
              accented.repeated(800) + QStringLiteral("… <truncated>"));
}

// Points the Logger at a log file in a temporary folder, with no roll due, for the life of the object.
class ScopedLogFile {
public:
    ScopedLogFile() : m_defaults(m_dir.file("defaults.json")) {
        qsw::Logger::setDefaultsStore(&m_defaults);
        qsw::Logger::setLastRollDate(QDateTime::currentDateTime());
        qsw::Logger::setLogFileURL(m_dir.file("log.txt"));
    }
    ~ScopedLogFile() {
        qsw::Logger::waitForPendingWrites();
        qsw::Logger::setLogFileURL(std::nullopt);
        qsw::Logger::setDefaultsStore(nullptr);
    }
    QString contents() {
        qsw::Logger::waitForPendingWrites();
        return QString::fromUtf8(readFile(m_dir.file("log.txt")));
    }

private:
    orvtest::TempDir m_dir;
    qsw::UserDefaults m_defaults;
};

TEST(AppLogRedact, LogMacroWritesTheRedactedLine) {
    ScopedLogFile log;
    ORV_LOG(QStringLiteral("Agent: signed in as dev@example.com with Bearer abc"));
    const QString line = log.contents();
    EXPECT_TRUE(line.endsWith("Agent: signed in as <email redacted> with Bearer <credential redacted>\n"))
        << qPrintable(line);
    EXPECT_FALSE(line.contains("dev@example.com"));
}

// The utility package's own lines and diagnostics pass the redactor once it is installed, as the
// programs do at start.
TEST(AppLogRedact, InstalledFilterRedactsThePackagesOwnLines) {
    ScopedLogFile log;
    AppLog::installLogFilter();
    testing::internal::CaptureStderr();
    QSW_LOG(QStringLiteral("HTTP: GET https://user:pw@example.com/v1/apps/123 with Bearer abc"));
    QSW_LOG_OPTS(QStringLiteral("*** raw response: {\"refresh_token\": \"r-123\"}"),
                 QList<qsw::Logger::Options>{qsw::Logger::Options::noFileInfo});
    const QString console = QString::fromStdString(testing::internal::GetCapturedStderr());
    for (const QString& text : {console, log.contents()}) {
        EXPECT_TRUE(
            text.contains("HTTP: GET https://user:<credential redacted>@example.com/<path redacted> with "
                          "Bearer <credential redacted>"))
            << qPrintable(text);
        EXPECT_TRUE(text.contains("*** raw response: {\"<credential redacted>\"}")) << qPrintable(text);
        for (const char* secret : {"pw@", "abc", "r-123", "123"})
            EXPECT_FALSE(text.contains(secret)) << secret;
    }
}

TEST(AppLogReference, IsStableAndSaltedByTheLogFolder) {
    orvtest::TempDir dir;
    writeFile(dir.file(".log-reference-salt"), "FIXED-SALT");
    AppLog::prepareLogFolder(dir.path());
    EXPECT_EQ(AppLog::reference("app", "1234567890"), "app-3637c84b");
    EXPECT_EQ(AppLog::reference("app", "1234567890"), "app-3637c84b");
    EXPECT_EQ(AppLog::reference("acct", "1234567890"), "acct-3637c84b");
    EXPECT_EQ(AppLog::reference("acct", "5F1C2D3E-0000-4000-8000-00000000ABCD"), "acct-7397f6a1");

    // Without a salt file one is made, kept, and used by the next program preparing the folder.
    orvtest::TempDir fresh;
    AppLog::prepareLogFolder(fresh.path());
    const QByteArray salt = readFile(fresh.file(".log-reference-salt"));
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(salt))
                    .hasMatch());
    const QString first = AppLog::reference("app", "42");
    AppLog::prepareLogFolder(fresh.path());
    EXPECT_EQ(AppLog::reference("app", "42"), first);
    EXPECT_EQ(readFile(fresh.file(".log-reference-salt")), salt);

    // Removing the salt file makes later references new.
    QFile::remove(fresh.file(".log-reference-salt"));
    AppLog::prepareLogFolder(fresh.path());
    EXPECT_NE(AppLog::reference("app", "42"), first);
}

TEST(AppLogReference, EmptySaltFileLeavesTheSaltAsItIs) {
    orvtest::TempDir dir;
    writeFile(dir.file(".log-reference-salt"), "");
    const QString before = AppLog::reference("app", "7");
    AppLog::prepareLogFolder(dir.path());
    EXPECT_EQ(AppLog::reference("app", "7"), before);
    EXPECT_EQ(readFile(dir.file(".log-reference-salt")), QByteArray());
}

TEST(AppLogPrepare, ClearsLogsOfAnOlderPrivacyVersion) {
    struct Case {
        const char* name;
        std::optional<QByteArray> version;
        bool cleared;
    };
    const QList<Case> cases = {
        {"no version file", std::nullopt, true},
        {"current version", "2\n", false},
        {"current version among blank lines", "\n  2 \n\n", false},
        {"another version", "2.0\n", true},
        {"unreadable text", "\xff\n", true},
    };
    const QStringList logs = {"debugLog.txt", "agentLog.txt", "milestones.txt"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvtest::TempDir dir;
        for (const QString& name : logs) writeFile(dir.file(name), "old line\n");
        writeFile(dir.file("config.json"), "{}");
        if (c.version) writeFile(dir.file(".log-privacy-version"), *c.version);

        EXPECT_EQ(AppLog::prepareLogFolder(dir.path()), c.cleared);
        for (const QString& name : logs)
            EXPECT_EQ(QFile::exists(dir.file(name)), !c.cleared) << qPrintable(name);
        EXPECT_TRUE(QFile::exists(dir.file("config.json")));
        if (c.cleared) {
            EXPECT_EQ(readFile(dir.file(".log-privacy-version")), QByteArray("2\n"));
            EXPECT_FALSE(AppLog::prepareLogFolder(dir.path()));
        }
    }
}

// A request sender's request and status lines, logged with the product's filters installed, keep
// their endpoint with the identifiers in path and query blanked; the sender's other lines (an answer's
// body here) keep the generic rules.
TEST(AppLogRequestReplacements, LoggedRequestLinesKeepTheEndpointWithIdsBlanked) {
    orvtest::LocalHTTPServer server;
    server.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(R"({"contact":"someone@example.com"})", "application/json");
    });
    server.start();
    struct Filters {
        Filters() { AppLog::installLogFilter(); }
        ~Filters() {
            qsw::Logger::setMessageFilter({});
            qsw::Logger::setRequestLineFilter({});
        }
    } filters;
    orvtest::LogCapture log;
    qsw::QSWServerInterface client;
    client.setBaseURL(server.url("/v1"));
    client.setDebugLoggingRegexReplacements(AppLog::requestLogReplacements());
    client.setLogOptions(
        {qsw::QSWServerInterfaceLogOption::endpoint, qsw::QSWServerInterfaceLogOption::responseBody});
    client.setAccessToken(QStringLiteral("s3cr3t-t0ken"));
    client.sendRequest(QStringLiteral("apps/1234567890/analyticsReportRequests"), {}, {},
                       {{QStringLiteral("filter[vendorNumber]"), QStringLiteral("85012345")},
                        {QStringLiteral("limit"), QStringLiteral("200")}});
    const QString text = log.text();
    const QString url = server.url("/v1").toString() +
                        "/apps/<id>/analyticsReportRequests?filter%5BvendorNumber%5D=<id>&limit=200";
    EXPECT_TRUE(text.contains("⬆️ GET: " + url)) << text.toStdString();
    EXPECT_TRUE(text.contains("⬇️ 200 returned for " + url)) << text.toStdString();
    EXPECT_TRUE(text.contains("<email redacted>")) << text.toStdString();
    for (const char* leak :
         {"1234567890", "85012345", "someone@example.com", "s3cr3t-t0ken", "<path redacted>"})
        EXPECT_FALSE(text.contains(QLatin1String(leak))) << leak << "\n" << text.toStdString();
}

TEST(AppLogRequestReplacements, BlankIdentifiersInRequestLines) {
    const auto& table = AppLog::requestLogReplacements();
    ASSERT_EQ(table.size(), 3);
    QString line = QStringLiteral(
        "GET /v1/apps/1234567890/analyticsReportRequests?limit=200 "
        "/v1/analyticsReports/5f1c2d3e-aaaa-bbbb-cccc-1234567890ab: "
        "/v1/salesReports?filter%5BvendorNumber%5D=85012345&filter[vendorNumber]=85012345&x=1 /v1/x/123");
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QString replacement = it.value();
        replacement.replace("$1", "\\1");
        line.replace(QRegularExpression(it.key()), replacement);
    }
    EXPECT_EQ(line,
              "GET /v1/apps/<id>/analyticsReportRequests?limit=200 /v1/analyticsReports/<id>: "
              "/v1/salesReports?filter%5BvendorNumber%5D=<id>&filter[vendorNumber]=<id>&x=1 /v1/x/123");
}

}  // namespace
