/*
 * Names each kind through a switch and passes name and number to the base Error; service leaves
 * the switch and shares the final return.
 */
#include "app/Models/FeedbackError.h"

namespace orv {

FeedbackError::FeedbackError(Kind kind) : Error(name(kind), int(kind)), m_kind(kind) {}

QString FeedbackError::name(Kind kind) {
    switch (kind) {
        case Kind::rateLimited:
            return QStringLiteral("rateLimited");
        case Kind::rejected:
            return QStringLiteral("rejected");
        case Kind::connection:
            return QStringLiteral("connection");
        case Kind::service:
            break;
    }
    return QStringLiteral("service");
}

}  // namespace orv
