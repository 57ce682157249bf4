#include "agent/IdleMemory.h"

#include <ctime>

#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

std::chrono::nanoseconds processCPUTime() {
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0) return {};
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

IdleMemory::IdleMemory(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    if (!m_options.cpuTime) m_options.cpuTime = processCPUTime;
    if (!m_options.release) m_options.release = [] { ProcessMemory::releaseFilePages(); };
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IdleMemory::quietTimeElapsed);
    ProcessMemory::setWorkEndedHook([this] { workEnded(); });
}

IdleMemory::~IdleMemory() {
    // After this no worker can reach the object; a queued arm still pending is dropped with it.
    ProcessMemory::setWorkEndedHook({});
}

void IdleMemory::workEnded() {
    QMetaObject::invokeMethod(this, &IdleMemory::arm, Qt::QueuedConnection);
}

void IdleMemory::arm() {
    m_cpuAtArm = m_options.cpuTime();
    m_timer.start(m_options.quiet);
}

void IdleMemory::quietTimeElapsed() {
    qsw::runCallback("idle memory release", [this] {
        // Work that runs long without ending a burst (a sync's downloads, a large import) still uses
        // the code it made resident: more than a tenth of the quiet time on the CPU means busy.
        if (m_options.cpuTime() - m_cpuAtArm > m_options.quiet / 10) return arm();
        m_options.release();
        Q_EMIT released();
    });
}

}  // namespace orv
