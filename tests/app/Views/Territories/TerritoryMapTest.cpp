// The territory map: its projection, dots for small territories, hit testing (dots first, holes by
// the even-odd rule), the geometry cache, the legend, the tooltip panel's placement, and the striped
// table's bands.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTest>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/StripedTableView.h"
#include "app/Views/Territories/TerritoryMapView.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// The corners run the same way round for every square. AA's inner ring therefore winds like its
// outer one, and only the even-odd rule leaves a hole there; a winding fill would cover it.
QList<QPointF> square(double x, double y, double size) {
    return {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}};
}

// A 100 x 50 world: a big territory with a hole, a tiny island with a label, and a territory of two
// small shapes far apart.
TerritoryShapes world() {
    // At the tests' usual scale of 4 a square of size 1 is 4 points wide, small enough for a dot.
    // BB, CC and DD differ in what else a dot needs: BB has a label point, CC has two entries
    // under one code and no label, DD has one entry and no label.
    TerritoryShapes s;
    s.bounds = QRectF(0, 0, 100, 50);
    s.shapes = {
        {"AA", {square(10, 10, 30), square(20, 20, 10)}, QPointF(15, 15)},
        {"BB", {square(60, 30, 1)}, QPointF(60.5, 30.5)},
        {"CC", {square(70, 10, 1)}, std::nullopt},
        {"CC", {square(95, 45, 1)}, std::nullopt},
        {"DD", {square(80, 5, 1)}, std::nullopt},
    };
    return s;
}

// Delivers the event straight to the widget before returning, so the hover state can be checked on
// the next line without an event loop or a real pointer.
void move(TerritoryMapView& map, QPointF at) {
    QMouseEvent event(QEvent::MouseMove, at, map.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&map, &event);
}

}  // namespace

TEST(TerritoryMapGeometry, ProjectsLetterboxedAndGivesSmallTerritoriesDots) {
    // 428 x 258: the map area is 400 x 200 at (14, 14), so one unit is 4 points, no letterbox.
    const auto g = TerritoryMapGeometry::build(world(), QSizeF(428, 258));
    EXPECT_EQ(g.layout.scale, 4);
    EXPECT_EQ(g.layout.project(QPointF(0, 50)), QPointF(14, 14)) << "north up";
    // The map area is now 800 x 200. The height still limits the scale to 4, so the map stays 400
    // wide and starts at 14 + (800 - 400) / 2 = 214.
    const auto wide = TerritoryMapGeometry::build(world(), QSizeF(828, 258));
    EXPECT_EQ(wide.layout.rect, QRectF(214, 14, 400, 200)) << "letterboxed, centred";

    ASSERT_EQ(g.dots.size(), 1) << "only the tiny territory with a label point";
    EXPECT_EQ(g.dots[0].first, "BB");
    EXPECT_FALSE(g.dot("CC")) << "two small shapes far apart are not tiny together";
    EXPECT_FALSE(g.dot("DD")) << "a tiny territory without a label keeps its outline";
}

TEST(TerritoryMapGeometry, HitTesting) {
    const auto g = TerritoryMapGeometry::build(world(), QSizeF(428, 258));
    // BB's outline reaches only 2 points from this centre, so a hit 7 points away can come from
    // the dot alone. The limit itself still counts as a hit.
    const QPointF dot = g.layout.project(QPointF(60.5, 30.5));
    EXPECT_EQ(g.territoryCode(dot + QPointF(7, 0)), "BB") << "7 points from the dot";
    EXPECT_EQ(g.territoryCode(dot + QPointF(7.01, 0)), std::nullopt);
    EXPECT_EQ(g.territoryCode(g.layout.project(QPointF(12, 12))), "AA");
    EXPECT_EQ(g.territoryCode(g.layout.project(QPointF(25, 25))), std::nullopt) << "inside the hole";
    EXPECT_EQ(g.territoryCode(g.layout.project(QPointF(50, 5))), std::nullopt) << "the ocean";
}

TEST(TerritoryMapView, GeometryFollowsTheSizeOnly) {
    TerritoryMapView map;
    map.setShapes(world());
    map.resize(428, 258);
    // The geometry is built when it is asked for, so each change is followed by a call before the
    // builds are counted.
    map.currentGeometry();
    map.move(30, 30);
    map.currentGeometry();
    EXPECT_EQ(map.geometryBuilds(), 1) << "a move keeps it";
    map.resize(429, 258);
    map.currentGeometry();
    EXPECT_EQ(map.geometryBuilds(), 2);
    map.setShapes(std::nullopt);
    EXPECT_EQ(map.territoryCode({100, 100}), std::nullopt) << "without outlines nothing is hit";
    EXPECT_EQ(map.accessibleName(), TerritoryMapView::baseAccessibleName);
}

