#pragma once
// What the agent gives back once it has been quiet for a while after a burst of work (a sweep, a
// review, a sales projection): the pages of its code and constant data that only it maps, which the
// burst made resident and which would otherwise stay so for the hours until the next one. A burst's
// end is every ProcessMemory::releaseFreeHeap (any thread); the pages go when no other burst has
// ended for `quiet` and the process has not been busy meanwhile, at most once per burst. Main thread.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace orv {

class IdleMemory : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::chrono::milliseconds quiet{15000};
        // The process's CPU time so far. Default: the kernel's count for the process.
        std::function<std::chrono::nanoseconds()> cpuTime;
        // Default: ProcessMemory::releaseFilePages.
        std::function<void()> release;
    };

    // Listens for the ends of bursts as long as it lives (only one at a time may).
    explicit IdleMemory(Options options, QObject* parent = nullptr);
    explicit IdleMemory(QObject* parent = nullptr) : IdleMemory(Options{}, parent) {}
    ~IdleMemory() override;

    // A burst of work has ended: wait for quiet again. Any thread.
    void workEnded();

Q_SIGNALS:
    // The pages were given back.
    void released();

private:
    void arm();
    void quietTimeElapsed();

    Options m_options;
    QTimer m_timer;
    std::chrono::nanoseconds m_cpuAtArm{0};
};

}  // namespace orv
