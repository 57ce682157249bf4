#pragma once
// What the agent's notification service needs of the desktop's notification server: post (or
// replace, by identifier) a notification, list the ones still shown, ask whether notifying is
// possible, and hear of clicks. FreedesktopNotifications is the real one; tests may fake it.
//
// Main thread only. Every completion runs exactly once, on the main thread, never inside the call,
// and not at all once its context object is gone.
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace orv {

class DesktopNotifications {
public:
    struct Request {
        // A newer request with the same identifier replaces the notification still shown.
        QString identifier;
        QString title;
        QString subtitle;
        QString body;
        QVariantMap userInfo;
    };
    struct Delivered {
        QString identifier;
        QVariantMap userInfo;
    };
    // No error text is success.
    using Done = std::function<void(std::optional<QString> error)>;
    using DeliveredDone = std::function<void(QList<Delivered> delivered)>;
    using AuthorizationDone = std::function<void(bool granted, std::optional<QString> error)>;
    // The user info of a clicked notification.
    using Activation = std::function<void(const QVariantMap& userInfo)>;

    virtual ~DesktopNotifications() = default;

    virtual void add(const Request& request, QObject* context, Done done) = 0;
    virtual void delivered(QObject* context, DeliveredDone done) = 0;
    virtual void requestAuthorization(QObject* context, AuthorizationDone done) = 0;
    // Called for each click (the "default" action) on a notification this process posted.
    virtual void setActivationHandler(Activation handler) = 0;
};

}  // namespace orv
