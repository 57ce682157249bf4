/*
 * Paints a decorative report cover from a report period and a scale. Static helpers turn the
 * period into words and the appearance into an accent colour. The painting and the spoken name
 * share the word helpers, so what is read aloud follows what is drawn. Painting works in the
 * sheet's own unscaled units, while coverSize and sizeHint give the layout the scaled size with
 * its margin.
 */
#include "app/Views/Insights/InsightReportCoverView.h"

#include <QPainter>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Reports/ReportPageShape.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

// Unscaled units. The fold in paintEvent repeats the width as the literal 170, so the two have to
// change together.
constexpr double kCoverSheetWidth = 170;
constexpr double kCoverSheetHeight = 218;

}  // namespace

InsightReportCoverView::InsightReportCoverView(ReportPeriod period, double scale, QWidget* parent)
    : SpokenWidget(parent), m_period(std::move(period)), m_scale(scale) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

QString InsightReportCoverView::cadenceWord(const ReportPeriod& period) {
    switch (ReportCadence::Value(period.cadence)) {
        case ReportCadence::weekly:
            return QStringLiteral("Weekly");
        case ReportCadence::monthly:
            return QStringLiteral("Monthly");
        case ReportCadence::annual:
            return QStringLiteral("Annual");
    }
    // The switch has no default: a cadence outside the three cases ends here with an empty word.
    return QString();
}

QString InsightReportCoverView::periodText(const ReportPeriod& period) {
    return period.label();
}

QColor InsightReportCoverView::accent(Appearance appearance) {
    return appearance == Appearance::dark ? QColor::fromRgbF(0.20f, 0.43f, 0.95f)
                                          : QColor::fromRgbF(0.36f, 0.45f, 0.88f);
}

QSizeF InsightReportCoverView::coverSize(double scale) {
    // The margin leaves room for the tilt and the shadow: turned by 2°, the sheet's half-height
    // grows from 109 to about 111.9, and the widest shadow stroke reaches 7.5 further down, still
    // inside 121.
    return {(kCoverSheetWidth + 24) * scale, (kCoverSheetHeight + 24) * scale};
}

QString InsightReportCoverView::spokenName() const {
    return cadenceWord(m_period) + QStringLiteral(" report, ") + periodText(m_period);
}

QSize InsightReportCoverView::sizeHint() const {
    const QSizeF size = coverSize(m_scale);
    // Rounded up so that a fractional size is not cut: scale 0.7 gives 135.8 by 169.4, hence 136
    // by 170.
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void InsightReportCoverView::paintEvent(QPaintEvent*) {
    QPainter outer(this);
    paintCached(outer, [this](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const QColor accentColor = accent(appearance);
        // Centre, rotate −2°, scale; the sheet is then drawn in its own 170 × 218 coordinates.
        p.translate(width() / 2.0, height() / 2.0);
        // The calls act on points in reverse order, so the sheet is first centred on the origin
        // and therefore turns about its own middle.
        p.rotate(-2);
        p.scale(m_scale, m_scale);
        p.translate(-kCoverSheetWidth / 2, -kCoverSheetHeight / 2);
        const QPainterPath sheet = ReportPageShape::path({kCoverSheetWidth, kCoverSheetHeight});
        // The shadow: black at 6 %, a little below the sheet.
        for (int i = 3; i >= 1; --i) {
            p.save();
            p.translate(0, 3);
            p.setPen(QPen(QColor(0, 0, 0, int(255 * 0.06 / i)), i * 3.0, Qt::SolidLine, Qt::RoundCap,
                          Qt::RoundJoin));
            p.setBrush(Qt::NoBrush);
            p.drawPath(sheet);
            p.restore();
        }
        // The fill comes after the shadow and hides the part of the strokes that falls inside the
        // sheet.
        p.setPen(Qt::NoPen);
        p.setBrush(ColorRoles::color(ColorRole::controlBackground, appearance));
        p.drawPath(sheet);
        p.setPen(QPen(ColorRoles::withAlphaScaled(accentColor, 0.32), 1.2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(sheet);

        double y = 18;
        const double x = 20;
        const double w = kCoverSheetWidth - 40;
        QFont cadence = uiFont(8, QFont::Medium);
        cadence.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
        // Each text call adds its result to y, so the rows below follow the text instead of
        // sitting at fixed heights.
        y += PaintedText::line(&p, cadence, ColorRoles::withAlphaScaled(accentColor, 0.7),
                               cadenceWord(m_period).toUpper(), x, y, w);
        QFont serif = uiFont(25);
        serif.setFamilies(
            {QStringLiteral("DejaVu Serif"), QStringLiteral("Noto Serif"), QStringLiteral("serif")});
        serif.setStyleHint(QFont::Serif);
        y += 3;
        y += PaintedText::line(&p, serif, accentColor, QStringLiteral("Report"), x, y, w);
        y += 3;
        y += PaintedText::wrapped(&p, uiFont(9), ColorRoles::color(ColorRole::secondaryLabel, appearance),
                                  periodText(m_period), x, y, w);
        y += 14;
        p.setPen(Qt::NoPen);
        p.setBrush(ColorRoles::withAlphaScaled(accentColor, 0.16));
        for (double width : {115.0, 128.0, 96.0}) {
            p.drawRoundedRect(QRectF(x, y, width, 2), 1, 1);
            y += 2 + 5;
        }
        // The loop above already left a gap of 5 after its last rule, so this makes the gap
        // between the groups 12.
        y += 12 - 5;
        for (double width : {123.0, 108.0, 76.0}) {
            p.drawRoundedRect(QRectF(x, y, width, 2), 1, 1);
            y += 2 + 5;
        }
        // The folded corner.
        QPolygonF fold;
        // Filled as a triangle but stroked as an open line, so the diagonal gets no stroke of its
        // own here.
        fold << QPointF(148, 0) << QPointF(148, 22) << QPointF(170, 22);
        p.setBrush(ColorRoles::withAlphaScaled(accentColor, 0.07));
        p.drawPolygon(fold);
        p.setPen(QPen(ColorRoles::withAlphaScaled(accentColor, 0.28), 1.2, Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(fold);
    });
}

}  // namespace orv
