/*
 * Builds the sentences of a quiet period, measures them at a given width and paints them on a
 * tinted rounded rectangle. The first sentence is laid out by a text document because it mixes two
 * colours in one wrapping paragraph; the second goes through the shared text painter. Measuring
 * and painting fill that document with the same function and add the same inset and gap, so a
 * change to one layout has to be made in the other or the text no longer fits the height.
 */
#include "app/Views/Insights/InsightQuietPeriodView.h"

#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/Typography.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

constexpr double kQuietInset = 14;

// The first line as one wrapping paragraph: a red "0", the rest in the label colour.
void fillQuietFirstLine(QTextDocument& document, const InsightQuietPeriod& period,
                        const InsightCardMetrics& metrics, double width, const QColor& red,
                        const QColor& label) {
    // A text document has a margin of its own by default, which would shift the text and add to
    // the measured height.
    document.setDocumentMargin(0);
    document.setDefaultFont(uiFont(metrics.titleSize, QFont::DemiBold));
    document.setTextWidth(width);
    QTextCursor cursor(&document);
    QTextCharFormat zero;
    zero.setForeground(red);
    cursor.insertText(QStringLiteral("0"), zero);
    QTextCharFormat rest;
    rest.setForeground(label);
    // The zero is already inserted in red, so the first character of the sentence is dropped. This
    // relies on firstLine() starting with exactly one "0".
    cursor.insertText(InsightQuietPeriodView::firstLine(period).mid(1), rest);
}

}  // namespace

InsightQuietPeriodView::InsightQuietPeriodView(InsightQuietPeriod period, InsightCardMetrics metrics,
                                               QWidget* parent)
    : SpokenWidget(parent), m_period(std::move(period)), m_metrics(metrics) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString InsightQuietPeriodView::durationText(const InsightQuietPeriod& period) {
    // One reported day reads "for 1 consecutive day".
    QString text = period.durationText();
    // The ending is checked as well, so a text without the plural "s" keeps its last letter.
    if (period.reportedDays == 1 && text.endsWith(QStringLiteral(" days"))) text.chop(1);
    return text;
}

QString InsightQuietPeriodView::averageText(const InsightQuietPeriod& period) {
    double rounded = std::isfinite(period.usualPerDay) ? std::round(period.usualPerDay) : 0;
    // A small negative average such as -0.3 rounds to -0.0, which compares equal to 0; the
    // assignment replaces it with a plain zero, so no minus sign reaches the formatter. An
    // infinite or undefined average has already become 0.
    if (rounded == 0) rounded = 0;
    return formatNumber(rounded, 0);
}

QString InsightQuietPeriodView::firstLine(const InsightQuietPeriod& period) {
    return QStringLiteral("0 first-time downloads ") + durationText(period);
}

QString InsightQuietPeriodView::secondLine(const InsightQuietPeriod& period) {
    return QStringLiteral("Previous average: about ") + averageText(period) + QStringLiteral(" per day");
}

QString InsightQuietPeriodView::spokenLabel(const InsightQuietPeriod& period) {
    return QStringLiteral("Zero first-time downloads ") + durationText(period) +
           QStringLiteral(". Previous average approximately ") + averageText(period) +
           QStringLiteral(" per day.");
}

// Adds the inset above and below, the first line, a gap of 6 and the second line, rounded up so
// the text is not cut. At width 280 the text gets 252; with lines of 20 and 15 the result is 28 +
// 20 + 6 + 15 = 69. The empty colours do not affect the layout.
double InsightQuietPeriodView::measuredHeight(const InsightQuietPeriod& period,
                                              const InsightCardMetrics& metrics, double width) {
    const double text = std::max(1.0, width - 2 * kQuietInset);
    QTextDocument first;
    fillQuietFirstLine(first, period, metrics, text, {}, {});
    return std::ceil(
        kQuietInset * 2 + first.size().height() + 6 +
        PaintedText::wrapped(nullptr, uiFont(metrics.captionSize), {}, secondLine(period), 0, 0, text));
}

int InsightQuietPeriodView::heightForWidth(int width) const {
    return int(measuredHeight(m_period, m_metrics, width));
}

QSize InsightQuietPeriodView::sizeHint() const {
    return QSize(280, heightForWidth(280));
}

void InsightQuietPeriodView::paintEvent(QPaintEvent*) {
    QPainter outer(this);
    paintCached(outer, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        QColor red = ColorRoles::color(ColorRole::systemRed, appearance);
        QColor wash = red;
        wash.setAlphaF(0.05f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);

        const double textWidth = std::max(1.0, double(width()) - 2 * kQuietInset);
        QTextDocument first;
        fillQuietFirstLine(first, m_period, m_metrics, textWidth, red,
                           ColorRoles::color(ColorRole::label, appearance));
        // The document draws from its own origin, so the painter is moved to the inset and then
        // put back; the second line below uses widget coordinates.
        painter.save();
        painter.translate(kQuietInset, kQuietInset);
        first.drawContents(&painter);
        painter.restore();
        PaintedText::wrapped(&painter, uiFont(m_metrics.captionSize),
                             ColorRoles::color(ColorRole::secondaryLabel, appearance), secondLine(m_period),
                             kQuietInset, kQuietInset + first.size().height() + 6, textWidth);
    });
}

}  // namespace orv
