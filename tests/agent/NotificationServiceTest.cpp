// The notification service's texts, identifiers and accumulation over a recording notification
// server, then the real D-Bus layer against a notification server on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QProcess>

#include "Services/Storage/DataStore.h"
#include "agent/FreedesktopNotifications.h"
#include "agent/NotificationService.h"
#include "support/DataStoreTestSupport.h"
#include "support/FakeNotificationServer.h"
#include "support/PrivateSessionBus.h"
#include "support/TestSupport.h"

namespace {

using orv::DesktopNotifications;

class RecordingNotifications : public DesktopNotifications {
public:
    void add(const Request& request, QObject* context, Done done) override {
        posted << request;
        shown.removeIf([&](const Delivered& d) { return d.identifier == request.identifier; });
        shown.append({request.identifier, request.userInfo});
        QMetaObject::invokeMethod(
            context, [done] { done(std::nullopt); }, Qt::QueuedConnection);
    }
    void delivered(QObject* context, DeliveredDone done) override {
        QMetaObject::invokeMethod(
            context, [this, done] { done(shown); }, Qt::QueuedConnection);
    }
    void requestAuthorization(QObject* context, AuthorizationDone done) override {
        QMetaObject::invokeMethod(
            context, [done] { done(true, std::nullopt); }, Qt::QueuedConnection);
    }
    void setActivationHandler(Activation handler) override { activate = std::move(handler); }

    QList<Request> posted;
    QList<Delivered> shown;
    Activation activate;
};

orv::CustomerReview review(qint64 rating, std::optional<QString> title, std::optional<QString> body,
                           int minute) {
    orv::CustomerReview r;
    r.id = QString::number(minute);
    r.rating = rating;
    r.title = std::move(title);
    r.body = std::move(body);
    r.createdDate = QDateTime(QDate(2025, 5, 1), QTime(10, minute), Qt::UTC);
    return r;
}

orv::Insight insight(const char* kind, const QString& day, orv::Insight::Severity severity,
                     const QString& title) {
    orv::Insight i = orvtest::makeInsight(kind, day);
    i.severity = severity;
    i.title = title;
    return i;
}

class NotificationServiceTest : public orvtest::DataStoreFixture {
protected:
    NotificationServiceTest() {
        store = makeStore(orv::DataStore::Program::agent);
        service = std::make_unique<orv::NotificationService>(*store, desktop);
        app.id = "123456789";
        app.name = "Sky Tracker";
    }
    void postReviews(const QList<orv::CustomerReview>& added) {
        bool done = false;
        service->reportReviews(app, added, &context, [&] { done = true; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return done; }));
    }

    std::unique_ptr<orv::DataStore> store;
    RecordingNotifications desktop;
    std::unique_ptr<orv::NotificationService> service;
    orv::TrackedApp app;
};

TEST_F(NotificationServiceTest, ReviewLinesAndBodies) {
    const QString star = QString(QChar(0x2605)), white = QString(QChar(0x2606));
    struct Case {
        qint64 rating;
        std::optional<QString> title;
        QString line;
    } cases[] = {{4, "  Great app \n", star.repeated(4) + white + " \u201CGreat app\u201D"},
                 {0, std::nullopt, white.repeated(5)},
                 {-3, "   ", white.repeated(5)},
                 {7, "", star.repeated(5)}};
    for (const Case& c : cases)
        EXPECT_EQ(orv::NotificationService::notificationLine(review(c.rating, c.title, {}, 0)), c.line)
            << c.rating;

    postReviews({review(4, "  Great app ", "Love it.\n", 1)});
    ASSERT_EQ(desktop.posted.size(), 1);
    EXPECT_EQ(desktop.posted[0].identifier, "reviews.123456789");
    EXPECT_EQ(desktop.posted[0].subtitle, "New review");
    EXPECT_EQ(desktop.posted[0].body, star.repeated(4) + white + " \u201CGreat app\u201D\nLove it.");
    EXPECT_EQ(desktop.posted[0].userInfo.value("destination"), "reviews");
}

