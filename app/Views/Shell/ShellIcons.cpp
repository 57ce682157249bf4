/*
 * Makes a two-state icon by tinting one shared symbol twice, for normal and for disabled use.
 */
#include "app/Views/Shell/ShellIcons.h"

#include <QWidget>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"

namespace orv {

QString ShellIcons::themeIconName(const QString& symbol) {
    return SymbolIcons::themeIconName(symbol);
}

QIcon ShellIcons::icon(const QString& symbol, const QWidget* widget) {
    const qreal ratio = std::max<qreal>(1.0, widget ? widget->devicePixelRatioF() : 1.0);
    const QColor label = ColorRoles::color(ColorRole::label, widget);
    const QColor disabled = ColorRoles::color(ColorRole::tertiaryLabel, widget);
    QIcon icon;
    // The colours are fixed in the pixmaps here, so an icon has to be made again when the
    // appearance or pixel ratio changes.
    icon.addPixmap(SymbolIcons::tinted(symbol, pixelSize, label, ratio), QIcon::Normal);
    icon.addPixmap(SymbolIcons::tinted(symbol, pixelSize, disabled, ratio), QIcon::Disabled);
    return icon;
}

}  // namespace orv
