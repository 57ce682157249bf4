// Start-up work after a window's first frame: after its first paint, by the time limit when it never
// paints, once, and never after its context went.
#include <gtest/gtest.h>

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/ui/FirstFrame.h"

namespace {

class PaintCounter : public QWidget {
public:
    int paints = 0;
    int paintsWhenWorkRan = -1;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

TEST(FirstFrame, WorkRunsOnceAfterTheFirstPaintOrByTheLimit) {
    QObject context;
    PaintCounter shown;
    int runs = 0;
    // A limit no test run reaches: only the paint can start it.
    qsw::afterFirstFrame(&shown, 24 * 3600 * 1000, &context, [&] {
        ++runs;
        shown.paintsWhenWorkRan = shown.paints;
    });
    orvtest::drainEvents();
    EXPECT_EQ(runs, 0);
    shown.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
    ASSERT_TRUE(orvtest::waitUntil([&] { return runs == 1; }));
    EXPECT_GE(shown.paintsWhenWorkRan, 1);
    shown.update();
    orvtest::drainEvents();
    EXPECT_EQ(runs, 1);

    // A window that never paints: the limit starts it.
    QWidget hidden;
    bool late = false;
    qsw::afterFirstFrame(&hidden, 10, &context, [&] { late = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return late; }));

    // No window at all, and a context that goes first.
    bool orphan = false;
    auto gone = std::make_unique<QObject>();
    qsw::afterFirstFrame(nullptr, 0, gone.get(), [&] { orphan = true; });
    gone.reset();
    bool after = false;
    qsw::afterFirstFrame(nullptr, 20, &context, [&] { after = true; });
    ASSERT_TRUE(orvtest::waitUntil([&] { return after; }));
    EXPECT_FALSE(orphan);

    // Work that throws is logged and goes no further.
    orvtest::LogCapture log;
    bool thrown = false;
    qsw::afterFirstFrame(nullptr, 0, &context, [&] {
        thrown = true;
        throw std::runtime_error("no shell");
    });
    ASSERT_TRUE(orvtest::waitUntil([&] { return thrown; }));
    orvtest::drainEvents();
    EXPECT_TRUE(log.text().contains("first-frame work"));
}

}  // namespace
