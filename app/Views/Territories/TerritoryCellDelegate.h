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
// The flags are drawn once ahead, from the first delegate made: the emoji font is looked up on a
// worker (its fallback search is shared, the rest of its loading is the main thread's own: about
// 15 ms, then about 1 ms a flag the first time), and every known territory's flag is drawn in the
// label colour a few at a time, apart, so that a first look at the table waits for none of them.
//
// Main thread (an item delegate).
#include <QStyledItemDelegate>
#include <QTimer>

namespace orv {

class TerritoryCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TerritoryCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void drawSomeFlags();

    QTimer m_flags;
    qsizetype m_nextFlag = 0;
};

}  // namespace orv
