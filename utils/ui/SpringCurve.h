#pragma once
// The motion of a damped spring of mass 1 that carries a value from its start (0) to its target (1):
// the fraction of the way covered after a number of seconds, with the spring's damping, stiffness and
// initial velocity (in whole distances per second, towards the target). It may overshoot the target
// and swing back; it settles on it.
//
// Every spring animation of the package runs for `settlingDuration`, the time the standard spring
// (damping 10, stiffness 100, no initial velocity) takes to stay within a thousandth of the distance
// from its target, whatever spring it runs: a stiffer or softer spring changes the path, never the
// length. The last frame lands exactly on the target (see QSWSpringAnimation).
//
// Two ways to use it on the main thread:
//  - `standardEasingCurve()`: a QEasingCurve for any QPropertyAnimation or QVariantAnimation, the
//    standard spring over the animation's duration (set that to `settlingDurationMs` to keep its
//    timing); valueForProgress(0) is 0 and valueForProgress(1) is exactly 1.
//  - QSWSpringAnimation, for a spring with parameters of its own.
//
// A plain value; safe on any thread.
#include <QEasingCurve>

namespace qsw {

class SpringCurve {
public:
    static constexpr double mass = 1.0;
    static constexpr double standardDamping = 10.0;
    static constexpr double standardStiffness = 100.0;
    // How far from the target (in whole distances) counts as settled.
    static constexpr double settledWithin = 0.001;
    // The settling time of the standard spring, found once by `measureSettlingDuration` (a test keeps
    // the two in step).
    static constexpr int settlingDurationMs = 1271;
    static constexpr double settlingDuration = settlingDurationMs / 1000.0;

    // The standard spring. A stiffness that is not positive and finite, or a damping that is negative
    // or not finite, gives the standard spring's value in its place.
    SpringCurve() = default;
    SpringCurve(double damping, double stiffness, double initialVelocity = 0);

    double damping() const { return m_damping; }
    double stiffness() const { return m_stiffness; }
    double initialVelocity() const { return m_initialVelocity; }

    // The fraction of the way covered after `seconds` (0 at 0 and before).
    double fraction(double seconds) const;

    // The first whole millisecond from which this spring stays within `settledWithin` of its target
    // (checked up to a minute, in steps of a millisecond).
    int measureSettlingDuration() const;

    // The standard spring as an easing curve over the animation's duration, with 1 at the end.
    static QEasingCurve standardEasingCurve();

    friend bool operator==(const SpringCurve&, const SpringCurve&) = default;

private:
    double m_damping = standardDamping;
    double m_stiffness = standardStiffness;
    double m_initialVelocity = 0;
};

}  // namespace qsw