TEST_F(NotificationServiceTest, ReviewsAccumulateWhileShownAndStartAgainOnceCleared) {
    desktop.shown.append(
        {"reviews.123456789", {{"reviewCount", 3.0}, {"reviewLines", QStringList{"a", "b", "c"}}}});
    postReviews({review(5, "Old", {}, 1), review(1, "New", {}, 2)});
    const auto& request = desktop.posted.last();
    EXPECT_EQ(request.subtitle, "5 new reviews");
    const QStringList lines = request.userInfo.value("reviewLines").toStringList();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("\u201CNew\u201D"));
    EXPECT_TRUE(lines[1].endsWith("\u201COld\u201D"));
    EXPECT_EQ(lines[2], "a");
    EXPECT_EQ(request.body, lines.join("\n") + "\nand 2 more");

    // A shown notification whose user info is not ours counts as nothing earlier.
    desktop.shown = {{"reviews.123456789", {{"reviewCount", "many"}, {"reviewLines", 4}}}};
    postReviews({review(3, {}, "Fine", 3)});
    EXPECT_EQ(desktop.posted.last().subtitle, "New review");
    EXPECT_EQ(desktop.posted.last().userInfo.value("reviewCount").toLongLong(), 1);

    // Nor does a count beyond 64 bits, whose conversion would be undefined.
    desktop.shown = {{"reviews.123456789", {{"reviewCount", 1e300}, {"reviewLines", QStringList{}}}}};
    postReviews({review(3, {}, "Fine", 4)});
    EXPECT_EQ(desktop.posted.last().subtitle, "New review");
    EXPECT_EQ(desktop.posted.last().userInfo.value("reviewCount").toLongLong(), 1);
}

TEST_F(NotificationServiceTest, InsightsLeadHiddenKindsAndReports) {
    using S = orv::Insight::Severity;
    service->reportInsights(app, {insight("downloadsDropped", "2025-05-01", S::problem, "Older"),
                                  insight("impressionsDropped", "2025-05-03", S::celebration, "Celebrate"),
                                  insight("downloadsDropped", "2025-05-03", S::problem, "Lead")});
    ASSERT_EQ(desktop.posted.size(), 1);
    EXPECT_EQ(desktop.posted[0].body, "Lead — and 2 more.");
    EXPECT_EQ(desktop.posted[0].identifier, "insights.123456789");

    orv::SyncSettings settings = store->settings();
    settings.hiddenInsightKinds = {"downloadsDropped", "weeklyReport"};
    store->mutableSettings() = settings;
    service->reportInsights(app, {insight("downloadsDropped", "2025-05-04", S::problem, "Hidden")});
    EXPECT_EQ(desktop.posted.size(), 1);
    service->reportInsights(app, {insight("weeklyReport", "2025-05-04", S::info, "Weekly")});
    ASSERT_EQ(desktop.posted.size(), 2);
    EXPECT_EQ(desktop.posted[1].body, "Weekly");

    const orv::Insight report = insight("weeklyReport", "2025-05-04", S::info, "Your week");
    service->reportReady(app, report);
    service->reportReady(app, insight("monthlyReport", "2025-05-04", S::info, "Your month"));
    ASSERT_EQ(desktop.posted.size(), 4);
    EXPECT_NE(desktop.posted[2].identifier, desktop.posted[3].identifier);
    EXPECT_EQ(desktop.posted[2].title, "Sky Tracker — Your week");
}

TEST_F(NotificationServiceTest, SettingsOffPostNothingAndAvailableAppsClickOpensWithoutLink) {
    store->mutableSettings().notifyOnNewReviews = false;
    postReviews({review(5, "x", {}, 1)});
    EXPECT_TRUE(desktop.posted.isEmpty());

    orv::DiscoveredASCApp found;
    found.name = "Moon Tracker";
    service->reportAvailableApps({found});
    ASSERT_EQ(desktop.posted.size(), 1);
    EXPECT_EQ(desktop.posted[0].title, "New App Store Connect app");
    EXPECT_TRUE(desktop.posted[0].body.startsWith("Moon Tracker is available."));

    std::optional<std::optional<orv::NotificationLink>> opened;
    service->onOpen = [&](const std::optional<orv::NotificationLink>& link) { opened = link; };
    desktop.activate({});
    ASSERT_TRUE(orvtest::waitUntil([&] { return opened.has_value(); }));
    EXPECT_FALSE(opened->has_value());
    opened.reset();
    desktop.activate({{"appID", "123456789"}, {"destination", "reviews"}});
    ASSERT_TRUE(orvtest::waitUntil([&] { return opened.has_value(); }));
    EXPECT_EQ((*opened)->url().toString(), "orvenna://reviews?app=123456789");
}

