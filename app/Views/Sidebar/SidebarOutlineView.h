#pragma once
// The tree of the selected app's views in the sidebar: no platform disclosure, no indentation, rows
// drawn by NavigationCellDelegate, every group row kept expanded (the arrow keys pass over them) (a collapsed
// group has no child rows in the model). Views are dragged only within this tree: drops from anywhere else
// are refused.
//
// Main thread.
#include <QTreeView>

namespace orv {

class SidebarOutlineView : public QTreeView {
    Q_OBJECT
public:
    explicit SidebarOutlineView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

protected:
    // Up and down skip the group rows, which cannot be selected.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Row heights follow the width (a long badge takes two lines).
    void resizeEvent(QResizeEvent* event) override;
};

}  // namespace orv
