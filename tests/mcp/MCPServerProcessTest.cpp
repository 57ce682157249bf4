// orvenna-mcp end to end over pipes: a client's sequence of messages against a fixture data folder,
// and the bad input the server must answer (or skip) and go on from.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QProcess>
#include <QProcessEnvironment>

#include "Model/Listing/ListingSnapshot.h"
#include "Model/Reviews/ReviewsSnapshot.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Database/AnalyticsStore.h"
#include "mcp/MCPFixture.h"
#include "mcp/MCPStdioServer.h"
#include "mcp/StandInAgent.h"
#include "platform/Digest.h"
#include "support/DataFileSupport.h"
#include "support/LocalHTTPServer.h"

namespace {

using orvtest::dayMetrics;

class MCPServerProcessTest : public orvtest::MCPFixture {
protected:
    void SetUp() override {
        MCPFixture::SetUp();
        // The test runner is not the application or the agent.
        orv::SyncSettings settings = app().settings();
        settings.allowExternalMCP = true;
        app().updateSettings(settings);
        setMetrics({{"2025-01-01", dayMetrics({{"sales", 5}, {"units", 2}})},
                    {"2025-01-02", dayMetrics({{"sales", 7}, {"units", 1}})}});
    }

    void start() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENNA_DATA_DIR", root.path());
        env.insert("XDG_CONFIG_HOME", root.path() + "/config-home");
        // No agent listens in the test's own runtime folder.
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        for (auto it = extraEnvironment.begin(); it != extraEnvironment.end(); ++it)
            env.insert(it.key(), it.value());
        server.setProcessEnvironment(env);
        server.setProgram(orvtest::bundleDir() + "/orvenna-mcp");
        server.start();
        ASSERT_TRUE(server.waitForStarted());
    }
    // Sends the lines, ends the input and answers every reply line, parsed.
    QList<QJsonObject> exchange(const QList<QByteArray>& lines) {
        start();
        for (const QByteArray& line : lines) server.write(line + "\n");
        server.closeWriteChannel();
        EXPECT_TRUE(server.waitForFinished(30000));
        EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server.exitCode(), 0);
        QList<QJsonObject> replies;
        for (const QByteArray& line : server.readAllStandardOutput().split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(line, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.left(200).toStdString();
            replies.append(document.object());
        }
        return replies;
    }
    static QByteArray call(int id, const QString& tool, const QJsonObject& arguments) {
        const QJsonObject request{{"jsonrpc", "2.0"},
                                  {"id", id},
                                  {"method", "tools/call"},
                                  {"params", QJsonObject{{"name", tool}, {"arguments", arguments}}}};
        return QJsonDocument(request).toJson(QJsonDocument::Compact);
    }
    // The tool answer inside a tools/call result, and whether it was an error.
    static std::pair<QJsonValue, bool> toolAnswer(const QJsonObject& reply) {
        const QJsonObject result = reply["result"].toObject();
        const QString text = result["content"].toArray().first().toObject()["text"].toString();
        const bool isError = result["isError"].toBool();
        if (isError) return {text, true};
        return {QJsonDocument::fromJson(text.toUtf8()).object(), false};
    }

    QProcess server;
    orvtest::TempDir runtime;
    QMap<QString, QString> extraEnvironment;
};

TEST_F(MCPServerProcessTest, AClientSessionFromInitializeToToolCalls) {
    const QList<QJsonObject> replies = exchange({
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})",
        call(3, "list_apps", {}),
        call(4, "aggregate", {{"appId", "My App"}, {"start", "2025-01-01"}, {"end", "2025-01-31"}}),
        call(5, "daily_metrics",
             {{"appId", "123"},
              {"start", "2025-01-01"},
              {"end", "2025-01-02"},
              {"columns", QJsonArray{"sales"}}}),
        call(6, "sync_status", {{"appId", "456"}}),
    });
    ASSERT_EQ(replies.size(), 6);
    EXPECT_EQ(replies[0]["result"].toObject()["protocolVersion"].toString(), "2024-11-05");
    EXPECT_EQ(replies[1]["id"].toInt(), 2);
    EXPECT_EQ(replies[1]["result"].toObject()["tools"].toArray().size(), 14);

    const auto [apps, appsFailed] = toolAnswer(replies[2]);
    ASSERT_FALSE(appsFailed) << apps.toString().toStdString();
    const QJsonObject first = apps.toObject()["apps"].toArray()[0].toObject();
    EXPECT_EQ(first, (QJsonObject{{"appId", "123"},
                                  {"name", "My App"},
                                  {"currency", "USD"},
                                  {"eventCount", 0},
                                  {"hasBreakdowns", false},
                                  {"bundleId", QJsonValue::Null},
                                  {"dataStart", "2025-01-01"},
                                  {"dataEnd", "2025-01-02"}}));

    const auto [body, bodyFailed] = toolAnswer(replies[3]);
    ASSERT_FALSE(bodyFailed);
    EXPECT_EQ(body["totals"].toObject()["sales"], 12);
    EXPECT_EQ(body["rates"].toObject()["salesPerDownload"], QJsonValue::Null);
    EXPECT_EQ(body["daysInRange"], 31);

    const auto [rows, rowsFailed] = toolAnswer(replies[4]);
    ASSERT_FALSE(rowsFailed);
    EXPECT_EQ(rows["rows"].toArray(), (QJsonArray{QJsonObject{{"date", "2025-01-01"}, {"sales", 5}},
                                                  QJsonObject{{"date", "2025-01-02"}, {"sales", 7}}}));
    EXPECT_EQ(toolAnswer(replies[5]).first["name"].toString(), "Timer");
}

