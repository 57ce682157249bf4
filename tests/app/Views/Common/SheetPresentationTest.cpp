// How every sheet is shown: over its window, centred on it, grown to its content.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SheetPresentation.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

using orv::SheetPresentation;

// A sheet whose page scrolls: a column of `lines` labels in a scroll area.
struct ScrollingSheet {
    explicit ScrollingSheet(int lines) {
        sheet = new QDialog;
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea(sheet);
        area->setWidgetResizable(true);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* page = new QWidget;
        column = new QVBoxLayout(page);
        for (int line = 0; line < lines; ++line) addLine();
        area->setWidget(page);
        layout->addWidget(area);
    }
    void addLine() { column->addWidget(new QLabel(QStringLiteral("A line of the sheet's page"))); }

    QPointer<QDialog> sheet;
    QScrollArea* area = nullptr;
    QVBoxLayout* column = nullptr;
};

// A sheet that grows to its content as it opens, or once it shows, stays centred over its window,
// wherever that window is: its frame grows about the window-centred one.
TEST(SheetPresentation, GrowsAboutTheFrameCentredOverItsWindow) {
    QWidget window;
    window.setGeometry(QRect(250, 110, 500, 440));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = window.geometry().center();
    struct Case {
        const char* name;
        bool fixedHeight;
        int linesAfterShowing;
    };
    const Case cases[] = {
        {"fixed height, grown as it opens", true, 0},
        {"free height, grown as it opens", false, 0},
        {"fixed height, grown again once shown", true, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollingSheet made(14);
        QDialog& sheet = *made.sheet;
        if (c.fixedHeight)
            sheet.setFixedSize(320, 180);
        else
            sheet.resize(320, 180);
        SheetPresentation::open(sheet, &window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        for (int line = 0; line < c.linesAfterShowing; ++line) made.addLine();
        ASSERT_TRUE(waitUntil([&] { return made.area->verticalScrollBar()->maximum() == 0; }))
            << sheet.height();
        drainEvents();
        EXPECT_GT(sheet.height(), 180);
        EXPECT_LE(std::abs(sheet.frameGeometry().center().x() - centre.x()), 1)
            << sheet.frameGeometry().x() << "," << sheet.frameGeometry().y();
        EXPECT_LE(std::abs(sheet.frameGeometry().center().y() - centre.y()), 1)
            << sheet.frameGeometry().x() << "," << sheet.frameGeometry().y() << " " << sheet.height();
        sheet.close();
        drainEvents();
    }
}

// A sheet has its window's appearance: light over a window that keeps the light one (onboarding)
// while the application is dark, and the application's, switched live, over any other window.
TEST(SheetPresentation, TakesItsWindowsAppearance) {
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    QApplication::setPalette(orv::ColorRoles::palette(orv::Appearance::dark));
    QWidget alwaysLight;
    alwaysLight.setPalette(orv::ColorRoles::palette(orv::Appearance::light));
    QWidget ordinary;
    for (QWidget* window : {&alwaysLight, &ordinary}) {
        window->setGeometry(QRect(100, 100, 500, 400));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    ScrollingSheet overLight(1), overOrdinary(1);
    SheetPresentation::open(*overLight.sheet, &alwaysLight);
    SheetPresentation::open(*overOrdinary.sheet, &ordinary);
    drainEvents();
    EXPECT_EQ(orv::ColorRoles::appearanceOf(overLight.sheet), orv::Appearance::light);
    EXPECT_EQ(orv::ColorRoles::appearanceOf(overOrdinary.sheet), orv::Appearance::dark);
    QApplication::setPalette(orv::ColorRoles::palette(orv::Appearance::light));
    drainEvents();
    EXPECT_EQ(orv::ColorRoles::appearanceOf(overOrdinary.sheet), orv::Appearance::light);
    QApplication::setPalette(orv::ColorRoles::palette(orv::Appearance::dark));
    drainEvents();
    EXPECT_EQ(orv::ColorRoles::appearanceOf(overLight.sheet), orv::Appearance::light);
    EXPECT_EQ(orv::ColorRoles::appearanceOf(overOrdinary.sheet), orv::Appearance::dark);
    delete overLight.sheet;
    delete overOrdinary.sheet;
}

}  // namespace
}  // namespace orvtest
