// Where main windows go: the fit, a restored frame's checks, the cascade, and the size guard.
#include <gtest/gtest.h>

#include "app/Models/Shell/MainWindowPlacement.h"

namespace {

using orv::MainWindowPlacement;
using orv::WindowSizeGuard;

TEST(MainWindowPlacement, FitsTheVisibleArea) {
    struct Case {
        QRect visible;
        QRect fitted;
    };
    const std::vector<Case> cases{
        {{0, 25, 1440, 875}, {140, 65, 1160, 795}},
        {{0, 0, 2560, 1415}, {700, 158, 1160, 1100}},
        {{0, 0, 1024, 640}, {0, 0, 1024, 640}},
        {{100, 0, 1441, 900}, {241, 40, 1160, 820}},  // x 240.5 rounds away from zero
    };
    for (const Case& c : cases)
        EXPECT_EQ(MainWindowPlacement::fitted(c.visible), c.fitted) << c.visible.width();
}

TEST(MainWindowPlacement, ChecksARestoredFrame) {
    const QRect visible(0, 0, 1600, 1000);
    // Too narrow: the content size, centred, then grown to 850 as any low frame.
    EXPECT_EQ(MainWindowPlacement::restored({50, 50, 900, 900}, visible), QRect(220, 110, 1160, 850));
    // Too low: grows to 850 with its top edge where it was.
    EXPECT_EQ(MainWindowPlacement::restored({200, 100, 1200, 700}, visible), QRect(200, 100, 1200, 850));
    // ... and stays on the screen when it would run off the bottom.
    EXPECT_EQ(MainWindowPlacement::restored({200, 400, 1200, 700}, visible), QRect(200, 150, 1200, 850));
    // A short screen: the whole visible height.
    EXPECT_EQ(MainWindowPlacement::restored({0, 0, 1200, 500}, QRect(0, 0, 1280, 720)),
              QRect(0, 0, 1200, 720));
    // A frame saved at a smaller scale or on a larger screen: moved up and cut to the visible area.
    EXPECT_EQ(MainWindowPlacement::restored({100, 300, 1300, 840}, QRect(0, 27, 1280, 993)),
              QRect(0, 170, 1280, 850));
    EXPECT_EQ(MainWindowPlacement::restored({-50, 0, 1900, 1400}, visible), QRect(0, 0, 1600, 1000));
    // A sound frame stays as it is.
    EXPECT_EQ(MainWindowPlacement::restored({10, 10, 1300, 900}, visible), QRect(10, 10, 1300, 900));
}

TEST(MainWindowPlacement, CascadesNewWindowsDownAndRight) {
    EXPECT_EQ(MainWindowPlacement::cascaded({100, 100, 1200, 800}, QRect(0, 0, 2000, 1200)),
              QRect(122, 122, 1200, 800));
    EXPECT_EQ(MainWindowPlacement::cascaded({700, 390, 1200, 800}, QRect(0, 0, 1920, 1200)),
              QRect(720, 400, 1200, 800));
    EXPECT_EQ(MainWindowPlacement::cascaded({700, 390, 1200, 800}, std::nullopt), QRect(722, 412, 1200, 800));
}

// The window manager's frame lies around the client area the rules place: the whole frame, title bar
// included, lands inside the visible area, centred where the rule centres.
TEST(MainWindowPlacement, PlacesTheWholeFrameInsideTheVisibleArea) {
    const QMargins titled(1, 24, 1, 1);
    struct Case {
        const char* what;
        QRect placed;
        QRect expected;
        QRect visible;
        QMargins frame;
    };
    const QRect small(0, 0, 1280, 720);
    const QRect tall(0, 0, 1920, 1200);
    const std::vector<Case> cases{
        {"fitted",
         MainWindowPlacement::fitted({0, 0, 1440, 900}, titled),
         {140, 64, 1160, 795},
         {0, 0, 1440, 900},
         titled},
        // Saved at the top of a larger screen (or at a smaller scale): its title bar comes back on.
        {"restored at the top",
         MainWindowPlacement::restored({100, 0, 1200, 700}, small, {0, 20, 0, 0}),
         {80, 20, 1200, 700},
         small,
         {0, 20, 0, 0}},
        {"restored taller than the screen",
         MainWindowPlacement::restored({-50, -30, 1900, 1400}, small, titled),
         {1, 24, 1278, 695},
         small,
         titled},
        {"constrained",
         MainWindowPlacement::constrained({0, 0, 1000, 1000}, small, {2, 30, 2, 2}),
         {2, 30, 1000, 688},
         small,
         {2, 30, 2, 2}},
        // A report window of 1060 by 860 on a short screen: cut to the room, then centred.
        {"centred inside",
         MainWindowPlacement::centredInside({1060, 860}, small, {0, 20, 0, 0}),
         {110, 20, 1060, 700},
         small,
         {0, 20, 0, 0}},
        {"cascaded",
         MainWindowPlacement::cascaded({200, -40, 1000, 600}, small, titled),
         {222, 24, 1000, 600},
         small,
         titled},
        // Sheets that grow to their content on a 1200-pixel screen under a 20-pixel title bar, 16
        // pixels kept free above and below the frame: taller than the screen, about its middle, and
        // near the top, where the title bar would otherwise lie above the screen.
        {"sheet grown past the screen",
         MainWindowPlacement::grownAboutItsMiddle({600, 300, 640, 620}, 2000, tall, {0, 20, 0, 0}, 16),
         {600, 36, 640, 1148},
         tall,
         {0, 20, 0, 0}},
        {"sheet grown about its middle",
         MainWindowPlacement::grownAboutItsMiddle({600, 300, 640, 620}, 700, tall, {0, 20, 0, 0}, 16),
         {600, 260, 640, 700},
         tall,
         {0, 20, 0, 0}},
        {"sheet grown near the top",
         MainWindowPlacement::grownAboutItsMiddle({600, 30, 640, 400}, 600, tall, {0, 20, 0, 0}, 16),
         {600, 36, 640, 600},
         tall,
         {0, 20, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.placed, c.expected) << c.what;
        EXPECT_TRUE(c.visible.contains(c.placed.marginsAdded(c.frame))) << c.what;
    }
    // Centred means the frame's centre, not the client area's.
    const QRect fitted = MainWindowPlacement::fitted({0, 0, 1440, 900}, titled).marginsAdded(titled);
    EXPECT_EQ(fitted.center(), QRect(0, 0, 1440, 900).center());
}

TEST(WindowSizeGuard, KeepsTheSizeTheUserGaveAgainstOtherShrinks) {
    WindowSizeGuard guard(QSize(1400, 900));
    // Refused and undone when not interactive; the top-left corner stays.
    EXPECT_EQ(guard.willResize({1200, 800}, {1400, 900}, false), QSize(1400, 900));
    EXPECT_EQ(guard.didResize({30, 40, 1200, 800}, false, QRect(0, 0, 1920, 1080)), QRect(30, 40, 1400, 900));
    // A change of a pixel or less is no shrink.
    EXPECT_EQ(guard.willResize({1399, 899}, {1400, 900}, false), QSize(1399, 899));
    EXPECT_FALSE(guard.didResize({30, 40, 1399, 899}, false, std::nullopt));
    // The user's drag becomes the size to keep; a later growth from code does not change it.
    EXPECT_FALSE(guard.didResize({30, 40, 1200, 800}, true, std::nullopt));
    EXPECT_EQ(guard.intendedSize(), QSize(1200, 800));
    EXPECT_FALSE(guard.didResize({30, 40, 1400, 900}, false, std::nullopt));
    EXPECT_EQ(guard.intendedSize(), QSize(1200, 800));
    EXPECT_EQ(MainWindowPlacement::sizeText(QSizeF(1160, 780)), "(1160.0, 780.0)");
}

}  // namespace
