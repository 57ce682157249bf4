#pragma once
// The process's in-process change notifications: a poster names a change (NotificationName; in the
// programs only DataStoreChanges::announce does) and its observers (in the programs, DataStoreChanges
// alone) hear of it on their contexts' threads.
//
// Delivery: an observer whose context lives on the posting thread is called before post() returns,
// in the order observers registered; one whose context lives on another thread gets the
// notification queued to that thread's event loop (post() never waits for another thread). The
// observers of the programs' views and stores pass a main-thread context, so they run on the main
// thread whoever posted.
//
// Failures: an observer that throws is logged and skipped; post() returns normally and the other
// observers still hear of the notification.
//
// Lifetime: an observer ends when its token is removed or its context object is destroyed; after
// either it is never called again (for removal from another thread than the context's, a delivery
// already running may finish). Observers may add and remove observers, and post, from inside a
// delivery.
//
// Threads: every member may be called from any thread; the observer list is guarded by a mutex that
// is never held while an observer runs. Context objects must be destroyed on their own thread.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orv {

class NotificationCenter {
public:
    // The user-info key of the app a notification is about.
    static constexpr const char* appIDKey = "appID";

    struct Notification {
        QString name;
        QVariantMap userInfo;

        // The text under "appID", when there is one.
        std::optional<QString> appID() const;
    };
    using Handler = std::function<void(const Notification&)>;

    // Names one observer for removal; a default token names none.
    class Token {
    public:
        Token() = default;
        bool isValid() const { return m_id != 0; }
        bool operator==(const Token&) const = default;

    private:
        friend class NotificationCenter;
        explicit Token(quint64 id) : m_id(id) {}
        quint64 m_id = 0;
    };

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Calls `handler` for every later post of `name`, on `context`'s thread, until the token is
    // removed or `context` is destroyed. `context` must not be null.
    Token addObserver(const QString& name, QObject* context, Handler handler);
    // Ends the observer; an unknown or already removed token is ignored.
    void removeObserver(Token token);

    void post(const QString& name, const QVariantMap& userInfo = {});
    // Posts with the user info {"appID": appID}.
    void post(const QString& name, const QString& appID);

private:
    struct Observer;
    static void deliver(const Observer& observer, const Notification& notification);
    void drop(quint64 id);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<Observer>> m_observers;  // guarded by m_mutex
    quint64 m_nextID = 1;                                // guarded by m_mutex
};

}  // namespace orv
