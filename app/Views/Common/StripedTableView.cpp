#include "app/Views/Common/StripedTableView.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

namespace orv {

StripedTableView::StripedTableView(QWidget* parent) : QTableView(parent) {
    // One Tab stop: Tab goes on to the next control, not cell by cell through every row (a table of
    // territories would hold Tab for hundreds of presses); arrows move in the table.
    setTabKeyNavigation(false);
    setAlternatingRowColors(false);
    viewport()->setAutoFillBackground(false);
}

QList<QRectF> StripedTableView::stripes(const QRectF& clip, const QRectF& bounds, int rowCount,
                                        const std::function<QRectF(int row)>& rowRect, double pitch) {
    QList<QRectF> out;
    const auto add = [&](double top, double height) {
        const QRectF band = QRectF(bounds.left(), top, bounds.width(), height).intersected(clip);
        if (!band.isEmpty()) out.append(band);
    };
    for (int r = 1; r < rowCount; r += 2) {
        const QRectF row = rowRect(r);
        if (row.bottom() < clip.top() || row.top() > clip.bottom()) continue;
        add(row.top(), row.height());
    }
    if (pitch <= 0) return out;
    double y = rowCount > 0 ? rowRect(rowCount - 1).bottom() : bounds.top();
    // Skip whole virtual rows above the clip, keeping their parity.
    int i = rowCount;
    if (y + pitch < clip.top()) {
        const int skipped = int((clip.top() - y) / pitch);
        y += skipped * pitch;
        i += skipped;
    }
    for (; y < clip.bottom(); y += pitch, ++i)
        if (i % 2 == 1 && clip.top() < y + pitch) add(y, pitch);
    return out;
}

void StripedTableView::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        const QRectF clip = QRectF(event->rect());
        const QColor first = palette().color(QPalette::Base);
        const QColor second = palette().color(QPalette::AlternateBase);
        p.fillRect(clip, first);
        const int rows = model() ? model()->rowCount(rootIndex()) : 0;
        const QRectF bounds = QRectF(viewport()->rect());
        const auto rowRect = [this](int r) { return QRectF(0, rowViewportPosition(r), 1, rowHeight(r)); };
        const double pitch = verticalHeader()->defaultSectionSize() + (showGrid() ? 1 : 0);
        for (const QRectF& band : stripes(clip, bounds, rows, rowRect, pitch)) p.fillRect(band, second);
    }
    QTableView::paintEvent(event);
}

}  // namespace orv
