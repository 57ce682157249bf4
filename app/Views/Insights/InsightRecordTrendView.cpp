/*
 * Turns a record trend into its texts, a fixed height and a painted card. Painting works from top
 * to bottom with a running y through four rows: header, values, chart and footer. The height is
 * the sum of the same rows and spacings, so the two have to change together. The chart's samples,
 * gaps and value range come from ReportHighlightPlot, and the painter maps them to pixels. The
 * spoken texts use the same formatting as the painted figures.
 */
#include "app/Views/Insights/InsightRecordTrendView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Models/Reports/ReportHighlightPlot.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

constexpr double kTrendInset = 12;
constexpr double kTrendSpacing = 8;
constexpr double kTrendPlotHeight = 90;

// Points are handed over one for one and in order, days without a value included: paintEvent()
// compares a sample's index with highlightedIndex() and places it on the day axis by that index.
ReportHighlightPlot trendPlotOf(const InsightRecordTrend& trend) {
    QList<ReportHighlights::TrendPoint> points;
    for (const InsightRecordTrend::Point& point : trend.points)
        points.append({point.day, point.value, {}, {}});
    return ReportHighlightPlot(points);
}

}  // namespace

InsightRecordTrendView::InsightRecordTrendView(InsightRecordTrend trend, QColor tint,
                                               InsightCardMetrics metrics, QWidget* parent)
    : SpokenWidget(parent), m_trend(std::move(trend)), m_tint(tint), m_metrics(metrics) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height depends on the fonts alone, not on the width or the trend, so it is set once
    // here.
    setFixedHeight(int(measuredHeight(m_metrics)));
}

// "Previous best" needs both conditions: no traffic source, and browseImpressions not true. An
// unset browseImpressions counts as false.
QString InsightRecordTrendView::referenceLabel(const InsightRecordTrend& trend) {
    return !trend.trafficSource && !trend.browseImpressions.value_or(false) ? QStringLiteral("Previous best")
                                                                            : QStringLiteral("Usual");
}

QString InsightRecordTrendView::referenceText(const InsightRecordTrend& trend) {
    return referenceLabel(trend) + QStringLiteral(": ") +
           trend.format(trend.previousBest).value_or(QStringLiteral("\u2014"));
}

QString InsightRecordTrendView::standoutText(const InsightRecordTrend& trend) {
    const qsizetype index = trend.highlightedIndex();
    // An index outside the points, such as -1 or one from an empty trend, gives no value instead
    // of reading past the list, and the text can then fall back to a dash.
    const std::optional<double> value =
        index >= 0 && index < trend.points.size() ? trend.points[index].value : std::nullopt;
    return trend.format(value).value_or(QStringLiteral("\u2014"));
}

QString InsightRecordTrendView::spokenLabel(const InsightRecordTrend& trend) {
    return trend.caption() + QStringLiteral(", 30 days. ") + referenceText(trend) + u'.';
}

QString InsightRecordTrendView::spokenValues(const InsightRecordTrend& trend) {
    QStringList entries;
    for (const InsightRecordTrend::Point& point : trend.points) {
        QString value = QStringLiteral("unreported");
        // "unreported" stands for a day without a value and also for a value that format() returns
        // nothing for.
        if (point.value) value = trend.format(point.value).value_or(value);
        entries.append(point.day + QStringLiteral(": ") + value);
    }
    return entries.join(QStringLiteral("; "));
}

// Four rows with three spacings between them, plus the inset above and below. With line heights of
// 15, 20 and 14 this gives 24 + (15 + 4) + 20 + 90 + 14 + 24 = 191. The extra 4 is the capsule's
// padding, 2 above and 2 below its text.
double InsightRecordTrendView::measuredHeight(const InsightCardMetrics& metrics) {
    const double caption = PaintedText::lineHeight(uiFont(metrics.captionSize, QFont::DemiBold)) + 4;
    const double values = PaintedText::lineHeight(uiFont(metrics.titleSize, QFont::DemiBold));
    const double footer = PaintedText::lineHeight(uiFont(metrics.captionSize));
    return std::ceil(2 * kTrendInset + caption + values + kTrendPlotHeight + footer + 3 * kTrendSpacing);
}

QSize InsightRecordTrendView::sizeHint() const {
    return QSize(280, int(measuredHeight(m_metrics)));
}

