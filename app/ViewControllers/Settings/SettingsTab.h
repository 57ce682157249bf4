#pragma once
// One page of the settings window. The window calls willAppear() each time the page is about to
// show (it reads the stored settings again then) and willDisappear() when another page replaces it
// or the window hides. Main thread.
#include <QWidget>

namespace orv {

class SettingsTab : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void willAppear() {}
    virtual void willDisappear() {}
};

}  // namespace orv
