#pragma once
// How a sheet is shown on this desktop: a dialog owned by the window it belongs to, window-modal,
// centred over that window, with a title and a close button but no minimise or maximise button. It
// takes its window's palette (and with it the window's appearance) and font.
//
// A sheet grows to what it holds: when the content of one of its vertical scroll areas needs more
// height than the area has (a long review, a note that wrapped, a notice that appeared), the sheet
// grows by that much, up to its screen's available height less a margin. A sheet that grows as it
// first shows opens at its grown height centred over its window; a shown sheet grows about its
// middle and moves to stay on the screen. It never shrinks by itself. Past that height the content
// scrolls as before. Every rule holds for the whole frame, the window manager's title bar included
// (WindowFrameFit), as for main windows.
//
// Return and Enter press the focused button, as Space does, and the default button when no button
// has the focus, as the desktop's dialogs do (a button that leaves Return to its dialog is pressed all
// the same; a check box or a radio button leaves it to the default button).
//
// Main thread.
class QDialog;
class QWidget;

namespace orv {

class SheetPresentation {
public:
    SheetPresentation() = delete;

    // Space kept free above and below a sheet that grew to its screen's height.
    static constexpr int screenMargin = 16;

    // Makes `sheet` a child of `from`'s window with the sheet's window flags and lets it grow to its
    // content; call before showing.
    static void attach(QDialog& sheet, QWidget* from);
    // attach(), then opens the sheet window-modal (QDialog::open, which returns at once).
    static void open(QDialog& sheet, QWidget* from);
    // Grows `sheet` now to what its scroll areas' contents need (see above); attach() has it done
    // whenever the sheet shows or its content's layout changes.
    static void growToContent(QDialog& sheet);
    // Return presses the focused button (see above); attach() does it for every sheet it attaches,
    // a sheet shown another way calls it itself. Calling it twice keeps one watcher.
    static void pressFocusedButtonOnReturn(QDialog& sheet);
};

}  // namespace orv
