// Renders the component sheet in light and dark (at the screen's scale: run under xvfb-run, once as
// it is and once with QT_SCALE_FACTOR=2) and saves the PNGs for review. Nothing is compared pixel by
// pixel; the test checks that each picture was written and is not blank.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include "ComponentSheet.h"

namespace {

TEST(ComponentSheetTest, SavesLightAndDark) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    const QString suffix = ratio > 1 ? QStringLiteral("-%1x").arg(ratio) : QString();
    for (const auto& [appearance, name] :
         {std::pair{orv::Appearance::light, "light"}, std::pair{orv::Appearance::dark, "dark"}}) {
        orvtest::ComponentSheet sheet(appearance);
        const QImage image = sheet.render(ratio);
        EXPECT_GT(image.width(), 1200);
        EXPECT_NE(image.pixelColor(image.width() / 4, image.height() / 4), image.pixelColor(5, 5));
        const QString path =
            QStringLiteral("%1/components-%2%3.png").arg(folder, QString::fromLatin1(name), suffix);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

}  // namespace