TEST_F(MCPServerProcessTest, ListingReviewsAndThePublicAppStoreTools) {
    orv::ListingSnapshot listing;
    listing.appID = "123";
    listing.primaryLocale = "en-US";
    listing.fetchedAt = QDateTime(QDate(2025, 3, 1), QTime(10, 0), Qt::UTC);
    write("listing/123.json", QJsonDocument(listing.toJson()).toJson());
    orv::ReviewsSnapshot reviews;
    reviews.appID = "123";
    reviews.fetchedAt = listing.fetchedAt;
    orv::CustomerReview review;
    review.id = "r1";
    review.rating = 5;
    review.createdDate = listing.fetchedAt;
    reviews.reviews = {review};
    write("reviews/123.json", QJsonDocument(reviews.toJson()).toJson());

    orvtest::LocalHTTPServer store;
    store.server().Get(
        ".*", store.recording([](const httplib::Request& request, httplib::Response& response) {
            const QJsonObject result{{"wrapperType", "software"}, {"trackId", 123}, {"trackName", "My App"}};
            const QJsonObject body = request.path == "/lookup" || request.path == "/search"
                                         ? QJsonObject{{"results", QJsonArray{result}}}
                                         : QJsonObject{{"feed", QJsonObject()}};
            response.set_content(QJsonDocument(body).toJson().toStdString(), "application/json");
        }));
    store.start();
    extraEnvironment.insert("ORVENNA_APPSTORE_BASE_URL", store.url("/").toString());

    const QList<QJsonObject> replies = exchange({
        call(1, "listing", {{"appId", "123"}}),
        call(2, "screenshots", {{"appId", "123"}}),
        call(3, "reviews", {{"appId", "My App"}}),
        call(4, "app_store_search", {{"term", "my app"}, {"country", "us"}}),
        call(5, "app_store_app", {{"appIds", QJsonArray{"123", "9"}}, {"country", "us"}}),
        call(6, "app_store_reviews", {{"appId", "123"}, {"country", "us"}}),
        call(7, "app_store_search", {{"term", "my app"}, {"country", "us"}}),
    });
    ASSERT_EQ(replies.size(), 7);
    const auto [shown, listingFailed] = toolAnswer(replies[0]);
    ASSERT_FALSE(listingFailed) << shown.toString().toStdString();
    EXPECT_EQ(shown["readAt"], "2025-03-01T10:00:00Z");
    // The listing has no versions, so no agent is asked; screenshots have none to read either.
    EXPECT_EQ(
        toolAnswer(replies[1]),
        (std::pair<QJsonValue, bool>{"My App has no versions on record to read screenshots from.", true}));
    EXPECT_EQ(toolAnswer(replies[2]).first["returned"], 1);
    const QJsonObject found = toolAnswer(replies[3]).first.toObject();
    EXPECT_EQ(found["results"].toArray()[0].toObject()["tracked"], true);
    EXPECT_EQ(toolAnswer(replies[4]).first["notFound"].toArray(), QJsonArray{"9"});
    EXPECT_EQ(toolAnswer(replies[5]).first["appFound"], true);
    EXPECT_EQ(toolAnswer(replies[6]).first, toolAnswer(replies[3]).first);
    // The second identical search came from the answer cache; the look-ups of the app were asked
    // twice (the incomplete one is never remembered).
    EXPECT_EQ(store.requests().size(), 4u);
}

