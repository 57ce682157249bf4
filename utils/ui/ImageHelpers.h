#pragma once
// Images from URLs through the shared URL cache (URLCache, loadData), images written to a file in the
// user's cache folder, image data in PNG and JPEG, and resizing.
//
// Loading and downloading block the calling thread (they stand on loadData): call them from a worker,
// never from the main thread. Only a successful answer (2xx, or a file read) whose bytes decode as an
// image counts: any other status throws HTTPError with that status and a body that is no image throws
// DomainError("ImageError", 0, "Failed to create image from data"), so an error page is never taken
// for a picture nor written to a file. loadData's own errors (transport, the 403 error, missing files)
// pass as they are. Decoding uses Qt's image plugins (TIFF, WebP and the others of
// qt6-image-formats-plugins when installed).
//
// The data and resizing helpers are plain functions on values, safe on any thread.
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QSize>
#include <QString>
#include <QUrl>
#include <optional>

#include "utils/URLRequest.h"

namespace qsw {

// The image of the URL: the shared cache's bytes when they hold an image (no request then), else the
// bytes loaded with `cachePolicy`.
QImage image(const QUrl& from, const QMap<QString, QString>& headers = {},
             URLRequest::CachePolicy cachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy);
// The image made from the shared cache's bytes for the URL; absent when nothing is cached or the bytes
// are not an image.
std::optional<QImage> cachedImage(const QUrl& url, const QMap<QString, QString>& headers = {});
// Forgets the shared cache's bytes for the URL.
void removeCachedImage(const QUrl& url);
// Loads the URL's image bytes (answered from the shared cache when it holds them) and writes them,
// as they came, to a new file in the cache folder (QStandardPaths::CacheLocation, made 0700 when
// missing) named by a fresh upper-case UUID and imageFileExtension() of the bytes, readable by the
// user alone (0600), through AtomicFile (whole or not at all). Answers the file's path. No cache folder:
// DomainError("NSCocoaErrorDomain", 513); a failed write: FileWriteError. Files are never removed here.
QString downloadImageFile(const QUrl& from, const QMap<QString, QString>& headers = {});

// Bytes per row times the height; 0 for a null image.
qint64 bitmapByteCount(const QImage& image);
// JPEG at quality `compressionFactor` × 100 (0 to 1); absent when the image cannot be written.
std::optional<QByteArray> jpegData(const QImage& image, double compressionFactor);
// PNG; absent when the image cannot be written.
std::optional<QByteArray> pngData(const QImage& image);
// Scaled, up as well as down, to fit `size` keeping its aspect: the smaller of the two ratios applied
// to each side, rounded down (400 × 200 into 100 × 100 gives 100 × 50).
QImage resizedToFit(const QImage& image, const QSize& size);
// Drawn into exactly `size` with smooth (high-quality) interpolation, on transparency.
QImage resized(const QImage& image, const QSize& size);

}  // namespace qsw
