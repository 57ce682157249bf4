#include "utils/SerialQueue.h"

#include "utils/Dispatch.h"

namespace qsw {

SerialQueue::SerialQueue(const char* name) : m_name(name), m_thread([this] { run(); }) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_items.push_back(std::move(work));
    }
    m_changed.notify_one();
}

void SerialQueue::run() {
    for (;;) {
        std::function<void()> item;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_items.empty(); });
            if (m_items.empty()) return;
            item = std::move(m_items.front());
            m_items.pop_front();
        }
        runCallback(m_name, item);
    }
}

}  // namespace qsw
