/*
 * Draws one screenshot thumbnail as a fixed-size widget and turns mouse and keyboard input into
 * calls of the clicked callback. The image is set at construction and never replaced, so the
 * scaled pictures that paintEvent() keeps in m_scaled cannot go stale. A paint layers the picture
 * or placeholder, then the border, the focus ring and the badge. A click only reports; the
 * selection border changes when setSelected() is called.
 */
#include "app/Views/ScreenshotThumbnailCell.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/Views/ColorRoles.h"
#include "app/Views/SymbolIcons.h"

namespace orv {

ScreenshotThumbnailCell::ScreenshotThumbnailCell(const ScreenshotFile& file, const QImage& thumbnail,
                                                 bool badge, QWidget* parent)
    : QWidget(parent), m_id(file.relativePath), m_thumbnail(thumbnail), m_badge(badge) {
    setObjectName(QStringLiteral("screenshotUpload.thumbnail.") + file.relativePath);
    // The width is rounded to whole pixels once and then fixed: a 1000×2000 image gives 96 × 1000
    // / 2000 = 48.
    setFixedSize(int(std::lround(cellWidth(file))), int(height));
    setToolTip(helpText(file, badge));
    setAccessibleName(file.fileName());
    setAccessibleDescription(badge ? QStringLiteral("Already in App Store Connect") : QString());
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

qreal ScreenshotThumbnailCell::cellWidth(const ScreenshotFile& file) {
    // Keeps a zero height out of the division below; the constructor rounds this fallback to 44.
    if (file.pixelHeight < 1) return 44.16;
    return height * qreal(file.pixelWidth) / qreal(file.pixelHeight);
}

QString ScreenshotThumbnailCell::helpText(const ScreenshotFile& file, bool badge) {
    return badge ? file.fileName() + QStringLiteral("\nAlready in App Store Connect") : file.fileName();
}

void ScreenshotThumbnailCell::setSelected(bool selected) {
    // An unchanged value returns before update(), so applying a selection to many cells repaints
    // only those that differ.
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void ScreenshotThumbnailCell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Read on each paint. The cached pictures hold no theme colour, so a change of appearance
    // needs no new scaling.
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QRectF bounds(rect());
    QPainterPath shape;
    shape.addRoundedRect(bounds, cornerRadius, cornerRadius);
    if (m_thumbnail.isNull()) {
        painter.fillPath(shape, ColorRoles::withAlphaScaled(
                                    ColorRoles::color(ColorRole::quaternaryLabel, appearance), 0.35));
    } else {
        const qreal ratio = ColorRoles::devicePixelRatio(painter);
        // The cache is searched by size in device pixels: a 48×96 cell at ratio 2 looks for
        // 96×192.
        const QSize pixels = (QSizeF(size()) * ratio).toSize();
        // One picture per pixel size (a window and a grab may paint at different ratios), drawn once
        // with bilinear filtering: cheap enough for the first paint of a long list.
        auto cached = std::find_if(m_scaled.begin(), m_scaled.end(),
                                   [&](const QPixmap& pixmap) { return pixmap.size() == pixels; });
        if (cached == m_scaled.end()) {
            QPixmap pixmap(pixels);
            // A new QPixmap has undefined content and the clip leaves the corners unpainted, so
            // they must be cleared first.
            pixmap.fill(Qt::transparent);
            QPainter scaler(&pixmap);
            scaler.setRenderHint(QPainter::SmoothPixmapTransform);
            scaler.setRenderHint(QPainter::Antialiasing);
            // The rounded corners are cut once here, so a paint only copies the picture.
            QPainterPath corners;
            corners.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), cornerRadius * ratio,
                                   cornerRadius * ratio);
            scaler.setClipPath(corners);
            // Fill the cell, aspect ratio kept, centred.
            const QSizeF source = QSizeF(pixels).scaled(QSizeF(m_thumbnail.size()), Qt::KeepAspectRatio);
            // source is the largest rectangle of the cell's shape that fits in the thumbnail, so
            // the excess is cropped and nothing is stretched. For a 100×100 thumbnail in a 48×96
            // cell it is 50×100, and the crop starts at x = 25.
            const QRectF crop(QPointF((m_thumbnail.width() - source.width()) / 2,
                                      (m_thumbnail.height() - source.height()) / 2),
                              source);
            scaler.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), m_thumbnail, crop);
            // Painting ends before the pixmap is copied into the list. The ratio is set only
            // afterwards, so the drawing above works in device pixels.
            scaler.end();
            pixmap.setDevicePixelRatio(ratio);
            // Drops the oldest picture to keep the limit of two. Changing the list can invalidate
            // iterators, so cached is taken afresh from its end.
            if (m_scaled.size() >= 2) m_scaled.removeFirst();
            m_scaled.append(pixmap);
            cached = m_scaled.end() - 1;
        }
        painter.drawPixmap(QPointF(0, 0), *cached);
    }
    // The selection border lies inside the edge.
    const qreal border = m_selected ? 3 : 1;
    const QColor borderColor =
        m_selected ? ColorRoles::color(ColorRole::systemBlue, appearance)
                   : ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.55);
    QPainterPath inner;
    // A pen is centred on its path, so moving the path in by half the border keeps the whole line
    // inside the bounds. Selected, the inset is 1.5 and the radius falls from 6 to 4.5.
    const qreal inset = border / 2;
    inner.addRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius - inset,
                         cornerRadius - inset);
    painter.setPen(QPen(borderColor, border));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(inner);
    if (hasFocus() && !m_selected) {
        painter.setPen(QPen(ColorRoles::color(ColorRole::systemBlue, appearance), 1.5));
        painter.drawPath(inner);
    }
    if (m_badge) {
        // A white check on a green disc, 13 across, 4 from the top trailing corner.
        const QRectF disc(width() - 4 - 13, 4, 13, 13);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ColorRoles::color(ColorRole::systemGreen, appearance));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath check;
        check.moveTo(disc.left() + 3.6, disc.center().y() + 0.2);
        check.lineTo(disc.left() + 5.6, disc.center().y() + 2.2);
        check.lineTo(disc.right() - 3.4, disc.top() + 4.2);
        painter.drawPath(check);
    }
}

void ScreenshotThumbnailCell::mousePressEvent(QMouseEvent* event) {
    // QWidget ignores the press, which lets it travel on to the parent.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    if (clicked) clicked(event->modifiers(), 1);
}

void ScreenshotThumbnailCell::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // Qt sends the first press of a double click to mousePressEvent(), so the callback sees a
    // count of 1 and then of 2.
    if (clicked) clicked(event->modifiers(), 2);
}

void ScreenshotThumbnailCell::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && clicked) {
        // Other modifiers are masked off, such as the keypad flag that comes with Enter on the
        // number pad.
        clicked(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier), 1);
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace orv
