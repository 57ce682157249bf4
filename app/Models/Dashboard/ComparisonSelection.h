#pragma once
// The dashboard's live selection of up to two runs of timeline rows to compare: set A, and set B
// while compare mode is on, each with the row it was started from. Row numbers index the dashboard's
// rows oldest first (the table shows them newest first and converts before calling here). Its three
// operations are the whole selection logic of the table's clicks: a plain click, a shift-click or the
// moving end of a drag, and a command-click. The two runs never overlap. A plain value.
#include <optional>

namespace orv {

struct ComparisonSelection {
    // A run of rows lo through hi, lo <= hi.
    struct Span {
        int lo = 0;
        int hi = 0;
        bool contains(int row) const { return lo <= row && row <= hi; }
        bool operator==(const Span&) const = default;
    };

    std::optional<Span> setA;
    // Only ever started while `comparing`.
    std::optional<Span> setB;
    std::optional<int> anchorA;
    std::optional<int> anchorB;
    // Plain clicks and extensions act on set B.
    bool comparing = false;

    bool operator==(const ComparisonSelection&) const = default;

    // A plain click on a row.
    void begin(int row);
    // A shift-click, or the current row of a drag (after begin() with its first row).
    void extend(int row);
    // A command-click.
    void remove(int row);
};

}  // namespace orv
