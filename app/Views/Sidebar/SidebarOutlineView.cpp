/*
 * Turns a QTreeView into a flat list that stays expanded and whose drags stay inside it.
 * setModel() listens for structural changes and expands all rows after each, moveCursor() steps
 * past rows that cannot be selected, and the three drag handlers turn away events that did not
 * start in this view. Changes of focus repaint the viewport, and changes of width lay the rows out
 * again.
 */
#include "app/Views/Sidebar/SidebarOutlineView.h"

#include <QDragEnterEvent>
#include <QHeaderView>
#include <QResizeEvent>

namespace orv {

SidebarOutlineView::SidebarOutlineView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setIndentation(0);
    setRootIsDecorated(false);
    // This stops the user from folding rows; expandAll() still works.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setUniformRowHeights(false);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setAccessibleName(QStringLiteral("App navigation"));
    setStyleSheet(QStringLiteral("QTreeView { background: transparent; border: none; outline: 0; }"));
}

void SidebarOutlineView::setModel(QAbstractItemModel* model) {
    QTreeView::setModel(model);
    if (!model) return;
    // QTreeView shows newly inserted parents collapsed, so each change of structure expands again.
    // The base class is given the model first, so its own slots run before these and already know
    // the new rows.
    const auto expandAllRows = [this] { expandAll(); };
    connect(model, &QAbstractItemModel::rowsInserted, this, expandAllRows);
    connect(model, &QAbstractItemModel::rowsMoved, this, expandAllRows);
    connect(model, &QAbstractItemModel::modelReset, this, expandAllRows);
    expandAll();
}

QModelIndex SidebarOutlineView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    QModelIndex next = QTreeView::moveCursor(action, modifiers);
    if (action != MoveUp && action != MoveDown) return next;
    // The base class moves from the current index, so the loop makes each skipped row current for
    // a moment, with NoUpdate to leave the selection alone, and then puts the start back.
    const QPersistentModelIndex start = currentIndex();
    QModelIndex previous;
    // The comparison with the previous row ends the loop at the edge. With a group in row 0 and a
    // view in row 1, Up reaches row 0, cannot go further, and the method returns row 1.
    while (next.isValid() && !(next.flags() & Qt::ItemIsSelectable) && next != previous) {
        previous = next;
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        next = QTreeView::moveCursor(action, modifiers);
    }
    selectionModel()->setCurrentIndex(start, QItemSelectionModel::NoUpdate);
    return next.isValid() && (next.flags() & Qt::ItemIsSelectable) ? next : QModelIndex(start);
}

void SidebarOutlineView::dragEnterEvent(QDragEnterEvent* event) {
    // source() is null for a drag from another application, so that is refused here too.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragEnterEvent(event);
}

void SidebarOutlineView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
}

void SidebarOutlineView::dropEvent(QDropEvent* event) {
    if (event->source() != this) {
        event->ignore();
        return;
    }
    QTreeView::dropEvent(event);
}

void SidebarOutlineView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    viewport()->update();
}

void SidebarOutlineView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

}  // namespace orv

namespace orv {

void SidebarOutlineView::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    // A change of height alone leaves the rows as they are. The delayed layout gathers several
    // resizes into one pass.
    if (event->size().width() != event->oldSize().width()) scheduleDelayedItemsLayout();
}

}  // namespace orv
