/*
 * Sends one refresh request per app id at a time: refresh() marks the id in flight and finished()
 * clears it, whatever the outcome, before showing a failure.
 */
#include "app/Models/Common/AppRefresher.h"

#include <QPointer>

#include "app/Models/Common/ToastCenter.h"

namespace orv {

AppRefresher::AppRefresher(Operations operations, ToastCenter* toasts, QObject* parent)
    : QObject(parent), m_operations(std::move(operations)), m_toasts(toasts) {}

void AppRefresher::refresh(const TrackedApp& app) {
    if (m_operations.isSyncing && m_operations.isSyncing(app.id)) return;
    if (m_inFlight.contains(app.id) || !m_operations.request) return;
    // Marked before the call, so that even an answer arriving during request() finds the id to
    // remove.
    m_inFlight.insert(app.id);
    m_operations.request(app.id, this,
                         [this, app](const std::optional<QString>& failure) { finished(app, failure); });
}

void AppRefresher::finished(const TrackedApp& app, const std::optional<QString>& failure) {
    m_inFlight.remove(app.id);
    if (!failure || !m_toasts) return;
    Toast toast;
    toast.id = QStringLiteral("refresh-") + app.id;
    toast.title = QStringLiteral("Couldn’t refresh ") + app.name;
    toast.message = *failure;
    toast.appID = app.id;
    // The toast can outlive this refresher; the guarded pointer then turns null and "Try Again"
    // does nothing.
    const QPointer<AppRefresher> self(this);
    toast.action = Toast::Action{QStringLiteral("Try Again"), [self, app] {
                                     if (self) self->refresh(app);
                                 }};
    m_toasts->show(toast);
}

}  // namespace orv
