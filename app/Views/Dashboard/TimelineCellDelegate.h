#pragma once
// Paints the timeline table's cells. The period column: the row's label (12.5 points, medium), its second
// line (partial periods, an event interval's range) in the secondary colour, and one line per event
// (a 7-pixel rounded square in the event's colour and its label); by event, a coloured pill with the
// event's type before the label. Metric columns: the figure right-aligned in digits of equal width,
// the placeholder dash in the tertiary colour. No selection highlight and no focus frame: the view
// tints selected runs itself.
#include <QStyledItemDelegate>

namespace orv {

class TimelineTableModel;

class TimelineCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TimelineCellDelegate(QObject* parent = nullptr);

    // Half of the 12-pixel gap between cells, on either side of a cell's content.
    static constexpr int horizontalInset = 6;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The by-event pill of a tag text: its size in logical pixels.
    static QSize tagSize(const QString& text);
    // The width a column needs to show every row's content whole, insets included. The widest
    // figures are found by their length, the period column's widest lines by their summed advances
    // (TextFit::widest), so only a few texts of each column are measured whole.
    static int contentWidth(const TimelineTableModel& model, int column);
};

}  // namespace orv
