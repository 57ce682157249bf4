#pragma once
// What one row of the dashboard's timeline spans. Stored as 0 to 4 in this order.
namespace orv {

enum class RowKind { day, week, month, year, event };

}  // namespace orv
