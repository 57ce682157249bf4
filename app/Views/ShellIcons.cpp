/*
 * Makes two-state icons from the shared symbol table, or from a small table of its own when the
 * shared one has no name for the symbol. Both ways give pixmaps tinted for normal and for disabled
 * use.
 */
#include "app/Views/ShellIcons.h"

#include <QPainter>
#include <QWidget>
#include <cmath>

#include "app/Views/ColorRoles.h"
#include "app/Views/SymbolIcons.h"

namespace orv {

namespace {

// Symbols the shell shows that the shared table does not hold.
QString ownThemeName(const QString& symbol) {
    if (symbol == QLatin1String("calendar")) return QStringLiteral("x-office-calendar-symbolic");
    return {};
}

QPixmap tintedOwn(const QString& themeName, int pixelSize, const QColor& tint, qreal ratio) {
    // Rounded up so a fractional ratio does not cost an edge: 18 at 1.25 is 22.5, so 23 pixels.
    const int devicePixels = int(std::ceil(pixelSize * ratio));
    QImage image(devicePixels, devicePixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QIcon themed = QIcon::fromTheme(themeName);
    // Without a themed icon the image stays transparent, but keeps its size.
    if (!themed.isNull()) {
        QPainter painter(&image);
        themed.paint(&painter, QRect(0, 0, devicePixels, devicePixels));
        // SourceIn keeps the alpha already painted and replaces the colour, so only the icon's
        // shape survives.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    // Set after the painting, which works in device pixels.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QString ShellIcons::themeIconName(const QString& symbol) {
    const QString shared = SymbolIcons::themeIconName(symbol);
    return shared.isEmpty() ? ownThemeName(symbol) : shared;
}

QIcon ShellIcons::icon(const QString& symbol, const QWidget* widget) {
    const qreal ratio = std::max<qreal>(1.0, widget ? widget->devicePixelRatioF() : 1.0);
    const QColor label = ColorRoles::color(ColorRole::label, widget);
    const QColor disabled = ColorRoles::color(ColorRole::tertiaryLabel, widget);
    const auto pixmap = [&](const QColor& tint) {
        // Asks the shared table first, as themeIconName does, so both agree on the source.
        return SymbolIcons::themeIconName(symbol).isEmpty()
                   ? tintedOwn(ownThemeName(symbol), pixelSize, tint, ratio)
                   : SymbolIcons::tinted(symbol, pixelSize, tint, ratio);
    };
    QIcon icon;
    icon.addPixmap(pixmap(label), QIcon::Normal);
    icon.addPixmap(pixmap(disabled), QIcon::Disabled);
    return icon;
}

}  // namespace orv
