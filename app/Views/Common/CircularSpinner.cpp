/*
 * Draws a turning ring whose angle is worked out anew at each paint from the current UTC time, so
 * no rotation is stored. A timer that runs from show to hide merely asks for repaints; a late tick
 * costs smoothness, not position.
 */
#include "app/Views/Common/CircularSpinner.h"

#include <QPainter>
#include <QTimerEvent>
#include <cmath>

#include "app/Views/Common/Decorative.h"

namespace orv {

namespace {
const QDateTime kReferenceDate(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
constexpr int kFrameMs = 16;
}  // namespace

CircularSpinner::CircularSpinner(qreal diameter, qreal lineWidth, QColor color, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_lineWidth(lineWidth), m_color(std::move(color)) {
    // Rounded up so a fractional diameter is not cut off: 15.5 gives a 16 pixel square.
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
    markDecorative(this);
}

double CircularSpinner::angle(const QDateTime& moment) {
    const double seconds = double(kReferenceDate.msecsTo(moment)) / 1000.0;
    const double turns = seconds / secondsPerTurn;
    // 1.2 s after the reference is 1.333 turns, so 120 degrees. floor(), unlike truncation, keeps
    // earlier moments in range too: -0.25 turns gives 270.
    return (turns - std::floor(turns)) * 360.0;
}

QSize CircularSpinner::sizeHint() const {
    return size();
}

void CircularSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(angle(QDateTime::currentDateTimeUtc()));
    QPen pen(m_color, m_lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    // The pen straddles its path, so the radius gives up half the line width: diameter 16 and
    // width 2 give 7, with the outer edge at 8.
    const qreal r = (m_diameter - m_lineWidth) / 2;
    // From three o'clock, three quarters of the way round clockwise (Qt's angles run anticlockwise).
    painter.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 0, -270 * 16);
}

void CircularSpinner::showEvent(QShowEvent* event) {
    // Zero means no timer, so a repeated show event does not start a second one whose id would be
    // lost.
    if (!m_timer) m_timer = startTimer(kFrameMs, Qt::PreciseTimer);
    QWidget::showEvent(event);
}

void CircularSpinner::hideEvent(QHideEvent* event) {
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    QWidget::hideEvent(event);
}

void CircularSpinner::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timer) update();
}

}  // namespace orv
