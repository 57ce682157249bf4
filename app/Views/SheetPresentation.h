#pragma once
// How a sheet is shown on this desktop: a dialog owned by the window it belongs to, window-modal,
// centred over that window, with a title and a close button but no minimise or maximise button.
//
// Main thread.
class QDialog;
class QWidget;

namespace orv {

class SheetPresentation {
public:
    SheetPresentation() = delete;

    // Makes `sheet` a child of `from`'s window with the sheet's window flags; call before showing.
    static void attach(QDialog& sheet, QWidget* from);
    // attach(), then opens the sheet window-modal (QDialog::open, which returns at once).
    static void open(QDialog& sheet, QWidget* from);
};

}  // namespace orv
