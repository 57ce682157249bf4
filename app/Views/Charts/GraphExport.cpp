/*
 * Lays out one graph as a single page and turns that page into PDF bytes. The page painter works
 * from the top down with a running y for the heading lines, reserves the footer from the bottom
 * up, and gives the chart whatever height is left between them. The chart is drawn by the same
 * painters the chart views use, picked by which alternative the document's variant holds, and a
 * breakdown gives up part of its area to a legend. pdfData() only sets up a writer whose units
 * equal the page's points and runs that painter on it.
 */
#include "app/Views/Charts/GraphExport.h"

#include <QBuffer>
#include <QPageSize>
#include <QPdfWriter>

#include "app/Views/Charts/ChartCanvas.h"
#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Charts/StackedChartView.h"
#include "app/Views/Common/Typography.h"
#include "utils/Error.h"

namespace orv {

namespace {

// Draws `text` in `font` at `top`, left-aligned across the page's content width; answers its height.
double drawLine(QPainter& p, double top, const QString& text, const QFont& font, const QColor& color,
                Qt::Alignment alignment = Qt::AlignLeft) {
    const double h = QFontMetricsF(font).height();
    p.setFont(font);
    p.setPen(color);
    p.drawText(QRectF(GraphExportPage::inset, top, GraphExportPage::width - 2 * GraphExportPage::inset, h),
               alignment | Qt::AlignVCenter, text);
    return h;
}

// The legend under a breakdown: four equal columns, rows 6 points apart; answers its height.
double legendHeight(int count) {
    // Rounds up to whole rows: 9 categories give (9 + 3) / 4 = 3 rows, so 3 * 13 + 2 * 6 = 51
    // points. The row height and gap must equal the 13 + 6 step in drawLegend(), or the legend
    // outgrows the space kept for it.
    const int rows = (count + 3) / 4;
    return rows > 0 ? rows * 13 + (rows - 1) * 6 : 0;
}

void drawLegend(QPainter& p, const QRectF& area, const QList<BreakdownSeries::Category>& categories,
                const ChartStyle& style) {
    // Four columns have three gaps of 12 between them. Entries fill row by row: index 5 lands in
    // the second column of the second row.
    const double columnWidth = (area.width() - 3 * 12) / 4;
    for (qsizetype i = 0; i < categories.size(); ++i) {
        const double x = area.left() + double(i % 4) * (columnWidth + 12);
        const double y = area.top() + double(i / 4) * (13 + 6);
        p.setPen(Qt::NoPen);
        p.setBrush(StackedChartPainter::categoryColor(categories[i]));
        p.drawRoundedRect(QRectF(x, y + 1.5, 10, 10), 2, 2);
        // The name shrinks to 0.8 of its size before it is cut.
        const double room = columnWidth - 16;
        QFont font = uiFont(10);
        const double natural = QFontMetricsF(font).horizontalAdvance(categories[i].displayName);
        // The size falls in proportion to the excess: a 100-point name in 80 points of room is set
        // at 8. A 160-point name would need 5, stays at 8, and is elided below.
        if (natural > room) font = uiFont(std::max(8.0, 10 * room / natural));
        p.setFont(font);
        p.setPen(style.label);
        p.drawText(QRectF(x + 16, y, room, 13), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(categories[i].displayName, Qt::ElideRight, room));
    }
}

}  // namespace

void GraphExportPage::paint(QPainter& p, const GraphExportDocument& document) {
    // The light style is fixed here, so the page does not depend on the appearance the application
    // is using.
    ChartStyle style = ChartStyle::of(Appearance::light);
    style.label = Qt::black;
    style.background = Qt::white;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, width, height), Qt::white);

    double y = inset;
    y += drawLine(p, y, document.appName, uiFont(13, QFont::Medium), style.secondaryLabel) + 8;
    y += drawLine(p, y, document.metricName, uiFont(25, QFont::DemiBold), Qt::black) + 8;
    // The subtitle's parts, 6 points apart.
    const QFont subtitleFont = uiFont(12);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    p.setFont(subtitleFont);
    p.setPen(style.secondaryLabel);
    double x = inset;
    for (const QString& part : document.subtitleParts()) {
        const double w = subtitleMetrics.horizontalAdvance(part);
        // The extra point of width keeps rounding from clipping a part measured at exactly its own
        // advance.
        p.drawText(QRectF(x, y, w + 1, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, part);
        x += w + 6;
    }
    y += subtitleMetrics.height() + 8 + 10;

    const QFont footerFont = uiFont(9);
    const double footerHeight = QFontMetricsF(footerFont).height();
    // Ends the chart 8 points above the footer line. When tall headings leave too little room, the
    // chart still gets 40 points of height and may then run past this edge.
    const double bottom = height - inset - footerHeight - 8;
    const QRectF chartArea(inset, y, width - 2 * inset, std::max(40.0, bottom - y));
    if (const auto* series = std::get_if<QList<ComparisonSnapshot::SeriesPoint>>(&document.chart)) {
        MetricChartModel model;
        model.series = *series;
        model.kind = document.kind;
        model.currency = document.currency;
        model.full = true;
        model.events = document.eventMarks;
        model.chartWidth = width - 2 * inset;
        MetricChartPainter::paint(p, chartArea, model, style);
    } else {
        const auto& result = std::get<BreakdownSeries::Result>(document.chart);
        if (result.categories.isEmpty()) {
            p.setFont(uiFont(13));
            p.setPen(style.secondaryLabel);
            p.drawText(chartArea, Qt::AlignCenter, QStringLiteral("No breakdown data in range"));
        } else {
            // The legend sits at the bottom of the chart area with 12 points above it: for 9
            // categories the chart is 51 + 12 = 63 points shorter.
            const double legend = legendHeight(int(result.categories.size()));
            BreakdownChartModel model;
            model.result = result;
            model.kind = document.kind;
            model.currency = document.currency;
            model.events = document.eventMarks;
            model.chartWidth = width - 2 * inset;
            StackedChartPainter::paint(p, chartArea.adjusted(0, 0, 0, -(legend + 12)), model, style);
            drawLegend(p, QRectF(chartArea.left(), chartArea.bottom() - legend, chartArea.width(), legend),
                       result.categories, style);
        }
    }
    drawLine(p, height - inset - footerHeight, QStringLiteral("Exported from Orvenna"), footerFont,
             style.tertiaryLabel, Qt::AlignRight);
    p.restore();
}

QByteArray GraphExport::pdfData(const GraphExportDocument& document) {
    // Declared outside the block so that it outlives the buffer writing into it; painter, writer
    // and buffer are all gone before the bytes are checked and returned.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the page's coordinates apply
        // unscaled. Zero margins put the origin at the paper's corner, since the page painter adds
        // its own inset.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QSizeF(GraphExportPage::width, GraphExportPage::height),
                                     QPageSize::Point, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Orvenna"));
        writer.setTitle(document.metricName);
        QPainter painter;
        if (painter.begin(&writer)) {
            GraphExportPage::paint(painter, document);
            painter.end();
        }
    }
    // Callers get either a non-empty array or this exception, also when the painter could not
    // begin and nothing was written.
    if (bytes.isEmpty()) throw qsw::Error(QStringLiteral("The graph could not be drawn as a PDF."));
    return bytes;
}

}  // namespace orv
