/*
 * Showing the widget asks the claim callback for leave to play; on a yes it makes the pieces from
 * the seed and starts a clock and a timer, which asks for repaints until the duration has passed.
 * Painting works out positions from the elapsed time alone, so late or dropped ticks do not slow
 * the fall. Hiding stops the timer, and a later show has to claim again.
 */
#include "app/Views/Insights/ConfettiView.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>
#include <cmath>

#include "app/Models/Common/SplitMix64.h"

namespace orv {

ConfettiView::ConfettiView(QString seed, QString playbackKey, std::function<bool(const QString&)> claim,
                           QWidget* parent)
    : QWidget(parent),
      m_seed(std::move(seed)),
      m_playbackKey(std::move(playbackKey)),
      m_claim(std::move(claim)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
}

quint64 ConfettiView::seedValue(const QString& seed) {
    quint64 hash = 0xcbf29ce484222325ULL;
    // The cast through quint8 keeps bytes above 0x7F from being sign-extended where char is
    // signed, which would give a different hash there.
    for (const char byte : seed.toUtf8()) {
        hash ^= quint64(quint8(byte));
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QList<ConfettiView::Piece> ConfettiView::pieces(const QString& seed) {
    SplitMix64 random(seedValue(seed));
    QList<Piece> list;
    // A pass takes seven draws in a fixed order, so adding, removing or swapping a draw changes
    // the burst that a seed gives.
    for (int i = 0; i < pieceCount; ++i) {
        Piece piece;
        piece.x = random.nextUniform();
        piece.drift = -20 + 40 * random.nextUniform();
        piece.delay = 0.55 * random.nextUniform();
        piece.size = 5 + 5 * random.nextUniform();
        piece.spins = 1 + 2.5 * random.nextUniform();
        // A draw of 0.5 gives floor(3.0) = 3, the green entry; the min keeps the index within the
        // six colours of palette().
        piece.color = std::min(5, int(std::floor(6 * random.nextUniform())));
        piece.isRectangle = random.nextUniform() < 0.65;
        list.append(piece);
    }
    return list;
}

const QList<QColor>& ConfettiView::palette() {
    static const QList<QColor> colors = {QColor(255, 45, 85), QColor(255, 149, 0), QColor(255, 204, 0),
                                         QColor(52, 199, 89), QColor(0, 122, 255), QColor(175, 82, 222)};
    return colors;
}

double ConfettiView::opacity(double progress) {
    if (progress < 0.7) return 1;
    return std::max(0.0, 1 - (progress - 0.7) / 0.3);
}

std::optional<ConfettiView::Frame> ConfettiView::frame(const Piece& piece, double seconds, QSizeF area) {
    // The negated comparisons here and below also reject NaN, and this one keeps the division from
    // meeting zero.
    if (!(1 - piece.delay > 0)) return std::nullopt;
    const double t = seconds / duration;
    // With a delay of 0.4, 1.68 seconds gives t = 0.7 and p = 0.3 / 0.6 = 0.5.
    const double p = (t - piece.delay) / (1 - piece.delay);
    if (!(p > 0 && p < 1)) return std::nullopt;
    Frame frame;
    frame.opacity = opacity(p);
    // Squaring p makes the fall speed up, from one piece size above the area at p = 0 to one below
    // it at p = 1.
    frame.origin = QPointF(piece.x * area.width() + piece.drift * p,
                           p * p * (area.height() + 2 * piece.size) - piece.size);
    frame.angle = piece.spins * 360 * p;
    return frame;
}

void ConfettiView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_playing) return;
    if (!m_claim || !m_claim(m_playbackKey)) {
        m_finished = true;
        return;
    }
    m_pieces = pieces(m_seed);
    m_finished = false;
    m_playing = true;
    m_clock.start();
    m_timer = startTimer(16, Qt::PreciseTimer);
}

void ConfettiView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_timer) killTimer(m_timer);
    m_timer = 0;
    m_playing = false;
}

void ConfettiView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_timer) return QWidget::timerEvent(event);
    if (m_clock.elapsed() >= qint64(duration * 1000)) {
        killTimer(m_timer);
        m_timer = 0;
        m_playing = false;
        m_finished = true;
    }
    // Runs on the last tick too: paintEvent then returns early, which clears the remaining pieces.
    update();
}

void ConfettiView::paintEvent(QPaintEvent*) {
    if (!m_playing) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double seconds = m_clock.elapsed() / 1000.0;
    for (const Piece& piece : m_pieces) {
        const std::optional<Frame> f = frame(piece, seconds, size());
        if (!f) continue;
        painter.save();
        painter.setOpacity(f->opacity);
        painter.translate(f->origin);
        painter.rotate(f->angle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette()[piece.color]);
        if (piece.isRectangle)
            painter.drawRoundedRect(QRectF(-piece.size / 2, -piece.size / 4, piece.size, piece.size / 2), 1,
                                    1);
        else
            painter.drawEllipse(QPointF(0, 0), piece.size / 2, piece.size / 2);
        painter.restore();
    }
}

}  // namespace orv