TEST_F(MCPServerProcessTest, WithoutAnAgentTheListingIsUnreachable) {
    const QList<QJsonObject> replies =
        exchange({call(1, "listing", {{"appId", "123"}}), call(2, "screenshots", {{"appId", "Timer"}})});
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(
        toolAnswer(replies[0]).first.toString(),
        "Orvenna's background agent isn't answering, so My App's App Store listing couldn't be read. Open "
        "Orvenna once \u2014 that starts the agent \u2014 and ask again.");
    EXPECT_TRUE(toolAnswer(replies[1])
                    .first.toString()
                    .startsWith("Orvenna's background agent isn't answering, so Timer"));
}

TEST_F(MCPServerProcessTest, BadInputIsAnsweredAndTheServerGoesOn) {
    const QByteArray oversize(4 * 1024 * 1024 + 10, 'x');
    const QList<QJsonObject> replies = exchange({
        "{not json",
        R"([1, {"jsonrpc":"2.0","id":7,"method":"ping"}, "x"])",
        R"({"jsonrpc":"2.0","id":8})",
        oversize,
        call(9, "aggregate", {{"appId", 123}, {"start", "2025-01-01"}, {"end", "2025-01-02"}}),
        call(10, "nonsense", {}),
        call(11, "aggregate", {{"appId", "Nope"}, {"start", "2025-01-01"}, {"end", "2025-01-02"}}),
        call(12, "aggregate", {{"appId", "123"}, {"start", "2025-13-01"}, {"end", "2025-01-02"}}),
        call(13, "daily_metrics", {{"appId", "123"}, {"start", "2000-01-01"}, {"end", "2025-01-02"}}),
        call(14, "breakdown",
             {{"appId", "123"},
              {"start", "2025-01-01"},
              {"end", "2025-01-02"},
              {"dimension", "device"},
              {"metric", "totalDownloads"},
              {"limit", 0}}),
        R"({"jsonrpc":"2.0","id":15,"method":"tools/call","params":"not an object"})",
        R"({"jsonrpc":"2.0","id":16,"method":"ping"})",
    });
    ASSERT_EQ(replies.size(), 11);
    EXPECT_EQ(replies[0], (QJsonObject{{"jsonrpc", "2.0"}, {"id", 7}, {"result", QJsonObject()}}));
    EXPECT_EQ(replies[1]["error"].toObject(),
              (QJsonObject{{"code", -32601}, {"message", "Unsupported method: "}}));
    EXPECT_EQ(replies[2]["error"].toObject()["code"].toInt(), -32700);
    EXPECT_TRUE(replies[2]["id"].isNull());

    const QStringList messages = {
        "Missing required argument \u201CappId\u201D.",
        "No such tool: nonsense",
        "No tracked app matches \u201CNope\u201D. Known apps: My App (123), Timer (456)",
        "\u201Cstart\u201D must be a real date as yyyy-MM-dd (UTC); got \u201C2025-13-01\u201D.",
        "That range is 9134 days, over the 400-row limit for 32 columns. Narrow the range, name fewer "
        "columns, or use "
        "`aggregate` if you want the period's totals rather than its shape.",
    };
    for (int i = 0; i < messages.size(); ++i) {
        const auto [text, failed] = toolAnswer(replies[3 + i]);
        EXPECT_TRUE(failed) << i;
        EXPECT_EQ(text.toString(), messages[i]);
    }
    EXPECT_FALSE(toolAnswer(replies[8]).second);  // a limit of 0 is raised to 1, not refused
    EXPECT_EQ(toolAnswer(replies[9]).first.toString(), "No such tool: ");
    EXPECT_EQ(replies[10]["id"].toInt(), 16);
}

