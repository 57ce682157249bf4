// Springs on a manual animation clock: the model value moves first, the last frame lands exactly on
// the target, completions run once and only for an animation that finished.
#include <gtest/gtest.h>

#include <QAnimationDriver>
#include <QCoreApplication>

#include "utils/ui/Layer.h"
#include "utils/ui/QSWSpringAnimation.h"
#include "utils/ui/SpringCurve.h"

namespace {

using qsw::Layer;
using qsw::SpringCurve;

// Replaces Qt's animation timer while it lives: time moves only when the test says.
class ManualAnimationClock : public QAnimationDriver {
public:
    ManualAnimationClock() { install(); }
    ~ManualAnimationClock() override { uninstall(); }
    qint64 elapsed() const override { return m_now; }
    // Animations started since the last step join on the event loop's next turn and take their first
    // frame at the time they join, as with Qt's own timer.
    void advanceBy(qint64 ms) {
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            advance();
        }
        m_now += ms;
        advance();
    }

private:
    qint64 m_now = 0;
};

TEST(SpringCurveTest, TheNamedSettlingDurationIsTheStandardSpringsAndCurvesEndOnOne) {
    EXPECT_EQ(SpringCurve().measureSettlingDuration(), SpringCurve::settlingDurationMs);
    const QEasingCurve easing = SpringCurve::standardEasingCurve();
    EXPECT_EQ(easing.valueForProgress(0), 0.0);
    EXPECT_EQ(easing.valueForProgress(1), 1.0);
    EXPECT_GT(easing.valueForProgress(0.3), 1.0);  // the standard spring overshoots
    // Damping from none to past critical: every spring starts at 0 and has settled by the end.
    for (const auto& [damping, stiffness, velocity] : std::vector<std::tuple<double, double, double>>{
             {10, 100, 0}, {20, 100, 0}, {40, 100, 0}, {26, 170, 5}}) {
        const SpringCurve spring(damping, stiffness, velocity);
        EXPECT_EQ(spring.fraction(0), 0.0);
        EXPECT_NEAR(spring.fraction(SpringCurve::settlingDuration), 1.0, 0.05) << damping << " " << stiffness;
    }
    // Parameters outside the spring's range take the standard values.
    EXPECT_EQ(SpringCurve(-1, 0, qQNaN()), SpringCurve());
}

TEST(SpringAnimationTest, AnimatingSetsTheModelAtOnceAndEndsExactlyOnTheTarget) {
    ManualAnimationClock clock;
    Layer layer;
    layer.setOpacity(1.0f);
    int completions = 0;
    qsw::QSWSpringAnimation* fade = layer.animateOpacity(0.0f, 5, 300, 0, [&] { ++completions; });
    EXPECT_EQ(layer.opacity(), 0.0f);  // the model value, before any frame
    EXPECT_EQ(layer.animation(Layer::opacityKey), fade);
    EXPECT_EQ(fade->duration(), SpringCurve::settlingDurationMs);

    clock.advanceBy(100);
    EXPECT_EQ(fade->currentTime(), 100);
    EXPECT_LT(layer.presentationOpacity(), 1.0f);
    EXPECT_EQ(completions, 0);
    clock.advanceBy(SpringCurve::settlingDurationMs);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(layer.animation(Layer::opacityKey), nullptr);
    EXPECT_EQ(layer.presentationOpacity(), 0.0f);

    // A weak spring that is far from settled at the end still lands exactly on its target.
    layer.setPosition(QPointF(0.1, 0.7));
    auto* move = layer.animatePosition(QPointF(103.3, -7.9), 0.5, 1, 0);
    QList<QPointF> frames;
    QObject::connect(move, &QVariantAnimation::valueChanged,
                     [&](const QVariant& v) { frames << v.toPointF(); });
    clock.advanceBy(SpringCurve::settlingDurationMs + 16);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(frames.last(), QPointF(103.3, -7.9));
    EXPECT_EQ(layer.presentationPosition(), QPointF(103.3, -7.9));
    EXPECT_EQ(completions, 1);
}

TEST(SpringAnimationTest, AReplacedAnimationNeverCompletesAndTheNextStartsFromTheModel) {
    ManualAnimationClock clock;
    Layer layer;
    QStringList completed;
    layer.animatePosition(QPointF(100, 0), 10, 100, 0, [&] { completed << "first"; });
    clock.advanceBy(200);
    const QPointF onScreen = layer.presentationPosition();
    ASSERT_GT(onScreen.x(), 0.0);
    ASSERT_NE(onScreen.x(), 100.0);

    auto* second = layer.animatePosition(QPointF(0, 50), 10, 100, 0, [&] { completed << "second"; });
    EXPECT_EQ(second->startValue().toPointF(), QPointF(100, 0));  // the first call's target
    clock.advanceBy(SpringCurve::settlingDurationMs + 1);
    EXPECT_EQ(completed, QStringList{"second"});

    // Stopping by hand is no finish either.
    auto* third = layer.animateBounds(QRectF(0, 0, 10, 10), 10, 100, 0, [&] { completed << "third"; });
    clock.advanceBy(50);
    third->stop();
    clock.advanceBy(SpringCurve::settlingDurationMs);
    EXPECT_EQ(completed, QStringList{"second"});
    EXPECT_EQ(layer.bounds(), QRectF(0, 0, 10, 10));
}

TEST(SpringAnimationTest, TransformsSpringElementByElementAndAMadeAnimationTouchesNothing) {
    ManualAnimationClock clock;
    Layer layer;
    QMatrix4x4 scaled;
    scaled.scale(2);
    layer.animateTransform(scaled, 10, 100, 0);
    clock.advanceBy(100);
    const float midway = layer.presentationTransform()(0, 0);
    EXPECT_GT(midway, 1.0f);
    EXPECT_LT(midway, 2.5f);
    clock.advanceBy(SpringCurve::settlingDurationMs);
    EXPECT_EQ(layer.presentationTransform(), scaled);

    const auto made = Layer::springAnimation("opacity", 1.0, 0.0, 10, 100, 0);
    EXPECT_EQ(made->state(), QAbstractAnimation::Stopped);
    EXPECT_EQ(made->keyPath(), "opacity");
    EXPECT_EQ(layer.animation(Layer::opacityKey), nullptr);
    EXPECT_EQ(layer.opacity(), 1.0f);
}

}  // namespace