// The territories come from a worker: the card shows alone until their picture is there, and a picture
// of figures no longer shown never shows.
TEST(TerritoryMapView, TerritoriesArePaintedApartAndOnlyWhatIsShownShows) {
    TerritoryMapView map;
    map.setShapes(world());
    map.resize(428, 258);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    const TerritoryMapPalette& palette = TerritoryMapPalette::of(ColorRoles::appearanceOf(&map));
    // The point (12, 12) lies in AA, between its outer edge at 10 and its hole at 20, so its pixel
    // shows AA's fill.
    const QPoint inside = map.currentGeometry()->layout.project(QPointF(12, 12)).toPoint();
    const auto colourAt = [&] { return map.grab().toImage().pixelColor(inside).rgb(); };

    // DD stays at 1000 so that the scale spans the same top figure each time. With AA at 1 the two
    // fall in different buckets, and AA's colour tells which figures were painted.
    const auto show = [&](double figure) {
        map.setValues({{"AA", figure}, {"DD", 1000}});
        map.setScale(TerritoryMapScale::fromValues({figure, 1000}, MetricKind::count));
    };
    show(1000);
    // Painting at once asks for the picture of the first figures, so that it is already under way
    // when the figures change.
    map.repaint();
    // Another figure before that picture lands: only the newer one may show.
    show(1);
    map.repaint();
    ASSERT_TRUE(orvtest::waitUntil([&] { return map.hasTerritoriesPicture(); }));
    const TerritoryMapScale scale = TerritoryMapScale::fromValues({1, 1000}, MetricKind::count);
    // AA must have the shade of 1, not that of 1000 which the overtaken picture would have given
    // it.
    EXPECT_EQ(colourAt(), palette.ramp[size_t(scale.shade(*scale.bucket(1)))].rgb());
    EXPECT_NE(colourAt(), palette.ramp[size_t(scale.shade(*scale.bucket(1000)))].rgb());

    show(1000);
    // Checked before events are processed again, so no new picture can have arrived yet.
    EXPECT_FALSE(map.hasTerritoriesPicture()) << "new figures wait for their own picture";
    EXPECT_EQ(colourAt(), palette.background.rgb()) << "the card alone meanwhile";
    ASSERT_TRUE(orvtest::waitUntil([&] { return map.hasTerritoriesPicture(); }));
    EXPECT_EQ(colourAt(), palette.ramp[size_t(map.scale().shade(*map.scale().bucket(1000)))].rgb());
}

TEST(TerritoryMapView, LegendItems) {
    const auto& palette = TerritoryMapPalette::of(Appearance::light);
    const auto labels = [&](const QHash<QString, double>& values, MetricKind kind) {
        QStringList out;
        const auto items = TerritoryMapView::legendItems(
            values, TerritoryMapScale::fromValues(values.values(), kind), "USD", palette);
        // A slash after the label marks a hatched item, so one list of strings checks both the
        // text and the pattern.
        for (const auto& item : items) out.append(item.label + (item.hatched ? "/" : ""));
        return out;
    };
    EXPECT_EQ(labels({}, MetricKind::count), (QStringList{"None"}));
    EXPECT_EQ(labels({{"DE", -3}}, MetricKind::money), (QStringList{"None", "Net refunds/"}));
    EXPECT_EQ(labels({{"DE", 0.4}}, MetricKind::count), (QStringList{"None", "1+"}));
    const auto single = TerritoryMapView::legendItems(
        {{"DE", 5}}, TerritoryMapScale::fromValues({5}, MetricKind::count), "USD", palette);
    // Item 0 is the entry for no data, so the first shade of the ramp's part is item 1.
    EXPECT_EQ(single[1].color, palette.ramp[2]) << "a single break takes the middle shade";
    EXPECT_EQ(TerritoryMapView::legendScale(single, 30), 8.5 / 11) << "no room at all";
    EXPECT_EQ(TerritoryMapView::legendScale(single, 2000), 1);
    QList<TerritoryLegendItem> crowded;
    for (int i = 0; i < 12; ++i)
        crowded.append({palette.noData, QStringLiteral("A long legend text %1").arg(i)});
    EXPECT_EQ(TerritoryMapView::legendScale(crowded, 600), 8.5 / 11) << "never below 8.5 points";
}

