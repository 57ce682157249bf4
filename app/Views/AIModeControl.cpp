/*
 * Two checkable icon buttons that act as one switch between chat and history. select() keeps
 * m_selected and both check marks in step: 0 is chat, 1 is history and -1 neither. A click selects
 * and then emits activated(), while update() sets the state from outside without that signal.
 */
#include "app/Views/AIModeControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/Views/ShellIcons.h"

namespace orv {

namespace {

QToolButton* segment(const QString& title, const QString& symbol, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(title);
    button->setAccessibleName(title);
    // Kept on the button so that updateIcons() can make the icon again for new colours or another
    // screen.
    button->setProperty("symbol", symbol);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    button->setCheckable(true);
    // The Tab key reaches the button, but a click does not take the focus from where the user is
    // typing.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

}  // namespace

AIModeControl::AIModeControl(QWidget* parent)
    : QWidget(parent),
      m_chat(segment(QStringLiteral("Chat"), QStringLiteral("message"), this)),
      m_history(segment(QStringLiteral("Chat History"), QStringLiteral("list.bullet"), this)) {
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
    connect(m_chat, &QToolButton::clicked, this, [this] {
        // Selecting first lets a receiver of activated() see the new segment. It also checks the
        // button again when the click has just unchecked the current segment.
        select(0);
        Q_EMIT activated();
    });
    connect(m_history, &QToolButton::clicked, this, [this] {
        select(1);
        Q_EMIT activated();
    });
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

// setChecked() does not emit clicked(), so this cannot set off the click handlers.
void AIModeControl::select(int segment) {
    m_selected = segment;
    m_chat->setChecked(segment == 0);
    m_history->setChecked(segment == 1);
}

// Availability wins over the history flag: (true, true) selects 1, (true, false) selects 0, and
// (false, true) hides the history button and selects -1. The third argument is ignored.
void AIModeControl::update(bool available, bool showingHistory, bool) {
    m_available = available;
    m_history->setVisible(available);
    select(available ? (showingHistory ? 1 : 0) : -1);
}

}  // namespace orv
