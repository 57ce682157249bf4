/*
 * Keeps one Boolean in the user defaults; the setter compares through the getter, so both share
 * one default.
 */
#include "app/Models/Dashboard/EventsInTablesPreference.h"

#include "app/Models/Common/UIStateChanges.h"
#include "utils/UserDefaults.h"

namespace orv {

bool EventsInTablesPreference::showEventsInTables(const qsw::UserDefaults& defaults) {
    return defaults.boolean(defaultsKey).value_or(true);
}

void EventsInTablesPreference::setShowEventsInTables(bool show, UIStateChanges* changes,
                                                     qsw::UserDefaults& defaults) {
    // The stored-value test lets true be written on an unset key, which already reads as true.
    if (showEventsInTables(defaults) == show && defaults.value(defaultsKey)) return;
    defaults.setValue(defaultsKey, show);
    if (changes) changes->announceEventsInTablesPreference();
}

}  // namespace orv
