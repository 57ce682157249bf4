#pragma once
// The one table of the colours every view paints with: each role has a light and a dark value, and
// a view resolves a role for its own appearance, which is read from its palette (a dark window colour
// means dark). The application installs the palette built here for the appearance in use, so a switch
// reaches every widget as a palette change; views that keep resolved colours re-resolve them there,
// the others simply repaint.
//
// Sizes are logical pixels: a hairline is one device pixel, 1 / devicePixelRatio with the ratio taken
// as at least 1. Main thread only.
#include <QColor>
#include <QPalette>
#include <functional>

#include "app/Models/Common/Appearance.h"

class QPainter;
class QWidget;

namespace orv {

enum class ColorRole {
    label,
    secondaryLabel,
    tertiaryLabel,
    quaternaryLabel,
    separator,
    windowBackground,
    textBackground,
    controlBackground,
    systemRed,
    systemOrange,
    systemYellow,
    systemGreen,
    systemMint,
    systemTeal,
    systemCyan,
    systemBlue,
    systemIndigo,
    systemPurple,
    systemPink,
    systemBrown,
    systemGray,
};
inline constexpr int colorRoleCount = int(ColorRole::systemGray) + 1;

// A colour that depends on the appearance it is drawn in; views resolve it at paint time.
using DynamicColor = std::function<QColor(Appearance)>;

class ColorRoles {
public:
    ColorRoles() = delete;

    static QColor color(ColorRole role, Appearance appearance);
    // The role under the widget's own appearance.
    static QColor color(ColorRole role, const QWidget* widget);

    // The role as a dynamic colour.
    static DynamicColor dynamic(ColorRole role);

    // Dark when the palette's window colour is dark (lightness below the middle).
    static Appearance appearanceOf(const QPalette& palette);
    static Appearance appearanceOf(const QWidget* widget);

    // The application palette of an appearance (for the Fusion style).
    static QPalette palette(Appearance appearance);

    // The shared hairline colour: opaque grey 237/255 in light, 58/255 in dark.
    static QColor hairlineColor(Appearance appearance);
    // The body band of sheets and forms: sRGB 245, 247, 249 in light, 24, 26, 29 in dark, opaque.
    static QColor sheetBodyBackground(Appearance appearance);
    // Cards and editors on that band: white in light, sRGB 34, 37, 41 in dark, opaque.
    static QColor cardBackground(Appearance appearance);
    // `base` blended towards black (light) or white (dark) by `fraction` (clamped to 0...1); the
    // alpha of `base` is kept. An invalid colour comes back unchanged.
    static QColor blendedColor(const QColor& base, double fraction, Appearance appearance);
    // The role composited over the opaque `background`: an opaque colour.
    static QColor over(ColorRole role, const QColor& background, Appearance appearance);
    // `color` with its alpha multiplied by `factor`.
    static QColor withAlphaScaled(const QColor& color, double factor);

    // One device pixel in logical pixels for the widget (or 1 without a widget).
    static qreal hairlineWidth(const QWidget* widget);
    static qreal hairlineWidth(qreal devicePixelRatio);
    // The pixel ratio of what a painter actually paints into (a screen's backing store, or the image
    // a widget is rendered to), at least 1.
    static qreal devicePixelRatio(const QPainter& painter);
};

}  // namespace orv
