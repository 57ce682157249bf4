/*
 * Wraps the onboarding controller in a fixed-size window and lets m_isFinished decide both whether
 * completion is still to be handled and whether a close event is accepted. The controller's
 * finished signal enters finish(), which sets the flag, stores the completed key, hides the window
 * and then emits. A close request before that is ignored, so the owner has to wait for finished()
 * before closing.
 */
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"

namespace orv {

OnboardingWindow::OnboardingWindow(OnboardingViewController::Operations operations,
                                   qsw::UserDefaults& defaults)
    : OnboardingWindowController(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_defaults(defaults) {
    setWindowTitle(QStringLiteral("Welcome to Orvenna"));
    setObjectName(QStringLiteral("onboardingWindow"));
    setPalette(ColorRoles::palette(Appearance::light));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_controller = new OnboardingViewController(std::move(operations), this);
    layout->addWidget(m_controller);
    // The size cannot change.
    setFixedSize(OnboardingViewController::width, OnboardingViewController::height);
    connect(m_controller, &OnboardingViewController::finished, this, &OnboardingWindow::finish);
}

OnboardingWindow::~OnboardingWindow() = default;

void OnboardingWindow::finish() {
    if (m_isFinished) return;
    // Set first, so a repeated signal returns above and a close() made by a finished() handler is
    // accepted.
    m_isFinished = true;
    m_defaults.setValue(QString::fromLatin1(completedKey), true);
    hide();
    qsw::runCallback("onboarding window finished", [this] { Q_EMIT finished(); });
}

void OnboardingWindow::closeEvent(QCloseEvent* event) {
    // Onboarding ends by finishing it or by quitting the application, never by closing its window.
    if (m_isFinished)
        event->accept();
    else
        event->ignore();
}

void OnboardingWindow::showEvent(QShowEvent* event) {
    // Centred on its screen when first shown.
    if (!m_wasCentred) {
        // Show events recur after each hide; the flag keeps a position the user has dragged the
        // window to.
        m_wasCentred = true;
        WindowFrameFit::centre(*this);
    }
    QWidget::showEvent(event);
}

void OnboardingWindow::mousePressEvent(QMouseEvent* event) {
    // windowHandle() is null until the native window exists; such a press goes to the base class.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

}  // namespace orv
