/*
 * Turns the linear progress of QVariantAnimation into the spring's fraction at that moment, then
 * lets the base class interpolate with it. The constructor adds support for matrices and ties
 * finished() to the completion.
 */
#include "utils/ui/QSWSpringAnimation.h"

#include <QMatrix4x4>
#include <mutex>

#include "utils/Dispatch.h"

namespace qsw {

namespace {

// `progress` is the spring's fraction here and may pass 1, which extrapolates: an element going
// from 0 to 10 is 11 at 1.1.
QVariant interpolateMatrix(const QMatrix4x4& from, const QMatrix4x4& to, qreal progress) {
    QMatrix4x4 result;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            result(row, column) = float(from(row, column) + (to(row, column) - from(row, column)) * progress);
    return QVariant::fromValue(result);
}

}  // namespace

QSWSpringAnimation::QSWSpringAnimation(QObject* parent) : QSWSpringAnimation(SpringCurve(), parent) {}

QSWSpringAnimation::QSWSpringAnimation(const SpringCurve& spring, QObject* parent)
    : QVariantAnimation(parent), m_spring(spring) {
    static std::once_flag registered;
    std::call_once(registered, [] { qRegisterAnimationInterpolator<QMatrix4x4>(interpolateMatrix); });
    setDuration(SpringCurve::settlingDurationMs);
    connect(this, &QAbstractAnimation::finished, this, &QSWSpringAnimation::runCompletion);
}

QVariant QSWSpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    // The easing curve stays linear: `progress` is the share of the duration gone by.
    if (progress >= 1) return to;
    // The curve counts in seconds, the duration in milliseconds: halfway through 400 ms asks for
    // the fraction at 0.2 s.
    const double seconds = progress * duration() / 1000.0;
    return QVariantAnimation::interpolated(from, to, m_spring.fraction(seconds));
}

void QSWSpringAnimation::runCompletion() {
    // At most once, even when the animation is started again.
    const std::function<void()> completion = std::exchange(m_completion, nullptr);
    // The member is already empty here, so a completion may set a new one without it being cleared
    // afterwards.
    if (completion) runCallback("spring animation completion", completion);
}

}  // namespace qsw
