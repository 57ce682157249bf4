/*
 * Maps an event type to a colour role first and resolves that role for an appearance second, so
 * callers that need the role and callers that need the colour share one table.
 */
#include "app/Views/Common/EventColors.h"

namespace orv {

ColorRole eventTypeColorRole(EventType type) {
    switch (type) {
        case EventType::version:
            return ColorRole::systemBlue;
        case EventType::metadata:
            return ColorRole::systemPurple;
        case EventType::campaign:
            return ColorRole::systemOrange;
        case EventType::priceChange:
            return ColorRole::systemTeal;
        case EventType::feature:
            return ColorRole::systemPink;
        case EventType::blog:
            return ColorRole::systemIndigo;
        // Leaves the switch for the grey below, which also catches a value outside the
        // enumeration.
        case EventType::other:
            break;
    }
    return ColorRole::systemGray;
}

QColor eventTypeColor(EventType type, Appearance appearance) {
    return ColorRoles::color(eventTypeColorRole(type), appearance);
}

}  // namespace orv
