#pragma once
// The user's choice whether timeline tables show event rows: the plain user-defaults Boolean
// "showEventsInTables" beside the UI state record. Which modes follow it is TimelineMode::showsEvents.
#include <QLatin1String>

#include "platform/AppEnvironment.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class UIStateChanges;

class EventsInTablesPreference {
public:
    EventsInTablesPreference() = delete;

    static constexpr QLatin1String defaultsKey{"showEventsInTables"};
    // True when nothing is stored or the stored value is not a Boolean.
    static bool showEventsInTables(const qsw::UserDefaults& defaults = AppEnvironment::defaults());
    // Does nothing when `show` equals the current reading and some value is stored under the key;
    // otherwise stores it and announces it on `changes` when given (so setting true on an unset key
    // writes and announces).
    static void setShowEventsInTables(bool show, UIStateChanges* changes,
                                      qsw::UserDefaults& defaults = AppEnvironment::defaults());
};

}  // namespace orv
