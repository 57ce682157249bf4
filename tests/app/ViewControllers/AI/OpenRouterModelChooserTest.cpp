// The OpenRouter model chooser on screen: what the keys and the mouse do in the search field and the
// list, the checkmark that stays on the model in use, and a search that finds nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/Views/AI/OpenRouterModelCell.h"
#include "support/TestSupport.h"

namespace {

using orv::AIModelChoice;
using orv::OpenRouterModelChooserViewController;
using Cell = orv::OpenRouterModelCell;

AIModelChoice model(const QString& id, const QString& name) {
    AIModelChoice choice;
    choice.id = id;
    choice.displayName = name;
    return choice;
}

const QList<AIModelChoice> kModels = {model("a/one", "One"), model("b/two", "Two"), model("c/three", "Three"),
                                      model("d/four", "Four")};

QString selectedID(const OpenRouterModelChooserViewController& chooser) {
    const QList<QListWidgetItem*> selected = chooser.list()->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(Cell::IDRole).toString();
}

QStringList checkedIDs(const OpenRouterModelChooserViewController& chooser) {
    QStringList ids;
    for (int row = 0; row < chooser.list()->count(); ++row)
        if (chooser.list()->item(row)->data(Cell::InUseRole).toBool())
            ids << chooser.list()->item(row)->data(Cell::IDRole).toString();
    return ids;
}

class OpenRouterModelChooserTest : public ::testing::Test {
protected:
    OpenRouterModelChooserTest()
        : chooser(new OpenRouterModelChooserViewController(kModels, "c/three", {"b/two"})) {
        chooser->popUp(nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(chooser));
    }
    ~OpenRouterModelChooserTest() override {
        chooser->close();
        orvtest::drainEvents();
    }
    OpenRouterModelChooserViewController* chooser;
};

// Rows: # Current, c/three, # Recently Used, b/two, # All Models, d/four, a/one.
TEST_F(OpenRouterModelChooserTest, KeysAndClicksMoveTheSelectionNotTheCheckmark) {
    QSignalSpy chosen(chooser, &OpenRouterModelChooserViewController::chosen);
    QSignalSpy cancelled(chooser, &OpenRouterModelChooserViewController::cancelled);
    EXPECT_EQ(chooser->countLabel()->text(), "4 models");
    EXPECT_TRUE(chooser->searchField()->hasFocus());
    EXPECT_EQ(selectedID(*chooser), "c/three");
    EXPECT_TRUE(chooser->useButton()->isEnabled());

    // The first Down only moves the focus to the list; then the arrows pass over the headings.
    QTest::keyClick(chooser->searchField(), Qt::Key_Down);
    EXPECT_TRUE(chooser->list()->hasFocus());
    EXPECT_EQ(selectedID(*chooser), "c/three");
    QTest::keyClick(chooser->list(), Qt::Key_Down);
    EXPECT_EQ(selectedID(*chooser), "b/two");
    QTest::keyClick(chooser->list(), Qt::Key_Down);
    EXPECT_EQ(selectedID(*chooser), "d/four");
    QTest::keyClick(chooser->list(), Qt::Key_Up);
    QTest::keyClick(chooser->list(), Qt::Key_Up);
    QTest::keyClick(chooser->list(), Qt::Key_Up);  // at the top it stays
    EXPECT_EQ(selectedID(*chooser), "c/three");

    // A click on a heading changes nothing; a click on a model selects it; the checkmark stays.
    const QRect heading = chooser->list()->visualItemRect(chooser->list()->item(4));
    QTest::mouseClick(chooser->list()->viewport(), Qt::LeftButton, {}, heading.center());
    EXPECT_EQ(selectedID(*chooser), "c/three");
    const QRect four = chooser->list()->visualItemRect(chooser->list()->item(5));
    QTest::mouseClick(chooser->list()->viewport(), Qt::LeftButton, {}, four.center());
    EXPECT_EQ(selectedID(*chooser), "d/four");
    EXPECT_EQ(checkedIDs(*chooser), QStringList{"c/three"});
    EXPECT_EQ(chooser->list()->item(1)->data(Qt::AccessibleDescriptionRole), "Selected, c/three");
    EXPECT_EQ(chooser->list()->item(4)->flags(), Qt::NoItemFlags);

    // Escape in the search field cancels (the field keeps its text); Return then chooses nothing more.
    chooser->searchField()->setFocus();
    QTest::keyClicks(chooser->searchField(), "f");
    QTest::keyClick(chooser->searchField(), Qt::Key_Escape);
    EXPECT_EQ(chooser->searchField()->text(), "f");
    EXPECT_EQ(cancelled.size(), 1);
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    EXPECT_EQ(chosen.size(), 0);
}

TEST_F(OpenRouterModelChooserTest, ReturnAndDoubleClickChooseTheSelectedModel) {
    QSignalSpy chosen(chooser, &OpenRouterModelChooserViewController::chosen);
    QTest::keyClicks(chooser->searchField(), "O");  // One, Two, Four: sorted, none in use
    EXPECT_EQ(chooser->visibleIDs(), (QStringList{"d/four", "a/one", "b/two"}));
    EXPECT_EQ(chooser->countLabel()->text(), "3 of 4");
    EXPECT_EQ(selectedID(*chooser), "d/four");
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().value<AIModelChoice>().id, "d/four");

    auto* other = new OpenRouterModelChooserViewController(kModels, "c/three", {});
    other->popUp(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(other));
    QSignalSpy doubled(other, &OpenRouterModelChooserViewController::chosen);
    const QRect one = other->list()->visualItemRect(other->list()->item(4));  // # Current, c, # All, d, a
    QTest::mouseClick(other->list()->viewport(), Qt::LeftButton, {}, one.center());
    QTest::mouseDClick(other->list()->viewport(), Qt::LeftButton, {}, one.center());
    ASSERT_EQ(doubled.size(), 1);
    EXPECT_EQ(doubled.first().first().value<AIModelChoice>().id, "a/one");
    other->close();
}

TEST_F(OpenRouterModelChooserTest, ASearchWithoutMatchesSelectsNothing) {
    QSignalSpy chosen(chooser, &OpenRouterModelChooserViewController::chosen);
    QTest::keyClicks(chooser->searchField(), "zzz");
    EXPECT_EQ(chooser->list()->count(), 0);
    EXPECT_EQ(chooser->countLabel()->text(), "0 of 4");
    EXPECT_FALSE(chooser->useButton()->isEnabled());
    // Down has nothing to go to: the field keeps the focus; Return chooses nothing.
    QTest::keyClick(chooser->searchField(), Qt::Key_Down);
    EXPECT_TRUE(chooser->searchField()->hasFocus());
    QTest::keyClick(chooser->searchField(), Qt::Key_Return);
    chooser->choose();
    EXPECT_EQ(chosen.size(), 0);
    chooser->searchField()->clear();
    EXPECT_EQ(selectedID(*chooser), "c/three");
    EXPECT_TRUE(chooser->useButton()->isEnabled());
}

}  // namespace
