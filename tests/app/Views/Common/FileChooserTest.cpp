// The key chooser as Qt's own dialog shows it where the desktop has none (the offscreen platform has
// none, as a bare X session): light over onboarding's light window and its sheets while the
// application is dark, wide enough for the file names, its size and kind columns as wide as what
// they show.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FileChooser.h"
#include "app/Views/Common/SheetPresentation.h"
#include "support/TestSupport.h"

namespace {

using orv::Appearance;
using orv::ColorRoles;

TEST(FileChooser, QtsOwnDialogTakesItsWindowsLookAndFitsItsColumns) {
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(ColorRoles::palette(Appearance::dark));
    orvtest::TempDir downloads;
    orvtest::writeFile(downloads.file("AuthKey_2X9R4HXF34.p8"), QByteArray(241, 'k'));
    orvtest::writeFile(downloads.file("SubscriptionKey_2X9R4HXF34.p8"), QByteArray(241, 'k'));
    const orvtest::ScopedEnv folder("XDG_DOWNLOAD_DIR", downloads.path().toLocal8Bit());

    // Onboarding's window is light by its own palette; its sheets take theirs from it.
    QWidget window;
    window.setPalette(ColorRoles::palette(Appearance::light));
    window.resize(700, 560);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QDialog sheet(&window);
    orv::SheetPresentation::attach(sheet, &window);
    sheet.resize(600, 500);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_EQ(ColorRoles::appearanceOf(&sheet), Appearance::light);

    for (QWidget* over : {&window, static_cast<QWidget*>(&sheet)}) {
        SCOPED_TRACE(over == &window ? "over the window" : "over its sheet");
        // The chooser the account sheets open, looked at while it is up, then cancelled.
        bool looked = false;
        QTimer::singleShot(0, over, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            const auto cancel = qScopeGuard([&] {
                if (dialog) dialog->reject();
            });
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Choose the Admin key file");
            EXPECT_EQ(ColorRoles::appearanceOf(dialog), Appearance::light)
                << "the window's, not the application's";
            auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(tree);
            EXPECT_EQ(ColorRoles::appearanceOf(tree->viewport()), Appearance::light);
            // Its first size leaves the names room, within its screen.
            EXPECT_GE(dialog->width(), std::min(orv::FileChooser::minimumWidth,
                                                int(dialog->screen()->availableGeometry().width() * 0.9)));
            ASSERT_TRUE(orvtest::waitUntil([&] { return tree->model()->rowCount(tree->rootIndex()) == 2; }));
            orvtest::drainEvents();
            QHeaderView* header = tree->header();
            const QAbstractItemView* view = tree;  // what each column's cells need
            for (int column = 1; column < header->count(); ++column) {
                if (header->isSectionHidden(column)) continue;
                EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column))
                    << "column " << column << " cuts what it shows";
            }
            const int name = view->sizeHintForColumn(0);
            EXPECT_GE(header->sectionSize(0), std::min(name, 240)) << "the names keep room";
            looked = true;
        });
        EXPECT_FALSE(orv::SetupSheetParts::chooseKeyFile(over, "Choose the Admin key file"));
        EXPECT_TRUE(looked);
    }
}

}  // namespace
