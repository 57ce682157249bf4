#pragma once
// The application's symbols by name ("xmark", "info.circle", "arrow.clockwise", ...) drawn from the
// desktop's freedesktop icon theme. One table maps each symbol to a theme icon name; the Adwaita theme
// is the fallback, so every name resolves on a bare machine and under Xvfb. Symbolic icons are tinted
// to the caller's colour (each opaque pixel takes the colour, its alpha kept) and cached per name,
// size, scale and colour. Icons and labels tinted here follow a switch of appearance by themselves.
//
// Main thread only (the cache is not guarded).
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>

#include "app/Views/Common/ColorRoles.h"

class QLabel;
class QWidget;

namespace orv {

class SymbolIcons {
public:
    SymbolIcons() = delete;

    // Sets the fallback icon theme to Adwaita (and makes it the theme when the desktop names none or
    // only the bare hicolor theme). The application calls it once at start-up, after QApplication.
    static void installThemeFallback();

    // Every symbol of the table, in table order.
    static const QStringList& symbols();
    // The theme icon name of a symbol; empty for a symbol the table lacks.
    static QString themeIconName(const QString& symbol);
    // The symbol as an icon in the application palette's text colour, taken whenever it is drawn, so
    // it follows a change of appearance (null for an unknown symbol or one the themes lack).
    static QIcon icon(const QString& symbol);
    // The symbol at `pixelSize` logical pixels for a device pixel ratio, every pixel in `tint` at the
    // icon's own alpha; a transparent pixmap of that size when the symbol does not resolve.
    static QPixmap tinted(const QString& symbol, int pixelSize, const QColor& tint, qreal devicePixelRatio);
    // The colour of a tinted icon, asked for each time the icon is drawn.
    using Tint = std::function<QColor()>;
    // The symbol as an icon for buttons and menu items at 1x and 2x (the button picks its screen's),
    // drawn through tinted() and its cache whenever it is painted or asked for, in the colour `tint`
    // answers then: an icon never keeps the colour of an appearance that has gone.
    static QIcon tintedIcon(const QString& symbol, int pixelSize, Tint tint);
    // The same in `role` as `appearance` (the widget that shows it, or its owner) resolves it when
    // drawn; once that widget is gone, as the application palette does.
    static QIcon tintedIcon(const QString& symbol, int pixelSize, ColorRole role, const QWidget* appearance);
    // Shows the symbol on `label` in `role` as the label's own appearance resolves it, and draws it
    // again whenever the label's palette changes (a switch of appearance, a move into a window of
    // another appearance) or the label shows (its screen's ratio). A second call replaces the first.
    static void setTintedPixmap(QLabel& label, const QString& symbol, int pixelSize, ColorRole role);
    // Empties the tinted-pixmap cache.
    static void clearCache();
    static int cachedCount();
};

}  // namespace orv
