#include "app/Services/Screenshots/ScreenshotFolderScanner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QUuid>
#include <algorithm>

#include "Model/Listing/ListingScreenshotSet.h"
#include "app/Models/Screenshots/ScreenshotUploadPlan.h"
#include "app/Services/Screenshots/DecodeBudget.h"
#include "platform/Digest.h"
#include "utils/AtomicFile.h"
#include "utils/PrivateFolder.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr qint64 kMiB = 1024 * 1024;
// The widest pixels a reader may decode into (16 bits a channel, four channels).
constexpr qint64 kWidestPixelBytes = 8;

// What one reader may allocate: the largest screenshot in the widest pixels. Images are refused by
// their header before this; the limit holds a reader whose header said less than it decodes.
int allocationLimitMB() {
    return int((ListingScreenshotSet::largestPixelCount() * kWidestPixelBytes + kMiB - 1) / kMiB);
}

// The bytes of the image decoded as the reader will decode it.
qint64 decodedBytes(const QSize& size, QImage::Format format) {
    const int bits = format == QImage::Format_Invalid
                         ? int(kWidestPixelBytes * 8)
                         : std::max(32, int(QImage::toPixelFormat(format).bitsPerPixel()));
    return qint64(size.width()) * size.height() * bits / 8;
}

// What the decodes of one file hold at most at once: the decoded image, and with alpha the white
// canvas it is drawn on and room for that canvas as PNG. Without a size in the header, what the
// allocation limit lets a reader take.
qint64 decodeNeed(const QSize& size, QImage::Format format, bool hasAlpha) {
    if (!size.isValid()) return allocationLimitMB() * kMiB;
    const qint64 image = decodedBytes(size, format);
    return hasAlpha ? image + 2 * qint64(size.width()) * size.height() * 4 : image;
}

bool isLargerThanAnyScreenshot(const QSize& size) {
    return size.isValid() && ListingScreenshotSet::isLargerThanEverySize(size.width(), size.height());
}

QString lowerSuffix(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1).toLower();
}

bool isPackage(const QString& name) {
    static const QStringList suffixes = {QStringLiteral(".app"), QStringLiteral(".bundle"),
                                         QStringLiteral(".framework"), QStringLiteral(".plugin")};
    return std::any_of(suffixes.begin(), suffixes.end(),
                       [&](const QString& s) { return name.endsWith(s, Qt::CaseInsensitive); });
}

