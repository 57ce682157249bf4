// The Reviews tab with the real programs: on a fixture data folder with 40 saved reviews, the tab's
// controller with the application's wiring (its account, a key in a real keyring, its agent client)
// asks the agent from the build to read the reviews again from an App Store Connect stand-in, which
// fills the list; a reply goes to the stand-in with exactly one POST and shows on its card; a reply
// the stand-in refuses with a 500 shows the API's error text under the editor, the text kept.
//
// The agent admits only the programs of its bundle, so this test runs as the application: a copy of
// the test program named as the application beside a copy of the agent, inside a private D-Bus
// session with a gnome-keyring.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "Model/Agent/PeerRequirement.h"
#include "Services/Agent/AgentSocketPath.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/ReviewsStore.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "app/Common/AgentUnderTest.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Reviews/ReviewsViewController.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "app/Views/Reviews/ReviewCard.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Reviews/ReviewsView.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"
#include "support/KeyringSession.h"
#include "support/TestSupport.h"
#include "support/fixture/FixtureWriter.h"

namespace orvtest {
namespace {

constexpr const char* sessionFlag = "ORV_REVIEWS_KEYRING_SESSION";
constexpr const char* bundleFlag = "ORV_REVIEWS_BUNDLE";

QJsonObject storedReview(const orv::CustomerReview& review) {
    return FakeASCServer::resource("customerReviews", review.id,
                                   {{"rating", review.rating},
                                    {"title", review.title.value_or(QString())},
                                    {"body", review.body.value_or(QString())},
                                    {"reviewerNickname", review.reviewerNickname.value_or(QString())},
                                    {"territory", review.territory.value_or(QString())},
                                    {"createdDate", review.createdDate.toUTC().toString(Qt::ISODate)}});
}

QJsonObject createdResponse(const QString& body) {
    return QJsonObject{
        {"data", FakeASCServer::resource("customerReviewResponses", "resp-new",
                                         {{"responseBody", body}, {"state", "PENDING_PUBLISH"}})}};
}

orv::ReviewCard* cardOf(orv::ReviewsViewController& controller, const QString& reviewID) {
    for (orv::ReviewCard* card : controller.view()->cards())
        if (card->review().id == reviewID) return card;
    return nullptr;
}

QPushButton* buttonTitled(QWidget* widget, const QString& title) {
    if (!widget) return nullptr;
    for (QPushButton* button : widget->findChildren<QPushButton*>())
        if (button->text() == title && button->isVisible()) return button;
    return nullptr;
}

// Runs inside the private session, as the application of a bundle the next test makes.
TEST(Reviews, EndToEndInner) {
    if (!KeyringSession::inside(sessionFlag)) GTEST_SKIP() << "runs inside a private session";
    const QString bundle = qEnvironmentVariable(bundleFlag);
    ASSERT_FALSE(bundle.isEmpty());
    TempDir data;
    TempDir config;
    const orv::KeychainStore keys = orv::KeychainStore::apiKeys();
    const orv::TrackedApp app = oneAppWithKey(data.path(), keys, 40);

    orv::NotificationCenter center;
    orv::DataStore store(orv::DataStore::Program::application, data.path(), center);
    const std::optional<orv::ReviewsSnapshot> saved = orv::ReviewsStore(store.paths()).snapshot(app.id);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->reviews.size(), 40);

    // App Store Connect: the 40 saved reviews and a newer one; replies are taken, then refused.
    FakeASCServer asc;
    QJsonArray page{
        FakeASCServer::resource("customerReviews", "rev-new",
                                {{"rating", 2},
                                 {"title", "Lost my timers"},
                                 {"body", "The update lost all my saved timers."},
                                 {"reviewerNickname", "baker"},
                                 {"territory", "USA"},
                                 {"createdDate", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}})};
    for (const orv::CustomerReview& review : saved->reviews) page.append(storedReview(review));
    const std::string reviewsPath = "/v1/apps/" + app.id.toStdString() + "/customerReviews";
    asc.set("GET", reviewsPath, FakeASCServer::json(200, FakeASCServer::page(page)));
    const QString reply = QStringLiteral("Sorry about that! Version 2.1 brings them back.");
    asc.set("POST", "/v1/customerReviewResponses", FakeASCServer::json(201, createdResponse(reply)));
    ScopedEnv ascBase("ORVENNA_ASC_BASE_URL", asc.baseURL().toString().toUtf8());
    ScopedEnv dataDir("ORVENNA_DATA_DIR", data.path().toUtf8());

