#pragma once
// The agent's AI wording check of App Store listings: sends the listing texts no AI has judged yet
// (titles, subtitles, descriptions per language) to the user's AI tool in batches of at most 24,000
// characters, and records the findings as insights and the judged texts' keys, so each wording is
// sent once. Reviews run strictly one at a time across apps; an app waits in the queue at most once.
// The tool is looked up on a worker, where a search still running (as after the agent's start) is
// waited for rather than taken for a missing tool. Each batch's findings are recorded (and the new
// ones told) as soon as it is judged, so a later failure, the app's removal or the agent's end keeps
// them. A failure (no tool, a tool error, an unusable answer, findings that cannot be recorded) stops
// the review and holds off unforced requests for an hour.
//
// main() makes one; the insight reviewer schedules it after its review of an app with a listing
// (forced right after a fresh listing read). Main thread; the tool look-up runs on a worker of its
// own, each AI run in the AI runner's worker; the destructor waits for the look-up.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <deque>
#include <functional>
#include <memory>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingAICheck.h"
#include "Services/AI/AIOneShot.h"
#include "agent/Reports/AIToolAccess.h"
#include "agent/SchedulerClock.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataStore;

class ListingAIReviewer : public QObject {
    Q_OBJECT
public:
    struct Environment {
        // Unset members: AIToolAccess::withDefaults().
        AIToolAccess tools;
        // Tells the user about the findings recorded as new; unset, nobody is told.
        std::function<void(const TrackedApp& app, const QList<Insight>& added)> reportInsights;
        // Default: QDir::tempPath().
        QString temporaryFolder;
    };

    static constexpr double backOff = 3600;
    static constexpr qsizetype batchCharacters = 24000;
    static constexpr double aiTimeout = 300;

    ListingAIReviewer(DataStore& store, SchedulerClock& clock, Environment environment,
                      QObject* parent = nullptr);
    ~ListingAIReviewer() override;

    // Queues a review of the app when it has unjudged texts, is not waiting already, AI features are
    // on and, unless forced, no failure of the last hour (on the boot clock) holds it off.
    void scheduleReview(const TrackedApp& app, bool force);
    // The app's listing texts that still need a judgment.
    QList<ListingAICheck::Item> unjudgedItems(const QString& appID);
    bool isWaiting(const QString& appID) const { return m_waiting.contains(appID); }
    // Whether a review runs or waits to start.
    bool isBusy() const { return m_running || !m_queue.empty(); }

private:
    struct Review;

    void startNext();
    void afterToolLookUp(const std::shared_ptr<Review>& review);
    void runBatch(const std::shared_ptr<Review>& review);
    void afterBatch(const std::shared_ptr<Review>& review, const AIOneShot::Outcome& outcome);
    // Records what one batch judged and tells the insights it added; whether it could be recorded.
    bool record(const std::shared_ptr<Review>& review, const QList<ListingAICheck::Finding>& findings,
                const QStringList& judged);
    void end(const std::shared_ptr<Review>& review, bool failed);
    void removeWorkFolder();

    DataStore& m_store;
    SchedulerClock& m_clock;
    Environment m_environment;
    std::deque<QString> m_queue;
    QSet<QString> m_waiting;
    bool m_running = false;
    // Per app, when its last review failed.
    QHash<QString, SchedulerClock::Instant> m_lastFailure;
    // The folder the running batch's tool works in; removed when the batch ends, or with the reviewer.
    std::optional<ScratchFolder> m_workFolder;
    // One thread: the tool look-up of the review that runs.
    qsw::WorkerPool m_pool;
    // Cancelled by the destructor: no look-up begins or answers after it.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
