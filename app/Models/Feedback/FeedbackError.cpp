/*
 * Hands the base Error the kind's name and number; name() indexes the array by enum value, so
 * connection, 2, gives "connection".
 */
#include "app/Models/Feedback/FeedbackError.h"

#include <array>

namespace orv {

namespace {

// In the order of FeedbackError::Kind.
constexpr std::array<const char*, 4> kKindNames = {"rateLimited", "rejected", "connection", "service"};

}  // namespace

FeedbackError::FeedbackError(Kind kind) : Error(name(kind), int(kind)), m_kind(kind) {}

QString FeedbackError::name(Kind kind) {
    return QString::fromLatin1(kKindNames[size_t(kind)]);
}

}  // namespace orv
