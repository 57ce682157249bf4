#include "Model/Metrics/ExactSum.h"

#include <utility>

namespace orv {

void ExactSum::add(double x) {
    if (!std::isfinite(x)) {
        m_special += x;
        return;
    }
    qsizetype kept = 0;
    for (qsizetype j = 0; j < m_partials.size(); ++j) {
        double y = m_partials[j];
        if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
        // hi + lo is exactly x + y (|x| >= |y|).
        const double hi = x + y;
        const double lo = y - (hi - x);
        if (!std::isfinite(hi)) {
            m_special += hi;
            m_partials.clear();
            return;
        }
        if (lo != 0.0) m_partials[kept++] = lo;
        x = hi;
    }
    m_partials.resize(kept);
    if (x != 0.0) m_partials.append(x);
}

void ExactSum::add(const ExactSum& other) {
    for (const double partial : other.m_partials) add(partial);
    if (other.m_special != 0) m_special += other.m_special;
}

double ExactSum::value() const {
    if (m_special != 0) return m_special;  // NaN too
    qsizetype n = m_partials.size();
    if (n == 0) return 0.0;
    double hi = m_partials[--n];
    double lo = 0;
    // From the top down while the running sum stays exact.
    while (n > 0) {
        const double x = hi;
        const double y = m_partials[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0.0) break;
    }
    // Ties to even across several partials: a remainder of half an ulp that the partials below it
    // push away from the tie rounds the other way.
    if (n > 0 && ((lo < 0.0 && m_partials[n - 1] < 0.0) || (lo > 0.0 && m_partials[n - 1] > 0.0))) {
        const double y = lo * 2.0;
        const double x = hi + y;
        if (y == x - hi) hi = x;
    }
    return hi + 0.0;
}

ExactSum::Partials ExactSum::partials() const {
    if (m_special != 0) return Partials{m_special};
    if (m_partials.isEmpty()) return Partials{0.0};
    return m_partials;
}

ExactSum ExactSum::fromPartials(const double* partials, qsizetype count) {
    ExactSum sum;
    for (qsizetype i = 0; i < count; ++i) sum.add(partials[i]);
    return sum;
}

bool ExactSum::operator==(const ExactSum& other) const {
    const bool special = m_special != 0;  // NaN too
    const bool otherSpecial = other.m_special != 0;
    if (special || otherSpecial)
        return special && otherSpecial &&
               (m_special == other.m_special || (std::isnan(m_special) && std::isnan(other.m_special)));
    ExactSum difference = *this;
    for (const double partial : other.m_partials) difference.add(-partial);
    return difference.m_partials.isEmpty() && difference.m_special == 0;
}

}  // namespace orv
