/*
 * Looks up the dashboard's children for tests by object name and type, through one template that
 * records a test failure when nothing matches. The named accessors each fix a type and a name, so
 * a renamed part is corrected here and not in the tests. Two accessors go a step further and read
 * from the part they found: the mode control's child buttons and the content layout's bottom
 * margin. The sales offer is looked up without the check, because its absence is a valid state
 * that tests ask about.
 */
#pragma once
// The dashboard's parts as its tests reach them: by object name, each required to exist.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QToolButton>

#include "app/ViewControllers/Dashboard/DashboardSelection.h"
#include "app/ViewControllers/Dashboard/DashboardViewController.h"
#include "app/ViewControllers/Dashboard/HighlightCardEditor.h"
#include "app/Views/Common/NoticeStackView.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/SelectionActionPanel.h"

namespace orvtest::dashboard {

// The search is recursive and needs both the name and the type to match, so a part with the right
// name but another class comes back null too. A miss is recorded with EXPECT, since ASSERT cannot
// be used in a function that returns a value; the test runs on with a null pointer.
template <class T>
T* part(const QWidget& dashboard, const char* name) {
    T* found = dashboard.findChild<T*>(QString::fromLatin1(name));
    EXPECT_TRUE(found) << "no " << name;
    return found;
}

inline orv::HighlightCardsView* cards(const QWidget& d) {
    return part<orv::HighlightCardsView>(d, "dashboard.cards");
}
inline orv::HighlightCardEditor* cardEditor(const QWidget& d) {
    return part<orv::HighlightCardEditor>(d, "dashboard.cardEditor");
}
inline orv::DashboardSelection* selection(const QWidget& d) {
    return part<orv::DashboardSelection>(d, "dashboard.selection");
}
inline orv::NoticeStackView* notices(const QWidget& d) {
    return part<orv::NoticeStackView>(d, "dashboard.notices");
}
inline orv::SelectionActionPanel* actionPanel(const QWidget& d) {
    return part<orv::SelectionActionPanel>(d, "dashboard.actionPanel");
}
// The mode control's buttons, left to right.
inline QList<QAbstractButton*> modeButtons(const QWidget& d) {
    // Direct children only, so buttons nested deeper in the control are left out. Tests rely on
    // the order: index 1 is Weekly and index 2 is Monthly.
    return part<QWidget>(d, "dashboard.modeControl")
        ->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly);
}
inline QToolButton* addCardButton(const QWidget& d) {
    return part<QToolButton>(d, "dashboard.addCard");
}
inline QLabel* placeholder(const QWidget& d) {
    return part<QLabel>(d, "dashboard.placeholder");
}
inline QLabel* emptyStateLabel(const QWidget& d) {
    return part<QLabel>(d, "dashboard.emptyStateText");
}
inline QLabel* progressStatus(const QWidget& d) {
    return part<QLabel>(d, "dashboard.progressStatus");
}
inline QProgressBar* progressBar(const QWidget& d) {
    return part<QProgressBar>(d, "dashboard.progressBar");
}
inline QWidget* segmentRow(const QWidget& d) {
    return part<QWidget>(d, "dashboard.segRow");
}
inline QWidget* timelineContainer(const QWidget& d) {
    return part<QWidget>(d, "dashboard.timeline");
}
// The sales import offer of the empty state; null while none shows.
inline QWidget* salesOffer(const QWidget& d) {
    return d.findChild<QWidget*>(QStringLiteral("dashboard.salesOffer"));
}
// The room left below the content (the progress row's).
inline int contentBottomInset(const QWidget& d) {
    // Needs the content widget to have a layout. Tests see 0 here with the table at the bottom and
    // 12 with the progress row showing or without a table.
    return part<QWidget>(d, "dashboard.content")->layout()->contentsMargins().bottom();
}

}  // namespace orvtest::dashboard
