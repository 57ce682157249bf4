#pragma once
// A small decoded picture of one scanned screenshot, held by the upload model without the GUI
// module: premultiplied ARGB32 pixels, one 32-bit value per pixel in native byte order (the layout of
// QImage::Format_ARGB32_Premultiplied), rows `bytesPerLine` apart. Views wrap the bytes as an image
// without copying them (ScreenshotThumbnailCell::image); the bytes are shared implicitly.
#include <QByteArray>

namespace orv {

struct ScreenshotThumbnail {
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;
    QByteArray pixels;

    bool isNull() const { return width <= 0 || height <= 0 || pixels.size() < bytesPerLine * height; }
    bool operator==(const ScreenshotThumbnail&) const = default;
};

}  // namespace orv