// A regular file (after links), read whole when it is no larger than the cap.
std::optional<QByteArray> readRegularFile(const QString& path) {
    const QByteArray local = QFile::encodeName(path);
    // O_NONBLOCK: opening a FIFO must not wait for a writer; fstat then refuses it.
    const int fd = ::open(local.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size > ScreenshotFolderScanner::maxFileBytes) {
        ::close(fd);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(ScreenshotFolderScanner::maxFileBytes + 1);
    if (bytes.size() > ScreenshotFolderScanner::maxFileBytes) return std::nullopt;
    return bytes;
}

// The thumbnail, decoded only when the header's size is one a screenshot can have. With a budget, the
// decode waits for its share of it (none: refused).
std::optional<QImage> thumbnailOf(const QByteArray& encoded, DecodeBudget* budget) {
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB());
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isLargerThanAnyScreenshot(size)) return std::nullopt;
    DecodeBudget::Share share;
    if (budget) {
        share = budget->take(decodeNeed(size, reader.imageFormat(), false));
        if (!share) return std::nullopt;
    }
    if (size.isValid()) {
        const int max = ScreenshotFolderScanner::thumbnailMaxPixelSize;
        if (size.width() > max || size.height() > max)
            reader.setScaledSize(size.scaled(max, max, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    return image;
}

// Writes the copy into its own new private folder; a link planted at the copy's name is refused.
bool writeCopy(const QString& folder, const QString& path, const QByteArray& bytes) {
    try {
        qsw::PrivateFolder::make(folder);
        qsw::AtomicFile::Options options;
        options.within = folder;
        qsw::AtomicFile::write(path, bytes, options);
    } catch (const qsw::FileWriteError&) {
        return false;
    }
    return true;
}

}  // namespace

const QStringList& ScreenshotFolderScanner::imageExtensions() {
    static const QStringList extensions = {"png",  "jpg", "jpeg", "heic", "heif",
                                           "webp", "tif", "tiff", "gif",  "bmp"};
    return extensions;
}

const QStringList& ScreenshotFolderScanner::uploadExtensions() {
    static const QStringList extensions = {"png", "jpg", "jpeg"};
    return extensions;
}

ScreenshotThumbnail ScreenshotFolderScanner::thumbnailValue(const QImage& image) {
    if (image.isNull()) return {};
    const QImage converted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return {converted.width(), converted.height(), converted.bytesPerLine(),
            QByteArray(reinterpret_cast<const char*>(converted.constBits()), converted.sizeInBytes())};
}

QString ScreenshotFolderScanner::hexString(const QByteArray& digest) {
    return QString::fromLatin1(digest.toHex());
}

QList<ScreenshotFolderScanner::Entry> ScreenshotFolderScanner::collectEntries(const QStringList& chosen) {
    QList<Entry> entries;
    for (const QString& path : chosen) {
        const QFileInfo info(path);
        if (!info.exists()) continue;
        if (!info.isDir()) {
            if (imageExtensions().contains(lowerSuffix(path))) entries.append({path, info.fileName()});
            continue;
        }
        const QString base = info.canonicalFilePath();
        if (base.isEmpty()) continue;
        // Depth first, each folder's entries by name; links to folders are listed but not entered.
        QStringList pending = {path};
        bool full = false;
        while (!pending.isEmpty() && !full) {
            const QDir dir(pending.takeFirst());
            const QFileInfoList children =
                dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
            QStringList subfolders;
            for (const QFileInfo& child : children) {
                if (entries.size() > maxFolderEntries - 1) {
                    full = true;
                    break;
                }
                if (child.fileName().startsWith(u'.')) continue;
                if (child.isDir()) {
                    if (!child.isSymLink() && !isPackage(child.fileName()))
                        subfolders.append(child.filePath());
                    continue;
                }
                if (!imageExtensions().contains(lowerSuffix(child.fileName()))) continue;
                const QString resolved = child.canonicalFilePath();
                const QString prefix = base + u'/';
                const QString relative = !resolved.isEmpty() && resolved.startsWith(prefix)
                                             ? resolved.mid(prefix.size())
                                             : child.fileName();
                entries.append({child.filePath(), relative});
            }
            pending = subfolders + pending;
        }
    }
    return entries;
}

std::optional<QByteArray> ScreenshotFolderScanner::flattenedPNG(const QByteArray& encoded, qint64 width,
                                                                qint64 height) {
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMB());
    reader.setAutoTransform(false);
    const QImage source = reader.read();
    if (source.isNull() || width <= 0 || height <= 0 || width > 100000 || height > 100000)
        return std::nullopt;
    QImage canvas(int(width), int(height), QImage::Format_RGB32);
    if (canvas.isNull()) return std::nullopt;
    const QColorSpace space = source.colorSpace();
    // The colour spaces this Qt reads are all RGB ones; an image without one is taken as sRGB.
    canvas.setColorSpace(space.isValid() ? space : QColorSpace(QColorSpace::SRgb));
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        painter.drawImage(QRect(0, 0, int(width), int(height)), source);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, "png");
    // A fixed level and no text chunks: the same image always gives the same bytes.
    writer.setQuality(50);
    if (!writer.write(canvas)) return std::nullopt;
    return png;
}

std::optional<QImage> ScreenshotFolderScanner::thumbnail(const QString& path) {
    const auto bytes = readRegularFile(path);
    if (!bytes) return std::nullopt;
    return thumbnailOf(*bytes, nullptr);
}

