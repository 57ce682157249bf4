// The Territories table's cells: a territory's cell copied from its kept pixmap paints what the
// style's own drawing of it paints, selected or not, and a palette switched while the table shows
// draws the cells anew in the new colours rather than the kept ones.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>

#include "app/Models/Territories/TerritoryTable.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Territories/TerritoryCellDelegate.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

using Column = TerritoryReport::Column;

// The same cells drawn by the style at every paint.
class StyleDrawnDelegate : public TerritoryCellDelegate {
public:
    using TerritoryCellDelegate::TerritoryCellDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
    }
};

TerritoryReport report() {
    TerritoryReport r;
    r.period = {"2025-03-03", "2025-04-01"};
    r.columns = {Column::firstTimeDownloads};
    for (const auto& [code, value] : {std::pair{"US", 60.0}, {"DE", 40.0}, {"FR", 10.0}, {"", 5.0}}) {
        r.rows.append({QString::fromLatin1(code), {{Column::firstTimeDownloads, value}}, {}});
        r.totals[Column::firstTimeDownloads] += value;
    }
    return r;
}

struct Table {
    explicit Table(TerritoryTableModel& model, bool kept) {
        view.setModel(&model);
        if (kept)
            view.setItemDelegate(new TerritoryCellDelegate(&view));
        else
            view.setItemDelegate(new StyleDrawnDelegate(&view));
        view.resize(420, 160);
        view.show();
    }
    QTableView view;
};

// How far apart two pictures are: the largest difference of a channel over all pixels.
int difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return 255;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q))});
        }
    return most;
}

QImage picture(QTableView& view) {
    orvtest::drainEvents();
    return view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST(TerritoryCellDelegate, KeptCellsPaintAsTheStyleDoesAndFollowTheAppearance) {
    const QPalette before = QApplication::palette();
    TerritoryTableModel model;
    model.setReport(report(), QStringLiteral("USD"));
    model.setSort(Column::firstTimeDownloads, false);
    Table kept(model, true);
    Table drawn(model, false);
    for (const Appearance appearance : {Appearance::light, Appearance::dark, Appearance::light}) {
        QApplication::setPalette(ColorRoles::palette(appearance));
        for (const int selected : {-1, 1}) {
            for (QTableView* view : {&kept.view, &drawn.view}) {
                if (selected < 0)
                    view->clearSelection();
                else
                    view->selectRow(selected);
            }
            const QImage shown = picture(kept.view);
            EXPECT_LE(difference(shown, picture(drawn.view)), 2)
                << "appearance " << int(appearance) << ", selected row " << selected;
        }
    }
    QApplication::setPalette(before);
}
