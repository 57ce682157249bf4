/*
 * Fetches images by URL, as decoded images or as files, and encodes and scales images in memory.
 * Both fetching paths run loadData, then requireSuccess, then a decoding test, so a failing status
 * is reported before its body is judged as a picture. The two encoders share written(), and
 * resizedToFit only works out a size that resized then draws.
 */
#include "utils/ui/ImageHelpers.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QPainter>
#include <QStandardPaths>
#include <QUuid>
#include <cmath>

#include "utils/AtomicFile.h"
#include "utils/DataHelpers.h"
#include "utils/DomainError.h"
#include "utils/HTTPError.h"
#include "utils/HTTPURLResponse.h"
#include "utils/PrivateFolder.h"
#include "utils/URLCache.h"
#include "utils/URLHelpers.h"

namespace qsw {

namespace {

constexpr int kNoWritePermission = 513;

DomainError notAnImage() {
    return DomainError(QStringLiteral("ImageError"), 0,
                       {{QString::fromLatin1(DomainError::localizedDescriptionKey),
                         QStringLiteral("Failed to create image from data")}});
}

// Status 0 is a file read or a cached body; anything else must be a success.
void requireSuccess(const HTTPURLResponse& response) {
    if (response.statusCode() != 0 && !response.isSuccessStatus()) throw HTTPError(response.statusCode());
}

// Encodes into memory; when the writer fails, as it does for a format without a plugin, the bytes
// written so far are dropped.
std::optional<QByteArray> written(const QImage& image, const char* format, int quality) {
    if (image.isNull()) return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return std::nullopt;
    return bytes;
}

}  // namespace

QImage image(const QUrl& from, const QMap<QString, QString>& headers, URLRequest::CachePolicy cachePolicy) {
    // Cached bytes that do not decode count as a miss here, so the load below still gets its turn.
    if (std::optional<QImage> cached = cachedImage(from, headers)) return *cached;
    HTTPURLResponse response;
    const QByteArray bytes = loadData(from, headers, false, cachePolicy, &response);
    requireSuccess(response);
    QImage decoded = QImage::fromData(bytes);
    if (decoded.isNull()) throw notAnImage();
    return decoded;
}

std::optional<QImage> cachedImage(const QUrl& url, const QMap<QString, QString>& headers) {
    const std::optional<QByteArray> bytes = cachedData(url, headers);
    if (!bytes) return std::nullopt;
    QImage decoded = QImage::fromData(*bytes);
    if (decoded.isNull()) return std::nullopt;
    return decoded;
}

void removeCachedImage(const QUrl& url) {
    URLCache::shared().removeCachedData(url);
}

QString downloadImageFile(const QUrl& from, const QMap<QString, QString>& headers) {
    HTTPURLResponse response;
    const QByteArray bytes =
        loadData(from, headers, true, URLRequest::CachePolicy::useProtocolCachePolicy, &response);
    requireSuccess(response);
    // Decoded only as a test, before the folder is made or the file written, so a body that is no
    // image leaves nothing on disk.
    if (QImage::fromData(bytes).isNull()) throw notAnImage();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (folder.isEmpty()) throw DomainError(QStringLiteral("NSCocoaErrorDomain"), kNoWritePermission);
    // Made first: the write below keeps the file inside this folder, which must exist to be resolved.
    PrivateFolder::make(folder);
    const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                                               imageFileExtension(bytes));
    AtomicFile::write(path, bytes, {0600, folder});
    return path;
}

qint64 bitmapByteCount(const QImage& image) {
    // Rows include their padding: 3 × 2 pixels of RGB888 take 12 bytes a row, 24 in all. Widening
    // comes before the multiplication so that a large image does not overflow int.
    return static_cast<qint64>(image.bytesPerLine()) * image.height();
}

std::optional<QByteArray> jpegData(const QImage& image, double compressionFactor) {
    // Clamped first, so 1.7 gives 100 and -0.2 gives 0; 0.856 rounds to 86.
    const int quality = int(std::lround(std::clamp(compressionFactor, 0.0, 1.0) * 100));
    return written(image, "jpeg", quality);
}

std::optional<QByteArray> pngData(const QImage& image) {
    // -1 leaves the choice to the PNG writer's default.
    return written(image, "png", -1);
}

QImage resizedToFit(const QImage& image, const QSize& size) {
    // An empty source has no sides to divide by; resizing to 0 × 0 answers a null image.
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return resized(image, QSize(0, 0));
    // Rounding down can reach 0: 1000 × 1 into 100 × 100 has scale 0.1 and asks for 100 × 0, which
    // gives a null image.
    const double scale =
        std::min(double(size.width()) / image.width(), double(size.height()) / image.height());
    return resized(image,
                   QSize(int(std::floor(image.width() * scale)), int(std::floor(image.height() * scale))));
}

QImage resized(const QImage& image, const QSize& size) {
    // Negative sides become 0. An empty size or a failed allocation gives a null image, which
    // QPainter cannot paint on, hence the early return.
    QImage result(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    if (result.isNull()) return result;
    // New QImage pixels are uninitialised; without the fill, transparent parts of the source would
    // show leftover memory.
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QRect(QPoint(0, 0), size), image, image.rect());
    return result;
}

}  // namespace qsw
