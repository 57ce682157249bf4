/*
 * Applies clicks, extensions and removals to the two runs. begin() sets the anchor that extend()
 * later measures from, so a run can grow, shrink or flip around its first row.
 */
#include "app/Models/Dashboard/ComparisonSelection.h"

#include <algorithm>

namespace orv {

void ComparisonSelection::begin(int row) {
    // A click inside set A while comparing starts over with a new set A and leaves compare mode.
    if (!comparing || (setA && setA->contains(row))) {
        setA = Span{row, row};
        anchorA = row;
        setB.reset();
        anchorB.reset();
        comparing = false;
        return;
    }
    setB = Span{row, row};
    anchorB = row;
}

void ComparisonSelection::extend(int row) {
    std::optional<Span>& active = comparing ? setB : setA;
    const std::optional<int>& anchor = comparing ? anchorB : anchorA;
    const std::optional<Span>& other = comparing ? setA : setB;
    if (!anchor) {
        begin(row);
        return;
    }
    const int a = *anchor;
    int lo = std::min(row, a);
    int hi = std::max(row, a);
    if (other) {
        // Stops short of the other run: with A at 5 to 8 and B anchored at 2, extending to 6 gives
        // B 2 to 4.
        if (a < other->lo) {
            hi = std::min(hi, other->lo - 1);
        } else if (a > other->hi) {
            lo = std::max(lo, other->hi + 1);
        }
    }
    active = Span{lo, hi};
}

void ComparisonSelection::remove(int row) {
    if (setA && setA->contains(row)) {
        setA.reset();
        anchorA.reset();
        if (!setB) comparing = false;
        return;
    }
    if (setB && setB->contains(row)) {
        setB.reset();
        anchorB.reset();
    }
    if (!setA && !setB) comparing = false;
}

}  // namespace orv
