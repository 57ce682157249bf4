#pragma once
// Turns what the developer drops on or chooses in the screenshot upload sheet (image files and
// folders, in any mix) into a sorted list of ScreenshotFile records and a small thumbnail per image.
// Every problem stays on the file it concerns: a scan as a whole never fails.
//
// Images with alpha are sent as an opaque PNG copy (drawn on white) written into the caller's work
// folder, one fresh UUID subfolder per copy, so that two 01.png from different folders never meet.
// The copy is encoded the same way every time, so a second scan gives the same MD5.
//
// Only regular files are read (a FIFO named x.png is unreadable, never waited on), at most
// maxFileBytes each. An image larger than any App Store screenshot is judged by its header and never
// decoded: it keeps its size (the upload plan says no display type takes it) and gets no copy and
// no thumbnail. The other decodes of one scan share a budget of decodeBudgetBytes: a reader waits
// for its image's share before decoding, and an image that needs more than the whole is unreadable. Folder
// walks skip hidden entries, do not follow links to folders and do not enter packages (folders ending .app,
// .bundle, .framework, .plugin).
//
// Threads: every function blocks; call them from a worker. scan() reads up to maxConcurrentReads
// images at once on a pool of its own and returns when all are read.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "app/Models/Screenshots/ScreenshotFile.h"
#include "app/Models/Screenshots/ScreenshotThumbnail.h"

namespace orv {

class DecodeBudget;

class ScreenshotFolderScanner {
public:
    struct Result {
        // In the file manager's order of relativePath.
        QList<ScreenshotFile> files;
        // relativePath -> thumbnail, for every file that has one.
        QMap<QString, QImage> thumbnails;
    };
    struct Entry {
        QString path;
        QString relativePath;
        bool operator==(const Entry&) const = default;
    };

    static const QStringList& imageExtensions();
    static const QStringList& uploadExtensions();
    static constexpr int maxConcurrentReads = 4;
    static constexpr int maxFolderEntries = 1000;
    static constexpr int thumbnailMaxPixelSize = 360;
    static constexpr qint64 maxFileBytes = 64LL * 1024 * 1024;
    static constexpr qint64 decodeBudgetBytes = 256LL * 1024 * 1024;

    // `chosen`: absolute paths of files and folders, in the user's order. The work folder is the
    // caller's; the scan only adds to it. Without a budget, one of decodeBudgetBytes.
    static Result scan(const QStringList& chosen, const QString& workDirectory);
    static Result scan(const QStringList& chosen, const QString& workDirectory, DecodeBudget& budget);
    // The image entries of the chosen paths, in walk order.
    static QList<Entry> collectEntries(const QStringList& chosen);
    // Reads one entry, taking its decodes' share of `budget`; may add one subfolder and one PNG file
    // to the work folder.
    static std::pair<ScreenshotFile, std::optional<QImage>> readImage(const QString& path,
                                                                      const QString& relativePath,
                                                                      const QString& workDirectory,
                                                                      DecodeBudget& budget);
    // The image drawn on opaque white as PNG bytes, or nothing.
    static std::optional<QByteArray> flattenedPNG(const QByteArray& encoded, qint64 width, qint64 height);
    // An oriented thumbnail of at most thumbnailMaxPixelSize on its longer side, or nothing (also for
    // an image larger than any screenshot).
    static std::optional<QImage> thumbnail(const QString& path);
    // A thumbnail as the upload model holds it (ScreenshotThumbnailCell::image turns it back).
    static ScreenshotThumbnail thumbnailValue(const QImage& image);
    // Digest bytes as lower-case hex, two digits a byte.
    static QString hexString(const QByteArray& digest);
};

}  // namespace orv
