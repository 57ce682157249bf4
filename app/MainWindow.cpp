/*
 * Reports a main window's activation, appearance changes, resizes and closing as signals, and
 * stores its frame in the user defaults once autosave is set. Sizes set through setFrameFromCode
 * are noted, so that resizeEvent can tell them from resizing by the user. Moves and resizes of a
 * visible window restart a timer that saves the frame, while closing saves at once. Signals go out
 * after the base class has handled the event.
 */
#include "app/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QResizeEvent>

#include "app/Models/Shell/MainWindowPlacement.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// Each move or resize restarts the wait, so a drag ends in one write after 400 ms of quiet.
constexpr int frameSaveDelayMs = 400;

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    m_saveTimer.setSingleShot(true);
    m_saveTimer.setInterval(frameSaveDelayMs);
    connect(&m_saveTimer, &QTimer::timeout, this, &MainWindow::saveFrameNow);
}

MainWindow::~MainWindow() = default;

void MainWindow::setFrameAutosave(qsw::UserDefaults* defaults) {
    m_frameDefaults = defaults;
}

bool MainWindow::hasSavedFrame(const qsw::UserDefaults& defaults) {
    const auto saved = defaults.string(QString::fromLatin1(frameKey));
    return saved && !saved->isEmpty();
}

bool MainWindow::restoreSavedFrame() {
    if (!m_frameDefaults) return false;
    const auto saved = m_frameDefaults->string(QString::fromLatin1(frameKey));
    if (!saved) return false;
    const QByteArray geometry = QByteArray::fromBase64(saved->toLatin1());
    if (geometry.isEmpty() || !restoreGeometry(geometry)) return false;
    // Noted so that a resize event for the restored size is not reported as the user's.
    m_sizesFromCode.append(size());
    return true;
}

void MainWindow::saveFrameNow() {
    m_saveTimer.stop();
    if (!m_frameDefaults) return;
    m_frameDefaults->setValue(QString::fromLatin1(frameKey), QString::fromLatin1(saveGeometry().toBase64()));
}

void MainWindow::setFrameFromCode(const QRect& frame) {
    // Qt sends no resize event for an unchanged size. An entry noted anyway would stay in the list
    // and make a later user resize to that size look like code.
    if (frame.size() != size()) m_sizesFromCode.append(frame.size());
    setGeometry(frame);
}

void MainWindow::fitMinimumSizeToScreen() {
    const std::optional<QRect> area = WindowFrameFit::availableArea(*this);
    setMinimumSize(area ? MainWindowPlacement::minimumSize(*area, WindowFrameFit::frameMargins(*this))
                        : QSize(MainWindowPlacement::minimumWidth, MainWindowPlacement::minimumHeight));
}

// Tries the window's own tab order first; Qt's order takes over when focus is elsewhere or
// TabStops has no next widget.
bool MainWindow::focusNextPrevChild(bool next) {
    if (QWidget* from = QApplication::focusWidget(); from && from->window() == this)
        if (QWidget* to = TabStops::next(*from, next)) {
            to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    return QMainWindow::focusNextPrevChild(next);
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        qsw::runCallback("window activation", [this] { Q_EMIT activated(); });
    if (event->type() == QEvent::ScreenChangeInternal) fitMinimumSizeToScreen();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ScreenChangeInternal)
        qsw::runCallback("window appearance", [this] { Q_EMIT appearanceChanged(); });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_frameDefaults) saveFrameNow();
    QMainWindow::closeEvent(event);
    // A refused close leaves the window open, so nothing is reported.
    if (event->isAccepted()) qsw::runCallback("window close", [this] { Q_EMIT closed(); });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (m_frameDefaults && isVisible()) m_saveTimer.start();
    const QRect frame = geometry();
    // Uses up one noted entry per event: after code sets 900 × 600, the first event of that size
    // counts as code, the next as the user's. Resizes while hidden are never interactive.
    const bool fromCode = m_sizesFromCode.removeOne(frame.size());
    const bool interactive = !fromCode && isVisible();
    qsw::runCallback("window resize", [&] { Q_EMIT resized(frame, interactive); });
}

void MainWindow::showEvent(QShowEvent* event) {
    // Framed by now, or soon: the minimum leaves room for the frame the window manager gives it.
    fitMinimumSizeToScreen();
    QMainWindow::showEvent(event);
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (m_frameDefaults && isVisible()) m_saveTimer.start();
}

}  // namespace orv
