/*
 * Shows a wrapped text in a popup sized once at construction, then placed beside an anchor and
 * closed for good. The ways of closing meet in dismiss, which guards itself with the closed flag,
 * stops watching the host window and emits the signal. While open, the popover filters the host's
 * events to notice that it moved, resized, hid or lost activation.
 */
#include "app/Views/Common/InfoPopoverWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "app/Models/Common/PopoverPlacement.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {
constexpr int kTextWidth = 208;
constexpr int kInsetX = 12;
constexpr int kInsetY = 9;
constexpr qreal kRadius = 8;
constexpr int kMargin = int(PopoverPlacement::margin);
}  // namespace

InfoPopoverWindow::InfoPopoverWindow(const QString& text)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing leaves the object alive, and it has no parent, so its owner must delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAccessibleName(text);
    m_label = qsw::plainLabel(text, this);
    m_label->setWordWrap(true);
    m_label->setFont(uiFont(12));
    // Wrap at 208 pixels, or hug a shorter text.
    const int natural = m_label->fontMetrics().horizontalAdvance(text) + 1;
    // A text measuring 90 gets a width of 91, one measuring 300 gets 208 and wraps.
    m_label->setFixedWidth(std::min(kTextWidth, natural));
    // The height depends on the wrapped lines, so the width must be fixed first.
    m_label->setFixedHeight(m_label->heightForWidth(m_label->width()));
    m_label->move(kMargin + kInsetX, kMargin + kInsetY);
    const QSizeF bubble(m_label->width() + 2 * kInsetX, m_label->height() + 2 * kInsetY);
    resize(PopoverPlacement::panelSize(bubble).toSize());
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) dismiss();
    });
}

InfoPopoverWindow::~InfoPopoverWindow() {
    if (m_host) m_host->removeEventFilter(this);
}

void InfoPopoverWindow::show(QWidget* host, const QRect& anchorRect) {
    if (m_closed) return;
    m_host = host ? host->window() : nullptr;
    // Without a parent the popup inherits no palette from the host, so it is copied before the
    // first paint.
    if (m_host) setPalette(m_host->palette());
    QScreen* screen = m_host && m_host->screen() ? m_host->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRectF> frame =
        screen ? std::optional<QRectF>(screen->availableGeometry()) : std::nullopt;
    // Placement uses the size set in the constructor and comes before showing, so the popup does
    // not appear elsewhere first.
    move(PopoverPlacement::origin(anchorRect, size(), frame).toPoint());
    if (m_host) m_host->installEventFilter(this);
    QWidget::show();
}

void InfoPopoverWindow::dismiss() {
    if (m_closed) return;
    // Set before hiding, because hide() leads to hideEvent, which calls back into this method; the
    // flag ends that second call and keeps the signal single.
    m_closed = true;
    if (m_host) m_host->removeEventFilter(this);
    hide();
    Q_EMIT closed();
}

void InfoPopoverWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Qt closes a popup by itself on an outside click or Escape: count that as closing too.
    dismiss();
}

void InfoPopoverWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    // The whole panel counts as inside, the shadow margin included.
    if (rect().contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    // Outside: the press is replayed to what lies beneath unless it is on our own anchor.
    const bool onAnchor = isAnchorClick && isAnchorClick(global);
    // Must be set before the popup closes, as Qt consults it when deciding whether to replay the
    // press.
    setAttribute(Qt::WA_NoMouseReplay, onAnchor);
    event->accept();
    dismiss();
}

bool InfoPopoverWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                              event->type() == QEvent::WindowDeactivate || event->type() == QEvent::Hide))
        dismiss();
    return QWidget::eventFilter(watched, event);
}

void InfoPopoverWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QRectF bubble = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    // Shadow: black at 0.1, radius 4, one pixel down.
    painter.setPen(Qt::NoPen);
    // Four stacked shapes imitate a blur, from the largest and faintest inwards: alpha 0.01 grown
    // by 2, down to 0.04 shrunk by 1. Where all overlap, the alphas add up to roughly 0.1.
    for (int i = 4; i >= 1; --i) {
        painter.setBrush(QColor::fromRgbF(0, 0, 0, float(0.1 * (5 - i) / 10.0)));
        const qreal grow = i - 2;
        painter.drawRoundedRect(bubble.translated(0, 1).adjusted(-grow, -grow, grow, grow), kRadius + grow,
                                kRadius + grow);
    }
    painter.setPen(
        QPen(ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.6), 1));
    painter.setBrush(ColorRoles::color(ColorRole::windowBackground, appearance));
    // The half-pixel inset centres the 1-pixel border on pixel centres, so its straight edges stay
    // sharp.
    painter.drawRoundedRect(bubble.adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

}  // namespace orv