TEST_F(MCPServerProcessTest, HugeFiguresAreNullAndLogLinesGoToStandardErrorOnly) {
    // A finite figure whose six-decimal form overflows; and an analytics database that cannot be read,
    // whose failed read the server logs.
    setMetrics({{"2025-01-01", dayMetrics({{"sales", 5}, {"proceeds", 1.7e303}})}});
    write("cache/instances/123/analytics.sqlite", QByteArray(4096, 'x'));
    orvtest::TempDir home;
    ASSERT_TRUE(QDir().mkpath(home.path() + "/Documents"));
    extraEnvironment.insert("HOME", home.path());
    const QList<QJsonObject> replies = exchange({
        call(1, "daily_metrics",
             {{"appId", "123"},
              {"start", "2025-01-01"},
              {"end", "2025-01-01"},
              {"columns", QJsonArray{"sales", "proceeds"}}}),
        call(2, "breakdown",
             {{"appId", "123"},
              {"start", "2025-01-01"},
              {"end", "2025-01-02"},
              {"dimension", "territory"},
              {"metric", "totalDownloads"}}),
    });
    ASSERT_EQ(replies.size(), 2);
    const auto [rows, failed] = toolAnswer(replies[0]);
    ASSERT_FALSE(failed) << rows.toString().toStdString();
    EXPECT_EQ(
        rows["rows"].toArray(),
        (QJsonArray{QJsonObject{{"date", "2025-01-01"}, {"sales", 5}, {"proceeds", QJsonValue::Null}}}));
    EXPECT_FALSE(toolAnswer(replies[1]).first["available"].toBool());

    const QList<QByteArray> lines = server.readAllStandardError().split('\n');
    int logged = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty()) continue;
        ++logged;
        EXPECT_TRUE(line.startsWith("orvenna-mcp: ")) << line.toStdString();
    }
    EXPECT_GT(logged, 0);
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"Documents"});
    EXPECT_TRUE(QDir(home.path() + "/Documents").isEmpty());
}

TEST_F(MCPServerProcessTest, AClosedStdoutEndsNothingButTheReplies) {
    start();
    server.closeReadChannel(QProcess::StandardOutput);
    server.write(call(1, "list_apps", {}) + "\n" +
                 R"({"jsonrpc":"2.0","id":2,"method":"ping"})"
                 "\n");
    server.closeWriteChannel();
    ASSERT_TRUE(server.waitForFinished(30000));
    EXPECT_EQ(server.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server.exitCode(), 0);
}

TEST_F(MCPServerProcessTest, OtherProgramsAreRefusedWhileTheSettingIsOff) {
    orv::SyncSettings settings = app().settings();
    settings.allowExternalMCP = false;
    app().updateSettings(settings);
    const QList<QJsonObject> replies = exchange(
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})", R"({"jsonrpc":"2.0","id":2,"method":"ping"})"});
    ASSERT_EQ(replies.size(), 2);
    EXPECT_EQ(replies[0]["error"].toObject()["code"].toInt(), -32001);
    EXPECT_EQ(replies[0]["error"].toObject()["message"].toString(),
              QString::fromUtf8(orv::mcp::MCPStdioServer::switchedOffText));
    EXPECT_EQ(replies[1]["result"].toObject(), QJsonObject());
    EXPECT_TRUE(server.readAllStandardError().contains("orvenna-mcp: refused tools/list"));
}

