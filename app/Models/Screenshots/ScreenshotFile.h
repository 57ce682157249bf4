#pragma once
// One image found by a screenshot scan: where it lies, its declared pixel size, and the exact bytes
// an upload sends (the file itself, or an opaque PNG copy of an image with alpha) with their size
// and MD5. A plain value; the scanner makes it, the upload plan places it, the sync sends it.
#include <QString>
#include <optional>

namespace orv {

struct ScreenshotFile {
    enum class Problem { unreadable, unsupportedFormat };

    // Inside a chosen folder: the path below it with "/" between components; a file chosen
    // directly: its file name. Also the key of the file's thumbnail.
    QString relativePath;
    // As the file declares them (orientation not applied); 0 when not read.
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    // Of the bytes to upload; 0 when not read.
    qint64 byteCount = 0;
    // MD5 of the bytes to upload, 32 lower-case hex digits; empty when not read.
    QString checksum;
    // Absolute path of the file to send; absent when the file cannot be sent at all.
    std::optional<QString> uploadPath;
    std::optional<Problem> problem;

    bool operator==(const ScreenshotFile&) const = default;

    // The last component of relativePath.
    QString fileName() const { return relativePath.section(u'/', -1); }
};

}  // namespace orv
