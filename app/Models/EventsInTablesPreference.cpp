/*
 * Reads and stores whether tables show events, with true as the default, and posts a notification
 * after storing.
 */
#include "app/Models/EventsInTablesPreference.h"

#include "Services/Storage/NotificationCenter.h"
#include "utils/UserDefaults.h"

namespace orv {

bool EventsInTablesPreference::showEventsInTables(const qsw::UserDefaults& defaults) {
    return defaults.boolean(defaultsKey).value_or(true);
}

void EventsInTablesPreference::setShowEventsInTables(bool show, NotificationCenter& center,
                                                     qsw::UserDefaults& defaults) {
    // An explicit true is still stored and announced when no value exists, although reading
    // already gives true.
    if (showEventsInTables(defaults) == show && defaults.value(defaultsKey)) return;
    defaults.setValue(defaultsKey, show);
    center.post(didChange);
}

}  // namespace orv
