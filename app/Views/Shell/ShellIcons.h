#pragma once
// The icons of the window shell's toolbar and chat control, by symbol name ("arrow.clockwise",
// "calendar", "message", "list.bullet"), tinted in the label colour of the widget's appearance so
// they read in light and dark. Every symbol and its tinting come from SymbolIcons.
//
// Main thread.
#include <QIcon>
#include <QString>

class QWidget;

namespace orv {

class ShellIcons {
public:
    ShellIcons() = delete;

    static constexpr int pixelSize = 18;

    // The theme icon name of a symbol; empty when unknown.
    static QString themeIconName(const QString& symbol);
    // The symbol tinted for `widget` (its appearance and device pixel ratio).
    static QIcon icon(const QString& symbol, const QWidget* widget);
};

}  // namespace orv
