/*
 * Keeps a layer's model values and runs at most one spring for each property key. An animate
 * member stores the target in the model, then hands the old and new values to animate(), which
 * replaces the spring under that key, takes ownership of the new one and starts it. The
 * presentation getters look the key up and fall back to the model when no spring is there.
 * Painting code therefore reads one set of values whether or not anything moves.
 */
#include "utils/ui/Layer.h"

namespace qsw {

Layer::Layer(QObject* parent) : QObject(parent) {}

void Layer::setPosition(const QPointF& position) {
    // Stored before the signal, since a directly connected slot may read the value back at once;
    // the other setters keep this order too.
    m_position = position;
    Q_EMIT presentationChanged();
}

void Layer::setBounds(const QRectF& bounds) {
    m_bounds = bounds;
    Q_EMIT presentationChanged();
}

void Layer::setOpacity(float opacity) {
    m_opacity = opacity;
    Q_EMIT presentationChanged();
}

void Layer::setTransform(const QMatrix4x4& transform) {
    m_transform = transform;
    Q_EMIT presentationChanged();
}

// The value travels as a QVariant, so each getter must convert it to the type its animate member
// put in.
QVariant Layer::presentation(const char* key, const QVariant& model) const {
    const QSWSpringAnimation* running = animation(QString::fromLatin1(key));
    return running ? running->currentValue() : model;
}

QPointF Layer::presentationPosition() const {
    return presentation(positionKey, m_position).toPointF();
}

QRectF Layer::presentationBounds() const {
    return presentation(boundsKey, m_bounds).toRectF();
}

float Layer::presentationOpacity() const {
    return presentation(opacityKey, m_opacity).toFloat();
}

QMatrix4x4 Layer::presentationTransform() const {
    return presentation(transformKey, QVariant::fromValue(m_transform)).value<QMatrix4x4>();
}

QSWSpringAnimation* Layer::animation(const QString& key) const {
    // A missing key gives a null QPointer, and an entry whose animation was deleted reads as null
    // too, so no dangling pointer is returned.
    return m_animations.value(key).data();
}

QSWSpringAnimation* Layer::animatePosition(const QPointF& to, double damping, double stiffness,
                                           double initialVelocity, std::function<void()> completion) {
    // Read before the model is overwritten, as the spring starts from it. Going from (0, 0) to
    // (100, 0), position() answers (100, 0) at once while presentationPosition() follows the
    // spring.
    const QPointF from = m_position;
    m_position = to;
    return animate(positionKey, "position", from, to, damping, stiffness, initialVelocity,
                   std::move(completion));
}

QSWSpringAnimation* Layer::animateBounds(const QRectF& to, double damping, double stiffness,
                                         double initialVelocity, std::function<void()> completion) {
    const QRectF from = m_bounds;
    m_bounds = to;
    return animate(boundsKey, "bounds", from, to, damping, stiffness, initialVelocity, std::move(completion));
}

QSWSpringAnimation* Layer::animateOpacity(float to, double damping, double stiffness, double initialVelocity,
                                          std::function<void()> completion) {
    // Kept as float like the target: QVariantAnimation needs both ends to have the same type to
    // interpolate between them.
    const float from = m_opacity;
    m_opacity = to;
    return animate(opacityKey, "opacity", from, to, damping, stiffness, initialVelocity,
                   std::move(completion));
}

QSWSpringAnimation* Layer::animateTransform(const QMatrix4x4& to, double damping, double stiffness,
                                            double initialVelocity, std::function<void()> completion) {
    const QMatrix4x4 from = m_transform;
    m_transform = to;
    return animate(transformKey, "transform", QVariant::fromValue(from), QVariant::fromValue(to), damping,
                   stiffness, initialVelocity, std::move(completion));
}

// Leaves the animation stopped and without a parent; animate() adds the ownership, the entry under
// the key and the signals.
std::unique_ptr<QSWSpringAnimation> Layer::springAnimation(const QString& keyPath, const QVariant& from,
                                                           const QVariant& to, double damping,
                                                           double stiffness, double initialVelocity,
                                                           std::function<void()> completion) {
    auto animation = std::make_unique<QSWSpringAnimation>(SpringCurve(damping, stiffness, initialVelocity));
    animation->setKeyPath(keyPath);
    animation->setCompletion(std::move(completion));
    animation->setStartValue(from);
    animation->setEndValue(to);
    return animation;
}

QSWSpringAnimation* Layer::animate(const char* key, const char* keyPath, const QVariant& from,
                                   const QVariant& to, double damping, double stiffness,
                                   double initialVelocity, std::function<void()> completion) {
    const QString name = QString::fromLatin1(key);
    // The one running under this key ends here without finishing: its completion never runs.
    if (QSWSpringAnimation* replaced = animation(name)) {
        replaced->stop();
        delete replaced;
    }
    QSWSpringAnimation* started = springAnimation(QString::fromLatin1(keyPath), from, to, damping, stiffness,
                                                  initialVelocity, std::move(completion))
                                      .release();
    // From here the layer owns the released pointer, so destroying the layer deletes a spring
    // still running.
    started->setParent(this);
    m_animations.insert(name, started);
    connect(started, &QVariantAnimation::valueChanged, this, &Layer::presentationChanged);
    connect(started, &QAbstractAnimation::finished, this, [this, name, started] {
        // The entry goes only if it still holds this animation, so a newer one under the same key
        // is not lost. It goes before the signal, so that repainting reads the model value.
        if (m_animations.value(name) == started) m_animations.remove(name);
        // Deletion is deferred because the animation is still emitting finished.
        started->deleteLater();
        Q_EMIT presentationChanged();
    });
    // Started after the entry and connections exist, so a repaint caused by its first value
    // already finds it.
    started->start();
    Q_EMIT presentationChanged();
    return started;
}

}  // namespace qsw
