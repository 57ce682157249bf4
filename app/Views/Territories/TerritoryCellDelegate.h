#pragma once
// The cells of the Territories table: texts in the body font, inset 2 points, in the label colour,
// secondary, green or red as the model's tone role says.
//
// A territory's cell (its flag and name) is drawn once into a pixmap and copied at later paints: a
// flag is a colour glyph scaled down from the emoji font's bitmap at every draw, which made the
// territory column most of a paint of the table. The pixmap is the style's own drawing of the text
// over a transparent ground, kept in the application's pixmap cache under everything that shapes it
// (the text, the cell's size, the font, the colour, the alignment and the device pixel ratio), so a
// palette switched live, a resized column or a new report draws anew. The cell's background,
// selection and focus are drawn by the style at every paint, as for any cell.
//
// Main thread (an item delegate).
#include <QStyledItemDelegate>

namespace orv {

class TerritoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace orv
