/*
 * Pairs a new preview dialog with a loader, so that each image the dialog asks for is loaded and
 * handed back to it.
 */
#include "app/ViewControllers/Screenshots/ScreenshotPreviewController.h"

#include <algorithm>

#include "app/Services/Screenshots/ScreenshotPreviewLoader.h"
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"

namespace orv {

ScreenshotPreviewDialog* ScreenshotPreviewController::open(const QStringList& files, int start,
                                                           QWidget* parent) {
    auto* dialog = new ScreenshotPreviewDialog(files, parent);
    // Not stored, as the constructor makes the dialog its parent and Qt deletes it with the
    // dialog.
    new ScreenshotPreviewController(dialog);
    // Must follow the controller, whose connections carry the page's request for an image.
    dialog->showPage(std::clamp(start, 0, int(files.size()) - 1));
    return dialog;
}

ScreenshotPreviewController::ScreenshotPreviewController(ScreenshotPreviewDialog* dialog)
    : QObject(dialog), m_loader(new ScreenshotPreviewLoader(this)) {
    connect(dialog, &ScreenshotPreviewDialog::imageNeeded, m_loader, &ScreenshotPreviewLoader::load);
    connect(m_loader, &ScreenshotPreviewLoader::loaded, dialog, &ScreenshotPreviewDialog::setImage);
}

}  // namespace orv
