#pragma once
// A table that paints its own alternating row background: every odd row in the second colour of the
// palette's pair (base, alternate base), and below the last row, down to the bottom of what is
// visible, virtual rows of the same pitch continuing the parity, so a short table still looks like a
// striped list that fills its scroll area. The colours are read at every paint, so they follow the
// appearance.
//
// Main thread.
#include <QTableView>
#include <functional>

namespace orv {

class StripedTableView : public QTableView {
    Q_OBJECT
public:
    explicit StripedTableView(QWidget* parent = nullptr);

    // The rectangles to fill with the second colour for a clip rectangle: the odd rows among the
    // `rowCount` rows (`rowRect` gives row r's rectangle, its vertical extent is what counts) across
    // the bounds' width, then the virtual rows below the last row (or from the bounds' top without
    // rows) with `pitch` per row, each clipped. Nothing below the rows for a pitch of 0 or less.
    static QList<QRectF> stripes(const QRectF& clip, const QRectF& bounds, int rowCount,
                                 const std::function<QRectF(int row)>& rowRect, double pitch);

    // Brings the scroll bars up to date with the rows now, not at the next layout pass (so that a
    // remembered position can be restored right after new rows arrive).
    void updateScrollRange() { updateGeometries(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
