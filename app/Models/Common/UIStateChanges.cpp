/*
 * Sends each UI state announcement out as a Qt signal, emitted inside qsw::runCallback under a
 * label that tells the two observers apart.
 */
#include "app/Models/Common/UIStateChanges.h"

#include "utils/Dispatch.h"

namespace orv {

void UIStateChanges::announceInsightSeenState(const QString& appID) {
    qsw::runCallback("insight seen state observer", [&] { Q_EMIT insightSeenStateDidChange(appID); });
}

void UIStateChanges::announceEventsInTablesPreference() {
    qsw::runCallback("events preference observer", [this] { Q_EMIT eventsInTablesPreferenceDidChange(); });
}

}  // namespace orv
