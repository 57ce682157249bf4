#pragma once
// The changes of the application's UI state that views follow, as typed signals: an app's insights
// marked seen (UIState::markInsightsSeen, the demo app's insights) and the events-in-tables switch
// (EventsInTablesPreference). The code that changed the state announces it here; the observers run
// inside the catch barrier, so one that throws is logged and the announcing code goes on.
//
// main() makes one per process and hands it down. Main thread; each signal fires at once, once per
// change.
#include <QObject>
#include <QString>

namespace orv {

class UIStateChanges : public QObject {
    Q_OBJECT
public:
    explicit UIStateChanges(QObject* parent = nullptr) : QObject(parent) {}

    void announceInsightSeenState(const QString& appID);
    void announceEventsInTablesPreference();

Q_SIGNALS:
    // The app's insights seen-through date moved.
    void insightSeenStateDidChange(const QString& appID);
    // The events-in-tables switch was written.
    void eventsInTablesPreferenceDidChange();
};

}  // namespace orv
