#pragma once
// Soft assertions for branches that cannot happen unless the code itself is wrong (a table out of
// step, a contract broken by a caller). A failed check is never compiled out: a shipped program
// logs it as an error and goes on with the recovery the caller wrote; under test (the environment
// holds ORV_TESTING, which the test runner sets for the suites and the programs they start) it ends
// the process at once, so the fault cannot hide behind the recovery.
//
//   if (!QSW_CHECK(index < size)) return fallback;
//
// Any thread.
#include <QString>

namespace qsw {

// Logs "Check failed: <condition> (<file>:<line>)" and, under test, aborts.
void checkFailed(const char* condition, const char* file, int line);

// Whether a failed check ends the process; on first use from ORV_TESTING. Tests of the check
// itself turn it off around the failure they provoke.
bool checksAreFatal();
void setChecksAreFatal(bool fatal);

}  // namespace qsw

// True when `condition` holds; otherwise reports the failure (see above) and gives false.
#define QSW_CHECK(condition) \
    (static_cast<bool>(condition) ? true : (::qsw::checkFailed(#condition, __FILE__, __LINE__), false))
