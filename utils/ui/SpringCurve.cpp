/*
 * Evaluates a damped spring in closed form as the fraction of the way from start to target, and
 * offers the standard spring as an easing curve. No state passes between evaluations, so times can
 * be asked for in any order.
 */
#include "utils/ui/SpringCurve.h"

#include <cmath>

namespace qsw {

namespace {

// The offset from the target (the fraction minus 1) of a spring released at -1 with velocity v0:
// y'' = -k y - c y' (mass 1), solved in closed form for each kind of damping.
double offsetFromTarget(double c, double k, double v0, double t) {
    const double omega = std::sqrt(k / SpringCurve::mass);
    const double zeta = c / (2 * std::sqrt(k * SpringCurve::mass));
    constexpr double a = -1;
    // The narrow band around 1 is left to the critical formula, because omegaD here and r2 - r1 in
    // the last case are divisors that approach 0 there.
    if (zeta < 1 - 1e-9) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double b = (v0 + zeta * omega * a) / omegaD;
        return std::exp(-zeta * omega * t) * (a * std::cos(omegaD * t) + b * std::sin(omegaD * t));
    }
    if (zeta <= 1 + 1e-9) {
        const double b = v0 + omega * a;
        return std::exp(-omega * t) * (a + b * t);
    }
    const double root = std::sqrt(zeta * zeta - 1);
    // With k 100, c 25 and mass 1, omega is 10 and zeta 1.25, giving rates -5 and -20; with v0 0,
    // c2 is 1/3 and c1 is -4/3, which add up to the start offset -1.
    const double r1 = -omega * (zeta - root);
    const double r2 = -omega * (zeta + root);
    const double c2 = (v0 - r1 * a) / (r2 - r1);
    const double c1 = a - c2;
    return c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
}

qreal standardSpring(qreal progress) {
    if (progress >= 1) return 1;
    static const SpringCurve standard;
    return standard.fraction(progress * SpringCurve::settlingDuration);
}

}  // namespace

// Stiffness must be above 0 because zeta divides by its root; damping may be 0, which gives a
// spring that never settles.
SpringCurve::SpringCurve(double damping, double stiffness, double initialVelocity)
    : m_damping(std::isfinite(damping) && damping >= 0 ? damping : standardDamping),
      m_stiffness(std::isfinite(stiffness) && stiffness > 0 ? stiffness : standardStiffness),
      m_initialVelocity(std::isfinite(initialVelocity) ? initialVelocity : 0) {}

double SpringCurve::fraction(double seconds) const {
    if (!(seconds > 0)) return 0;
    return 1 + offsetFromTarget(m_damping, m_stiffness, m_initialVelocity, seconds);
}

int SpringCurve::measureSettlingDuration() const {
    constexpr int limitMs = 60000;
    // The scan goes on after the first value within tolerance, as an overshooting spring can swing
    // out again. If 399 is the last millisecond outside, the answer is 400.
    int lastOutside = -1;
    for (int ms = 0; ms <= limitMs; ++ms)
        if (std::abs(1 - fraction(ms / 1000.0)) >= settledWithin) lastOutside = ms;
    return lastOutside + 1;
}

QEasingCurve SpringCurve::standardEasingCurve() {
    QEasingCurve curve;
    curve.setCustomType(standardSpring);
    return curve;
}

}  // namespace qsw
