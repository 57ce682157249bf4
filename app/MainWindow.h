#pragma once
// A main window: a QMainWindow holding a MainContent under the application's toolbar and menus,
// which AppDelegate builds and owns through its MainWindowContext. The window tells the delegate
// when it becomes the active window, when it is closed (it is only hidden: the delegate decides
// whether to forget it) and when its size changed.
//
// The window system does not say whether a resize came from the user; every resize counts as the
// user's except those the application makes itself through resizeFromCode(), which the size guard
// may refuse. The primary window keeps its frame (saveGeometry) under the defaults key "MainWindow".
//
// Main thread.
#include <QMainWindow>
#include <QTimer>

namespace qsw {
class UserDefaults;
}

namespace orv {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr const char* frameKey = "MainWindow";

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The primary window saves its frame under frameKey on every move and resize (shortly after).
    void setFrameAutosave(qsw::UserDefaults* defaults);
    // Restores the saved frame; false when there is none or it does not read.
    bool restoreSavedFrame();
    static bool hasSavedFrame(const qsw::UserDefaults& defaults);
    void saveFrameNow();

    // Sets the frame as the application's own change: the size guard sees it as not interactive.
    void setFrameFromCode(const QRect& frame);
    // The window's minimum size as its screen allows it (MainWindowPlacement::minimumSize); kept up to
    // date as the window is shown, framed and moved to another screen.
    void fitMinimumSizeToScreen();

Q_SIGNALS:
    // The window became the active window.
    void activated();
    // The window's palette or screen changed (icons are drawn again).
    void appearanceChanged();
    // The window was closed (hidden).
    void closed();
    // The new frame and whether the change was the user's.
    void resized(const QRect& frame, bool interactive);

protected:
    // Tab goes round the regions the window names (TabStops::setRegions) in reading order.
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    qsw::UserDefaults* m_frameDefaults = nullptr;
    QTimer m_saveTimer;
    // Sizes the application asked for whose resize has not arrived yet (the window system may
    // deliver it later than the request).
    QList<QSize> m_sizesFromCode;
};

}  // namespace orv
