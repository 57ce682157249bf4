#pragma once
// The bytes of decoded pixels that the readers of one screenshot scan may hold at once. A reader takes
// what its image needs before it decodes and gives it back when done; while too little is free it
// waits for the others, and a need larger than the whole budget is refused at once. Each reader
// takes once per image and holds nothing while it waits, so readers cannot wait on one another.
//
// Threads: any; the scan's workers share one.
#include <QtGlobal>
#include <condition_variable>
#include <mutex>
#include <utility>

namespace orv {

class DecodeBudget {
public:
    explicit DecodeBudget(qint64 limit) : m_limit(limit) {}
    DecodeBudget(const DecodeBudget&) = delete;
    DecodeBudget& operator=(const DecodeBudget&) = delete;

    // What one image holds, given back when it goes.
    class Share {
    public:
        Share() = default;
        Share(Share&& other) noexcept
            : m_budget(std::exchange(other.m_budget, nullptr)), m_bytes(other.m_bytes) {}
        Share& operator=(Share&& other) noexcept {
            if (this != &other) {
                if (m_budget) m_budget->give(m_bytes);
                m_budget = std::exchange(other.m_budget, nullptr);
                m_bytes = other.m_bytes;
            }
            return *this;
        }
        ~Share() {
            if (m_budget) m_budget->give(m_bytes);
        }
        explicit operator bool() const { return m_budget != nullptr; }

    private:
        friend class DecodeBudget;
        Share(DecodeBudget* budget, qint64 bytes) : m_budget(budget), m_bytes(bytes) {}
        DecodeBudget* m_budget = nullptr;
        qint64 m_bytes = 0;
    };

    // `bytes` of the budget, after waiting while less is free; an empty share (nothing taken) when
    // `bytes` is more than the whole budget.
    Share take(qint64 bytes);

    qint64 limit() const { return m_limit; }
    qint64 inUse() const;
    // The most ever held at once.
    qint64 peak() const;

private:
    void give(qint64 bytes);

    const qint64 m_limit;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_inUse = 0;  // guarded by m_mutex
    qint64 m_peak = 0;   // guarded by m_mutex
};

}  // namespace orv
