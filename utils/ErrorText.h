#pragma once
// The text for an error carried as a std::exception_ptr (a worker's failure handed to the main
// thread), beside describe(const std::exception&) of utils/Error.h; kept apart so that its users
// need not pull in the error root. Thread-safe.
#include <QString>
#include <exception>

namespace qsw {

// The error's describe() text; "Unknown error" for an exception of no std::exception type or for
// no exception at all.
QString describe(const std::exception_ptr& error);

}  // namespace qsw
