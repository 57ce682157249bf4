/*
 * Trades memory for repeated drawing in two ways: a single image held by the object and replaced
 * when its composed key changes, and pixmaps shared through QPixmapCache. Both render at device
 * resolution and set the pixel ratio, so drawing code works in logical units.
 */
#include "app/Views/Common/LayerCache.h"

#include <QPaintEngine>
#include <QPixmapCache>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

bool LayerCache::canCache(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    const QTransform t = painter.deviceTransform();
    // Types up to TxScale exclude rotation, shear and perspective; the sign tests exclude
    // mirroring.
    return t.type() <= QTransform::TxScale && t.m11() > 0 && t.m22() > 0;
}

QPixmap LayerCache::keptPicture(const QString& key, const QSize& size, qreal ratio,
                                const std::function<void(QPainter& painter)>& draw) {
    const QString fullKey =
        QStringLiteral("%1|%2x%3|%4").arg(key).arg(size.width()).arg(size.height()).arg(ratio);
    QPixmap picture;
    // The cache may evict entries, so a miss can recur for a key drawn before.
    if (QPixmapCache::find(fullKey, &picture)) return picture;
    picture = QPixmap(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        // The scope ends the painter before the pixmap is stored and shared.
        QPainter painter(&picture);
        draw(painter);
    }
    QPixmapCache::insert(fullKey, picture);
    return picture;
}

void LayerCache::draw(QPainter& painter, const QSize& size, const QString& key, const Build& build,
                      const QColor& opaqueBackground) {
    if (size.isEmpty()) return;
    if (!canCache(painter)) {
        // On this path the builder receives a null image, so it must not count on the layer having
        // pixels.
        QImage none;
        painter.save();
        build(painter, none);
        painter.restore();
        return;
    }
    const qreal ratio = ColorRoles::devicePixelRatio(painter);
    const QString fullKey = QStringLiteral("%1|%2x%3|%4|%5")
                                .arg(key)
                                .arg(size.width())
                                .arg(size.height())
                                .arg(ratio)
                                .arg(opaqueBackground.isValid() ? opaqueBackground.name() : QString());
    // A composed key contains separators and is never empty, so invalidate() forces a rebuild by
    // clearing the stored one.
    if (fullKey != m_key || m_image.isNull()) {
        const bool opaque = opaqueBackground.isValid();
        // A size of 200 by 100 at ratio 1.5 becomes 300 by 150 device pixels.
        m_image = QImage(size * ratio, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(opaque ? opaqueBackground : QColor(Qt::transparent));
        {
            QPainter layer(&m_image);
            build(layer, m_image);
        }
        m_key = fullKey;
        ++m_builds;
    }
    painter.drawImage(QPointF(0, 0), m_image);
}

}  // namespace orv
