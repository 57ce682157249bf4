#pragma once
// Which days of an app's files a reader takes: given a day (its ISO date), whether it is taken. An
// empty filter takes every day. A filter holds no state of its own and may be asked from any thread.
#include <QString>
#include <functional>

namespace orv {

using DayFilter = std::function<bool(const QString& day)>;

}  // namespace orv