std::pair<ScreenshotFile, std::optional<QImage>> ScreenshotFolderScanner::readImage(
    const QString& path, const QString& relativePath, const QString& workDirectory, DecodeBudget& budget) {
    ScreenshotFile file;
    file.relativePath = relativePath;
    if (!uploadExtensions().contains(lowerSuffix(path))) {
        file.problem = ScreenshotFile::Problem::unsupportedFormat;
        const auto bytes = readRegularFile(path);
        return {file, bytes ? thumbnailOf(*bytes, &budget) : std::nullopt};
    }
    const auto read = readRegularFile(path);
    if (!read) {
        file.problem = ScreenshotFile::Problem::unreadable;
        return {file, std::nullopt};
    }
    QByteArray bytes = *read;
    bool hasAlpha = false;
    qint64 need = 0;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setAutoTransform(false);
        const QSize size = reader.size();
        if (!reader.canRead() || !size.isValid()) {
            file.problem = ScreenshotFile::Problem::unreadable;
            return {file, std::nullopt};
        }
        file.pixelWidth = size.width();
        file.pixelHeight = size.height();
        // No display type takes it, so it is never sent: its size is all the plan needs, and decoding
        // it would only cost memory (an 8192 × 8192 PNG of a few hundred kilobytes decodes to 256 MB).
        if (isLargerThanAnyScreenshot(size)) return {file, std::nullopt};
        hasAlpha = QImage::toPixelFormat(reader.imageFormat()).alphaUsage() == QPixelFormat::UsesAlpha;
        need = decodeNeed(size, reader.imageFormat(), hasAlpha);
    }
    // Held until the last decode of this file (the thumbnail) is done.
    const DecodeBudget::Share share = budget.take(need);
    if (!share) {
        file.problem = ScreenshotFile::Problem::unreadable;
        return {file, std::nullopt};
    }
    file.uploadPath = QFileInfo(path).absoluteFilePath();
    const QByteArray original = bytes;
    if (hasAlpha) {
        const auto png = flattenedPNG(bytes, file.pixelWidth, file.pixelHeight);
        const QString folder = workDirectory + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString copy = folder + u'/' + QFileInfo(path).completeBaseName() + QStringLiteral(".png");
        if (!png || !writeCopy(folder, copy, *png)) {
            file.problem = ScreenshotFile::Problem::unreadable;
            return {file, std::nullopt};
        }
        file.uploadPath = copy;
        bytes = *png;
    }
    file.byteCount = bytes.size();
    file.checksum = Digest::hexOf(bytes, Digest::Algorithm::md5);
    return {file, thumbnailOf(original, nullptr)};
}

ScreenshotFolderScanner::Result ScreenshotFolderScanner::scan(const QStringList& chosen,
                                                              const QString& workDirectory) {
    DecodeBudget budget(decodeBudgetBytes);
    return scan(chosen, workDirectory, budget);
}

ScreenshotFolderScanner::Result ScreenshotFolderScanner::scan(const QStringList& chosen,
                                                              const QString& workDirectory,
                                                              DecodeBudget& budget) {
    const QList<Entry> entries = collectEntries(chosen);
    const auto read = qsw::mapOnWorkers<std::pair<ScreenshotFile, std::optional<QImage>>>(
        entries, maxConcurrentReads,
        [&](const Entry& entry) { return readImage(entry.path, entry.relativePath, workDirectory, budget); });
    Result result;
    for (const auto& [file, thumb] : read) {
        result.files.append(file);
        if (thumb) result.thumbnails.insert(file.relativePath, *thumb);
    }
    std::stable_sort(result.files.begin(), result.files.end(),
                     [](const ScreenshotFile& a, const ScreenshotFile& b) {
                         return ScreenshotUploadPlan::isInFinderOrder(a.relativePath, b.relativePath);
                     });
    return result;
}

}  // namespace orv