void InsightRecordTrendView::paintEvent(QPaintEvent*) {
    QPainter outer(this);
    paintCached(outer, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
        const QColor primary = ColorRoles::color(ColorRole::label, appearance);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorRoles::withAlphaScaled(m_tint, 0.055));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);

        const double x = kTrendInset;
        const double w = std::max(1.0, width() - 2 * kTrendInset);
        double y = kTrendInset;
        // Header: the caption and a "30 days" capsule.
        const QFont captionBold = uiFont(m_metrics.captionSize, QFont::DemiBold);
        const QFont captionMedium = uiFont(m_metrics.captionSize, QFont::Medium);
        const QString caption = m_trend.caption();
        const double headerHeight = PaintedText::lineHeight(captionBold) + 4;
        // The caption takes at most 70% of the row, which keeps a long one from pushing the
        // capsule out: at widget width 280, w is 256 and the limit about 179.
        const double captionWidth = std::min(w * 0.7, PaintedText::width(captionBold, caption) + 2);
        PaintedText::line(&painter, captionBold, primary, caption, x, y + 2, captionWidth);
        const QString days = QStringLiteral("30 days");
        const double pillWidth = PaintedText::width(captionMedium, days) + 12;
        const QRectF pill(x + captionWidth + 6, y, pillWidth, headerHeight);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorRoles::withAlphaScaled(secondary, 0.12));
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        PaintedText::line(&painter, captionMedium, secondary, days, pill.x() + 6, y + 2, pillWidth - 12);
        y += headerHeight + kTrendSpacing;

        // Values: the reference on the left, the standout figure on the right, on one baseline.
        const QFont title = uiFont(m_metrics.titleSize, QFont::DemiBold);
        const QFont small = uiFont(m_metrics.captionSize);
        const double valuesHeight = PaintedText::lineHeight(title);
        const QString standout = standoutText(m_trend);
        const double standoutWidth = PaintedText::width(title, standout) + 2;
        PaintedText::line(&painter, small, secondary, referenceText(m_trend), x,
                          y + valuesHeight - PaintedText::lineHeight(small), w - standoutWidth - 8);
        PaintedText::line(&painter, title, m_tint, standout, x + w - standoutWidth, y, standoutWidth,
                          Qt::AlignRight);
        y += valuesHeight + kTrendSpacing;

        // The chart.
        const ReportHighlightPlot plot = trendPlotOf(m_trend);
        QList<double> values = plot.values();
        // The reference value takes part in choosing the domain, since its line is drawn on the
        // same scale as the days.
        values.append(m_trend.previousBest);
        const auto [lo, hi] = ReportHighlightPlot::valueDomain(values, true);
        const double top = y + 3;
        const double bottom = y + kTrendPlotHeight - 3;
        // Thirty days make 29 steps, so index 0 lies on the left edge and index 29 on the right.
        // With w = 256 a step is about 8.8. The scale is fixed, so a shorter trend ends before the
        // right edge.
        const auto px = [&](qsizetype index) { return x + w * double(index) / 29.0; };
        // Flips the axis: lo lands on the bottom and hi on the top, 84 apart. For a domain of 0 to
        // 100 the value 25 sits 21 above the bottom. The division needs hi to differ from lo.
        const auto py = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
        // The area closes at zero, or at the nearest end of the domain when zero lies outside it.
        const double base = py(std::clamp(0.0, lo, hi));
        QPen rule(ColorRoles::withAlphaScaled(m_tint, 0.4), 1, Qt::SolidLine, Qt::FlatCap);
        rule.setDashPattern({5, 3});
        painter.setPen(rule);
        painter.drawLine(QPointF(x, py(m_trend.previousBest)), QPointF(x + w, py(m_trend.previousBest)));
        QPen gapPen(ColorRoles::withAlphaScaled(m_tint, 0.8), 1.5, Qt::SolidLine, Qt::RoundCap);
        // Dash lengths count in pen widths, so dividing by 1.5 gives 1 on and 4 off. The round
        // caps add 0.75 at each end, which leaves marks of 2.5 with spaces of 2.5.
        gapPen.setDashPattern({1 / 1.5, 4 / 1.5});
        painter.setPen(gapPen);
        for (const ReportHighlightPlot::Gap& gap : plot.gaps)
            painter.drawLine(QPointF(px(gap.start.index), py(gap.start.value)),
                             QPointF(px(gap.end.index), py(gap.end.value)));
        // first() and last() need at least one sample. The fill is one shape over all samples, so
        // it also runs on beneath the gaps.
        if (!plot.samples.isEmpty()) {
            QPainterPath fill(QPointF(px(plot.samples.first().index), base));
            for (const auto& sample : plot.samples) fill.lineTo(px(sample.index), py(sample.value));
            fill.lineTo(px(plot.samples.last().index), base);
            fill.closeSubpath();
            QLinearGradient gradient(0, top, 0, bottom);
            gradient.setColorAt(0, ColorRoles::withAlphaScaled(m_tint, 0.18));
            gradient.setColorAt(1, ColorRoles::withAlphaScaled(m_tint, 0.01));
            painter.setPen(Qt::NoPen);
            painter.setBrush(gradient);
            painter.drawPath(fill);
        }
        painter.setPen(QPen(m_tint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        for (qsizetype i = 1; i < plot.samples.size(); ++i) {
            const auto& a = plot.samples[i - 1];
            const auto& b = plot.samples[i];
            // Samples of different segments are not joined by the solid line; the dotted gap lines
            // drawn earlier bridge them. A single sample gives no line at all.
            if (a.segment == b.segment)
                painter.drawLine(QPointF(px(a.index), py(a.value)), QPointF(px(b.index), py(b.value)));
        }
        const qsizetype standoutIndex = m_trend.highlightedIndex();
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tint);
        for (const auto& sample : plot.samples) {
            const bool isStandout = sample.index == standoutIndex;
            // Without gaps only the standout day gets a dot. With gaps each sample gets one,
            // because a lone day between two gaps has no solid line to show it.
            if (!plot.hasGaps && !isStandout) continue;
            // The diameters are the square roots of 42 and 12: about 6.5 for the standout day and
            // 3.5 for the others.
            const double radius = std::sqrt(isStandout ? 42.0 : 12.0) / 2;
            painter.drawEllipse(QPointF(px(sample.index), py(sample.value)), radius, radius);
        }
        y += kTrendPlotHeight + kTrendSpacing;

        // Footer: the first and last day.
        const QString first =
            m_trend.points.isEmpty() ? QString() : shortDayLabel(m_trend.points.first().day);
        // A trend without points leaves both footer labels empty, as first() and last() may not be
        // called on an empty list.
        const QString last = m_trend.points.isEmpty() ? QString() : shortDayLabel(m_trend.points.last().day);
        PaintedText::line(&painter, small, secondary, first, x, y, w / 2);
        PaintedText::line(&painter, small, secondary, last, x + w / 2, y, w / 2, Qt::AlignRight);
    });
}

}  // namespace orv
