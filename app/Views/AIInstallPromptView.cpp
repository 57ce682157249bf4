/*
 * Shows which tool is missing and repeats the search for it without blocking the interface.
 * checkAgain() runs the look-up on a QtConcurrent worker, and m_watcher brings the answer back to
 * the finished handler set up in the constructor, which emits found() or shows the status line.
 * The view neither opens the install page nor removes itself: both are left to whoever is
 * connected to its signals.
 */
#include "app/Views/AIInstallPromptView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "Services/AI/BinaryResolver.h"
#include "app/Views/CircularSpinner.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

// checkAgain() calls the returned function on a worker thread, so it must not touch widgets.
// Forgetting comes first, because a remembered location could otherwise answer in place of a new
// search.
AIInstallPromptView::LookUp AIInstallPromptView::standardLookUp() {
    return [](AIBackend backend) {
        BinaryResolver::shared().forget(backend);
        return BinaryResolver::shared().isInstalled(backend);
    };
}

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

// OpenRouter runs through Codex's tool, so its button reads "Install Codex…" like that of the
// Codex backend, in line with message().
AIInstallPromptView::AIInstallPromptView(AIBackend backend, bool centred, LookUp lookUp, QWidget* parent)
    : QWidget(parent),
      m_backend(backend),
      m_lookUp(std::move(lookUp)),
      m_install(new QPushButton(
          QStringLiteral("Install ") +
              (backend == AIBackend::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex")) +
              QChar(0x2026),
          this)),
      m_check(new QPushButton(QStringLiteral("Check Again"), this)),
      m_spinner(new CircularSpinner(12, 1.5, QColor(128, 128, 128), this)),
      m_status(qsw::plainLabel({}, this)) {
    setObjectName(QStringLiteral("AIInstallPrompt"));
    auto* text = qsw::plainLabel(message(backend), this);
    text->setWordWrap(true);
    text->setFont(uiFont(11.5));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (centred) text->setAlignment(Qt::AlignHCenter);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    text->setPalette(palette);
    for (QPushButton* button : {m_install, m_check}) button->setFont(uiFont(11.5));
    m_status->setFont(uiFont(11));
    m_status->setPalette(palette);
    m_status->hide();
    m_spinner->hide();
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    // With a stretch on both sides the row is centred; with just the one at the end it sits at the
    // leading edge.
    if (centred) row->addStretch(1);
    row->addWidget(m_install);
    row->addWidget(m_check);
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
    connect(m_check, &QPushButton::clicked, this, &AIInstallPromptView::checkAgain);
    // The watcher lives in this view's thread, so the handler may touch the widgets although the
    // search ran elsewhere.
    connect(&m_watcher, &QFutureWatcher<bool>::finished, this, [this] {
        m_spinner->hide();
        // Restored before the result is looked at, so the button works again after either answer.
        m_check->setEnabled(true);
        if (m_watcher.result()) {
            Q_EMIT found();
            return;
        }
        m_status->setText(QStringLiteral("Still not found."));
        m_status->show();
    });
}

// Waits for a search still running, so none outlasts the view; this can take as long as the search
// does. With no search started it returns at once.
AIInstallPromptView::~AIInstallPromptView() {
    m_watcher.waitForFinished();
}

void AIInstallPromptView::checkAgain() {
    // One search at a time: a call during a search is ignored. An empty look-up makes this do
    // nothing, since calling an empty std::function throws.
    if (m_watcher.isRunning() || !m_lookUp) return;
    m_check->setEnabled(false);
    m_status->hide();
    m_spinner->show();
    // The worker gets copies and so does not read this object's members from another thread.
    auto lookUp = m_lookUp;
    const AIBackend backend = m_backend;
    m_watcher.setFuture(QtConcurrent::run([lookUp, backend] { return lookUp(backend); }));
}

}  // namespace orv
