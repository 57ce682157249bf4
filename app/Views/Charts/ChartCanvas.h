#pragma once
// The drawing every bucketed chart shares, as painter functions over a rectangle so the same chart is
// drawn in a widget and on an exported page: the colours of one appearance, the plot frame with its
// value axis (grid lines and labels on the leading side) and bucket axis (labels under chosen buckets),
// bucket i centred on x = i of the domain -0.5...n - 0.5, the dashed event rules and the event tags
// above the plot, the hover rule, the drag-selection band, the wide antialiased series line, and the
// tooltip box (a rounded panel with a soft shadow, kept inside the chart).
//
// Sizes are points (logical pixels). Main thread (fonts and icons).
#include <QColor>
#include <QFont>
#include <QList>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "Model/Metrics/AppEvent.h"
#include "app/Models/Charts/GraphEventMarks.h"
#include "app/Models/Common/Appearance.h"

class QWidget;

namespace orv {

struct ChartStyle {
    Appearance appearance = Appearance::light;
    QColor accent;
    QColor label;
    QColor secondaryLabel;
    QColor tertiaryLabel;
    QColor grid;
    QColor background;

    static ChartStyle of(Appearance appearance);
    static ChartStyle of(const QWidget* widget);
};

// One line of a tooltip box: a text alone, a dot and a text with a figure pushed to the right, an
// event (dot, name with its platform symbol, day), or a divider.
struct TooltipRow {
    enum class Kind { text, entry, event, divider };
    Kind kind = Kind::text;
    QString text;
    QFont font;
    QColor color;
    std::optional<QColor> dot;
    double dotSize = 7;
    QString figure;
    QFont figureFont;
    QColor figureColor;
    // The least room between the text and the figure.
    double minimumGap = 12;
    std::optional<AppEvent> event;
};

struct TooltipBox {
    QList<TooltipRow> rows;
    double spacing = 3;
    double padX = 9;
    double padY = 7;
    double radius = 7;

    QSizeF size() const;
    // Drawn with its top-left corner at `origin`.
    void paint(QPainter& painter, QPointF origin, const ChartStyle& style) const;
};

class ChartCanvas {
public:
    ChartCanvas() = delete;

    struct Frame {
        QRectF bounds;
        QRectF plot;
        int count = 0;
        double lower = 0;
        double upper = 1;

        double x(double index) const;
        double y(double value) const;
        // The width of one bucket.
        double pitch() const { return count > 0 ? plot.width() / count : plot.width(); }
    };

    // The plot inside `bounds`: room on the left for the widest value label, under it for the bucket
    // labels (as many lines as the tallest), above it for half a value label and `topPadding`.
    static Frame frame(const QRectF& bounds, int count, std::pair<double, double> domain,
                       const QStringList& yLabels, const QFont& yFont, const QStringList& xLabels,
                       const QFont& xFont, double topPadding);

    static void drawValueAxis(QPainter& painter, const Frame& frame, const QList<double>& ticks,
                              const std::function<QString(double)>& text, const QFont& font,
                              const ChartStyle& style);
    static void drawBucketAxis(QPainter& painter, const Frame& frame, const QList<int>& indices,
                               const std::function<QString(int)>& text, const QFont& font,
                               const ChartStyle& style);
    // One dashed rule per mark in its first event's type colour at 0.7 opacity.
    static void drawEventRules(QPainter& painter, const Frame& frame, const QList<GraphEventMark>& marks,
                               const ChartStyle& style);
    // The tags of GraphEventLabel::layout() for `chartWidth`, each 3 points above the plot, centred on
    // its bucket and kept inside the chart horizontally.
    static void drawEventTags(QPainter& painter, const Frame& frame, const QList<GraphEventMark>& marks,
                              double chartWidth, const ChartStyle& style);
    static void drawHoverRule(QPainter& painter, const Frame& frame, int index, double opacity);
    static void drawSelectionBand(QPainter& painter, const QRectF& band, const ChartStyle& style);
    // The polyline `width` wide with round caps and joins, antialiased, drawn as short overlapping runs
    // (one wide polyline over a thousand jagged points costs the rasteriser far more than the runs).
    static void drawSeriesLine(QPainter& painter, const QPolygonF& points, const QColor& color, double width);
    // A tooltip box anchored so its bottom edge sits `gap` above `anchor`, centred on it, then kept
    // inside `bounds` on both axes.
    static void drawTooltip(QPainter& painter, const TooltipBox& box, QPointF anchor, double gap,
                            const QRectF& bounds, const ChartStyle& style);
    // Rows listing a mark's events: a dot in the type colour, the event's name, its short day.
    static QList<TooltipRow> eventRows(const GraphEventMark& mark, double nameSize, double minimumGap,
                                       const ChartStyle& style);
    // A filled circle of `diameter` at `centre`.
    static void drawDot(QPainter& painter, QPointF centre, double diameter, const QColor& color);
    // A rounded panel inside `rect` in `tint`: filled at one opacity, edged with a 1-point line at
    // another (the set boxes of a comparison, the highlight cards).
    static void drawTintedPanel(QPainter& painter, const QRectF& rect, double radius, const QColor& tint,
                                double fillOpacity, double edgeOpacity);
    // The centered "no data in range" text.
    static void drawPlaceholder(QPainter& painter, const QRectF& bounds, const QString& text,
                                const ChartStyle& style);
};

}  // namespace orv
