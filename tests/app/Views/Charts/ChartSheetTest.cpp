// Renders the chart scenes in light and dark (at the screen's scale: run under xvfb-run, once as it is
// and once with QT_SCALE_FACTOR=2) and saves the PNGs for review. Nothing is compared pixel by pixel;
// the test checks that each picture was written and is not blank.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include "ChartSheet.h"

namespace {

TEST(ChartSheetTest, SavesEveryScene) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    for (const auto& [appearance, name] :
         {std::pair{orv::Appearance::light, "light"}, std::pair{orv::Appearance::dark, "dark"}}) {
        // At twice the scale one appearance is enough for review.
        if (ratio > 1 && appearance == orv::Appearance::dark) continue;
        orvtest::ChartSheet sheet(appearance);
        for (const auto& [scene, widget] : sheet.scenes()) {
            const QImage image = sheet.render(scene, ratio);
            EXPECT_EQ(image.width(), qRound(widget->width() * ratio)) << scene.toStdString();
            QSet<QRgb> colors;
            for (int y = 0; y < image.height(); y += 37)
                for (int x = 0; x < image.width(); x += 41) colors.insert(image.pixel(x, y));
            EXPECT_GT(colors.size(), 4) << scene.toStdString() << " looks blank";
            const QString path =
                ratio > 1 ? QStringLiteral("%1/%2-2x.png").arg(folder, scene)
                          : QStringLiteral("%1/%2-%3.png").arg(folder, scene, QString::fromLatin1(name));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
    }
}

}  // namespace
