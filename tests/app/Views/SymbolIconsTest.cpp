/*
 * Checks that symbol names turn into icons and that tinted pixmaps get the asked size, colour and
 * cache entry. SymbolIcons is used through static calls that share one cache, so the fixture
 * installs the fallback theme and empties that cache before each test. Without this the count of
 * cached pixmaps would depend on which tests ran earlier.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSet>

#include "app/Views/SymbolIcons.h"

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
        // A size of 13 at ratio 2 gives 26 x 26 device pixels that still cover 13 x 13 logical
        // ones.
        const QPixmap pixmap = SymbolIcons::tinted(QStringLiteral("xmark"), 13, QColor(255, 0, 0), ratio);
        EXPECT_EQ(pixmap.size(), QSize(int(13 * ratio), int(13 * ratio)));
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), ratio);
        // ARGB32 is not premultiplied, so a half-transparent edge pixel still reads as pure red.
        const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        // Transparent pixels are skipped below, so an empty picture would pass the colour checks;
        // this count catches it.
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

TEST_F(SymbolIconsTest, CachesPerNameSizeScaleAndColour) {
    const QString x = QStringLiteral("xmark");
    const QPixmap first = SymbolIcons::tinted(x, 10, Qt::red, 1);
    EXPECT_EQ(SymbolIcons::tinted(x, 10, Qt::red, 1).cacheKey(), first.cacheKey());
    SymbolIcons::tinted(x, 10, Qt::blue, 1);
    SymbolIcons::tinted(x, 11, Qt::red, 1);
    SymbolIcons::tinted(x, 10, Qt::red, 2);
    SymbolIcons::tinted(QStringLiteral("info.circle"), 10, Qt::red, 1);
    // The first call and the four that differ from it in one part make five; the repeated call
    // adds none.
    EXPECT_EQ(SymbolIcons::cachedCount(), 5);
    // An unknown symbol still answers a pixmap of the asked size, transparent.
    EXPECT_EQ(SymbolIcons::tinted(QStringLiteral("nope"), 12, Qt::red, 1).size(), QSize(12, 12));
}

}  // namespace
