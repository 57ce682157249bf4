// The paint cost of every chart, at 1x and 2x: the metric chart of 1,096 jagged daily points with 20
// events (1000 x 400, a bucket hovered), a breakdown of 9 categories over 157 weeks (1000 x 400), the
// strip of 8 highlight cards with their small charts, the 13 cards of a comparison, and the world map
// with 40 shaded territories and one hovered. Each is painted once per scale first (fonts, icons and
// the map's outlines are made once, as in a running application), then the slowest of several paints
// counts. Prints one line per paint, then the summary line.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>

#include "app/Models/Charts/BreakdownSeries.h"
#include "app/Models/Charts/GraphEventMarks.h"
#include "app/Views/Charts/ChartSheet.h"
#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/StackedChartView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Dashboard/ComparisonView.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Territories/TerritoryMapView.h"
#include "platform/DayMath.h"

using namespace orv;

namespace {

constexpr int kRepeats = 8;

// The slowest of the repeats after one warm-up paint, in milliseconds.
double slowestPaint(const char* name, QWidget* widget, qreal ratio) {
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    QElapsedTimer first;
    first.start();
    widget->render(&image);
    const double firstMs = double(first.nsecsElapsed()) / 1e6;
    double slowest = 0;
    for (int i = 0; i < kRepeats; ++i) {
        image.fill(Qt::white);
        QElapsedTimer timer;
        timer.start();
        widget->render(&image);
        slowest = std::max(slowest, double(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("paint %-11s %gx: %.2f ms (first paint, caches built: %.2f ms)\n", name, ratio, slowest,
                firstMs);
    return slowest;
}

QList<ComparisonSnapshot::SeriesPoint> jaggedDays(int count, const QString& lastDay) {
    QList<ComparisonSnapshot::SeriesPoint> points;
    const qint64 last = DayMath::dayNumber(lastDay);
    for (int i = 0; i < count; ++i) {
        ComparisonSnapshot::SeriesPoint p;
        p.index = i;
        p.start = p.end = DayMath::dayString(last - count + 1 + i);
        p.label = p.axisLabel = p.range = p.start;
        // Up and down every day, with a slow rise and a gap now and then.
        if (i % 97 != 50) p.value = 400 + i * 0.5 + (i % 2 ? 180 : -160) + (i * 37 % 23) * 6;
        points.append(p);
    }
    return points;
}

QList<GraphEventMark> twentyEvents(const QList<ComparisonSnapshot::SeriesPoint>& series) {
    QList<GraphEventMark> marks;
    const EventType types[] = {EventType::version, EventType::campaign, EventType::feature, EventType::blog};
    for (int i = 0; i < 20; ++i) {
        const int index = 20 + i * 53;
        AppEvent e;
        e.date = series[index].start;
        e.label = QStringLiteral("Event %1").arg(i + 1);
        e.type = types[i % 4];
        marks.append({index, {e}});
    }
    return marks;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(ColorRoles::palette(Appearance::light));
    SymbolIcons::installThemeFallback();

    MetricChartView line;
    line.resize(1000, 400);
    MetricChartModel lineModel;
    lineModel.series = jaggedDays(1096, QString::fromLatin1(orvtest::ChartSheet::lastDay));
    lineModel.events = twentyEvents(lineModel.series);
    line.setModel(lineModel);
    line.setHoveredIndex(700);

    StackedChartView stacked;
    stacked.resize(1000, 400);
    BreakdownChartModel stackedModel;
    const auto& daily = orvtest::ChartSheet::daily();
    stackedModel.result = BreakdownSeries::build(
        orvtest::ChartSheet::territorySplit(9, daily.begin()->first, daily.rbegin()->first),
        BreakdownDimension::device, daily.begin()->first, daily.rbegin()->first, GraphGranularity::week);
    stacked.setModel(stackedModel);
    stacked.setHoveredIndex(120);

    HighlightCardsView cards;
    cards.resize(1160, 420);
    cards.setCards(orvtest::ChartSheet::cards());

    ComparisonView comparison(orvtest::ChartSheet::comparison(), daily, QStringLiteral("USD"), std::nullopt);
    comparison.resize(1160, 1800);
    comparison.grid()->resize(1100, comparison.grid()->heightForWidth(1100));

    TerritoryMapView map;
    map.resize(1000, 530);
    QHash<QString, double> values;
    QList<double> figures;
    const QList<QString> codes = {"US", "DE", "GB", "JP", "FR", "CA", "AU", "IT", "ES", "NL",
                                  "BR", "SE", "CH", "KR", "MX", "IN", "PL", "NO", "DK", "AT",
                                  "BE", "FI", "IE", "NZ", "PT", "SG", "TR", "CN", "TW", "HK",
                                  "ZA", "AR", "CL", "CO", "CZ", "IL", "AE", "GR", "HU", "LU"};
    for (qsizetype i = 0; i < codes.size(); ++i) {
        values.insert(codes[i], 2000.0 / double(i + 1));
        figures.append(2000.0 / double(i + 1));
    }
    map.setValues(values);
    map.setScale(TerritoryMapScale::fromValues(figures, MetricKind::count));
    map.setSelectedCode(QStringLiteral("DE"));
    if (const TerritoryMapGeometry* g = map.currentGeometry())
        for (const auto& entry : g->paths)
            if (entry.code == "BR") {
                QMouseEvent move(QEvent::MouseMove, entry.box.center(), entry.box.center(), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&map, &move);
                break;
            }

    double lineMs = 0, stackedMs = 0, cardsMs = 0, comparisonMs = 0, mapMs = 0;
    for (const qreal ratio : {1.0, 2.0}) {
        lineMs = std::max(lineMs, slowestPaint("line", &line, ratio));
        stackedMs = std::max(stackedMs, slowestPaint("stacked", &stacked, ratio));
        cardsMs = std::max(cardsMs, slowestPaint("cards", &cards, ratio));
        comparisonMs = std::max(comparisonMs, slowestPaint("comparison", comparison.grid(), ratio));
        mapMs = std::max(mapMs, slowestPaint("map", &map, ratio));
    }
    std::printf(
        "charts points=%lld line_ms=%.1f stacked_ms=%.1f cards_ms=%.1f comparison_ms=%.1f map_ms=%.1f\n",
        static_cast<long long>(lineModel.series.size()), lineMs, stackedMs, cardsMs, comparisonMs, mapMs);
    return 0;
}
