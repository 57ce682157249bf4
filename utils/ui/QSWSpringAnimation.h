#pragma once
// A QVariantAnimation that moves its value along a damped spring (SpringCurve) from the start value
// to the end value, for SpringCurve::settlingDuration whatever the spring, and lands exactly on the
// end value on its last frame. Values of any type QVariantAnimation interpolates (qreal, float,
// QPointF, QRectF, QSizeF, ...) and QMatrix4x4 (element by element) can be animated; a spring
// that overshoots carries them past the end value and back.
//
// The completion runs once, on the main thread, when the animation reaches its end (finished());
// an animation stopped, replaced or destroyed before its end never runs it. The animation is the
// completion's context: the completion lives as long as the animation. What the completion throws
// is logged and goes no further.
//
// Main thread, like every animation.
#include <QVariantAnimation>
#include <functional>

#include "utils/ui/SpringCurve.h"

namespace qsw {

class QSWSpringAnimation : public QVariantAnimation {
    Q_OBJECT
public:
    // The standard spring.
    explicit QSWSpringAnimation(QObject* parent = nullptr);
    explicit QSWSpringAnimation(const SpringCurve& spring, QObject* parent = nullptr);

    // The property the animation drives ("position", "bounds", "opacity", "transform" on a Layer).
    QString keyPath() const { return m_keyPath; }
    void setKeyPath(const QString& keyPath) { m_keyPath = keyPath; }

    void setCompletion(std::function<void()> completion) { m_completion = std::move(completion); }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal progress) const override;

private:
    void runCompletion();

    SpringCurve m_spring;
    QString m_keyPath;
    std::function<void()> m_completion;
};

}  // namespace qsw
