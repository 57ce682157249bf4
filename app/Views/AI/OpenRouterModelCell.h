#pragma once
// Draws the rows of the OpenRouter model chooser's list. A heading row (at least 25 high): its text in
// the small semibold font and the secondary colour, 4 in from the leading edge and 3 above the bottom,
// so it sits low over its group. A model row (at least 44 high): a 14-point checkmark in the accent
// colour 5 in from the leading edge on the model in use (not on the selected row), then 7 further on
// the model's name above its id (small fixed-pitch, secondary colour), the two lines centred
// vertically, 6 short of the trailing edge; a name too long is cut at its end, an id in its middle.
// Rows grow with the desktop's font so that neither line is clipped.
//
// The list's items carry what is drawn in the roles below. Main thread.
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace orv {

class OpenRouterModelCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    enum Role {
        // The model's id (a string); absent on a heading.
        IDRole = Qt::UserRole + 1,
        // True on a heading row.
        HeadingRole,
        // True on the model in use: it carries the checkmark.
        InUseRole,
    };
    static constexpr int headingHeight = 25;
    static constexpr int modelHeight = 44;
    static constexpr int checkmarkSize = 14;

    explicit OpenRouterModelCell(QAbstractItemView* view);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    QPointer<QAbstractItemView> m_view;
};

}  // namespace orv
