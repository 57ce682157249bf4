#pragma once
// Saving a window's picture for review by eye, the one way every picture suite saves one: shown,
// exposed and settled, grabbed, checked, and written as ORV_SCREENSHOT_DIR/<name><suffix>.png, the
// suffix "-2x" (the screen's ratio) when the screen is scaled. The check fails the test when the
// picture is narrower than asked, is one colour all over (nothing was painted), or shows a window
// smaller than its layout asks (something in it is cut).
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

// What is wrong with `image`, the picture of `widget`: empty when nothing is.
inline QString pictureProblem(const QImage& image, const QWidget& widget, int minimumWidth) {
    if (image.isNull() || image.width() <= minimumWidth)
        return QStringLiteral("%1 pixels wide, not more than %2").arg(image.width()).arg(minimumWidth);
    if (widget.isWindow()) {
        const QSize asked = widget.minimumSizeHint();
        if (widget.width() < asked.width() || widget.height() < asked.height())
            return QStringLiteral("the window is %1 by %2, its layout asks for %3 by %4: something is cut")
                .arg(widget.width())
                .arg(widget.height())
                .arg(asked.width())
                .arg(asked.height());
    }
    const QColor corner = image.pixelColor(2, image.height() / 2);
    bool varied = false;
    for (int y = 0; y < image.height() && !varied; y += 7)
        for (int x = 0; x < image.width() && !varied; x += 7) varied = image.pixelColor(x, y) != corner;
    if (!varied) return QStringLiteral("one colour all over: nothing was painted");
    return {};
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
    const QString problem = pictureProblem(image, *window, minimumWidth);
    EXPECT_TRUE(problem.isEmpty()) << name.toStdString() << ": " << problem.toStdString();
    const QString path = QStringLiteral("%1/%2%3.png").arg(folder, name, pictureSuffix());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

}  // namespace orvtest
