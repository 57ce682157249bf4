/*
 * Shows which command-line tool is missing and offers two ways on: opening its install page and
 * searching again. The view does neither itself. The install button emits a signal with the
 * address, and the other button starts the shared check, whose signals come back to redraw the row
 * or report success. The check is held by a guarded pointer, so the prompt can outlast it.
 */
#include "app/Views/AI/AIInstallPromptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

// OpenRouter works through Codex's tool, so its text names that tool. A backend outside the three
// cases gives an empty string.
QString AIInstallPromptView::message(AIBackend backend) {
    switch (backend) {
        case AIBackend::claude:
            return QStringLiteral("Claude Code\u2019s command-line tool isn\u2019t installed.");
        case AIBackend::codex:
            return QStringLiteral("Codex\u2019s command-line tool isn\u2019t installed.");
        case AIBackend::openRouter:
            return QStringLiteral(
                "OpenRouter needs Codex\u2019s command-line tool, which isn\u2019t installed.");
    }
    return {};
}

// The backend is read from the check once, so the message, the button title and the install page
// stay those of that moment. The title has two forms: Claude Code for claude, Codex for both
// others.
AIInstallPromptView::AIInstallPromptView(AIToolCheck& check, bool centred, QWidget* parent)
    : QWidget(parent),
      m_check(&check),
      m_backend(check.backend()),
      m_install(new QPushButton(
          QStringLiteral("Install ") +
              (m_backend == AIBackend::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex")) +
              QChar(0x2026),
          this)),
      m_checkButton(new QPushButton(QStringLiteral("Check Again"), this)),
      m_spinner(new CircularSpinner(12, 1.5, QColor(128, 128, 128), this)),
      m_status(qsw::plainLabel({}, this)) {
    setObjectName(QStringLiteral("AIInstallPrompt"));
    auto* text = qsw::plainLabel(message(m_backend), this);
    text->setWordWrap(true);
    text->setFont(uiFont(11.5));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (centred) text->setAlignment(Qt::AlignHCenter);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    text->setPalette(palette);
    for (QPushButton* button : {m_install, m_checkButton}) button->setFont(uiFont(11.5));
    m_status->setFont(uiFont(11));
    m_status->setPalette(palette);
    // Status and spinner stay hidden until the check first reports a change, as render is not
    // called here.
    m_status->hide();
    m_spinner->hide();
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // The stretch at the end is added in both cases. With this one in front the row is centred;
    // without it the row sits at the leading edge.
    if (centred) row->addStretch(1);
    row->addWidget(m_install);
    row->addWidget(m_checkButton);
    row->addWidget(m_spinner);
    row->addWidget(m_status);
    row->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(text);
    column->addLayout(row);
    connect(m_install, &QPushButton::clicked, this,
            [this] { Q_EMIT installPageRequested(m_backend.installHelpURL()); });
    connect(m_checkButton, &QPushButton::clicked, this, &AIInstallPromptView::checkAgain);
    connect(&check, &AIToolCheck::changed, this, &AIInstallPromptView::render);
    // A failed search emits nothing from here; its "Still not found." comes through render. The
    // parameter hides the signal of the same name, hence the explicit this.
    connect(&check, &AIToolCheck::finished, this, [this](bool found) {
        if (found) Q_EMIT this->found();
    });
}

// Brings the row in line with the check. The button is off during a search, so a click cannot
// start a second one. The old status text may remain in the label, but it is hidden unless the
// tool is still missing.
void AIInstallPromptView::render() {
    if (!m_check) return;
    const bool checking = m_check->isChecking();
    m_checkButton->setEnabled(!checking);
    m_spinner->setVisible(checking);
    if (m_check->isStillMissing()) m_status->setText(QStringLiteral("Still not found."));
    m_status->setVisible(m_check->isStillMissing());
}

// Also callable without the button; it does nothing once the check has been destroyed.
void AIInstallPromptView::checkAgain() {
    if (m_check) m_check->checkAgain();
}

}  // namespace orv
