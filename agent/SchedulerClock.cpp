#include "agent/SchedulerClock.h"

#include <QTimer>
#include <algorithm>

#include "utils/Dispatch.h"

namespace orv {

namespace {

// How long one QTimer shot may be before wall time is read again.
constexpr qint64 kLongestShotMs = 60'000;

class WallClockWait : public SchedulerClock::Wait {
public:
    WallClockWait(QDateTime fireAt, std::function<void()> work)
        : m_fireAt(std::move(fireAt)), m_work(std::move(work)) {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { check(); });
        arm();
    }

private:
    void arm() {
        const qint64 left = std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(m_fireAt));
        m_timer.start(int(std::min(left, kLongestShotMs)));
    }
    void check() {
        if (QDateTime::currentDateTimeUtc() < m_fireAt) return arm();
        auto work = std::move(m_work);
        m_work = nullptr;
        if (work) qsw::runCallback("scheduler wait", work);
    }

    QDateTime m_fireAt;
    std::function<void()> m_work;
    QTimer m_timer;
};

class WallClock : public SchedulerClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    std::unique_ptr<Wait> after(double seconds, std::function<void()> work) override {
        const qint64 ms = seconds > 0 ? qint64(seconds * 1000) : 0;
        return std::make_unique<WallClockWait>(now().addMSecs(ms), std::move(work));
    }
};

}  // namespace

SchedulerClock& SchedulerClock::system() {
    static WallClock clock;
    return clock;
}

}  // namespace orv
