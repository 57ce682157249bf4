#pragma once
// A window of its own beside the main windows (help pages, reports, release notes): Ctrl+W closes it,
// and so does Escape where the window asks for it; it says when it has closed, and it can keep its
// frame in the user defaults under a name (saved shortly after every move and resize, and on close)
// to open there next time.
//
// Main thread.
#include <QMainWindow>
#include <QTimer>

namespace qsw {
class UserDefaults;
}

namespace orv {

class SecondaryWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit SecondaryWindow(bool closesOnEscape, QWidget* parent = nullptr);

    // Ctrl+W (the desktop's Close key) closes `window`, and Escape too when `closesOnEscape`: every
    // window of ours other than the main one closes the same way.
    static void addCloseShortcuts(QWidget& window, bool closesOnEscape);

    // Keeps the frame under `key`; restores a saved one at once, inside the screen's available area.
    // False when none was restored.
    bool setFrameAutosave(qsw::UserDefaults* defaults, const QString& key);
    // Centres the window on its screen (or the primary one), cut to what the screen has room for.
    void centre();
    // Shows the window, raises it and makes it the active window.
    void bringForward();

Q_SIGNALS:
    // A close was accepted.
    void closed();
    // The palette changed (light to dark and back).
    void appearanceChanged();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void saveFrame();

    qsw::UserDefaults* m_frameDefaults = nullptr;
    QString m_frameKey;
    QTimer m_saveTimer;
};

}  // namespace orv
