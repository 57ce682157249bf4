// What assistive tools read of pop-up buttons: their name, not their chosen item.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>

#include "app/Views/Common/ComboBoxAccessible.h"
#include "support/TestSupport.h"

namespace {

// A named pop-up reads as its name with the chosen item as its value, in step with the choice, and
// opens from its action; one without a name is named by its choice, as Qt's own reading has it. The
// name counts even when set after the pop-up was first read (its items were added before).
TEST(ComboBoxAccessible, ANamedPopUpReadsAsItsNameWithTheChoiceAsItsValue) {
    orv::ComboBoxAccessible::install();
    struct Case {
        const char* name;
        QString accessibleName;
        QString readName;
    };
    const Case cases[] = {
        {"named", "Sort by", "Sort by"},
        {"unnamed", "", "Latest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QComboBox popUp;
        popUp.addItems({"Latest", "Oldest", "Severity"});
        popUp.setAccessibleName(c.accessibleName);
        popUp.show();
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(&popUp);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->role(), QAccessible::ComboBox);
        EXPECT_EQ(read->text(QAccessible::Name), c.readName);
        EXPECT_EQ(read->text(QAccessible::Value), "Latest");
        popUp.setCurrentIndex(2);
        EXPECT_EQ(read->text(QAccessible::Value), "Severity");
        QAccessibleActionInterface* actions = read->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
        actions->doAction(QAccessibleActionInterface::showMenuAction());
        EXPECT_TRUE(orvtest::waitUntil([&] { return popUp.view()->isVisible(); }));
        EXPECT_TRUE(read->state().expanded);
        popUp.hidePopup();
    }
}

}  // namespace
