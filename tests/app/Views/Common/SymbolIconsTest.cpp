#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <QToolButton>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "support/TestSupport.h"

namespace {

using orv::SymbolIcons;

class SymbolIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SymbolIcons::installThemeFallback();
        SymbolIcons::clearCache();
    }
};

// Every symbol the views ask for resolves through the desktop theme or the Adwaita fallback.
TEST_F(SymbolIconsTest, EverySymbolResolves) {
    ASSERT_FALSE(SymbolIcons::symbols().isEmpty());
    for (const QString& symbol : SymbolIcons::symbols()) {
        EXPECT_FALSE(SymbolIcons::icon(symbol).isNull()) << symbol.toStdString();
        EXPECT_FALSE(SymbolIcons::icon(symbol).pixmap(16).isNull()) << symbol.toStdString();
    }
    EXPECT_TRUE(SymbolIcons::themeIconName(QStringLiteral("no.such.symbol")).isEmpty());
    EXPECT_TRUE(SymbolIcons::icon(QStringLiteral("no.such.symbol")).isNull());
}

// Each symbol has one row, so no row is shadowed by an earlier one of the same name.
TEST_F(SymbolIconsTest, EverySymbolHasOneRow) {
    const QStringList& symbols = SymbolIcons::symbols();
    EXPECT_EQ(QSet<QString>(symbols.begin(), symbols.end()).size(), symbols.size());
}

TEST_F(SymbolIconsTest, TintsEveryPixelAtOneAndTwoTimes) {
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap pixmap = SymbolIcons::tinted(QStringLiteral("xmark"), 13, QColor(255, 0, 0), ratio);
        EXPECT_EQ(pixmap.size(), QSize(int(13 * ratio), int(13 * ratio)));
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0) continue;
                ++opaque;
                EXPECT_EQ(c.green(), 0);
                EXPECT_EQ(c.blue(), 0);
            }
        EXPECT_GT(opaque, 0);
    }
}

// A symbol icon is drawn in the text colour of the application palette in force when it is drawn,
// so one made under the light appearance shows light once the appearance turns dark (the "Suggest"
// star of a sheet opened before the switch, a menu's item).
TEST_F(SymbolIconsTest, IconsTakeThePalettesTextColourWhenDrawn) {
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    const QIcon icon = SymbolIcons::icon(QStringLiteral("sparkles"));
    ASSERT_FALSE(icon.isNull());
    for (const orv::Appearance appearance : {orv::Appearance::light, orv::Appearance::dark}) {
        const QPalette palette = orv::ColorRoles::palette(appearance);
        QApplication::setPalette(palette);
        for (const qreal ratio : {1.0, 2.0}) {
            const QPixmap pixmap = icon.pixmap(QSize(16, 16), ratio);
            EXPECT_EQ(pixmap.size(), QSize(16, 16) * ratio);
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            int opaque = 0, unlike = 0;
            const QColor text = palette.color(QPalette::ButtonText);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() < 128) continue;
                    ++opaque;
                    if (std::abs(c.lightness() - text.lightness()) > 40) ++unlike;
                }
            EXPECT_GT(opaque, 0);
            EXPECT_EQ(unlike, 0) << (appearance == orv::Appearance::dark ? "dark" : "light") << " at "
                                 << ratio;
        }
    }
}

TEST_F(SymbolIconsTest, CachesPerNameSizeScaleAndColour) {
    const QString x = QStringLiteral("xmark");
    const QPixmap first = SymbolIcons::tinted(x, 10, Qt::red, 1);
    EXPECT_EQ(SymbolIcons::tinted(x, 10, Qt::red, 1).cacheKey(), first.cacheKey());
    SymbolIcons::tinted(x, 10, Qt::blue, 1);
    SymbolIcons::tinted(x, 11, Qt::red, 1);
    SymbolIcons::tinted(x, 10, Qt::red, 2);
    SymbolIcons::tinted(QStringLiteral("info.circle"), 10, Qt::red, 1);
    EXPECT_EQ(SymbolIcons::cachedCount(), 5);
    // An unknown symbol still answers a pixmap of the asked size, transparent.
    EXPECT_EQ(SymbolIcons::tinted(QStringLiteral("nope"), 12, Qt::red, 1).size(), QSize(12, 12));
}

