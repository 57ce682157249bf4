#include "Services/Storage/NotificationCenter.h"

#include <QThread>
#include <atomic>

#include "utils/Check.h"
#include "utils/Dispatch.h"

namespace orv {

struct NotificationCenter::Observer {
    quint64 id = 0;
    QString name;
    QObject* context = nullptr;  // valid while `active`: its destruction clears `active` first
    Handler handler;
    QMetaObject::Connection contextGone;
    std::atomic<bool> active{true};
};

std::optional<QString> NotificationCenter::Notification::appID() const {
    const auto it = userInfo.constFind(QLatin1String(appIDKey));
    if (it == userInfo.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
    return it->toString();
}

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(m_mutex);
    for (const auto& observer : m_observers) {
        observer->active = false;
        QObject::disconnect(observer->contextGone);
    }
    m_observers.clear();
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* context,
                                                          Handler handler) {
    if (!QSW_CHECK(context)) return Token();
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->context = context;
    observer->handler = std::move(handler);

    std::lock_guard lock(m_mutex);
    observer->id = m_nextID++;
    // Direct: the context is destroyed on its own thread, and posting holds the mutex while it
    // touches a context of another thread, so the context cannot vanish under a post.
    const quint64 id = observer->id;
    observer->contextGone = QObject::connect(
        context, &QObject::destroyed, context, [this, id] { drop(id); }, Qt::DirectConnection);
    m_observers.push_back(std::move(observer));
    return Token(id);
}

// An observer that throws is logged and skipped; the poster and the other observers go on.
void NotificationCenter::deliver(const Observer& observer, const Notification& notification) {
    if (!observer.active) return;
    qsw::runCallback("notification observer", [&] { observer.handler(notification); });
}

void NotificationCenter::removeObserver(Token token) {
    if (token.isValid()) drop(token.m_id);
}

void NotificationCenter::drop(quint64 id) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
        if ((*it)->id != id) continue;
        (*it)->active = false;
        QObject::disconnect((*it)->contextGone);
        m_observers.erase(it);
        return;
    }
}

void NotificationCenter::post(const QString& name, const QString& appID) {
    post(name, QVariantMap{{QLatin1String(appIDKey), appID}});
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo) {
    const Notification notification{name, userInfo};
    std::vector<std::shared_ptr<Observer>> here;
    {
        std::lock_guard lock(m_mutex);
        QThread* const current = QThread::currentThread();
        for (const auto& observer : m_observers) {
            if (observer->name != name) continue;
            if (observer->context->thread() == current) {
                here.push_back(observer);
                continue;
            }
            QMetaObject::invokeMethod(
                observer->context, [observer, notification] { deliver(*observer, notification); },
                Qt::QueuedConnection);
        }
    }
    // Outside the lock, so that a handler may observe, remove or post; one removed or whose context
    // was destroyed by an earlier handler is skipped.
    for (const auto& observer : here) deliver(*observer, notification);
}

}  // namespace orv
