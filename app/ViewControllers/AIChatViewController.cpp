#include "app/ViewControllers/AIChatViewController.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Views/ColorRoles.h"
#include "app/Views/Typography.h"

namespace orv {

AIChatViewController::AIChatViewController(QWidget* parent)
    : QWidget(parent),
      m_history(new QListWidget(this)),
      m_title(new QLabel(QStringLiteral("Chat"), this)),
      m_emptyState(new QLabel(this)),
      m_input(new QPlainTextEdit(this)),
      m_send(new QPushButton(QStringLiteral("Send"), this)) {
    setAccessibleName(QStringLiteral("AI chat"));
    m_title->setFont(uiFont(13, QFont::DemiBold));
    m_history->setAccessibleName(QStringLiteral("Chat history"));
    m_history->setVisible(false);
    m_emptyState->setWordWrap(true);
    m_emptyState->setAlignment(Qt::AlignCenter);
    m_emptyState->setFont(uiFont(13));
    m_input->setAccessibleName(QStringLiteral("Message"));
    m_input->setPlaceholderText(QStringLiteral("Ask about this app…"));
    m_input->setTabChangesFocus(true);
    m_input->setFixedHeight(64);
    m_send->setAccessibleName(QStringLiteral("Send"));
    m_send->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 14);
    layout->addWidget(m_title);
    layout->addWidget(m_history, 1);
    layout->addStretch(1);
    layout->addWidget(m_emptyState);
    layout->addStretch(1);
    layout->addWidget(m_input);
    layout->addWidget(m_send, 0, Qt::AlignRight);
    refreshSuggestions();
}

void AIChatViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, this));
    painter.setPen(ColorRoles::hairlineColor(ColorRoles::appearanceOf(this)));
    painter.drawLine(0, 0, 0, height());
}

void AIChatViewController::setHistoryVisible(bool visible, bool) {
    if (m_historyVisible == visible) return;
    m_historyVisible = visible;
    m_history->setVisible(visible);
    if (onHistoryVisibilityChanged) onHistoryVisibilityChanged(visible);
}

void AIChatViewController::setHistoryAppID(const std::optional<QString>& appID) {
    m_historyAppID = appID;
    m_history->clear();
}

void AIChatViewController::refreshSuggestions() {
    const bool usable = backendUsable();
    m_input->setEnabled(usable);
    m_send->setEnabled(usable);
    if (!usable) {
        m_emptyState->setText(QStringLiteral(
            "Chatting about your app’s data needs an AI tool, which this version can’t use yet."));
        return;
    }
    const AIContext context = contextProvider ? contextProvider() : AIContext();
    m_emptyState->setText(context.app ? QStringLiteral("Ask anything about ") + context.app->name +
                                            QStringLiteral(": ") + context.viewDescription
                                      : QStringLiteral("Select an app to chat about it."));
}

void AIChatViewController::startChat(const QString& question, const QString& title, const QStringList&) {
    if (!backendUsable()) return;
    m_title->setText(title);
    m_input->setPlainText(question);
}

}  // namespace orv
