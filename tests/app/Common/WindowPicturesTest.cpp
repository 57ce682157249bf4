// The picture suites' check of a window's picture fails on what makes a picture worthless: too
// narrow, nothing painted, or a window smaller than its layout asks.
#include <gtest/gtest.h>

#include <QLabel>
#include <QVBoxLayout>

#include "app/Common/WindowPictures.h"

namespace {

QImage pictureOf(QWidget& window) {
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    return window.grab().toImage();
}

TEST(WindowPictures, APictureFailsWhenTooNarrowBlankOrCut) {
    struct Case {
        const char* name;
        // A text, or a blank window without one.
        bool text;
        QSize size;
        // Whether the window keeps to its layout's least size.
        bool constrained;
        // The least width asked of the picture.
        int minimumWidth;
        const char* problem;
    };
    const Case cases[] = {
        {"a painted window", true, QSize(320, 120), true, 200, ""},
        {"too narrow", true, QSize(320, 120), true, 400, "pixels wide"},
        {"nothing painted", false, QSize(320, 120), true, 200, "one colour"},
        {"cut", true, QSize(320, 30), false, 200, "something is cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        if (!c.constrained) layout->setSizeConstraint(QLayout::SetNoConstraint);
        if (c.text) layout->addWidget(new QLabel(QStringLiteral("Weekly downloads rose by a tenth.")));
        auto* filler = new QWidget;
        filler->setMinimumSize(160, 80);
        layout->addWidget(filler);
        window.resize(c.size);
        const QString problem = orvtest::pictureProblem(pictureOf(window), window, c.minimumWidth);
        if (QByteArray(c.problem).isEmpty())
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_TRUE(problem.contains(QString::fromLatin1(c.problem))) << problem.toStdString();
    }
}

}  // namespace
