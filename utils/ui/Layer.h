#pragma once
// The model of a drawn layer: its position, bounds, opacity and 4 × 4 transform, each animated with a
// spring (QSWSpringAnimation) on request. A view keeps a Layer, paints from its presentation values
// and repaints on presentationChanged.
//
// Animating a property sets its model value to the target at once, so the layer ends there whatever
// becomes of the animation, then starts a spring from the model value it had (not from what is on
// screen while an earlier animation runs) under the property's key ("positionSpringAnimation",
// "boundsSpringAnimation", "opacitySpringAnimation", "transformSpringAnimation"). A new animation
// under a key stops and deletes the one running there, whose completion then never runs. Every spring
// lasts SpringCurve::settlingDuration whatever its damping and stiffness; the mass is 1. Completions
// run once, when their animation finishes; they live as long as the layer (it owns its animations).
// There are no implicit animations: setting a model value only moves it.
//
// Main thread. presentationChanged fires on every frame of a running animation and on every change of
// a model value.
#include <QHash>
#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QVariant>
#include <functional>
#include <memory>

#include "utils/ui/QSWSpringAnimation.h"

namespace qsw {

class Layer : public QObject {
    Q_OBJECT
public:
    static constexpr const char* positionKey = "positionSpringAnimation";
    static constexpr const char* boundsKey = "boundsSpringAnimation";
    static constexpr const char* opacityKey = "opacitySpringAnimation";
    static constexpr const char* transformKey = "transformSpringAnimation";

    explicit Layer(QObject* parent = nullptr);

    // Model values; setting one moves it without animating (a running animation of it goes on).
    QPointF position() const { return m_position; }
    void setPosition(const QPointF& position);
    QRectF bounds() const { return m_bounds; }
    void setBounds(const QRectF& bounds);
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    QMatrix4x4 transform() const { return m_transform; }
    void setTransform(const QMatrix4x4& transform);

    // What is on screen: the running animation's current value, else the model value.
    QPointF presentationPosition() const;
    QRectF presentationBounds() const;
    float presentationOpacity() const;
    QMatrix4x4 presentationTransform() const;

    // The animation running under a key, or null.
    QSWSpringAnimation* animation(const QString& key) const;

    // Each returns the animation it started (owned by the layer, deleted when it ends or is replaced).
    QSWSpringAnimation* animatePosition(const QPointF& to, double damping, double stiffness,
                                        double initialVelocity, std::function<void()> completion = {});
    QSWSpringAnimation* animateBounds(const QRectF& to, double damping, double stiffness,
                                      double initialVelocity, std::function<void()> completion = {});
    QSWSpringAnimation* animateOpacity(float to, double damping, double stiffness, double initialVelocity,
                                       std::function<void()> completion = {});
    QSWSpringAnimation* animateTransform(const QMatrix4x4& to, double damping, double stiffness,
                                         double initialVelocity, std::function<void()> completion = {});

    // An animation made as the members above make theirs, for the caller to own and start: nothing of
    // the layer changes and nothing is added to it.
    static std::unique_ptr<QSWSpringAnimation> springAnimation(const QString& keyPath, const QVariant& from,
                                                               const QVariant& to, double damping,
                                                               double stiffness, double initialVelocity,
                                                               std::function<void()> completion = {});

Q_SIGNALS:
    void presentationChanged();

private:
    QSWSpringAnimation* animate(const char* key, const char* keyPath, const QVariant& from,
                                const QVariant& to, double damping, double stiffness, double initialVelocity,
                                std::function<void()> completion);
    QVariant presentation(const char* key, const QVariant& model) const;

    QPointF m_position;
    QRectF m_bounds;
    float m_opacity = 1;
    QMatrix4x4 m_transform;
    QHash<QString, QPointer<QSWSpringAnimation>> m_animations;
};

}  // namespace qsw
