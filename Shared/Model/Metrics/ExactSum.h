#pragma once
// A sum of doubles kept exactly and rounded once, when read: the same value whatever order its
// addends came in and however they were grouped first. The breakdown folds add day by day through it,
// and the month sums kept ahead of them (the analytics database's breakdown summaries, the sales
// file's month sums) are kept as it keeps them, so a month's sum added whole gives, to the bit, what
// adding the month's days one by one gives, fractions of a currency included. A plain running sum
// would not: each addition rounds, so its result depends on the order and the grouping.
//
// Kept as a few partial sums that do not overlap, in increasing magnitude (Shewchuk's method, as
// Python's math.fsum); value() is their exact total rounded to the nearest double, ties to even, and
// never a negative zero. Non-finite addends, and a total past the largest double, read as the plain
// sum of those (an infinity or NaN).
//
// A plain value; any thread.
#include <QVarLengthArray>
#include <cmath>

namespace orv {

class ExactSum {
public:
    using Partials = QVarLengthArray<double, 3>;

    void add(double value);
    void add(const ExactSum& other);
    double value() const;
    bool isEmpty() const { return m_partials.isEmpty() && m_special == 0; }

    // The partial sums, for a form that keeps them (fromPartials reads them back); at least one (a
    // zero sum gives 0), so a fold that adds them as values sees every sum. A sum with a non-finite
    // total gives that total as its one partial.
    Partials partials() const;
    static ExactSum fromPartials(const double* partials, qsizetype count);

    // Equal exact totals (whatever the partials), or the same non-finite value.
    bool operator==(const ExactSum& other) const;

private:
    Partials m_partials;
    // The plain sum of the non-finite addends and of totals that overflowed; 0 while there are none.
    double m_special = 0;
};

}  // namespace orv
