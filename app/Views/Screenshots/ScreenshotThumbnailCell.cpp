/*
 * Draws one thumbnail of the review list and turns mouse and key input on it into clicked(). A
 * paint lays two kept pixmaps over each other: the scaled image with its corners cut, held by the
 * cell, and the frame with border, ring, badge or placeholder, shared through QPixmapCache.
 * Scaling can start early on a worker through preparePictures(), which leaves a pending entry that
 * the paint at that pixel size waits for and takes; without one the paint scales on the spot.
 * Workers get copies of what they need and touch no widget.
 */
#include "app/Views/Screenshots/ScreenshotThumbnailCell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <algorithm>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "utils/WorkerCall.h"
#include "utils/ui/PlainText.h"

namespace orv {

// The relative path becomes the cell's id, the same key the upload view's selection uses to find
// its files. The size is fixed here, so a cell never changes its logical size; its pixel size
// varies with the device ratio alone.
ScreenshotThumbnailCell::ScreenshotThumbnailCell(const ScreenshotFile& file, const QImage& thumbnail,
                                                 bool badge, QWidget* parent)
    : QWidget(parent), m_id(file.relativePath), m_thumbnail(thumbnail), m_badge(badge) {
    setObjectName(QStringLiteral("screenshotUpload.thumbnail.") + file.relativePath);
    setFixedSize(int(std::lround(cellWidth(file))), int(height));
    setToolTip(qsw::plainToolTip(helpText(file, badge)));
    setAccessibleName(file.fileName());
    setAccessibleDescription(badge ? QStringLiteral("Already in App Store Connect") : QString());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

// Cancelling comes before waiting, so pictures not yet begun are dropped and the wait covers at
// most those already running. In the reverse order the destructor would sit through every queued
// scaling.
ScreenshotThumbnailCell::~ScreenshotThumbnailCell() {
    m_cancel.cancel();
    for (Pending& pending : m_pending) pending.made.waitForFinished();
}

QImage ScreenshotThumbnailCell::image(const ScreenshotThumbnail& thumbnail) {
    if (thumbnail.isNull()) return {};
    // The image keeps a shared copy of the bytes alive for as long as it (or a copy of it) lives.
    auto* keep = new QByteArray(thumbnail.pixels);
    // This QImage constructor wraps the buffer without copying and treats it as read-only; writing
    // to the image would detach it into its own memory. The callback frees the byte array when the
    // last image sharing the buffer goes, so copies handed to workers stay valid after the cell is
    // gone.
    return QImage(
        reinterpret_cast<const uchar*>(keep->constData()), thumbnail.width, thumbnail.height,
        thumbnail.bytesPerLine, QImage::Format_ARGB32_Premultiplied,
        [](void* bytes) { delete static_cast<QByteArray*>(bytes); }, keep);
}

qreal ScreenshotThumbnailCell::cellWidth(const ScreenshotFile& file) {
    // Guards the division below. With a real height, a 1290 × 2796 image gives 96 × 1290 / 2796 ≈
    // 44.29, which the constructor rounds to a cell 44 wide.
    if (file.pixelHeight < 1) return 44.16;
    return height * qreal(file.pixelWidth) / qreal(file.pixelHeight);
}

QString ScreenshotThumbnailCell::helpText(const ScreenshotFile& file, bool badge) {
    return badge ? file.fileName() + QStringLiteral("\nAlready in App Store Connect") : file.fileName();
}

void ScreenshotThumbnailCell::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void ScreenshotThumbnailCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const qreal ratio = ColorRoles::devicePixelRatio(painter);
    // The picture goes first, because the border and the badge in the frame must lie on top of it.
    // Without a thumbnail the frame supplies the placeholder fill.
    if (!m_thumbnail.isNull()) painter.drawPixmap(QPointF(0, 0), picture(ratio));
    painter.drawPixmap(QPointF(0, 0), frame(ratio));
}

QSize ScreenshotThumbnailCell::pictureSize(qreal ratio) const {
    // Device pixels of the whole cell: 44 × 96 at a ratio of 1.5 gives 66 × 144. Finished and
    // pending pictures are both looked up by this size, so the rounding has to stay the same
    // everywhere.
    return (QSizeF(size()) * ratio).toSize();
}

bool ScreenshotThumbnailCell::hasPicture(qreal ratio) const {
    const QSize pixels = pictureSize(ratio);
    // A cell without a thumbnail counts as ready, which keeps preparePictures() from queuing work
    // on a null image.
    return m_thumbnail.isNull() ||
           std::any_of(m_scaled.begin(), m_scaled.end(),
                       [&](const QPixmap& pixmap) { return pixmap.size() == pixels; }) ||
           std::any_of(m_pending.begin(), m_pending.end(),
                       [&](const Pending& pending) { return pending.pixels == pixels; });
}

QPixmap ScreenshotThumbnailCell::picture(qreal ratio) {
    const QSize pixels = pictureSize(ratio);
    for (const QPixmap& pixmap : std::as_const(m_scaled))
        if (pixmap.size() == pixels) return pixmap;
    QImage image;
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(),
                                      [&](const Pending& each) { return each.pixels == pixels; });
    if (pending != m_pending.end()) {
        // Blocks the paint until the worker is done. Only then may the shared image be read, as
        // the worker writes it without a lock.
        pending->made.waitForFinished();
        image = *pending->picture;
        m_pending.erase(pending);
    } else {
        image = scaledPicture(m_thumbnail, pixels, ratio, cornerMask(pixels, ratio));
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(ratio);
    // Drops the picture made first, not the one used least recently. Two sizes let a window move
    // back and forth between screens of different ratios without scaling again.
    if (m_scaled.size() >= 2) m_scaled.removeFirst();
    m_scaled.append(pixmap);
    return pixmap;
}

void ScreenshotThumbnailCell::preparePictures(const QList<ScreenshotThumbnailCell*>& cells, qreal ratio) {
    for (ScreenshotThumbnailCell* cell : cells) {
        if (cell->hasPicture(ratio)) continue;
        const QSize pixels = cell->pictureSize(ratio);
        auto picture = std::make_shared<QImage>();
        // No answer comes back: the cell waits for its own picture when it paints, or when it goes
        // first (a picture not begun by then is not made).
        QFuture<void> made = qsw::runOnWorkerWithoutAnswer(
            cell->m_cancel,
            [picture, thumbnail = cell->m_thumbnail, pixels, ratio, mask = cornerMask(pixels, ratio)] {
                *picture = scaledPicture(thumbnail, pixels, ratio, mask);
            });
        cell->m_pending.append({pixels, std::move(made), std::move(picture)});
    }
}

QImage ScreenshotThumbnailCell::scaledPicture(const QImage& thumbnail, const QSize& pixels, qreal ratio,
                                              const QImage& mask) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter scaler(&image);
    scaler.setRenderHint(QPainter::SmoothPixmapTransform);
    // Fill the cell, aspect ratio kept, centred.
    const QSizeF source = QSizeF(pixels).scaled(QSizeF(thumbnail.size()), Qt::KeepAspectRatio);
    const QRectF crop(
        QPointF((thumbnail.width() - source.width()) / 2, (thumbnail.height() - source.height()) / 2),
        source);
    scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), thumbnail, crop);
    // Cut the rounded corners. The mask is opaque away from them, so only the corner squares are
    // blended.
    const int corner = std::min({int(std::ceil(cornerRadius * ratio)), pixels.width(), pixels.height()});
    QRegion corners;
    for (const QPoint& at :
         {QPoint(0, 0), QPoint(pixels.width() - corner, 0), QPoint(0, pixels.height() - corner),
          QPoint(pixels.width() - corner, pixels.height() - corner)})
        corners += QRect(at, QSize(corner, corner));
    scaler.setClipRegion(corners);
    // DestinationIn keeps the picture's colour and multiplies it by the mask's alpha. The clip set
    // before it confines this to the corner squares.
    scaler.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    scaler.drawImage(QPointF(0, 0), mask);
    scaler.end();
    return image;
}

