#include "app/Views/SheetPresentation.h"

#include <QDialog>

namespace orv {

void SheetPresentation::attach(QDialog& sheet, QWidget* from) {
    QWidget* window = from ? from->window() : nullptr;
    // Reparenting resets the flags, so they are set afterwards. A dialog with a parent is centred
    // over it when it first shows.
    if (window && sheet.parentWidget() != window) sheet.setParent(window, sheet.windowFlags());
    sheet.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint);
    sheet.setWindowModality(Qt::WindowModal);
}

void SheetPresentation::open(QDialog& sheet, QWidget* from) {
    attach(sheet, from);
    sheet.open();
}

}  // namespace orv
