#include <gtest/gtest.h>

#include <QPointer>

#include "app/Models/Common/AppRefresher.h"
#include "app/Models/Common/ToastCenter.h"

namespace {

using orv::AppRefresher;
using orv::Toast;
using orv::ToastCenter;
using orv::TrackedApp;

TrackedApp app(const QString& id, const QString& name) {
    TrackedApp tracked;
    tracked.id = id;
    tracked.name = name;
    return tracked;
}

// An agent that keeps each request's completion until the test answers it.
struct HeldRequests {
    struct Request {
        QString appID;
        QPointer<QObject> context;
        AppRefresher::Operations::Done done;
    };
    QList<Request> requests;
    QSet<QString> syncing;

    AppRefresher::Operations operations() {
        AppRefresher::Operations ops;
        ops.request = [this](const QString& appID, QObject* context, AppRefresher::Operations::Done done) {
            requests.append({appID, context, std::move(done)});
        };
        ops.isSyncing = [this](const QString& appID) { return syncing.contains(appID); };
        return ops;
    }
    // Answers the oldest open request of the app, as the agent does: only while its context lives.
    void answer(const QString& appID, const std::optional<QString>& failure) {
        for (qsizetype i = 0; i < requests.size(); ++i) {
            if (requests[i].appID != appID) continue;
            const Request request = requests.takeAt(i);
            if (request.context) request.done(failure);
            return;
        }
        FAIL() << "no open request for " << appID.toStdString();
    }
    qsizetype count(const QString& appID) const {
        return std::count_if(requests.begin(), requests.end(),
                             [&](const Request& r) { return r.appID == appID; });
    }
};

TEST(AppRefresherTest, OneRequestPerAppUntilTheAgentAnswers) {
    HeldRequests agent;
    ToastCenter toasts;
    AppRefresher refresher(agent.operations(), &toasts);

    // The toolbar and the dashboard pressing at once, and a second app beside them.
    refresher.refresh(app("1", "One"));
    refresher.refresh(app("1", "One"));
    refresher.refresh(app("2", "Two"));
    EXPECT_EQ(agent.count("1"), 1);
    EXPECT_EQ(agent.count("2"), 1);
    EXPECT_TRUE(refresher.isInFlight("1"));

    agent.answer("1", std::nullopt);
    EXPECT_FALSE(refresher.isInFlight("1"));
    EXPECT_TRUE(refresher.isInFlight("2"));
    EXPECT_TRUE(toasts.toasts().isEmpty()) << "a success shows nothing";
    refresher.refresh(app("1", "One"));
    EXPECT_EQ(agent.count("1"), 1) << "answered: the next press asks again";

    // An app the agent syncs already is not asked for.
    agent.syncing.insert("3");
    refresher.refresh(app("3", "Three"));
    EXPECT_EQ(agent.count("3"), 0);
    EXPECT_FALSE(refresher.isInFlight("3"));
}

TEST(AppRefresherTest, AFailureShowsOneToastPerAppWhoseTryAgainAsksAgain) {
    HeldRequests agent;
    ToastCenter toasts;
    AppRefresher refresher(agent.operations(), &toasts);

    refresher.refresh(app("1", "One"));
    agent.answer("1", QStringLiteral("No network connection."));
    ASSERT_EQ(toasts.toasts().size(), 1);
    const Toast toast = toasts.toasts().first();
    EXPECT_EQ(toast.id, "refresh-1");
    EXPECT_EQ(toast.title, QStringLiteral("Couldn’t refresh One"));
    EXPECT_EQ(toast.message, "No network connection.");
    ASSERT_TRUE(toast.action);
    EXPECT_EQ(toast.action->title, "Try Again");
    EXPECT_FALSE(refresher.isInFlight("1"));

    toasts.runAction(toast.id);
    ASSERT_EQ(agent.count("1"), 1) << "Try Again asks the agent again";
    EXPECT_TRUE(toasts.toasts().isEmpty());
    // Failing again, and a press of another control failing too, still leave one toast for the app.
    agent.answer("1", QStringLiteral("Still no network."));
    refresher.refresh(app("1", "One"));
    agent.answer("1", QStringLiteral("Still no network, again."));
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_EQ(toasts.toasts().first().message, "Still no network, again.");

    // Another app's failure is a toast of its own.
    refresher.refresh(app("2", "Two"));
    agent.answer("2", QStringLiteral("Timed out."));
    EXPECT_EQ(toasts.toasts().size(), 2);
}

TEST(AppRefresherTest, AnAnswerAfterTheRefresherIsGoneOrWithoutToastsChangesNothing) {
    HeldRequests agent;
    ToastCenter toasts;
    {
        AppRefresher refresher(agent.operations(), &toasts);
        refresher.refresh(app("1", "One"));
        refresher.refresh(app("1", "One"));
        agent.answer("1", QStringLiteral("No network connection."));
        ASSERT_EQ(toasts.toasts().size(), 1);
        refresher.refresh(app("1", "One"));
    }
    agent.answer("1", QStringLiteral("Late."));
    ASSERT_EQ(toasts.toasts().size(), 1);
    EXPECT_EQ(toasts.toasts().first().message, "No network connection.");
    // The toast outlived its refresher: Try Again does nothing.
    toasts.runAction("refresh-1");
    EXPECT_TRUE(agent.requests.isEmpty());

    // No toast centre and no request operation: nothing shown, nothing asked.
    AppRefresher silent(agent.operations(), nullptr);
    silent.refresh(app("4", "Four"));
    agent.answer("4", QStringLiteral("Failed."));
    EXPECT_FALSE(silent.isInFlight("4"));
    AppRefresher unwired({}, &toasts);
    unwired.refresh(app("5", "Five"));
    EXPECT_FALSE(unwired.isInFlight("5"));
}

}  // namespace
