/*
 * Compares toasts by their visible content and identity, and builds the card's spoken name.
 */
#include "app/Models/Common/Toast.h"

namespace orv {

bool Toast::operator==(const Toast& other) const {
    if (id != other.id || title != other.title || message != other.message || appID != other.appID)
        return false;
    if (action.has_value() != other.action.has_value()) return false;
    // Both toasts have an action here or neither has, so other.action can be dereferenced.
    return !action || action->title == other.action->title;
}

QString Toast::accessibleName() const {
    return title ? *title + QStringLiteral(". ") + message : message;
}

}  // namespace orv