    QProcess agent;
    agent.setProcessEnvironment(agentEnvironment(data.path(), config.path(), {}, asc.baseURL().toString()));
    agent.start(bundle + "/OrvennaAgent");
    ASSERT_TRUE(agent.waitForStarted());
    const auto agentLog = [&] { return QString::fromUtf8(readFile(data.file("agentLog.txt"))); };
    ASSERT_TRUE(waitUntil([&] { return agentLog().contains("Agent: listening"); }, kProcessWait))
        << agentLog().toStdString();

    // The tab as the main window makes it.
    // The application's agent client: the agent of this bundle at its socket.
    orv::AgentClient agentClient(store, center, bundleAgentClient());
    agentClient.start();
    orv::Analytics analytics(store, center, {});
    orv::ToastCenter toasts;
    orv::MainWindowServices services;
    services.store = &store;
    services.notifications = &center;
    services.agent = &agentClient;
    services.analytics = &analytics;
    services.toasts = &toasts;
    orv::ReviewsViewController controller(services);
    controller.resize(1000, 800);
    controller.show();
    controller.setCurrentApp(app);

    // Showing the app refreshes it: the agent reads the stand-in and the list fills.
    ASSERT_TRUE(waitUntil(
        [&] { return !controller.model().isRefreshing() && controller.model().reviews().size() == 41; },
        kProcessWait))
        << controller.model().failure().value_or(QString()).toStdString() << agentLog().toStdString();
    EXPECT_FALSE(controller.model().failure());
    EXPECT_GE(asc.requests("GET", reviewsPath).size(), 1u);
    // The list's new controls show in a later turn.
    EXPECT_TRUE(waitUntil([&] { return controller.view()->sortLabel() == "Most Recent Reviews (41)"; }))
        << controller.view()->sortLabel().toStdString();
    ASSERT_FALSE(controller.view()->cards().isEmpty());
    EXPECT_EQ(controller.view()->cards().first()->review().id, "rev-new");
    EXPECT_EQ(controller.view()->cards().first()->shownTitle(), "Lost my timers");

    // A reply from the card's button: two Ctrl+Returns, one POST; the card shows it pending.
    QPushButton* replyButton = nullptr;
    ASSERT_TRUE(
        waitUntil([&] { return (replyButton = buttonTitled(cardOf(controller, "rev-new"), "Reply")); }));
    replyButton->click();
    orv::ReviewReplyView* sheet = controller.replySheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->editor(), reply);
    QTest::keyClick(sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(sheet->editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !controller.replySheet(); }, kProcessWait))
        << sheet->failureText().toStdString();
    const auto posts = asc.requests("POST", "/v1/customerReviewResponses");
    ASSERT_EQ(posts.size(), 1u);
    const QJsonObject sent = posts[0].json();
    EXPECT_EQ(sent["data"]["attributes"]["responseBody"].toString(), reply);
    EXPECT_EQ(sent["data"]["relationships"]["review"]["data"]["id"].toString(), "rev-new");
    const orv::ReviewCard* replied = cardOf(controller, "rev-new");
    ASSERT_TRUE(replied);
    QStringList texts;
    for (const QLabel* label : replied->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("Developer Response"));
    EXPECT_TRUE(texts.contains("Pending"));

    // A reply App Store Connect refuses: the API's text under the editor, the text intact, one POST.
    asc.set("POST", "/v1/customerReviewResponses",
            FakeASCServer::error(500, "UNEXPECTED_ERROR", "Something went wrong", "Try again later"));
    const QString second = saved->reviews.first().id;
    QPushButton* secondReply = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (secondReply = buttonTitled(cardOf(controller, second), "Reply")); }));
    secondReply->click();
    sheet = controller.replySheet();
    ASSERT_TRUE(sheet);
    const QString refused = QStringLiteral("Thanks for the kind words!");
    QTest::keyClicks(sheet->editor(), refused);
    sheet->sendButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet->failureText().isEmpty(); }, kProcessWait));
    EXPECT_EQ(sheet->failureText(), "Something went wrong \u2014 Try again later");
    EXPECT_EQ(sheet->editor()->toPlainText(), refused);
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(asc.requests("POST", "/v1/customerReviewResponses").size(), 2u);
    EXPECT_EQ(controller.replySheet(), sheet);

    stop(agent);
}

TEST(Reviews, EndToEnd) {
    if (KeyringSession::inside(sessionFlag)) GTEST_SKIP();
    runAsApplication(sessionFlag, bundleFlag, QStringLiteral("Reviews.EndToEndInner"));
}

}  // namespace
}  // namespace orvtest
