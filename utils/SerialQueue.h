#pragma once
// One worker thread that runs work items one after another, in the order they were queued: the
// serial queue of work that must never overlap (the sync engine's jobs, the sales imports). Items
// pass the catch barrier (runCallback): what one throws is logged and the next one runs.
//
// async() may be called from any thread and returns at once; an item never runs inline. The
// destructor lets the items already queued run (their owners cancel them first through their own
// tokens, so they end quickly), then joins the thread. No item may destroy its own queue.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace qsw {

class SerialQueue {
public:
    // `name` labels the items' failures in the log.
    explicit SerialQueue(const char* name);
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void async(std::function<void()> work);

private:
    void run();

    const char* m_name;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_items;  // guarded by m_mutex
    bool m_stopping = false;                    // guarded by m_mutex
    std::thread m_thread;
};

}  // namespace qsw
