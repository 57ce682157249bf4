#pragma once
// Keeps the computer from going to sleep while idle for as long as the object lives: logind's
// "idle" inhibitor lock, asked for over the system bus. Best effort: without a system bus or logind
// (or when logind refuses) nothing is held, nothing is logged, and the work goes on.
//
// Any thread; the request waits at most two seconds for logind.
#include <QDBusUnixFileDescriptor>
#include <QString>

namespace orv {

class IdleInhibitor {
public:
    // `reason` is shown by the desktop's power settings ("Waiting for Codex to answer").
    explicit IdleInhibitor(const QString& reason);
    IdleInhibitor(const IdleInhibitor&) = delete;
    IdleInhibitor& operator=(const IdleInhibitor&) = delete;

    bool isHeld() const { return m_lock.isValid(); }

private:
    // Closing the descriptor (with the object) releases the lock.
    QDBusUnixFileDescriptor m_lock;
};

}  // namespace orv