// What a button of the window gets from its icon, at every ratio and mode it may ask for, is what an
// icon holding both drawn pixmaps gives: the same size and the same pixels.
TEST_F(SymbolIconsTest, TintedIconAnswersAsAnIconOfBothPixmaps) {
    const QString symbol = QStringLiteral("plus");
    const QColor tint(200, 40, 10);
    QIcon eager;
    for (const qreal ratio : {1.0, 2.0}) eager.addPixmap(SymbolIcons::tinted(symbol, 13, tint, ratio));
    const QIcon lazy = SymbolIcons::tintedIcon(symbol, 13, [tint] { return tint; });
    const auto pixels = [](const QPixmap& pixmap) {
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    struct Case {
        QSize size;
        qreal ratio;
    };
    for (const Case& c : {Case{{13, 13}, 1}, Case{{13, 13}, 2}, Case{{16, 16}, 1}, Case{{16, 16}, 2},
                          Case{{10, 10}, 1}, Case{{12, 20}, 1.5}, Case{{40, 40}, 3}})
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            const QString what = QStringLiteral("%1x%2 @%3 mode %4")
                                     .arg(c.size.width())
                                     .arg(c.size.height())
                                     .arg(c.ratio)
                                     .arg(int(mode));
            EXPECT_EQ(lazy.actualSize(c.size, mode), eager.actualSize(c.size, mode)) << what.toStdString();
            const QPixmap a = lazy.pixmap(c.size, c.ratio, mode);
            const QPixmap b = eager.pixmap(c.size, c.ratio, mode);
            ASSERT_EQ(a.size(), b.size()) << what.toStdString();
            EXPECT_DOUBLE_EQ(a.devicePixelRatio(), b.devicePixelRatio()) << what.toStdString();
            EXPECT_EQ(pixels(a), pixels(b)) << what.toStdString();

            QImage paintedLazy(QSize(24, 24) * c.ratio, QImage::Format_ARGB32_Premultiplied);
            paintedLazy.setDevicePixelRatio(c.ratio);
            paintedLazy.fill(Qt::transparent);
            QImage paintedEager = paintedLazy;
            {
                QPainter painter(&paintedLazy);
                lazy.paint(&painter, QRect(QPoint(2, 3), c.size), Qt::AlignCenter, mode);
            }
            {
                QPainter painter(&paintedEager);
                eager.paint(&painter, QRect(QPoint(2, 3), c.size), Qt::AlignCenter, mode);
            }
            EXPECT_EQ(paintedLazy, paintedEager) << what.toStdString();
        }
    EXPECT_FALSE(lazy.isNull());
    EXPECT_EQ(lazy.availableSizes(), eager.availableSizes());
    EXPECT_TRUE(SymbolIcons::tintedIcon(symbol, 0, [tint] { return tint; }).isNull());
}

// Making the icon draws nothing; a request at one ratio draws that ratio only.
TEST_F(SymbolIconsTest, TintedIconDrawsEachRatioWhenFirstAsked) {
    const QIcon icon = SymbolIcons::tintedIcon(QStringLiteral("xmark"), 14, [] { return QColor(Qt::red); });
    EXPECT_EQ(SymbolIcons::cachedCount(), 0);
    const QPixmap one = icon.pixmap(QSize(14, 14), 1.0);
    EXPECT_EQ(one.size(), QSize(14, 14));
    EXPECT_EQ(SymbolIcons::cachedCount(), 1);
    icon.pixmap(QSize(14, 14), 1.0, QIcon::Disabled);
    EXPECT_EQ(SymbolIcons::cachedCount(), 1);
    EXPECT_EQ(icon.pixmap(QSize(14, 14), 2.0).size(), QSize(28, 28));
    EXPECT_EQ(SymbolIcons::cachedCount(), 2);
}

