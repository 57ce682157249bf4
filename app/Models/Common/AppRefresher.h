#pragma once
// The user's refresh of one app, whichever control asked for it (the toolbar's Refresh, the
// dashboard): the agent is asked once per app until it answered, so a second press sends nothing,
// and a failure shows one toast per app ("refresh-<app id>", replaced by the next failure) whose
// "Try Again" asks again. One refresher serves every window of the process.
//
// Main thread. The toast centre must outlive the refresher.
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"

namespace orv {

class ToastCenter;

class AppRefresher : public QObject {
    Q_OBJECT

public:
    struct Operations {
        // Nothing on success, else what went wrong in the user's words.
        using Done = std::function<void(const std::optional<QString>& failure)>;
        // Asks the agent to refresh an app; `done` runs once, later, on the main thread, unless
        // `context` is gone. None: a refresh does nothing.
        std::function<void(const QString& appID, QObject* context, Done done)> request;
        // Whether the agent syncs the app already (a refresh then asks nothing). None: never.
        std::function<bool(const QString& appID)> isSyncing;
    };

    // Without `toasts` a failure is dropped.
    AppRefresher(Operations operations, ToastCenter* toasts, QObject* parent = nullptr);

    // Asks the agent to refresh `app`, unless it syncs the app or a request for it still waits for
    // its answer.
    void refresh(const TrackedApp& app);
    // Whether a refresh of the app waits for the agent's answer.
    bool isInFlight(const QString& appID) const { return m_inFlight.contains(appID); }

private:
    void finished(const TrackedApp& app, const std::optional<QString>& failure);

    Operations m_operations;
    ToastCenter* m_toasts;
    QSet<QString> m_inFlight;
};

}  // namespace orv
