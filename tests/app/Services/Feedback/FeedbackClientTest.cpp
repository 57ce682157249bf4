// The feedback client against a real HTTP server on loopback: the request it posts, and each answer
// mapped to an issue number or the failure the form words.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/Models/Feedback/FeedbackError.h"
#include "app/Services/Feedback/FeedbackClient.h"
#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::FeedbackClient;
using orv::FeedbackError;

const QString kKey = QStringLiteral("fbk_0123456789abcdef01234567");

orv::FeedbackSubmission minimalSubmission() {
    orv::FeedbackSubmission submission;
    submission.feedbackID = QUuid::fromString(QStringLiteral("{6F1C2D3E-4A5B-4C6D-8E7F-90A1B2C3D4E5}"));
    submission.message = QStringLiteral("It crashed.");
    return submission;
}

// A server that answers every POST to /v1/feedback with a fixed status and body.
struct Service {
    orvtest::LocalHTTPServer server;
    int status = 200;
    std::string body = R"({"issue_number": 42, "extra": true})";

    Service() {
        server.server().Post("/v1/feedback",
                             server.recording([this](const httplib::Request&, httplib::Response& r) {
                                 r.status = status;
                                 r.set_content(body, "application/json");
                             }));
        server.start();
    }
    FeedbackClient client() { return FeedbackClient(FeedbackClient::endpoint(server.url())); }
    QJsonObject postedBody() {
        return QJsonDocument::fromJson(QByteArray::fromStdString(server.requests().back().body)).object();
    }
};

std::optional<FeedbackError::Kind> failureOf(FeedbackClient& client) {
    try {
        client.send(minimalSubmission(), kKey);
        return std::nullopt;
    } catch (const FeedbackError& error) {
        return error.kind();
    }
}

TEST(FeedbackClientTest, PostsTheSubmissionAsOneJSONObject) {
    Service service;
    FeedbackClient client = service.client();
    EXPECT_EQ(client.send(minimalSubmission(), kKey), 42);

    const auto request = service.server.requests().back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1/feedback");
    EXPECT_EQ(request.headers.find("Accept")->second, "application/json");
    EXPECT_EQ(request.headers.find("Content-Type")->second, "application/json");
    EXPECT_EQ(request.headers.count("Authorization"), 0u);
    const QJsonObject body = service.postedBody();
    QStringList keys = body.keys();
    keys.sort();
    EXPECT_EQ(keys, QStringList({"client_key", "environment", "feedback_id", "message"}));
    EXPECT_EQ(body["client_key"].toString(), kKey);
    EXPECT_EQ(body["feedback_id"].toString(), QStringLiteral("6f1c2d3e-4a5b-4c6d-8e7f-90a1b2c3d4e5"));
    EXPECT_EQ(body["environment"].toArray(), QJsonArray());

    orv::FeedbackSubmission full = minimalSubmission();
    full.title = QStringLiteral("Crash");
    full.name = QStringLiteral("Ann");
    full.email = QStringLiteral("ann@example.com");
    full.logs = QStringLiteral("== debugLog.txt ==\n…");
    full.environment = {{QStringLiteral("App"), QStringLiteral("1.0 (1)")},
                        {QStringLiteral("Apps"), QStringLiteral("2")}};
    full.attachment = orv::FeedbackAttachment{QStringLiteral("shot.png"), QByteArray("\x89PNG\r\n", 6)};
    client.send(full, kKey);
    const QJsonObject posted = service.postedBody();
    EXPECT_EQ(posted["title"].toString(), QStringLiteral("Crash"));
    EXPECT_EQ(posted["logs"].toString(), full.logs);
    EXPECT_EQ(posted["environment"].toArray(),
              QJsonArray({QJsonArray{"App", "1.0 (1)"}, QJsonArray{"Apps", "2"}}));
    EXPECT_EQ(posted["attachment"].toObject()["filename"].toString(), QStringLiteral("shot.png"));
    EXPECT_EQ(posted["attachment"].toObject()["data"].toString(), QStringLiteral("iVBORw0K"));
}

TEST(FeedbackClientTest, OnlyA200WithAnIssueNumberIsSuccess) {
    Service service;
    FeedbackClient client = service.client();
    const std::vector<std::tuple<int, std::string, std::optional<FeedbackError::Kind>>> cases = {
        {200, R"({"issue_number": 7})", std::nullopt},
        {201, R"({"issue_number": 7})", FeedbackError::Kind::service},
        {204, "", FeedbackError::Kind::service},
        {200, R"({"issue_number": "7"})", FeedbackError::Kind::service},
        {200, "not json", FeedbackError::Kind::service},
        {400, "", FeedbackError::Kind::rejected},
        {409, "", FeedbackError::Kind::rejected},
        {413, "", FeedbackError::Kind::rejected},
        {415, "", FeedbackError::Kind::rejected},
        {401, "", FeedbackError::Kind::service},
        {404, "", FeedbackError::Kind::service},
        {429, "", FeedbackError::Kind::rateLimited},
        {500, "", FeedbackError::Kind::service},
        {302, "", FeedbackError::Kind::service},
    };
    for (const auto& [status, body, expected] : cases) {
        service.status = status;
        service.body = body;
        EXPECT_EQ(failureOf(client), expected) << status << " " << body;
    }
}

TEST(FeedbackClientTest, NoConnectionIsAConnectionFailure) {
    // Nothing listens on port 1 of the loopback address: the connection is refused at once.
    FeedbackClient client(FeedbackClient::endpoint(QUrl(QStringLiteral("http://127.0.0.1:1"))));
    EXPECT_EQ(failureOf(client), FeedbackError::Kind::connection);
    FeedbackClient throwing(
        QUrl(QStringLiteral("https://feedback.invalid")),
        [](const qsw::URLRequest&, const std::function<bool()>&) -> qsw::CurlTransfer::Result {
            throw std::runtime_error("timed out");
        });
    EXPECT_EQ(failureOf(throwing), FeedbackError::Kind::connection);
}

TEST(FeedbackClientTest, TheServiceComesFromTheSettingsOnly) {
    orvtest::TempDir dir;
    qsw::UserDefaults defaults(dir.file("defaults.json"));
    EXPECT_FALSE(FeedbackClient::settings(defaults));
    defaults.setValue(QStringLiteral("feedbackClientKey"), kKey);
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"https://feedback.example.com", "https://feedback.example.com/v1/feedback"},
        {"https://feedback.example.com/api/", "https://feedback.example.com/api/v1/feedback"},
        {"http://127.0.0.1:8123", "http://127.0.0.1:8123/v1/feedback"},
        {"http://localhost:8123", "http://localhost:8123/v1/feedback"},
        {"http://feedback.example.com", nullptr},
        {"https://user:secret@feedback.example.com", nullptr},
        {"https://feedback.example.com/?key=1", nullptr},
        {"ftp://feedback.example.com", nullptr},
        {"not a url", nullptr},
    };
    for (const auto& [base, endpoint] : cases) {
        defaults.setValue(QStringLiteral("feedbackServiceBaseURL"), QString::fromLatin1(base));
        const auto settings = FeedbackClient::settings(defaults);
        if (!endpoint) {
            EXPECT_FALSE(settings) << base;
            continue;
        }
        ASSERT_TRUE(settings) << base;
        EXPECT_EQ(settings->endpoint.toString(), QString::fromLatin1(endpoint));
        EXPECT_EQ(settings->clientKey, kKey);
    }
    defaults.setValue(QStringLiteral("feedbackClientKey"), QStringLiteral("  "));
    EXPECT_FALSE(FeedbackClient::settings(defaults));
}

}  // namespace