QImage ScreenshotThumbnailCell::cornerMask(const QSize& pixels, qreal ratio) {
    // Most cells of a list share one size; the last few masks are kept.
    struct Mask {
        QSize pixels;
        qreal ratio;
        QImage image;
    };
    static QList<Mask> masks;
    // The ratio is compared as well as the size, because the radius in pixels depends on it.
    for (const Mask& each : std::as_const(masks))
        if (each.pixels == pixels && each.ratio == ratio) return each.image;
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), cornerRadius * ratio, cornerRadius * ratio);
    painter.fillPath(corners, Qt::black);
    painter.end();
    if (masks.size() >= 4) masks.removeFirst();
    masks.append({pixels, ratio, mask});
    return mask;
}

QPixmap ScreenshotThumbnailCell::frame(qreal ratio) const {
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // A selected cell already has a thick border in the same blue, so the ring would not show as a
    // separate state.
    const bool focusRing = hasFocus() && !m_selected;
    const QColor placeholder =
        m_thumbnail.isNull()
            ? ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::quaternaryLabel, appearance), 0.35)
            : QColor(Qt::transparent);
    const QColor border =
        m_selected ? ColorRoles::color(ColorRole::systemBlue, appearance)
                   : ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.55);
    const QColor focus =
        focusRing ? ColorRoles::color(ColorRole::systemBlue, appearance) : QColor(Qt::transparent);
    const QColor badge =
        m_badge ? ColorRoles::color(ColorRole::systemGreen, appearance) : QColor(Qt::transparent);
    // The key has to name everything that changes the drawing, or a cell would get the frame of
    // another state. Light and dark appearance enter through the colours, and a transparent
    // placeholder or badge colour stands for its absence.
    const QString key = QStringLiteral("orv.thumbnailCell:%1x%2@%3:%4:%5:%6:%7:%8")
                            .arg(size().width())
                            .arg(size().height())
                            .arg(ratio)
                            .arg(m_selected)
                            .arg(placeholder.rgba(), 0, 16)
                            .arg(border.rgba(), 0, 16)
                            .arg(focus.rgba(), 0, 16)
                            .arg(badge.rgba(), 0, 16);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) return pixmap;

    QImage image(pictureSize(ratio), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that all drawing below uses the widget's logical
    // coordinates.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_thumbnail.isNull()) {
        QPainterPath shape;
        shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
        painter.fillPath(shape, placeholder);
    }
    // The selection border lies inside the edge.
    const qreal lineWidth = m_selected ? 3 : 1;
    QPainterPath inner;
    // Half the line width, which puts the outer edge of the stroke on the cell's edge. A 3 wide
    // border is drawn 1.5 inside with radius 4.5, a 1 wide one 0.5 inside with radius 5.5.
    const qreal inset = lineWidth / 2;
    inner.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                         cornerRadius - inset);
    painter.setPen(QPen(border, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
    if (focusRing) {
        painter.setPen(QPen(focus, 1.5));
        painter.drawPath(inner);
    }
    if (m_badge) {
        // A white check on a green disc, 13 across, 4 from the top trailing corner.
        const QRectF disc(bounds.width() - 4 - 13, 4, 13, 13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge);
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(disc.left() + 3.6, disc.center().y() + 0.2);
        check.lineTo(disc.left() + 5.6, disc.center().y() + 2.2);
        check.lineTo(disc.right() - 3.4, disc.top() + 4.2);
        painter.drawPath(check);
    }
    painter.end();
    pixmap = QPixmap::fromImage(std::move(image));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void ScreenshotThumbnailCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    // A double click arrives as a press and then a double click event, so listeners get a count of
    // 1 followed by a count of 2.
    Q_EMIT clicked(event->modifiers(), 1);
}

void ScreenshotThumbnailCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    Q_EMIT clicked(event->modifiers(), 2);
}

void ScreenshotThumbnailCell::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The mask removes the keypad modifier that Qt sets for Enter on the numeric pad, which
        // would otherwise make it differ from Return.
        Q_EMIT clicked(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier), 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace orv
