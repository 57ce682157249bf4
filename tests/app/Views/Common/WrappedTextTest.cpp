#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappedText.h"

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

// With a paragraph spacing each line stands as a column of one view per line would: the same height
// and the same pixels at any width, formats and all; selecting all still gives the whole text.
TEST(WrappedText, ParagraphsStandAsAColumnOfOneViewPerLine) {
    const QStringList lines{QStringLiteral("Filters for every light, from golden hour to neon nights."),
                            QStringLiteral("…"), QStringLiteral("Frames,  borders and collages."), QString(),
                            QStringLiteral("Share to any app, or print at home.")};
    const QString text = lines.join(QLatin1Char('\n'));
    // A marked word in the first line and one across the third line's end into the fourth.
    QTextLayout::FormatRange marked;
    marked.start = 12;
    marked.length = 5;
    marked.format.setBackground(QColor(80, 200, 120, 64));
    QTextLayout::FormatRange across = marked;
    across.start = int(text.indexOf(QStringLiteral("collages")));
    across.length = 10;
    across.format.setFontStrikeOut(true);
    WrappedText column(text, {marked, across});
    column.setFont(uiFont(13));
    column.setParagraphSpacing(6);

    QWidget separate;
    auto* layout = new QVBoxLayout(&separate);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    int start = 0;
    for (const QString& line : lines) {
        QList<QTextLayout::FormatRange> own;
        for (QTextLayout::FormatRange range : {marked, across}) {
            const int from = std::max(range.start, start),
                      to = std::min(range.start + range.length, start + int(line.size()));
            if (to <= from) continue;
            range.start = from - start;
            range.length = to - from;
            own.append(range);
        }
        auto* view = new WrappedText(line, own);
        view->setFont(uiFont(13));
        layout->addWidget(view);
        start += int(line.size()) + 1;
    }
    for (const int width : {90, 210, 600}) {
        SCOPED_TRACE(width);
        const int height = separate.heightForWidth(width);
        ASSERT_EQ(column.heightForWidth(width), height);
        separate.resize(width, height);
        layout->activate();
        column.resize(width, height);
        QImage one(width, height, QImage::Format_ARGB32_Premultiplied), other = one;
        one.fill(Qt::white);
        other.fill(Qt::white);
        separate.render(&one);
        column.render(&other);
        EXPECT_EQ(one, other);
    }
    column.setSelectable(true, true);
    column.show();
    QTest::keySequence(&column, QKeySequence::SelectAll);
    EXPECT_EQ(column.selectedText(), text);
}
