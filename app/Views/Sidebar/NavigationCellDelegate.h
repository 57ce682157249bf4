#pragma once
// Draws the rows of the sidebar's tree of views. Group rows (30 high): the group's title and, while
// the pointer is over a collapsible group, a small triangle that turns (0.16 s) between pointing right
// (collapsed) and down (expanded); a click anywhere on the row reports toggleRequested, and the owner
// turns the triangle to the new state (setExpanded). View
// rows (32 high, 48 with a date badge for graphs and comparisons, one line more when a comparison's
// badge takes two lines): the view's symbol, its title, the
// badge, the Insights dot, and in the symbol's place while the pointer is over a closeable row a
// close button (Shift-click closes all of the app's views). Rows sit 4 apart.
//
// Main thread.
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QVariantAnimation;

namespace orv {

class NavigationCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int groupRowHeight = 30;
    static constexpr int rowHeight = 32;
    static constexpr int badgeRowHeight = 48;
    static constexpr int rowSpacing = 4;
    static constexpr int disclosureMs = 160;

    explicit NavigationCellDelegate(QAbstractItemView* view);

    // Turns a group's triangle to a state (the sidebar's rebuilds set it without animation).
    void setExpanded(const QString& group, bool expanded, bool animated);
    // The triangle's angle in degrees: 90 expanded (down), 0 collapsed (right).
    double disclosureAngle(const QString& group) const;
    void setReducesMotion(bool reduces) { m_reducesMotion = reduces; }

    // The height of a row (without the spacing) for a view with or without a badge, and for a group;
    // a badge of two lines adds one line.
    static int height(bool isGroup, bool hasBadge);
    // The badge's lines in a row whose text may be `textWidth` wide: one, or a comparison's two ranges
    // on a line each when they do not fit side by side.
    static QStringList badgeLines(const QString& subtitle, int textWidth);
    // Where the close button sits in a row's rectangle.
    static QRect closeRect(const QRect& row);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    // Over a close button: "Close view (Shift-click to close this app’s views)".
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // A click on a collapsible group row (the group's raw value).
    void toggleRequested(const QString& group);
    // The close button of a view row: its id and whether Shift was held.
    void closeRequested(const QString& id, bool all);

private:
    struct Disclosure {
        double angle = 90;
        QPointer<QVariantAnimation> animation;
    };
    void paintGroup(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void paintView(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

    QPointer<QAbstractItemView> m_view;
    mutable QHash<QString, Disclosure> m_disclosures;
    bool m_reducesMotion = false;
};

}  // namespace orv
