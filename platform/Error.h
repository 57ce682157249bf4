#pragma once
// The error root under the name the product's own code uses. It is the utility library's root
// itself, not a second one, so that catching orv::Error also catches what the HTTP client and the
// other utilities throw.
#include "utils/Error.h"

namespace orv {

using Error = qsw::Error;

}  // namespace orv
