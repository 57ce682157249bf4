/*
 * Paints a faint grey icon with guidance text below it, the two centred as one group.
 * layoutContent() works out both places: it keeps the icon's rectangle for paintEvent() and moves
 * the label itself, since the view has no QLayout. It therefore has to run at construction, on
 * every resize and when the label asks for a new layout.
 */
#include "app/Views/Insights/AppIconWatermarkView.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {
const char* const kOwnIcon = ":/icons/Orvenna.svg";
}

AppIconWatermarkView::AppIconWatermarkView(QWidget* parent) : QWidget(parent) {
    m_label = qsw::plainLabel(
        QStringLiteral(
            "Choose File \u203a Add Account\u2026 to add an App Store Connect account, then choose "
            "apps to track."),
        this);
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFont(uiFont(13));
    applyLabelColor();
    layoutContent();
}

bool AppIconWatermarkView::event(QEvent* event) {
    // Qt asks a parent without a layout to lay out again when a child's size hint changes.
    if (event->type() == QEvent::LayoutRequest) layoutContent();
    return QWidget::event(event);
}

void AppIconWatermarkView::changeEvent(QEvent* event) {
    // The colour is set on the label's own palette, not the view's, so this does not set off
    // another PaletteChange here.
    if (event->type() == QEvent::PaletteChange) applyLabelColor();
    QWidget::changeEvent(event);
}

void AppIconWatermarkView::applyLabelColor() {
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_label->setPalette(palette);
}

QRect AppIconWatermarkView::iconRect() const {
    return m_iconRect;
}

QImage AppIconWatermarkView::monochromeAppIcon(int devicePixels) {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon(QString::fromLatin1(kOwnIcon));
    QImage image = icon.pixmap(devicePixels, devicePixels).toImage();
    if (image.isNull()) return image;
    // This format keeps colour and alpha independent, so the grey can be written without rescaling
    // by alpha, and its 32-bit pixels can be read as QRgb.
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    if (grey.isNull()) return image;
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 1, so white stays 255, and the added 0.5 rounds to nearest.
            // Pure red gives 0.2126 * 255 + 0.5 = 54.7, hence 54.
            const int l = int(0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p) + 0.5);
            line[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
    return grey;
}

void AppIconWatermarkView::resizeEvent(QResizeEvent*) {
    layoutContent();
}

void AppIconWatermarkView::layoutContent() {
    // A pane of 500 by 400 gives the smallest of 176, 140 and 112, so the icon is 112 pixels
    // square.
    const int side = std::max(0, std::min({iconSize, int(width() * 0.28), int(height() * 0.28)}));
    const int textWidth = std::max(0, std::min(labelWidth, width() - 48));
    const int textHeight = m_label->heightForWidth(textWidth);
    const int total = side + spacing + textHeight;
    // In a pane lower than the group this is negative, so the overflow is shared between top and
    // bottom.
    const int top = (height() - total) / 2;
    m_iconRect = QRect((width() - side) / 2, top, side, side);
    m_label->setGeometry((width() - textWidth) / 2, top + side + spacing, textWidth, textHeight);
}

void AppIconWatermarkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    painter.fillRect(rect(), ColorRoles::color(ColorRole::windowBackground, appearance));
    if (m_iconRect.isEmpty()) return;
    const qreal ratio = ColorRoles::devicePixelRatio(painter);
    // Asked for in device pixels to stay sharp on dense screens: 176 pixels at ratio 2 ask for
    // 352. The ratio is then set on the image to match.
    QImage icon = monochromeAppIcon(int(m_iconRect.width() * ratio));
    icon.setDevicePixelRatio(ratio);
    // Set after the background fill, so only the icon is translucent.
    painter.setOpacity(iconAlpha(appearance == Appearance::dark));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(m_iconRect, icon);
}

}  // namespace orv
