/*
 * Draws a two-segment control whose second segment grows in when the chat panel opens and shrinks
 * away when it closes. The owner reports the panel's state through update, which sets the
 * selection at once and either jumps to the end state or animates towards it. Both ways end in
 * apply, which turns one progress value from 0 to 1 into width, opacity and enabled state. Clicks
 * set the selection first and then emit the signal, so a listener can read the new segment.
 */
#include "app/Views/AI/AIModeControl.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/Views/Common/ChoiceButtonAccessible.h"
#include "app/Views/Shell/ShellIcons.h"

namespace orv {

namespace {

QToolButton* segment(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    // The chat or its history: one of the two shows.
    ChoiceButtonAccessible::markAsOneChoice(*button);
    button->setText(title);
    button->setAccessibleName(title);
    // The symbol name is kept on the button so that updateIcons can make the icon again later.
    button->setProperty("symbol", symbol);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(true);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

AIModeControl::AIModeControl(QWidget* parent)
    : QWidget(parent),
      m_chat(segment(QStringLiteral("Chat"), QStringLiteral("message"), this)),
      m_history(segment(QStringLiteral("Chat History"), QStringLiteral("list.bullet"), this)),
      m_animation(new QVariantAnimation(this)) {
    setToolTip(QString::fromUtf8(toolTipText));
    m_chat->setToolTip(QString::fromUtf8(toolTipText));
    m_history->setToolTip(QStringLiteral("Chat History"));
    setAccessibleName(QStringLiteral("Chat"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_chat);
    layout->addWidget(m_history);
    m_history->hide();
    // The full width is measured once, before apply starts fixing the width; it is at least 1, so
    // scaling has something to work with.
    m_historyWidth = std::max(m_history->sizeHint().width(), 1);
    m_history->setGraphicsEffect(new QGraphicsOpacityEffect(m_history));
    m_animation->setDuration(250);
    // The animation runs linearly because the handler below does the easing; a curve here would
    // ease twice.
    m_animation->setEasingCurve(QEasingCurve::Linear);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        apply(m_from + (m_to - m_from) * smoothstep(value.toDouble()));
    });
    connect(m_chat, &QToolButton::clicked, this, [this] {
        // A click toggles a checkable button, so clicking the selected segment would uncheck it.
        // Selecting it again restores the state.
        select(0);
        Q_EMIT activated();
    });
    connect(m_history, &QToolButton::clicked, this, [this] {
        select(1);
        Q_EMIT activated();
    });
    // Starts closed: nothing selected and the history segment hidden.
    update(false, false, false);
    updateIcons();
}

void AIModeControl::updateIcons() {
    for (QToolButton* button : {m_chat, m_history})
        button->setIcon(ShellIcons::icon(button->property("symbol").toString(), this));
}

void AIModeControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ScreenChangeInternal)
        updateIcons();
}

// With -1 neither segment is checked. setChecked does not emit clicked, so this cannot loop back
// into the click handlers.
void AIModeControl::select(int segment) {
    m_selected = segment;
    m_chat->setChecked(segment == 0);
    m_history->setChecked(segment == 1);
}

// Slow at both ends: 0.25 gives 0.0625 × 2.5 ≈ 0.156, while 0.5 gives 0.5. Input outside 0 to 1 is
// clamped.
double AIModeControl::smoothstep(double t) {
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

void AIModeControl::apply(double progress) {
    m_progress = progress;
    m_history->setVisible(progress > 0);
    // A full width of 30 at progress 0.5 gives 15 pixels. The minimum of 1 keeps a barely started
    // segment from having no width.
    if (progress > 0) m_history->setFixedWidth(std::max(1, int(std::lround(m_historyWidth * progress))));
    m_history->setEnabled(progress >= 1);
    if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(m_history->graphicsEffect())) {
        fade->setOpacity(progress);
        // At full size the effect is switched off, so the segment paints directly.
        fade->setEnabled(progress < 1);
    }
    // The size hint changes with each step, so this control's layout and the parent's are both
    // told to measure again.
    updateGeometry();
    if (parentWidget()) parentWidget()->updateGeometry();
}

void AIModeControl::update(bool available, bool showingHistory, bool animated) {
    m_available = available;
    select(available ? (showingHistory ? 1 : 0) : -1);
    const double target = available ? 1 : 0;
    if (animated && window() && isVisible()) {
        // What counts is where the control is heading: the running animation's goal, or else the
        // present progress. A repeated update therefore does not restart the movement, though the
        // selection above has already been updated.
        const double end = m_animation->state() == QAbstractAnimation::Running ? m_to : m_progress;
        if (end == target) return;
        m_animation->stop();
        // Starting from the present progress avoids a jump when the direction is reversed. Closing
        // at 0.4 runs from 0.4 to 0 and is at 0.2 halfway through.
        m_from = m_progress;
        m_to = target;
        m_animation->start();
        return;
    }
    m_animation->stop();
    apply(target);
}

}  // namespace orv
