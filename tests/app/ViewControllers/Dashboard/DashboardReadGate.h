#pragma once
// Holds the dashboard's reads of an app's files on their workers: each read runs for real, then
// waits until the test lets that app's reads go (DashboardViewController::Services::readOnWorker).
// The gate outlives the dashboards it holds, and every read must be let go before a dashboard goes
// (its destructor waits for its reads): letGo() gives a guard that lets all go at the end of a scope.
#include <QHash>
#include <QScopeGuard>
#include <QSet>
#include <QString>
#include <condition_variable>
#include <mutex>

#include "app/Models/Dashboard/DashboardModel.h"

namespace orvtest {

class DashboardReadGate {
public:
    // Declared after the dashboard, so it runs before the dashboard's destructor waits.
    [[nodiscard]] auto letGo() {
        return qScopeGuard([this] { releaseAll(); });
    }

    std::function<orv::DashboardData(const orv::DashboardModel::Read&)> hook() {
        return [this](const orv::DashboardModel::Read& read) {
            orv::DashboardData data = read();
            std::unique_lock lock(m_mutex);
            ++m_held[data.appID];
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_all || m_released.contains(data.appID); });
            --m_held[data.appID];
            ++m_returned[data.appID];
            m_changed.notify_all();
            return data;
        };
    }
    void release(const QString& appID) {
        std::lock_guard lock(m_mutex);
        m_released.insert(appID);
        m_changed.notify_all();
    }
    // The app's next reads wait again.
    void hold(const QString& appID) {
        std::lock_guard lock(m_mutex);
        m_released.remove(appID);
    }
    void releaseAll() {
        std::lock_guard lock(m_mutex);
        m_all = true;
        m_changed.notify_all();
    }
    // Reads of the app waiting at the gate, and those let through.
    int held(const QString& appID) const {
        std::lock_guard lock(m_mutex);
        return m_held.value(appID);
    }
    int returned(const QString& appID) const {
        std::lock_guard lock(m_mutex);
        return m_returned.value(appID);
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // guarded by m_mutex
    QHash<QString, int> m_held;
    QHash<QString, int> m_returned;
    QSet<QString> m_released;
    bool m_all = false;
};

}  // namespace orvtest
