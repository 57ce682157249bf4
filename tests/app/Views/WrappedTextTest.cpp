#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextLayout>
#include <cmath>

#include "app/Views/Typography.h"
#include "app/Views/WrappedText.h"

using namespace orv;

namespace {

// The height a text layout of the same font and wrapping gives at `width`.
int laidOutHeight(const QString& text, const QFont& font, int width) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(shown, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        y += line.height();
    }
    layout.endLayout();
    return int(std::ceil(y));
}

}  // namespace

// Heights measured from word widths match a full layout, across widths, forced line breaks, runs of
// spaces and a word wider than the box; asking again gives the same answer.
TEST(WrappedText, MeasuredHeightsMatchTheLayout) {
    const QString paragraph = QStringLiteral(
        "Count anything you like with a tap, keep streaks going and see a week of history at a "
        "glance.\nFEATURES\n\nCounters with goals  and  reminders\nStreaks");
    const QStringList texts{QStringLiteral("Short"), paragraph,
                            QStringLiteral("see https://example.invalid/a/very/long/address/without/spaces "
                                           "then words")};
    for (const QString& text : texts) {
        WrappedText view(text);
        view.setFont(uiFont(13));
        for (const int width : {60, 140, 310, 1200}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(text.left(12)).arg(width).toStdString());
            EXPECT_EQ(view.heightForWidth(width), laidOutHeight(text, view.font(), width));
            EXPECT_EQ(view.heightForWidth(width), laidOutHeight(text, view.font(), width));
        }
    }
}

// Assistive technology reads the whole text; Select All and Copy give it back with its line breaks.
TEST(WrappedText, SelectsAndCopiesTheText) {
    const QString text = QStringLiteral("First line\nsecond line");
    WrappedText view(text);
    view.setSelectable(true, true);
    EXPECT_EQ(view.accessibleName(), text);
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
    view.resize(200, view.heightForWidth(200));
    view.show();
    QTest::keySequence(&view, QKeySequence::SelectAll);
    EXPECT_EQ(view.selectedText(), text);
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), text);
}
