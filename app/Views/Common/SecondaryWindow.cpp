/*
 * Gives a window its close shortcuts and an optional saved frame. setFrameAutosave() notes the
 * store and key and restores a frame; after that, moves and resizes of the visible window restart
 * a single-shot timer whose timeout writes the frame, and a close request writes it at once.
 * Without a store or with an empty key, nothing is written.
 */
#include "app/Views/Common/SecondaryWindow.h"

#include <QCloseEvent>
#include <QShortcut>

#include "app/Views/Common/WindowFrameFit.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

constexpr int secondaryFrameSaveDelayMs = 400;

}  // namespace

void SecondaryWindow::addCloseShortcuts(QWidget& window, bool closesOnEscape) {
    auto* closeShortcut = new QShortcut(QKeySequence::Close, &window);
    QObject::connect(closeShortcut, &QShortcut::activated, &window, &QWidget::close);
    if (closesOnEscape) {
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
        QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
    }
}

SecondaryWindow::SecondaryWindow(bool closesOnEscape, QWidget* parent) : QMainWindow(parent) {
    addCloseShortcuts(*this, closesOnEscape);
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(secondaryFrameSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &SecondaryWindow::saveFrame);
}

bool SecondaryWindow::setFrameAutosave(qsw::UserDefaults* defaults, const QString& key) {
    // Both are kept even when nothing is restored, so the first move or resize can still save. The
    // store is not owned and must stay valid while the window can save.
    m_frameDefaults = defaults;
    m_frameKey = key;
    if (!defaults) return false;
    const auto saved = defaults->string(key);
    if (!saved) return false;
    const QByteArray geometry = QByteArray::fromBase64(saved->toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
    // Saved on a larger screen or at a smaller scale: brought back whole, title bar included.
    setGeometry(WindowFrameFit::constrainedGeometry(*this));
    WindowFrameFit::keepOnScreen(*this);
    return true;
}

void SecondaryWindow::centre() {
    WindowFrameFit::centre(*this);
}

void SecondaryWindow::bringForward() {
    if (isMinimized()) showNormal();
    show();
    raise();
    activateWindow();
}

void SecondaryWindow::saveFrame() {
    // A close may come while the timer is pending; stopping it avoids a second write of the same
    // frame.
    m_saveTimer.stop();
    if (m_frameDefaults && !m_frameKey.isEmpty())
        m_frameDefaults->setValue(m_frameKey, QString::fromLatin1(saveGeometry().toBase64()));
}

void SecondaryWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        qsw::runCallback("window appearance", [this] { Q_EMIT appearanceChanged(); });
}

void SecondaryWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    QMainWindow::closeEvent(event);
    // The frame has been saved even if the close was refused, but closed() goes out only for an
    // accepted one.
    if (event->isAccepted()) qsw::runCallback("window close", [this] { Q_EMIT closed(); });
}

void SecondaryWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    // Each move restarts the 400 ms wait, so a drag is written once it pauses. Moves before the
    // window is visible start no save.
    if (m_frameDefaults && isVisible()) m_saveTimer.start();
}

void SecondaryWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_frameDefaults && isVisible()) m_saveTimer.start();
}

}  // namespace orv
