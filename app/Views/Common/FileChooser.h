#pragma once
// The open and save dialogs made part of the window they open for. Where the desktop has a chooser of
// its own (a native one, or the portal's) that one shows and nothing here applies to it: Qt is never
// forced to its own dialog. Where Qt falls back to its own (a bare X session), that dialog:
// - takes the palette of the window it opens for, so onboarding's light sheet opens a light chooser
//   under a dark application;
// - opens at a size that leaves the file names room, within its screen;
// - shows its detail columns (size, kind, date) as wide as what they hold, the name taking the rest.
//
// Main thread.
class QFileDialog;
class QWidget;

namespace orv {

class FileChooser {
public:
    FileChooser() = delete;

    // The smallest first size of Qt's own dialog, in logical pixels.
    static constexpr int minimumWidth = 780;
    static constexpr int minimumHeight = 480;

    // Call before opening `dialog`; `over` is the widget the chooser opens for (its window's palette
    // is taken), or none.
    static void dress(QFileDialog& dialog, const QWidget* over);
};

}  // namespace orv
