#pragma once
// Work that several changes in one event-loop turn ask for but that need run only once (a re-render,
// a change notice): schedule() posts `work` to the main queue unless it is already waiting there.
// The posted item is dropped when `context` goes first, and runs through the catch barrier
// (mainAsync). Main thread only; the call is a member of the object that is its context.
#include <functional>
#include <utility>

#include "utils/Dispatch.h"

class QObject;

namespace qsw {

class CoalescedCall {
public:
    CoalescedCall(QObject* context, std::function<void()> work)
        : m_context(context), m_work(std::move(work)) {}

    void schedule() {
        if (m_pending) return;
        m_pending = true;
        mainAsync(m_context, [this] {
            m_pending = false;
            m_work();
        });
    }
    // Whether the work waits on the main queue.
    bool isPending() const { return m_pending; }

private:
    QObject* m_context;
    std::function<void()> m_work;
    bool m_pending = false;
};

}  // namespace qsw
