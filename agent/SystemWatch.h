#pragma once
// The two system events the agent's schedules follow: network reachability (QNetworkInformation;
// when no backend loads the network counts as up and no change is ever reported) and the return
// from sleep (logind's PrepareForSleep(false) on the system bus; without a system bus there are no
// wake events, logged once). Main thread; its signals are delivered there.
#include <QObject>

namespace orv {

class SystemWatch : public QObject {
    Q_OBJECT
public:
    explicit SystemWatch(QObject* parent = nullptr);

    // Subscribes to both sources; call once.
    void start();

Q_SIGNALS:
    // Every reachability update, usable or not (also repeats of the same state).
    void networkChanged(bool usable);
    // The computer has just woken from sleep.
    void woke();

private Q_SLOTS:
    void prepareForSleep(bool goingToSleep);
};

}  // namespace orv