// The colour of a drawn symbol: its most opaque pixel's (a tint with an alpha of its own comes back
// through premultiplied pixels); invalid when nothing is drawn.
QColor drawnTint(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QColor best(0, 0, 0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > best.alpha()) best = c;
    return best.alpha() > 0 ? best : QColor();
}

// The drawn colour is the tint, within the rounding of premultiplied pixels.
::testing::AssertionResult drawnIn(const QPixmap& pixmap, const QColor& tint) {
    const QColor drawn = drawnTint(pixmap);
    if (drawn.isValid() && std::abs(drawn.red() - tint.red()) <= 3 &&
        std::abs(drawn.green() - tint.green()) <= 3 && std::abs(drawn.blue() - tint.blue()) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "drawn " << (drawn.isValid() ? drawn.name().toStdString() : "nothing") << ", tint "
           << tint.name().toStdString();
}

// Switched live, every tinted icon and label shows the new appearance's colour with nothing re-set:
// a button's icon (drawn in its widget's appearance), a label's pixmap, and a button inside a window
// that keeps the light appearance while the application turns dark. Without the widget it once had,
// an icon takes the application's appearance.
TEST_F(SymbolIconsTest, TintedIconsAndLabelsFollowALiveSwitch) {
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    using orv::Appearance;
    using orv::ColorRole;
    using orv::ColorRoles;
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    QWidget window;
    auto* button = new QToolButton(&window);
    button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("plus"), 15, ColorRole::secondaryLabel, button));
    auto* label = new QLabel(&window);
    SymbolIcons::setTintedPixmap(*label, QStringLiteral("arrow.right"), 22, ColorRole::systemBlue);
    QWidget alwaysLight;
    alwaysLight.setPalette(ColorRoles::palette(Appearance::light));
    auto* lightButton = new QToolButton(&alwaysLight);
    lightButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("doc.on.doc"), 14, ColorRole::label, lightButton));
    window.show();
    alwaysLight.show();
    auto* orphan = new QToolButton;
    const QIcon orphaned = SymbolIcons::tintedIcon(QStringLiteral("xmark"), 12, ColorRole::label, orphan);
    delete orphan;

    for (const Appearance appearance : {Appearance::dark, Appearance::light, Appearance::dark}) {
        const char* name = appearance == Appearance::dark ? "dark" : "light";
        QApplication::setPalette(ColorRoles::palette(appearance));
        orvtest::drainEvents();
        for (const qreal ratio : {1.0, 2.0}) {
            EXPECT_TRUE(drawnIn(button->icon().pixmap(QSize(15, 15), ratio),
                                ColorRoles::color(ColorRole::secondaryLabel, appearance)))
                << name << " at " << ratio;
            EXPECT_TRUE(drawnIn(lightButton->icon().pixmap(QSize(14, 14), ratio),
                                ColorRoles::color(ColorRole::label, Appearance::light)))
                << name << " at " << ratio;
        }
        EXPECT_TRUE(drawnIn(label->pixmap(), ColorRoles::color(ColorRole::systemBlue, appearance))) << name;
        EXPECT_TRUE(drawnIn(orphaned.pixmap(QSize(12, 12)), ColorRoles::color(ColorRole::label, appearance)))
            << name;
    }
    // A label given another symbol keeps following, with one watcher.
    SymbolIcons::setTintedPixmap(*label, QStringLiteral("checkmark"), 14, ColorRole::systemGreen);
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    orvtest::drainEvents();
    EXPECT_EQ(label->pixmap().size(), QSize(14, 14) * label->devicePixelRatioF());
    EXPECT_TRUE(drawnIn(label->pixmap(), ColorRoles::color(ColorRole::systemGreen, Appearance::light)));
    EXPECT_EQ(label->children().size(), 1);
}

}  // namespace
