#pragma once
// Opens a preview window (ScreenshotPreviewDialog) over screenshot files with the decoder that feeds
// it (ScreenshotPreviewLoader): the window asks for each page's image, the decoder answers on the main
// thread. The controller lives as long as its window (a child of it) and owns the decoder.
//
// Main thread.
#include <QObject>
#include <QStringList>

class QWidget;

namespace orv {

class ScreenshotPreviewDialog;
class ScreenshotPreviewLoader;

class ScreenshotPreviewController : public QObject {
    Q_OBJECT
public:
    // The window, not yet shown, already asking for page `start` (clamped to the files).
    static ScreenshotPreviewDialog* open(const QStringList& files, int start, QWidget* parent = nullptr);

private:
    explicit ScreenshotPreviewController(ScreenshotPreviewDialog* dialog);

    ScreenshotPreviewLoader* m_loader;
};

}  // namespace orv
