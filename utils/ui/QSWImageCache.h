#pragma once
// An in-memory cache of decoded images keyed by text, bounded by the bytes their bitmaps take.
// When the total passes the limit the least recently used entries are dropped; an image whose
// cost alone passes the limit is not kept at all. Nothing is written to disk.
//
// Safe to use from any thread: every operation takes the cache's lock, so a read issued after
// setImage() on the same thread sees the new image.
#include <QCache>
#include <QImage>
#include <QMutex>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace qsw {

class QSWImageCache {
public:
    static constexpr qint64 bytesPerMegabyte = 1048576;

    // `megabytes` times 1,048,576 is the limit in bytes of bitmap memory; 0 means no limit. A
    // negative limit, or one whose byte count overflows 64 bits, throws std::invalid_argument.
    explicit QSWImageCache(qint64 megabytes);
    QSWImageCache(const QSWImageCache&) = delete;
    QSWImageCache& operator=(const QSWImageCache&) = delete;

    QString name() const { return QStringLiteral("QSWImageCache"); }
    // The limit in bytes as given (0 when there is none).
    qint64 totalCostLimit() const { return m_totalCostLimit; }
    qint64 totalCost() const;

    std::optional<QImage> image(const QString& forKey) const;
    // Replaces any image under the key. A null image has no bitmap: it is not stored and a line
    // saying so goes to standard output.
    void setImage(const QImage& image, const QString& forKey);
    void removeImage(const QString& forKey);
    void removeAll();

    // The bytes of the image's bitmap: bytes per row times height in pixels.
    static qint64 cost(const QImage& image);

private:
    const qint64 m_totalCostLimit;
    mutable QMutex m_mutex;
    mutable QCache<QString, QImage> m_cache;  // a read refreshes recency; guarded by m_mutex
};

}  // namespace qsw
