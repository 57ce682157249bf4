#pragma once
// Keeps every tracked app's customer reviews fresh without the user asking: a wake-up every 300
// seconds (the first 60 seconds after start()) checks when the last check finished
// ("reviewsLastCheck" in this data folder's part of the agent's defaults, so the hour counts across
// restarts and another folder's agent checks on its own) and, an hour later, reads each app's reviews
// incrementally, one app after the other, lets the insight reviewer look at them and posts one
// notification per app with new reviews. A failing app is logged and skipped; the check still counts
// as done.
//
// Main thread; each read runs on a worker thread and its result comes back here. The clock and
// the reader are injected for tests.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Services/ASC/ReviewsService.h"
#include "utils/CancelToken.h"

namespace orv {

class DataFolderDefaults;
class DataStore;
class NotificationService;

class ReviewsScheduler : public QObject {
    Q_OBJECT
public:
    // Blocking, on a worker thread: the app's incremental read at that time, through its account
    // (looked up on the main thread: the data store is not to be read elsewhere); throws on failure.
    // `stopping` is cancelled when the scheduler goes; the read in flight ends on it.
    using Read = std::function<ReviewsService::Result(const TrackedApp& app, const Account& account,
                                                      const QDateTime& at, const qsw::CancelToken& stopping)>;
    struct Environment {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        Read read;
        // The insight reviewer's look at the app's stored reviews (after every successful read).
        std::function<void(const TrackedApp& app)> reviewReviews;
        // This data folder's part of the agent's defaults.
        DataFolderDefaults* defaults = nullptr;
    };
    static constexpr const char* lastCheckKey = "reviewsLastCheck";

    ReviewsScheduler(DataStore& store, NotificationService& notifications, Environment environment,
                     QObject* parent = nullptr);
    // Stops the read in flight and waits for it.
    ~ReviewsScheduler() override;

    void start();
    // Starts a check when one is due and none runs; returns at once.
    void checkIfDue(const QDateTime& now);
    bool isRunning() const { return m_isRunning; }

private:
    void readNext();
    void finishApp();

    DataStore& m_store;
    NotificationService& m_notifications;
    Environment m_env;
    QTimer m_timer;
    QTimer m_firstCheck;
    bool m_isRunning = false;
    QList<TrackedApp> m_apps;
    int m_index = 0;
    QFuture<void> m_work;
    qsw::CancelToken m_stopping;
};

}  // namespace orv
