#pragma once
// Saving a window's picture for review by eye: shown, exposed and settled, grabbed, checked to be
// wider than `minimumWidth` and not blank, and written as ORV_SCREENSHOT_DIR/<name><suffix>.png, the
// suffix "-2x" (the screen's ratio) when the screen is scaled.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

namespace orvtest {

inline QString pictureSuffix() {
    const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return ratio > 1 ? QStringLiteral("-%1x").arg(ratio) : QString();
}

inline void saveWindowPicture(QWidget* window, const QString& name, int minimumWidth = 200,
                              int settleMs = 150) {
    const QString folder = qEnvironmentVariable("ORV_SCREENSHOT_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "ORV_SCREENSHOT_DIR names the folder for the pictures";
    ASSERT_TRUE(QDir().mkpath(folder));
    window->show();
    window->raise();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(settleMs);
    const QImage image = window->grab().toImage();
    EXPECT_GT(image.width(), minimumWidth);
    EXPECT_NE(image.pixelColor(image.width() / 3, image.height() / 3), QColor(Qt::black));
    const QString path = QStringLiteral("%1/%2%3.png").arg(folder, name, pictureSuffix());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

}  // namespace orvtest
