// Layout constraints as the helpers make them (their signs above all) and as AnchorLayout applies them,
// the range helpers, and the text, item-view and menu helpers on real widgets.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTextEdit>

#include "support/TestSupport.h"
#include "utils/ValueHelpers.h"
#include "utils/ui/AnchorLayout.h"
#include "utils/ui/LayoutAnchors.h"
#include "utils/ui/ViewHelpers.h"

namespace {

using Attribute = qsw::LayoutConstraint::Attribute;

struct Made {
    Attribute attribute;
    double constant;
    bool operator==(const Made&) const = default;
};

// Lists what the view itself keeps, in the order installedOn returns it, so the comparisons below
// also check order. Inactive constraints are listed too; a constraint whose first item is another
// widget is not.
QList<Made> madeOn(QWidget* view) {
    QList<Made> made;
    for (const qsw::LayoutConstraintRef& constraint : qsw::LayoutConstraint::installedOn(view))
        made.append({constraint->firstAttribute(), constraint->constant()});
    return made;
}

TEST(LayoutAnchorsTest, EdgeHelpersMakeTheirSigns) {
    // QMarginsF takes left, top, right, bottom, and the helpers negate right and bottom so that a
    // positive margin insets: (20, 10, 40, 30) gives right -40 and bottom -30. EdgeConstants keeps
    // its signs, so {10, 20, 30, 40} gives top 10, left 20, bottom 30, right 40. The last two rows
    // pass further true flags and expect the view to keep nothing.
    const std::vector<std::pair<std::function<void(QWidget*, QWidget*)>, QList<Made>>> cases = {
        {[](QWidget* view, QWidget* parent) { qsw::pinEdges(view, parent, QMarginsF(20, 10, 40, 30)); },
         {{Attribute::left, 20}, {Attribute::right, -40}, {Attribute::bottom, -30}, {Attribute::top, 10}}},
        {[](QWidget* view, QWidget* parent) {
             qsw::pinEdges(view, parent, qsw::EdgeConstants{10, 20, 30, 40});
         },
         {{Attribute::left, 20}, {Attribute::right, 40}, {Attribute::bottom, 30}, {Attribute::top, 10}}},
        {[](QWidget* view, QWidget*) { qsw::pinEdgesToSuperview(view, 5); },
         {{Attribute::left, 5}, {Attribute::right, -5}, {Attribute::bottom, -5}, {Attribute::top, 5}}},
        {[](QWidget* view, QWidget*) { qsw::pinRightToSuperview(view, 12); }, {{Attribute::right, -12}}},
        {[](QWidget* view, QWidget*) { qsw::pinBottomToSuperview(view, 3); }, {{Attribute::bottom, -3}}},
        {[](QWidget* view, QWidget*) { qsw::pinTrailingToSuperview(view, 2); }, {{Attribute::trailing, -2}}},
        {[](QWidget* view, QWidget*) { qsw::pinLeadingToSuperview(view, 2); }, {{Attribute::leading, 2}}},
        {[](QWidget* view, QWidget* parent) { qsw::pinEdges(view, parent, QMarginsF(1, 1, 1, 1), true); },
         {}},
        {[](QWidget* view, QWidget*) { qsw::pinTopToSuperview(view, 4, true, true); }, {}},
    };
    // Each row needs a new view, since constraints add up on a widget and the lists must match in
    // full.
    for (const auto& [make, expected] : cases) {
        QWidget parent;
        auto* view = new QWidget(&parent);
        make(view, &parent);
        EXPECT_EQ(madeOn(view), expected);
    }
    // A relation to a sibling is kept by the sibling, its first item.
    QWidget parent;
    auto* view = new QWidget(&parent);
    auto* other = new QWidget(&parent);
    // below means top(view) = bottom(other) + 8. With other as the first item this becomes
    // bottom(other) = top(view) - 8, hence the negative constant; after turns into trailing(other)
    // = leading(view) - 6 in the same way.
    qsw::below(view, other, 8);
    qsw::after(view, other, 6);
    EXPECT_EQ(madeOn(other), (QList<Made>{{Attribute::bottom, -8}, {Attribute::trailing, -6}}));
    EXPECT_TRUE(madeOn(view).isEmpty());
    // Inactive constraints are made all the same.
    qsw::pinEdgesToSuperview(view, 0, false, false);
    for (const auto& constraint : qsw::LayoutConstraint::installedOn(view))
        EXPECT_FALSE(constraint->isActive());
}

// Each relation helper as the row it makes, read back as "first = second × m + k": which widget is the
// first item (the one that keeps it), which sides, and the sign of the constant.
TEST(LayoutAnchorsTest, RelationHelpersMakeTheirRows) {
    using Make = std::function<qsw::LayoutConstraintRef(QWidget * view, QWidget * other, bool active)>;
    struct Case {
        Make make;
        const char* made;
    };
    // The centre helpers keep view as the first item; the rest make other the first item, so solve
    // the row for view to see where it goes. With 3, before gives trailing(view) = leading(other)
    // - 3, a gap, while trailingPastLeading gives trailing(view) = leading(other) + 3, an overlap.
    // alignTop puts view 3 above other's top, but alignLeading puts it 3 past other's leading
    // side.
    const Case cases[] = {
        {[](QWidget* v, QWidget*, bool a) { return qsw::centerXInSuperview(v, 3, a); },
         "centerX(view) = centerX(parent) × 1 + 3"},
        {[](QWidget* v, QWidget*, bool a) { return qsw::centerYInSuperview(v, 3, a); },
         "centerY(view) = centerY(parent) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::centerX(v, o, 3, a); },
         "centerX(view) = centerX(other) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::above(v, o, 3, a); },
         "top(other) = bottom(view) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::below(v, o, 3, a); },
         "bottom(other) = top(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::before(v, o, 3, a); },
         "leading(other) = trailing(view) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::after(v, o, 3, a); },
         "trailing(other) = leading(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::trailingPastLeading(v, o, 3, a); },
         "leading(other) = trailing(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::rightOf(v, o, 3, a); },
         "right(other) = left(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::alignTop(v, o, 3, a); },
         "top(other) = top(view) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::alignBottom(v, o, 3, a); },
         "bottom(other) = bottom(view) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::alignLeading(v, o, 3, a); },
         "leading(other) = leading(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::alignTrailing(v, o, 3, a); },
         "trailing(other) = trailing(view) × 1 + -3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::matchWidth(v, o, 3, a); },
         "width(other) = width(view) × 1 + 3"},
        {[](QWidget* v, QWidget* o, bool a) { return qsw::matchHeight(v, o, 3, a); },
         "height(other) = height(view) × 1 + 3"},
    };
    for (const bool active : {true, false}) {
        for (const Case& row : cases) {
            QWidget parent;
            // description() prints object names, so all three widgets need one before the text is
            // compared.
            parent.setObjectName("parent");
            auto* view = qsw::usingAutoLayout(new QWidget(&parent));
            view->setObjectName("view");
            auto* other = new QWidget(&parent);
            other->setObjectName("other");
            const qsw::LayoutConstraintRef made = row.make(view, other, active);
            EXPECT_EQ(made->description(), QString::fromUtf8(row.made));
            EXPECT_EQ(made->isActive(), active) << row.made;
            EXPECT_TRUE(qsw::LayoutConstraint::installedOn(made->firstItem()).contains(made)) << row.made;
        }
    }

    QWidget parent;
    parent.setObjectName("parent");
    auto* view = qsw::usingAutoLayout(new QWidget(&parent));
    view->setObjectName("view");
    auto* other = new QWidget(&parent);
    other->setObjectName("other");
    const qsw::LayoutConstraintRef lowered = qsw::centerYInSuperview(view, qsw::Multiplier{0.5});
    EXPECT_EQ(lowered->description(), "centerY(view) = centerY(parent) × 0.5 + 0");
    EXPECT_TRUE(lowered->isActive());
    // Unlike matchWidth and matchHeight, matchSize makes view the first item, so both rows are
    // found on view. The centring constraint is kept there too and has to be left out; the " off"
    // suffix makes an inactive one fail the comparison.
    qsw::matchSize(view, other);
    QStringList sized;
    for (const qsw::LayoutConstraintRef& constraint : qsw::LayoutConstraint::installedOn(view))
        if (constraint != lowered)
            sized << constraint->description() + (constraint->isActive() ? "" : " off");
    EXPECT_EQ(sized,
              (QStringList{"height(view) = height(other) × 1 + 0", "width(view) = width(other) × 1 + 0"}));
}

// The relations as AnchorLayout applies them: a caption under a picture, a badge left of it, a frame
// around it.
TEST(AnchorLayoutTest, RelationsPlaceSiblings) {
    QWidget parent;
    parent.resize(300, 200);
    auto* layout = new qsw::AnchorLayout(&parent);
    auto* picture = qsw::usingAutoLayout(new QWidget(&parent));
    auto* caption = qsw::usingAutoLayout(new QWidget(&parent));
    auto* badge = qsw::usingAutoLayout(new QWidget(&parent));
    auto* frame = qsw::usingAutoLayout(new QWidget(&parent));
    qsw::constrainWidth(picture, 100);
    qsw::constrainHeight(picture, 60);
    qsw::centerXInSuperview(picture);
    qsw::centerYInSuperview(picture, qsw::Multiplier{0.5});  // its centre a quarter of the way down
    qsw::above(picture, caption, 4);
    qsw::alignLeading(picture, caption);
    qsw::matchWidth(picture, caption, -20);
    qsw::constrainHeight(caption, 14);
    qsw::rightOf(picture, badge, 6);
    qsw::alignTop(picture, badge, 2);
    qsw::constrainWidth(badge, 10);
    qsw::constrainHeight(badge, 10);
    qsw::centerX(frame, picture);
    qsw::centerY(frame, picture);
    qsw::matchHeight(picture, frame, 8);
    qsw::matchWidth(picture, frame, 8);
    // The parent is never shown, so the layout is run by hand.
    layout->setGeometry(parent.rect());
    // The picture's centre is at x 150 and y 100 × 0.5 = 50, so it starts at (100, 20). The
    // caption's top is 80 + 4 = 84 and its width 100 - 20 = 80. The badge's right edge is 100 - 6
    // = 94, so its left is 84, and its top is 20 + 2 = 22. The frame is 108 by 68 around the
    // picture's centre, so it starts at (150 - 54, 50 - 34) = (96, 16).
    EXPECT_EQ(picture->geometry(), QRect(100, 20, 100, 60));
    EXPECT_EQ(caption->geometry(), QRect(100, 84, 80, 14));
    EXPECT_EQ(badge->geometry(), QRect(84, 22, 10, 10));
    EXPECT_EQ(frame->geometry(), QRect(96, 16, 108, 68));
}

TEST(LayoutAnchorsTest, AWidgetPlacedByHandGetsTheWarningAndItsConstraints) {
    QWidget parent;
    auto* view = new QWidget(&parent);
    orvtest::StderrCapture warned;
    qsw::constrainWidth(view, 10);
    qsw::pinEdgesToSuperview(view);  // checks twice
    const QString text = warned.text();
    // One warning from constrainWidth and two from pinEdgesToSuperview make 3. The width and the
    // four edges make 5 constraints, so the warning does not stop them from being installed.
    EXPECT_EQ(
        text.count("translatesAutoresizingMaskIntoConstraints set yet is trying to do autolayout stuff."), 3);
    EXPECT_EQ(qsw::LayoutConstraint::installedOn(view).size(), 5);

    orvtest::StderrCapture quiet;
    qsw::constrainHeight(qsw::usingAutoLayout(view), 10);
    EXPECT_FALSE(quiet.text().contains("Warning"));
}

TEST(AnchorLayoutTest, AppliesActiveConstraintsInOrder) {
    QWidget parent;
    parent.resize(300, 200);
    auto* layout = new qsw::AnchorLayout(&parent);
    auto* badge = qsw::usingAutoLayout(new QWidget(&parent));
    auto* label = qsw::usingAutoLayout(new QWidget(&parent));
    auto* square = qsw::usingAutoLayout(new QWidget(&parent));
    auto* untouched = new QWidget(&parent);
    untouched->setGeometry(5, 6, 7, 8);

    qsw::constrainWidth(badge, 22);
    qsw::constrainHeight(badge, 20);
    qsw::pinRightToSuperview(badge, 12);
    qsw::pinTopToSuperview(badge, 16);
    // The label runs from the left edge to 8 before the badge, centred on it.
    qsw::pinLeftToSuperview(label, 10);
    qsw::after(badge, label, 8);
    qsw::centerY(label, badge);
    qsw::constrainHeight(label, 14);
    // A square as wide as it is high, in the bottom left corner.
    qsw::constrainHeight(square, 40);
    qsw::constrainAspectRatio(square, 1);
    qsw::pinLeftToSuperview(square, 0);
    qsw::pinBottomToSuperview(square, 0);
    // Made inactive and kept in a variable, so the first pass ignores it and it can be switched on
    // later.
    const auto hidden = qsw::centerXInSuperview(square, 0, false);

    layout->setGeometry(parent.rect());
    // Badge: its right edge is 300 - 12 = 288, less 22 gives 266. Label: from 10 to 266 - 8 = 258
    // is 248 wide, and the badge's centre 26 less half of 14 gives 19. Square: 200 - 40 = 160.
    EXPECT_EQ(badge->geometry(), QRect(266, 16, 22, 20));
    EXPECT_EQ(label->geometry(), QRect(10, 19, 248, 14));
    EXPECT_EQ(square->geometry(), QRect(0, 160, 40, 40));
    EXPECT_EQ(untouched->geometry(), QRect(5, 6, 7, 8));

    // Centring the square contradicts its left edge and width: skipped, with a line.
    orvtest::StderrCapture skipped;
    // In the 400 wide parent the centre would have to be at 200, while left 0 and width 40 put it
    // at 20. The earlier constraints win and the square stays, but the badge must still follow the
    // new right edge: 400 - 12 - 22 = 366.
    hidden->setActive(true);
    parent.resize(400, 200);
    layout->setGeometry(parent.rect());
    EXPECT_EQ(badge->geometry(), QRect(366, 16, 22, 20));
    EXPECT_EQ(square->geometry(), QRect(0, 160, 40, 40));
    EXPECT_TRUE(skipped.text().contains("*** Unable to satisfy constraint")) << skipped.text().toStdString();

    // Right to left: leading and trailing swap sides.
    QWidget mirrored;
    mirrored.setLayoutDirection(Qt::RightToLeft);
    mirrored.resize(100, 50);
    auto* mirroredLayout = new qsw::AnchorLayout(&mirrored);
    auto* chip = qsw::usingAutoLayout(new QWidget(&mirrored));
    qsw::constrainWidth(chip, 10);
    qsw::pinLeadingToSuperview(chip, 4);
    mirroredLayout->setGeometry(mirrored.rect());
    // Leading is the right side here, so the chip ends at 100 - 4 = 96. QRect::right() is left +
    // width - 1, hence the + 1.
    EXPECT_EQ(chip->geometry().right() + 1, 96);
}

TEST(RangeHelpersTest, MapRangeAndClampKeepTheirArgumentOrder) {
    // The input range comes first, then the output range, then the value: 5 is halfway from 0 to
    // 10, so 150. Values outside the input range stop at the nearer output bound.
    EXPECT_EQ(qsw::mapRange(0.0, 10.0, 100.0, 200.0, 5.0), 150.0);
    EXPECT_EQ(qsw::mapRange(0.0, 10.0, 100.0, 200.0, 20.0), 200.0);
    EXPECT_EQ(qsw::mapRange(0.0, 10.0, 100.0, 200.0, -5.0), 100.0);
    // A falling output range is not interpolated: 5 would lie at 150, but the first output bound
    // comes back for all three values.
    for (double value : {-5.0, 5.0, 20.0}) EXPECT_EQ(qsw::mapRange(0.0, 10.0, 200.0, 100.0, value), 200.0);
    EXPECT_EQ(qsw::clamp(5, 10, 1), 5);  // low above high: low
    EXPECT_EQ(qsw::clamp(1, 10, 5), 5);
    EXPECT_EQ(qsw::clamped(0, 1, 5), 1);
}

TEST(ViewHelpersTest, TheWordAtTheCaret) {
    const QString text = QStringLiteral("foo bar");
    // Ranges are location and length. A caret at the end of a word gives that word, so {3, 0}
    // gives "foo". Inside a word, as at 5, or at the start of the text the caret comes back
    // unchanged, and so does a selection with a length.
    const std::vector<std::pair<qsw::TextRange, qsw::TextRange>> cases = {
        {{3, 0}, {0, 3}}, {{7, 0}, {4, 3}}, {{5, 0}, {5, 0}}, {{0, 0}, {0, 0}}, {{1, 4}, {1, 4}},
    };
    for (const auto& [selection, expected] : cases)
        EXPECT_EQ(qsw::insertionWordRange(text, selection), expected) << selection.location;
    // U+FFFC is the character Qt puts in a document for an embedded object. It ends the word, so
    // the caret at 4 gives only "bc".
    EXPECT_EQ(qsw::insertionWordRange(QStringLiteral("a\uFFFCbc"), {4, 0}), (qsw::TextRange{2, 2}));

    QTextEdit edit;
    edit.resize(300, 100);
    edit.setPlainText(text);
    edit.show();  // a text edit lays its document out once shown
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(3);
    edit.setTextCursor(cursor);
    EXPECT_EQ(qsw::insertionWordRange(&edit), (qsw::TextRange{0, 3}));
    const std::optional<QRectF> word = qsw::insertionWordRect(&edit);
    const std::optional<QRectF> wider = qsw::rectForCharacterRange(&edit, {0, 7});
    ASSERT_TRUE(word && wider);
    EXPECT_GT(word->width(), 0);
    EXPECT_LT(word->width(), wider->width());
    EXPECT_EQ(word->top(), wider->top());
    // 5 + 9 runs past the 7 characters, and the answer is no rectangle rather than a shortened
    // one.
    EXPECT_FALSE(qsw::rectForCharacterRange(&edit, {5, 9}).has_value());
    // Selects "bar" with the anchor at 4. It ends where the range {0, 7} ends, so both rectangles
    // share their right edge.
    cursor.setPosition(4);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    EXPECT_EQ(qsw::selectionRect(&edit).right(), wider->right());
    EXPECT_FALSE(qsw::usesTextKit2(&edit));
    EXPECT_EQ(qsw::titlebarVisualEffectView(&edit), nullptr);

    QTextDocument document(text);
    EXPECT_EQ(qsw::textRange(&document, 4, 3)->selectedText(), "bar");
    EXPECT_FALSE(qsw::textRange(&document, 8, 0).has_value());
}

TEST(ViewHelpersTest, ShownRowsCellWidgetsAndMenuItems) {
    QStandardItemModel model(100, 2);
    QTableView table;
    table.setModel(&model);
    table.resize(200, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // The row under the viewport's last pixel may be cut off and still counts as visible. rowAt
    // returns -1 where there is no row, which the next check rules out.
    const int last = table.rowAt(table.viewport()->height() - 1);
    ASSERT_GT(last, 0);
    EXPECT_FALSE(qsw::isRowVisible(&table, -1));
    EXPECT_TRUE(qsw::isRowVisible(&table, 0));
    EXPECT_TRUE(qsw::isRowVisible(&table, last));
    EXPECT_FALSE(qsw::isRowVisible(&table, last + 1));

    auto* first = new QWidget;
    auto* far = new QWidget;
    // The table takes ownership of both widgets. Row 90 is far below the rows that fit in 200
    // pixels, so only the first widget is expected.
    table.setIndexWidget(model.index(1, 1), first);
    table.setIndexWidget(model.index(90, 0), far);
    EXPECT_EQ(qsw::visibleCellViews(&table), QList<QWidget*>{first});

    QMenu menu;
    EXPECT_EQ(qsw::menuItem(&menu, "share"), nullptr);
    menu.addAction("Unnamed");
    QAction* one = menu.addAction("One");
    one->setObjectName("share");
    // A second item with the same name: the lookup must return the one added first.
    menu.addAction("Two")->setObjectName("share");
    EXPECT_EQ(qsw::menuItem(&menu, "share"), one);
    EXPECT_EQ(qsw::menuItem(&menu, ""), nullptr);
}

}  // namespace