TEST(TerritoryMapView, TooltipFollowsThePointerAndStaysInside) {
    TerritoryMapView map;
    map.setShapes(world());
    map.resize(428, 258);
    // Counts the provider's calls, to show that the text is asked for on entering a territory and
    // not on each move.
    int asked = 0;
    map.tooltipProvider = [&](const QString& code) -> std::optional<TerritoryTooltip> {
        ++asked;
        return TerritoryTooltip{code, {"line"}};
    };
    // Starts as a text no territory has, so that the nullopt expected at the end proves the signal
    // was sent.
    std::optional<QString> selected = QStringLiteral("none yet");
    QObject::connect(&map, &TerritoryMapView::territorySelected, &map,
                     [&](const std::optional<QString>& code) { selected = code; });
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));

    const auto g = *map.currentGeometry();
    move(map, g.layout.project(QPointF(12, 12)));
    move(map, g.layout.project(QPointF(13, 12)));
    EXPECT_EQ(map.hoverCode(), "AA");
    EXPECT_EQ(asked, 1) << "moving within one territory asks once";
    ASSERT_TRUE(map.tooltip()->isVisible());
    EXPECT_EQ(map.tooltip()->texts(), (QStringList{"AA", "line"}));
    // The pointer is at (66, 166), so the panel's corner belongs at (80, 180), 14 points right and
    // down of it.
    const QPointF p = g.layout.project(QPointF(13, 12));
    EXPECT_EQ(map.tooltip()->pos(), (p + QPointF(14, 14)).toPoint());

    const QPointF nearCorner(427, 257);
    move(map, nearCorner);  // the ocean: the tooltip hides
    EXPECT_FALSE(map.tooltip()->isVisible());
    // ZZ covers the whole map area, so a point close to the right and bottom edges now hits a
    // territory.
    map.setShapes(TerritoryShapes{QList<TerritoryShapes::Shape>{{"ZZ", {square(0, 0, 100)}, std::nullopt}},
                                  QRectF(0, 0, 100, 50)});
    // Placed as usual the panel would start at (421, 214), with 7 points left to the right edge,
    // so it has to flip.
    move(map, QPointF(407, 200));
    ASSERT_TRUE(map.tooltip()->isVisible());
    // QRect's right() is the last column inside, which is 427 for a width of 428; likewise 257 for
    // the height.
    EXPECT_LE(map.tooltip()->geometry().right(), 427) << "flipped to the pointer's other side";
    EXPECT_LE(map.tooltip()->geometry().bottom(), 257);

    QTest::mouseClick(&map, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(selected, std::nullopt) << "a click outside every territory selects nothing";
    EXPECT_EQ(map.selectedCode(), std::nullopt);
}

TEST(StripedTableView, StripesRowsAndTheSpaceBelow) {
    const QRectF bounds(0, 0, 300, 200);
    const auto rowRect = [](int r) { return QRectF(0, r * 24, 300, 24); };
    // Odd rows are striped: with a pitch of 24 rows 1, 3, 5 and 7 start at 24, 72, 120 and 168,
    // and row 9 at 216 is already outside the 200.
    EXPECT_EQ(StripedTableView::stripes(bounds, bounds, 0, rowRect, 24),
              (QList<QRectF>{{0, 24, 300, 24}, {0, 72, 300, 24}, {0, 120, 300, 24}, {0, 168, 300, 24}}))
        << "no rows: virtual rows from the top";
    EXPECT_EQ(StripedTableView::stripes(bounds, bounds, 3, rowRect, 24),
              (QList<QRectF>{{0, 24, 300, 24}, {0, 72, 300, 24}, {0, 120, 300, 24}, {0, 168, 300, 24}}))
        << "row 1, then virtual rows 3, 5, 7";
    EXPECT_EQ(StripedTableView::stripes(QRectF(10, 30, 50, 10), bounds, 3, rowRect, 24),
              (QList<QRectF>{{10, 30, 50, 10}}))
        << "a clip inside a row paints only that part";
    // The clip spans 150 to 180. Row 6 ends at 168 and is even, so only the first 12 points of row
    // 7 are painted.
    EXPECT_EQ(StripedTableView::stripes(QRectF(0, 150, 300, 30), bounds, 3, rowRect, 24),
              (QList<QRectF>{{0, 168, 300, 12}}))
        << "a clip below the rows keeps the parity";
    EXPECT_EQ(StripedTableView::stripes(bounds, bounds, 3, rowRect, 0), (QList<QRectF>{{0, 24, 300, 24}}))
        << "no pitch: only the real rows";
}
