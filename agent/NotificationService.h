#pragma once
// The agent's only poster of user notifications: new analytics after a sync, newly recorded
// insights, new customer reviews, newly discovered App Store Connect apps and finished AI reports.
// Each report operation reads the user's settings at that moment and posts one notification under
// an identifier of its kind and app ("newData.<appID>", "insights.<appID>", "reviews.<appID>",
// "availableApps", "report.<appID>.<insightID>"), so a newer one of a kind replaces the older one;
// review notifications carry their count and lines forward while the older one is still shown.
// A click hands the notification's deep link (none for "availableApps") to `onOpen`.
//
// main() builds one over the data store and the desktop's notification server; it lives as long as
// the process. Main thread only. Posting never blocks the caller; a failed post is logged and lost.
#include <QList>
#include <QObject>
#include <functional>
#include <optional>

#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Notices/NotificationLink.h"
#include "Model/Reviews/CustomerReview.h"
#include "agent/DesktopNotifications.h"

namespace orv {

class DataStore;

class NotificationService : public QObject {
    Q_OBJECT
public:
    NotificationService(DataStore& store, DesktopNotifications& center, QObject* parent = nullptr);

    // Opens the application at the link; unset, a click does nothing. Called on the main thread,
    // after the click's delivery has returned.
    std::function<void(const std::optional<NotificationLink>&)> onOpen;

    void reportSync(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                    const AppMetricsFile& current, bool userInitiated);
    void reportInsights(const TrackedApp& app, const QList<Insight>& added);
    // `done` runs once the notification was handed over (or nothing was to be posted), so a caller
    // can post one app's reviews after the other's.
    void reportReviews(const TrackedApp& app, const QList<CustomerReview>& added, QObject* context,
                       std::function<void()> done);
    void reportAvailableApps(const QList<DiscoveredASCApp>& apps);
    void reportReady(const TrackedApp& app, const Insight& insight);
    // granted, denied; denied only when the user refused (never here: the server answers or not).
    void requestAuthorization(QObject* context, std::function<void(bool granted, bool denied)> completion);

    // Stars for the rating (clamped to 0...5), then the trimmed title in curly quotes when there is one.
    static QString notificationLine(const CustomerReview& review);
    // The body of a review notification: `lines` are newest first, `total` counts every review.
    static QString notificationBody(const QStringList& lines, qint64 total,
                                    const std::optional<QString>& singleBody);
    // Lead first: later day, then severity, then identity.
    static QList<Insight> orderedForNotification(QList<Insight> insights);

private:
    void post(const DesktopNotifications::Request& request, const QString& failureLine);

    DataStore& m_store;
    DesktopNotifications& m_center;
};

}  // namespace orv
