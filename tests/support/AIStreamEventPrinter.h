/*
 * Lets GoogleTest print an AIStreamEvent as its kind and contents; GoogleTest finds PrintTo by
 * argument-dependent lookup, so it must stay in the event's namespace.
 */
#pragma once
// Readable failure messages for stream events in the AI suites.
#include <ostream>

#include "Model/AI/AIStreamEvent.h"

namespace orv {

inline void PrintTo(const AIStreamEvent& event, std::ostream* out) {
    // Indexed by the kind's integer value, so the order must follow the enum's.
    static const char* const kinds[] = {"sessionID", "textDelta",     "toolUse",
                                        "usage",     "turnCompleted", "activity"};
    *out << kinds[int(event.kind)] << "(" << event.text.toStdString();
    if (event.kind == AIStreamEvent::Kind::usage)
        *out << event.usage.tokens << "/" << event.usage.cachedTokens;
    if (event.isError) *out << "error: " << event.errorText.value_or(QString()).toStdString();
    *out << ")";
}

}  // namespace orv
