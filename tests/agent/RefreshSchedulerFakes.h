#pragma once
// Stand-ins for what the refresh scheduler drives: a manual clock whose waits fire as the test moves
// time on (and whose wall clock a test may set alone), a sync engine whose answers the test scripts
// (or holds back), an App Store Connect history client with scripted answers, and follow-ups that
// record their calls.
#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>

#include "agent/BackfillClient.h"
#include "agent/RefreshFollowUps.h"
#include "agent/SchedulerClock.h"
#include "agent/SyncRunner.h"
#include "support/TestSupport.h"
#include "utils/Dispatch.h"

namespace orvtest {

// Both clocks by hand: advance() moves them together, firing the waits that fall due; setWall() and
// stepWall() set the wall clock alone, as a user or a time service does, and tell the watchers.
class ManualClock : public orv::SchedulerClock {
public:
    explicit ManualClock(QDateTime start) : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    Instant bootTime() const override { return m_boot; }

    std::unique_ptr<Wait> after(double seconds, std::function<void()> work) override {
        auto entry = std::make_shared<Entry>();
        entry->due = m_boot + std::chrono::milliseconds(qint64(std::max(0.0, seconds) * 1000));
        entry->sequence = m_sequence++;
        entry->work = std::move(work);
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    std::unique_ptr<Wait> whenWallClockSet(std::function<void()> changed) override {
        auto entry = std::make_shared<Entry>();
        entry->work = std::move(changed);
        m_watchers.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves time on by `seconds`, firing every wait that falls due, in order, with the event loop
    // run in between so that what a wait posts happens at its own moment.
    void advance(double seconds) {
        const Instant target = m_boot + std::chrono::milliseconds(qint64(seconds * 1000));
        settle();
        for (;;) {
            std::shared_ptr<Entry> next;
            for (const auto& entry : m_entries)
                if (entry->alive && entry->due <= target &&
                    (!next || entry->due < next->due ||
                     (entry->due == next->due && entry->sequence < next->sequence)))
                    next = entry;
            if (!next) break;
            if (next->due > m_boot) move(next->due);
            next->alive = false;
            qsw::runCallback("manual clock", next->work);
            settle();
        }
        move(target);
        settle();
    }

    // The wall clock set to `wall`, the boot clock left as it is: no wait moves; every watcher is told.
    void setWall(QDateTime wall) {
        m_now = std::move(wall);
        settle();
        for (const auto& watcher : std::vector(m_watchers))
            if (watcher->alive) qsw::runCallback("manual clock set", watcher->work);
        settle();
    }
    // The wall clock set `seconds` on (back when negative).
    void stepWall(double seconds) { setWall(m_now.addMSecs(qint64(seconds * 1000))); }

    // Pending waits, by their seconds from now.
    QList<double> pending() const {
        QList<double> out;
        for (const auto& entry : m_entries)
            if (entry->alive) out.append(double((entry->due - m_boot).count()) / 1000.0);
        return out;
    }

    // Runs the event loop until nothing more is posted (a few passes).
    static void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

private:
    struct Entry {
        Instant due;
        quint64 sequence = 0;
        std::function<void()> work;
        bool alive = true;
    };
    class Handle : public Wait {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    // Both clocks on to `to`.
    void move(Instant to) {
        m_now = m_now.addMSecs((to - m_boot).count());
        m_boot = to;
    }

    QDateTime m_now;
    Instant m_boot{std::chrono::hours(1)};
    quint64 m_sequence = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
    std::vector<std::shared_ptr<Entry>> m_watchers;
};

class FakeSyncRunner : public orv::SyncRunner {
public:
    struct Call {
        orv::SyncEngine::Job job;
        QPointer<QObject> context;
        Completion done;
        // As the engine reports a step from its worker.
        void progress(qint64 completed, qint64 total) const {
            if (job.onProgress) job.onProgress(orv::SyncEngine::Progress{completed, total});
        }
    };
    using Answer = std::function<void(Call&)>;

    // Answers with a metrics file of `days` consecutive days from 2025-01-01.
    static Answer succeed(int days, bool reportsNeedSwitchingOn = false) {
        return [days, reportsNeedSwitchingOn](Call& call) {
            orv::SyncEngine::Result result;
            result.metricsFile.generatedAt = call.job.now;
            for (int i = 0; i < days; ++i) {
                orv::DailyMetrics metrics;
                metrics.firstTimeDownloads = 10 + i;
                result.metricsFile.daily.emplace(QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate), metrics);
            }
            result.ongoingRequestID = QStringLiteral("req-ongoing");
            result.reportsNeedSwitchingOn = reportsNeedSwitchingOn;
            call.done(result, nullptr);
        };
    }
    static Answer fail(std::exception_ptr error) {
        return [error](Call& call) { call.done(std::nullopt, error); };
    }

    void sync(orv::SyncEngine::Job job, const orv::Account&, QObject* context, Completion done) override {
        requests.append(job.appID);
        auto call = std::make_shared<Call>(Call{std::move(job), context, std::move(done)});
        if (hold) {
            held.push_back(call);
            return;
        }
        answerLater(call);
    }

    // Answers the oldest held sync.
    void release() {
        auto call = held.front();
        held.pop_front();
        answerLater(call);
    }

    Answer answer = succeed(3);
    bool hold = false;
    std::deque<std::shared_ptr<Call>> held;
    QStringList requests;

private:
    void answerLater(const std::shared_ptr<Call>& call) {
        qsw::mainAsync(call->context, [this, call] { answer(*call); });
    }
};

// Scripted history client; the scripts are read on the worker thread, so they are set up before.
class FakeBackfillClient : public orv::BackfillClient {
public:
    struct Script {
        QList<orv::ASCReportRequest> requests;
        std::exception_ptr listFailure;
        std::exception_ptr createFailure;
        QMap<QString, QList<Report>> reports;
        QMap<QString, QStringList> instances;
        QSet<QString> failingReportLists;
        // Counted on the worker thread.
        std::shared_ptr<QAtomicInt> lists = std::make_shared<QAtomicInt>(0);
        std::shared_ptr<QAtomicInt> creates = std::make_shared<QAtomicInt>(0);
    };

    explicit FakeBackfillClient(std::shared_ptr<Script> script) : m_script(std::move(script)) {}
    static Factory factory(std::shared_ptr<Script> script) {
        return [script](const orv::Account&) { return std::make_unique<FakeBackfillClient>(script); };
    }

    QList<orv::ASCReportRequest> reportRequests(const QString&, const qsw::CancelToken&) override {
        m_script->lists->ref();
        if (m_script->listFailure) std::rethrow_exception(m_script->listFailure);
        return m_script->requests;
    }
    void createSnapshotRequest(const QString&, const qsw::CancelToken&) override {
        m_script->creates->ref();
        if (m_script->createFailure) std::rethrow_exception(m_script->createFailure);
    }
    QList<Report> analyticsReports(const QString& requestID, const qsw::CancelToken&) override {
        if (m_script->failingReportLists.contains(requestID)) throw qsw::Error("list failed");
        return m_script->reports.value(requestID);
    }
    QStringList instanceDates(const QString& reportID, const qsw::CancelToken&) override {
        if (!m_script->instances.contains(reportID)) throw qsw::Error("instances failed");
        return m_script->instances.value(reportID);
    }

private:
    std::shared_ptr<Script> m_script;
};

class RecordingFollowUps : public orv::RefreshFollowUps {
public:
    void reportSync(const orv::TrackedApp& app, const std::optional<orv::AppMetricsFile>&,
                    const orv::AppMetricsFile&, bool userInitiated) override {
        calls << QStringLiteral("reportSync %1 %2").arg(app.id, userInitiated ? "manual" : "automatic");
    }
    void syncIntegrations(const orv::TrackedApp& app, QObject* context, Done done) override {
        calls << "integrations " + app.id;
        qsw::mainAsync(context, done);
    }
    void importVersionHistoryIfDue(const orv::TrackedApp& app, const QDateTime&, QObject* context,
                                   Done done) override {
        calls << "versions " + app.id;
        qsw::mainAsync(context, done);
    }
    void reviewInsights(const orv::TrackedApp& app, QObject* context, Done done) override {
        calls << "insights " + app.id;
        qsw::mainAsync(context, done);
    }
    void generateDueReports(const orv::TrackedApp& app, const QDateTime&) override {
        calls << "reports " + app.id;
    }
    bool hasAppsWithRatingsError() const override { return ratingsError; }
    void retryFailedRatings() override { calls << "retryRatings"; }
    void retryFailedReports() override { calls << "retryReports"; }

    QStringList calls;
    bool ratingsError = false;
};

}  // namespace orvtest
