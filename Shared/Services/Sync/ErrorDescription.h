#pragma once
// The text a sync log line gives for a caught error: the error root's description, or what() for
// anything else.
#include <QString>
#include <exception>

#include "utils/Error.h"

namespace orv {

inline QString errorDescription(const std::exception& error) {
    if (const auto* known = dynamic_cast<const qsw::Error*>(&error)) return known->description();
    return QString::fromLocal8Bit(error.what());
}

}  // namespace orv
