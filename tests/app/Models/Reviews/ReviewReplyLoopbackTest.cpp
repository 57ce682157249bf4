// The reply model over the real App Store Connect client and a loopback stand-in: a reply goes out
// once, whatever the answer, and is never lost.
#include <gtest/gtest.h>

#include "Shared/Services/ASC/ASCClientFixture.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewsFixture.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

// Only the post, remove and refresh hooks are replaced here; the other hooks stay as Environment
// constructs them. The hooks and the signal handler capture the fixture, and the model takes the
// address of its translations, so a model must not outlive the test that made it.
class ReviewReplyLoopback : public ASCClientFixture {
protected:
    std::unique_ptr<ReviewReplyModel> make(const CustomerReview& review) {
        ReviewReplyModel::Environment environment;
        // The hook works in two steps: the outer call gives the callable, and a client is made
        // only when that callable runs.
        environment.preparePost = [this]() -> ReviewReplyModel::Post {
            return [this](const QString& reviewID, const QString& body) {
                return makeClient()->createReviewResponse(reviewID, body);
            };
        };
        environment.prepareRemove = [this]() -> ReviewReplyModel::Remove {
            return [this](const QString& id) { makeClient()->deleteReviewResponse(id); };
        };
        environment.refreshReviews = [this](const QString& appID) { refreshed << appID; };
        TrackedApp app;
        app.id = QStringLiteral("111");
        auto model = std::make_unique<ReviewReplyModel>(app, review, &translations, QList<CustomerReview>{},
                                                        false, environment);
        QObject::connect(model.get(), &ReviewReplyModel::finished,
                         [this](const std::optional<CustomerReview::Response>& r) { finished.append(r); });
        return model;
    }
    static QJsonObject created(const QString& body) {
        return QJsonObject{{"data", QJsonObject{{"id", "resp-9"},
                                                {"type", "customerReviewResponses"},
                                                {"attributes", QJsonObject{{"responseBody", body},
                                                                           {"state", "PENDING_PUBLISH"}}}}}};
    }
    // Counts requests that reached the server, not calls on the model, so a repeat made inside the
    // client shows up as well.
    size_t posts() const { return server.requests("POST", "/v1/customerReviewResponses").size(); }
    // A failed run goes back to editing and a successful one fills finished, so either ends the
    // wait. Call it only after send() or remove(): a model that is already editing passes at once.
    bool settled(ReviewReplyModel& model) {
        return waitUntil(
            [&] { return model.phase() == ReviewReplyModel::Phase::editing || !finished.isEmpty(); });
    }

    ReviewTranslations translations{{"en"}};
    QStringList refreshed;
    QList<std::optional<CustomerReview::Response>> finished;
};

}  // namespace

TEST_F(ReviewReplyLoopback, TwoSendsInOneTurnGiveOnePost) {
    server.onJSON("POST", "/v1/customerReviewResponses", 201, created("Thanks!"));
    auto model = make(ReviewBuilder("rev-1"));
    model->setText("Thanks!");
    model->send();
    // No event runs between the two calls, so the second must be stopped by state that the first
    // one sets at once.
    model->send();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(posts(), 1u);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0]->id, "resp-9");
    const QJsonObject sent = server.requests("POST", "/v1/customerReviewResponses")[0].json();
    EXPECT_EQ(sent["data"]["attributes"]["responseBody"].toString(), "Thanks!");
    EXPECT_EQ(sent["data"]["relationships"]["review"]["data"]["id"].toString(), "rev-1");
}

TEST_F(ReviewReplyLoopback, UnsureFailuresPostOnceKeepTheTextAndAskForARefresh) {
    struct Case {
        const char* name;
        FakeASCServer::Answer answer;
        std::optional<QString> failure;
    } cases[] = {
        {"server error", FakeASCServer::error(500, "UNEXPECTED_ERROR", "Something went wrong", "Try later"),
         QStringLiteral("Something went wrong \u2014 Try later")},
        {"dropped connection", FakeASCServer::dropped(), std::nullopt},
    };
    for (const Case& c : cases) {
        server.set("POST", "/v1/customerReviewResponses", c.answer);
        // The server keeps its requests from one case to the next, so each case compares against
        // the count before it.
        const size_t before = posts();
        refreshed.clear();
        auto model = make(ReviewBuilder("rev-1"));
        model->setText("  Thanks for writing.\n");
        model->send();
        ASSERT_TRUE(settled(*model)) << c.name;
        EXPECT_EQ(posts() - before, 1u) << c.name;
        // The text must come back exactly as typed, outer white space included, so that nothing is
        // lost before another try.
        EXPECT_EQ(model->text(), "  Thanks for writing.\n") << c.name;
        ASSERT_TRUE(model->failure()) << c.name;
        // The dropped connection has no fixed wording here, so only the presence of a failure is
        // checked for it.
        if (c.failure) {
            EXPECT_EQ(*model->failure(), *c.failure) << c.name;
        }
        // After a 500 or a lost connection the reply may still have been stored. Posting again
        // could duplicate it, so the model asks for fresh reviews of app 111 instead.
        EXPECT_EQ(refreshed, QStringList{"111"}) << c.name;
        EXPECT_TRUE(finished.isEmpty()) << c.name;
    }
}

TEST_F(ReviewReplyLoopback, RateLimitedPostIsRepeated) {
    // The first answer is 429 and the second 201. A rate-limited request was turned away, so
    // repeating it cannot give a second reply, unlike after a 500: two posts, one finished signal.
    server.on("POST", "/v1/customerReviewResponses", FakeASCServer::error(429, "RATE_LIMIT_EXCEEDED"));
    server.onJSON("POST", "/v1/customerReviewResponses", 201, created("Hi"));
    auto model = make(ReviewBuilder("rev-1"));
    model->setText("Hi");
    model->send();
    ASSERT_TRUE(settled(*model));
    EXPECT_EQ(posts(), 2u);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(ReviewReplyLoopback, DeleteOfAResponseAlreadyGoneSucceeds) {
    server.on("DELETE", "/v1/customerReviewResponses/resp-1", FakeASCServer::error(404, "NOT_FOUND"));
    auto model = make(ReviewBuilder("rev-1").response("Old", "resp-1"));
    model->remove();
    ASSERT_TRUE(settled(*model));
    // An empty value in finished says that the review now has no response. A 404 already means
    // that, so it ends as a success and not as a failure.
    EXPECT_EQ(finished, (QList<std::optional<CustomerReview::Response>>{std::nullopt}));
}
