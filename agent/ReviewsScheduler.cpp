/*
 * Walks the stored apps one at a time through a chain of callbacks. checkIfDue() takes the list
 * and queues readNext(), which skips to the next app it can read and starts a worker. That read's
 * completion, or the notification's, calls finishApp(), which steps m_index and goes back to
 * readNext(). m_isRunning holds from the start of a check until the list is used up, so m_apps and
 * m_index belong to one check at a time.
 */
#include "agent/ReviewsScheduler.h"

#include "Services/Storage/DataStore.h"
#include "agent/AgentBackends.h"
#include "agent/DataFolderDefaults.h"
#include "agent/NotificationService.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

ReviewsScheduler::ReviewsScheduler(DataStore& store, NotificationService& notifications,
                                   Environment environment, QObject* parent)
    : QObject(parent), m_store(store), m_notifications(notifications), m_env(std::move(environment)) {
    m_timer.setInterval(300 * 1000);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this,
            [this] { qsw::runCallback("reviews timer", [this] { checkIfDue(m_env.now()); }); });
    m_firstCheck.setSingleShot(true);
    m_firstCheck.setInterval(60 * 1000);
    connect(&m_firstCheck, &QTimer::timeout, this,
            [this] { qsw::runCallback("reviews first check", [this] { checkIfDue(m_env.now()); }); });
}

ReviewsScheduler::~ReviewsScheduler() {
    // Cancelled before the wait, which would otherwise last as long as the read does.
    m_stopping.cancel();
    m_work.waitForFinished();
}

void ReviewsScheduler::start() {
    m_timer.start();
    m_firstCheck.start();
}

void ReviewsScheduler::checkIfDue(const QDateTime& now) {
    if (m_isRunning) return;
    // Without defaults there is no last date, and a check is due at each call that finds none
    // running. With a date, 3599 seconds after it returns early and 3600 goes on.
    const std::optional<QDateTime> last = m_env.defaults ? m_env.defaults->date(lastCheckKey) : std::nullopt;
    // A last check in the future means the clock was set back: check now.
    if (last && *last <= now && last->secsTo(now) < 3600) return;
    m_isRunning = true;
    m_apps = m_store.storedApps();
    m_index = 0;
    qsw::mainAsync(this, [this] { readNext(); });
}

void ReviewsScheduler::readNext() {
    // Demo apps and apps whose account is not found are passed over; without a reader that is the
    // whole list, and the check ends here.
    std::optional<Account> account;
    while (m_index < m_apps.size()) {
        const TrackedApp& app = m_apps.at(m_index);
        if (!app.isDemo.value_or(false) && m_env.read) account = m_store.account(app.accountID);
        if (account) break;
        ++m_index;
    }
    if (m_index >= m_apps.size()) {
        // Set only once the list is used up: a check cut short by the destructor leaves the old
        // date, so the next start finds it still due.
        if (m_env.defaults) m_env.defaults->setDate(lastCheckKey, m_env.now());
        m_isRunning = false;
        return;
    }
    const TrackedApp app = m_apps.at(m_index);
    const Read read = m_env.read;
    const QDateTime at = m_env.now();
    m_work = qsw::runOnWorker<ReviewsService::Result>(
        this, m_stopping,
        [read, app, account = *account, at, stopping = m_stopping] {
            return read(app, account, at, stopping);
        },
        [this, app](qsw::WorkerOutcome<ReviewsService::Result> outcome) {
            // A failure of the read and one of handling its answer end the app alike.
            try {
                if (outcome.error) std::rethrow_exception(outcome.error);
                const ReviewsService::Result& result = *outcome.value;
                // Ahead of the test for new reviews, so the reviewer also looks when the read
                // brought none.
                if (m_env.reviewReviews) m_env.reviewReviews(app);
                if (result.newReviews.isEmpty()) return finishApp();
                ORV_LOG(QStringLiteral("Reviews: %1 new for %2")
                            .arg(result.newReviews.size())
                            .arg(AppLog::reference(QStringLiteral("app"), app.id)));
                m_notifications.reportReviews(app, result.newReviews, this, [this] { finishApp(); });
            } catch (...) {
                ORV_LOG(QStringLiteral("Reviews: hourly check failed for %1: %2")
                            .arg(AppLog::reference(QStringLiteral("app"), app.id),
                                 AgentBackends::describe(std::current_exception())));
                finishApp();
            }
        });
}

void ReviewsScheduler::finishApp() {
    ++m_index;
    readNext();
}

}  // namespace orv
