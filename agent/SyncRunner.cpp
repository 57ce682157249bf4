/*
 * Works out the first day of a sync window and supplies a shared runner that refuses each sync
 * with an error.
 */
#include "agent/SyncRunner.h"

#include "Model/Metrics/DayMath.h"
#include "utils/Dispatch.h"

namespace orv {

QString SyncRunner::windowStart(int weeksBack, const QDateTime& now) {
    // On Wednesday 2024-05-15 with weeksBack 1, dayOfWeek() is 3, so the week's Monday is the
    // 13th; seven days back is the 6th, and two more give Saturday 2024-05-04.
    const QDate today = now.toUTC().date();
    const qint64 todayNumber = DayMath::dayNumber(today.toString(Qt::ISODate));
    const qint64 monday = todayNumber - (today.dayOfWeek() - 1);
    return DayMath::dayString(monday - 7 * qint64(weeksBack) - 2);
}

namespace {

class UnavailableSyncRunner : public SyncRunner {
public:
    void sync(const Request&, const qsw::CancelToken&, Progress, QObject* context, Completion done) override {
        // Queued, so done is not called inside sync(); projection() has no callback and throws at
        // once.
        qsw::mainAsync(context, [done] {
            done(std::nullopt, std::make_exception_ptr(qsw::Error(
                                   QStringLiteral("Syncing isn’t available in this version of the agent."))));
        });
    }
    DailyMetricsByDay projection(AnalyticsStore&) override {
        throw qsw::Error(QStringLiteral("Syncing isn’t available in this version of the agent."));
    }
};

}  // namespace

SyncRunner& SyncRunner::unavailable() {
    static UnavailableSyncRunner runner;
    return runner;
}

SyncRunnerError::SyncRunnerError(Kind kind, QString description)
    : qsw::Error(std::move(description), int(kind)), m_kind(kind) {}

}  // namespace orv