// ---- the D-Bus layer ----

TEST(FreedesktopNotificationsTest, PostsReplacesEscapesAndOpensOnClickOverAPrivateBus) {
    orvtest::PrivateSessionBus bus;
    if (bus.address.isEmpty()) GTEST_SKIP() << "no private D-Bus session bus could be started";
    orvtest::FakeNotificationServer server(bus.address);
    ASSERT_TRUE(server.isServing());
    server.capabilities << "body-markup";
    QDBusConnection clientBus = QDBusConnection::connectToBus(bus.address, "notification-client");
    ASSERT_TRUE(clientBus.isConnected());

    orvtest::TempDir dir;
    const QString stateFile = dir.file("shown.json");
    QObject context;
    {
        orv::FreedesktopNotifications desktop(clientBus, stateFile);
        std::optional<bool> granted;
        desktop.requestAuthorization(&context, [&](bool g, std::optional<QString>) { granted = g; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return granted.has_value(); }));
        EXPECT_TRUE(*granted);

        int answered = 0;
        desktop.add({"reviews.1",
                     "App",
                     "New review",
                     "<b>Bad</b> & co",
                     {{"appID", "1"}, {"destination", "reviews"}}},
                    &context, [&](std::optional<QString> e) {
                        EXPECT_FALSE(e);
                        ++answered;
                    });
        ASSERT_TRUE(orvtest::waitUntil([&] { return answered == 1; }));
        ASSERT_EQ(server.shown.size(), 1);
        EXPECT_EQ(server.shown[0].replaces, 0u);
        EXPECT_EQ(server.shown[0].body, "New review\n&lt;b&gt;Bad&lt;/b&gt; &amp; co");
        EXPECT_TRUE(server.shown[0].actions.contains("default"));
    }
    // A new agent process still replaces what the earlier one showed, and its click opens the link.
    orv::FreedesktopNotifications desktop(clientBus, stateFile);
    QVariantMap clicked;
    desktop.setActivationHandler([&](const QVariantMap& info) { clicked = info; });
    int answered = 0;
    desktop.add({"reviews.1", "App", "2 new reviews", "x", {{"appID", "1"}, {"reviewCount", 2}}}, &context,
                [&](std::optional<QString>) { ++answered; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return answered == 1; }));
    ASSERT_EQ(server.shown.size(), 2);
    EXPECT_EQ(server.shown[1].replaces, 41u);

    const auto click = [&] { server.send("ActionInvoked", 41u, QString("default")); };
    click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !clicked.isEmpty(); }));
    EXPECT_EQ(clicked.value("appID"), "1");

    // One that expired is kept (the next review replaces it and counts on); the click sent after the
    // expiry shows that the expiry has arrived.
    const auto closed = [&](uint reason) {
        server.send("NotificationClosed", 41u, QVariant::fromValue(reason));
    };
    clicked.clear();
    closed(orv::FreedesktopNotifications::closedBecauseExpired);
    click();
    ASSERT_TRUE(orvtest::waitUntil([&] { return !clicked.isEmpty(); }));
    QList<DesktopNotifications::Delivered> delivered;
    desktop.delivered(&context, [&](QList<DesktopNotifications::Delivered> d) { delivered = d; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return !delivered.isEmpty(); }));
    EXPECT_EQ(delivered.constFirst().identifier, "reviews.1");
    EXPECT_EQ(delivered.constFirst().userInfo.value("reviewCount"), 2);
    {
        orv::FreedesktopNotifications restarted(clientBus, stateFile);
        QList<DesktopNotifications::Delivered> kept;
        restarted.delivered(&context, [&](QList<DesktopNotifications::Delivered> d) { kept = d; });
        ASSERT_TRUE(orvtest::waitUntil([&] { return !kept.isEmpty(); }));
    }

    // Once the user closed it, nothing is shown any more: the next count starts afresh.
    closed(2);
    ASSERT_TRUE(orvtest::waitUntil([&] {
        desktop.delivered(&context, [&](QList<DesktopNotifications::Delivered> d) { delivered = d; });
        orvtest::drainEvents();
        return delivered.isEmpty();
    }));
    QDBusConnection::disconnectFromBus("notification-client");
}

}  // namespace
