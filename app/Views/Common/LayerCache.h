#pragma once
// The last rendering of a view's unchanging part, kept as an image in device pixels, so that a repaint
// for a hover or a selection blits it and draws only what moved. The owner names what the layer shows
// with a key (its own content version, its appearance); the layer is drawn again when the key, the
// size or the device pixel ratio changed. Used only for painters that draw into a raster image with
// nothing but a scale and a translation (widgets on screen, offscreen renders); a PDF page or a
// rotated painter draws directly.
//
// keptPicture is the shared form for small parts many paints draw alike (a glyph, a shadow, a cell's
// text): one picture per key, size and pixel ratio in the application's pixmap cache.
//
// Main thread.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <functional>

namespace orv {

class LayerCache {
public:
    using Build = std::function<void(QPainter& painter, QImage& layer)>;

    // Whether a painter draws into a raster image with a plain scale and translation.
    static bool canCache(const QPainter& painter);

    // The picture `draw` makes on a transparent pixmap of `size` (logical) at `ratio`, made once and
    // then taken from the application's pixmap cache under `key` with the size and the ratio; the key
    // names everything else the drawing depends on.
    static QPixmap keptPicture(const QString& key, const QSize& size, qreal ratio,
                               const std::function<void(QPainter& painter)>& draw);

    // Draws the layer for `key` at `size` (logical) at the painter's origin, building it first with
    // `build` (a painter on a transparent image of that size at the painter's device pixel ratio) when
    // needed. Draws directly with `build` (no image) when the painter cannot cache. With an opaque
    // background (what lies behind the view), the layer is opaque and blits without blending.
    void draw(QPainter& painter, const QSize& size, const QString& key, const Build& build,
              const QColor& opaqueBackground = QColor());
    void invalidate() { m_key.clear(); }
    int builds() const { return m_builds; }

private:
    QImage m_image;
    QString m_key;
    int m_builds = 0;
};

}  // namespace orv