// A client of another app that makes up a launch of its own: a token, the proof file earlier
// versions looked for in a runtime folder of its own, even a process at the agent's socket there that
// confirms every launch. No agent of the bundle confirms it: refused while other apps are off. A
// launch with no agent at all to confirm it (the product's own chat while its agent is down) is
// refused too, and told to restart the application rather than to turn other apps on.
TEST_F(MCPServerProcessTest, AMadeUpLaunchIsRefusedWhileOtherAppsAreOff) {
    orv::SyncSettings settings = app().settings();
    settings.allowExternalMCP = false;
    app().updateSettings(settings);
    const QString token = "0123456789abcdef0123456789abcdef";
    extraEnvironment.insert("ORVENNA_MCP_LAUNCH_TOKEN", token);
    orvtest::writeFile(runtime.file("Orvenna/mcp-launch-" + orv::Digest::hexOf(token.toLatin1())), "");
    QString told;
    const auto refused = [&] {
        const QList<QJsonObject> replies = exchange({R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"});
        told = replies.value(0)["error"].toObject()["message"].toString();
        return replies.size() == 1 && replies[0]["error"].toObject()["code"].toInt() == -32001;
    };
    EXPECT_TRUE(refused());
    EXPECT_EQ(told, QString::fromUtf8(orv::mcp::MCPStdioServer::agentNotRunningText));

    int asked = 0;
    orvtest::StandInAgent impostor(
        orv::AgentSocketPath::socketPath(runtime.file("Orvenna"), root.path()),
        [&asked](const orv::AgentSocketServer::Request& request, const orv::AgentSocketServer::Reply& reply) {
            ++asked;
            reply.send(request.op == QLatin1String("confirmMCPLaunch") ? QJsonValue(true) : QJsonValue());
        },
        [](const orv::PeerCredentials&) { return std::optional(orv::AgentProtocol::PeerKind::mcpServer); });
    ASSERT_TRUE(impostor.listening());
    EXPECT_TRUE(refused());
    EXPECT_EQ(told, QString::fromUtf8(orv::mcp::MCPStdioServer::switchedOffText));
    EXPECT_TRUE(server.readAllStandardError().contains("refused the process at the agent's socket"));
    EXPECT_EQ(asked, 0);
}

// Every entry below `folder` (the folder itself as ".") with its kind, mode and bytes.
QMap<QString, QString> treeOf(const QString& folder) {
    QMap<QString, QString> tree;
    const auto note = [&](const QFileInfo& info) {
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        const QString mode = QString::number(int(info.permissions()), 16);
        // A WAL database's index, which every reader of the database writes its read marks into.
        const QByteArray digest =
            relative.endsWith("-shm")
                ? QByteArray("wal-index")
                : QCryptographicHash::hash(orvtest::readFile(info.filePath()), QCryptographicHash::Sha256)
                      .toHex();
        tree.insert(relative, info.isDir() ? "folder " + mode : "file " + mode + " " + digest.left(16));
    };
    note(QFileInfo(folder));
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) note(QFileInfo(it.next()));
    return tree;
}

// The server only reads: whether it refuses its client or answers it, the data folder it was given
// is left as it was, mode and all. It makes none of the stores' folders and sets no mode there. (An
// analytics database the agent last closed keeps its side files; a reader's marks in its WAL index
// are the database's own business.)
TEST_F(MCPServerProcessTest, TheDataFolderIsLeftAsItWasWhetherTheClientIsRefusedOrAnswered) {
    orvtest::TempDir other;
    const QString data = other.file("Orvenna");
    ASSERT_TRUE(QDir().mkpath(data + "/metrics"));
    ASSERT_TRUE(QFile::copy(root.path() + "/metrics/123.json", data + "/metrics/123.json"));
    {
        // A database the agent has closed: no side files beside it.
        orv::AnalyticsStore store(orvtest::dataFile(data + "/cache/instances/123/analytics.sqlite"), false);
        orv::AnalyticsSelection selection;
        selection.dimensions = {orv::BreakdownDimension::territory};
        selection.metrics["2025-01-01"] = {{"totalDownloads", 3}};
        selection.breakdown["2025-01-01"]["totalDownloads"]["territory"] = {{"DE", 3}};
        selection.owner["2025-01-01"] = "2025-01-02";
        orv::AnalyticsStore::InstanceFacts facts;
        facts.vocabularies["2025-01-01"] = orv::BreakdownSchema{{"totalDownloads"}, {"territory"}};
        store.apply(selection,
                    {"A", "ONGOING", "r1", orv::ReportSpec::reportNameByMetricKey().value("totalDownloads")},
                    facts);
    }
    QFile(data).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                               QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    extraEnvironment.insert("ORVENNA_DATA_DIR", data);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "answered" : "refused");
        QJsonObject config =
            QJsonDocument::fromJson(orvtest::readFile(root.path() + "/config.json")).object();
        QJsonObject settings = config["settings"].toObject();
        settings["allowExternalMCP"] = allowed;
        config["settings"] = settings;
        orvtest::writeFile(data + "/config.json", QJsonDocument(config).toJson());
        const QMap<QString, QString> before = treeOf(data);
        const QList<QJsonObject> replies = exchange({
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
            call(2, "list_apps", {}),
            call(3, "daily_metrics",
                 {{"appId", "123"},
                  {"start", "2025-01-01"},
                  {"end", "2025-01-02"},
                  {"columns", QJsonArray{"sales"}}}),
            call(4, "breakdown",
                 {{"appId", "123"},
                  {"start", "2025-01-01"},
                  {"end", "2025-01-02"},
                  {"dimension", "territory"},
                  {"metric", "totalDownloads"}}),
            call(5, "reviews", {{"appId", "123"}}),
            call(6, "sync_status", {{"appId", "123"}}),
        });
        ASSERT_EQ(replies.size(), 6);
        EXPECT_EQ(replies[0].contains("error"), !allowed);
        if (allowed) {
            EXPECT_FALSE(toolAnswer(replies[2]).second)
                << toolAnswer(replies[2]).first.toString().toStdString();
        }
        const QMap<QString, QString> after = treeOf(data);
        QStringList changed;
        for (const QString& entry : QSet<QString>(before.keyBegin(), before.keyEnd()) +
                                        QSet<QString>(after.keyBegin(), after.keyEnd()))
            if (before.value(entry) != after.value(entry))
                changed.append(entry + ": " + before.value(entry, "none") + " -> " +
                               after.value(entry, "none"));
        changed.sort();
        EXPECT_TRUE(changed.isEmpty()) << changed.join("\n").toStdString();
    }
}

}  // namespace
