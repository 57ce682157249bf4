/*
 * Resolves colour roles through one constant table, indexed by role and split by appearance, and
 * derives the rest from it: the application palette, composited and blended colours. The
 * appearance itself is read back from a palette's window colour, so the palette built here also
 * tells each widget using it which column to take. The functions hold no state; the last few turn
 * a device pixel ratio into a hairline width.
 */
#include "app/Views/Common/ColorRoles.h"

#include <QPaintEngine>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <array>

namespace orv {

namespace {

struct RoleColors {
    ColorRole role;
    QRgb light;
    QRgb dark;
};

// Text roles are black or white at a falling alpha, so they sit on any background of their appearance.
constexpr std::array<RoleColors, colorRoleCount> kRoleColors = {{
    {ColorRole::label, qRgba(0, 0, 0, 217), qRgba(255, 255, 255, 217)},
    {ColorRole::secondaryLabel, qRgba(0, 0, 0, 128), qRgba(255, 255, 255, 140)},
    {ColorRole::tertiaryLabel, qRgba(0, 0, 0, 66), qRgba(255, 255, 255, 64)},
    {ColorRole::quaternaryLabel, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    {ColorRole::separator, qRgba(0, 0, 0, 26), qRgba(255, 255, 255, 26)},
    {ColorRole::windowBackground, qRgb(236, 236, 236), qRgb(50, 50, 50)},
    {ColorRole::textBackground, qRgb(255, 255, 255), qRgb(30, 30, 30)},
    {ColorRole::controlBackground, qRgb(255, 255, 255), qRgb(64, 64, 64)},
    {ColorRole::systemRed, qRgb(255, 59, 48), qRgb(255, 69, 58)},
    {ColorRole::systemOrange, qRgb(255, 149, 0), qRgb(255, 159, 10)},
    {ColorRole::systemYellow, qRgb(255, 204, 0), qRgb(255, 214, 10)},
    {ColorRole::systemGreen, qRgb(40, 205, 65), qRgb(50, 215, 75)},
    {ColorRole::systemMint, qRgb(0, 199, 190), qRgb(102, 212, 207)},
    {ColorRole::systemTeal, qRgb(89, 173, 196), qRgb(106, 196, 220)},
    {ColorRole::systemCyan, qRgb(85, 190, 240), qRgb(90, 200, 245)},
    {ColorRole::systemBlue, qRgb(0, 122, 255), qRgb(10, 132, 255)},
    {ColorRole::systemIndigo, qRgb(88, 86, 214), qRgb(94, 92, 230)},
    {ColorRole::systemPurple, qRgb(175, 82, 222), qRgb(191, 90, 242)},
    {ColorRole::systemPink, qRgb(255, 45, 85), qRgb(255, 55, 95)},
    {ColorRole::systemBrown, qRgb(162, 132, 94), qRgb(172, 142, 104)},
    {ColorRole::systemGray, qRgb(142, 142, 147), qRgb(152, 152, 157)},
}};

// color() uses the role's number as the row index without a search, so a row out of place would
// silently give another role's colour. A row missing at the end fails too: it would be
// zero-filled, and role 0 is the label, not the last one.
constexpr bool rolesInOrder() {
    for (size_t i = 0; i < kRoleColors.size(); ++i)
        if (int(kRoleColors[i].role) != int(i)) return false;
    return true;
}
static_assert(rolesInOrder(), "one row per colour role, in the enum's order");

// A text role composited over the appearance's window background: palette roles want opaque colours.
QColor opaqueOver(ColorRole role, ColorRole background, Appearance appearance) {
    return ColorRoles::over(role, ColorRoles::color(background, appearance), appearance);
}

}  // namespace

QColor ColorRoles::color(ColorRole role, Appearance appearance) {
    // There is no bounds check: the role must be one of the enum's values.
    const RoleColors& row = kRoleColors[size_t(role)];
    // fromRgba() keeps the alpha that the label and separator rows depend on; QColor's constructor
    // from a QRgb would make them opaque.
    return QColor::fromRgba(appearance == Appearance::dark ? row.dark : row.light);
}

QColor ColorRoles::color(ColorRole role, const QWidget* widget) {
    return color(role, appearanceOf(widget));
}

DynamicColor ColorRoles::dynamic(ColorRole role) {
    // The role is captured by value, so the function may outlive this call.
    return [role](Appearance appearance) { return color(role, appearance); };
}

Appearance ColorRoles::appearanceOf(const QPalette& palette) {
    // Lightness is the HSL one, the mean of the largest and smallest channel. The table's window
    // greys, 50 and 236, fall on either side of 128; a new window colour must stay on its own
    // side, or widgets would resolve the wrong column. Exactly 128 counts as light.
    return palette.color(QPalette::Window).lightness() < 128 ? Appearance::dark : Appearance::light;
}

Appearance ColorRoles::appearanceOf(const QWidget* widget) {
    // Without a widget there is no palette to read, and light is assumed.
    return widget ? appearanceOf(widget->palette()) : Appearance::light;
}

QPalette ColorRoles::palette(Appearance appearance) {
    const auto c = [appearance](ColorRole role) { return color(role, appearance); };
    // These three are worked out over the window colour and then serve for text on fields and
    // buttons as well. In light, black at alpha 217 over 236 gives a grey of about 35; in dark,
    // white at 217 over 50 gives about 224.
    const QColor text = opaqueOver(ColorRole::label, ColorRole::windowBackground, appearance);
    const QColor secondary = opaqueOver(ColorRole::secondaryLabel, ColorRole::windowBackground, appearance);
    const QColor tertiary = opaqueOver(ColorRole::tertiaryLabel, ColorRole::windowBackground, appearance);
    const QColor window = c(ColorRole::windowBackground);
    const QColor base = c(ColorRole::textBackground);
    const QColor button = c(ColorRole::controlBackground);
    const bool dark = appearance == Appearance::dark;

    QPalette p;
    // The disabled group differs only in its text, window text, button text and highlight; the
    // other roles get the same colour in all three groups.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? tertiary : text);
        p.setColor(group, QPalette::Base, base);
        // Alternate rows move away from the plain ones in either appearance: in dark from 30 up to
        // about 34, in light from white down to about 245, the window's 236 made 4 % lighter.
        p.setColor(group, QPalette::AlternateBase, dark ? base.lighter(115) : window.lighter(104));
        p.setColor(group, QPalette::Text, disabled ? tertiary : text);
        p.setColor(group, QPalette::PlaceholderText, tertiary);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, disabled ? tertiary : text);
        p.setColor(group, QPalette::BrightText, c(ColorRole::systemRed));
        p.setColor(group, QPalette::Highlight, disabled ? secondary : c(ColorRole::systemBlue));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Link, c(ColorRole::systemBlue));
        p.setColor(group, QPalette::LinkVisited, c(ColorRole::systemPurple));
        p.setColor(group, QPalette::ToolTipBase, base);
        p.setColor(group, QPalette::ToolTipText, text);
        // The bevel shades from here to Shadow start from the button or window colour, so they
        // follow a change in the table. darker() divides: in dark, Mid is 50 / 1.3, about 38, and
        // Dark 50 / 1.6, about 31.
        p.setColor(group, QPalette::Light, dark ? button.lighter(130) : Qt::white);
        p.setColor(group, QPalette::Midlight, dark ? button.lighter(115) : window.lighter(103));
        p.setColor(group, QPalette::Mid, dark ? window.darker(130) : window.darker(125));
        p.setColor(group, QPalette::Dark, dark ? window.darker(160) : window.darker(150));
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    return p;
}

QColor ColorRoles::hairlineColor(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(58, 58, 58) : QColor(237, 237, 237);
}

QColor ColorRoles::sheetBodyBackground(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(24, 26, 29) : QColor(245, 247, 249);
}

QColor ColorRoles::over(ColorRole role, const QColor& background, Appearance appearance) {
    const QColor top = color(role, appearance);
    // Each channel is the role's colour weighted by its alpha plus the background weighted by the
    // remainder: the light separator, black at alpha 26, over white gives 229. The background's
    // own alpha is not looked at, and the result is opaque.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + background.redF() * (1 - a)),
                            float(top.greenF() * a + background.greenF() * (1 - a)),
                            float(top.blueF() * a + background.blueF() * (1 - a)));
}

QColor ColorRoles::cardBackground(Appearance appearance) {
    return appearance == Appearance::dark ? QColor(34, 37, 41) : QColor(Qt::white);
}

QColor ColorRoles::blendedColor(const QColor& base, double fraction, Appearance appearance) {
    // Blending an invalid colour would read its channels as zero and return a valid one, so
    // callers could no longer tell that none was set.
    if (!base.isValid()) return base;
    const QColor rgb = base.toRgb();
    const double f = std::clamp(fraction, 0.0, 1.0);
    const double target = appearance == Appearance::dark ? 1.0 : 0.0;
    // Moves a channel the given fraction of the way to the target: 0.4 at fraction 0.25 becomes
    // 0.55 in dark and 0.3 in light.
    const auto mix = [f, target](double v) { return float(v + (target - v) * f); };
    return QColor::fromRgbF(mix(rgb.redF()), mix(rgb.greenF()), mix(rgb.blueF()), float(rgb.alphaF()));
}

QColor ColorRoles::withAlphaScaled(const QColor& color, double factor) {
    QColor result = color;
    // A factor above 1 can make a colour more opaque, up to full: alpha 0.5 times 3 stops at 1.
    result.setAlphaF(float(std::clamp(color.alphaF() * factor, 0.0, 1.0)));
    return result;
}

qreal ColorRoles::hairlineWidth(const QWidget* widget) {
    return hairlineWidth(widget ? widget->devicePixelRatioF() : 1.0);
}

qreal ColorRoles::hairlineWidth(qreal devicePixelRatio) {
    // A ratio of 2 gives 0.5 and 1.25 gives 0.8. The lower bound also keeps a ratio of zero from
    // dividing.
    return 1.0 / std::max<qreal>(1.0, devicePixelRatio);
}

}  // namespace orv

namespace orv {

qreal ColorRoles::devicePixelRatio(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    // While a widget is rendered into an image, painter.device() can still be the widget, whose
    // ratio may differ from the image's, so the engine's device goes first. An inactive painter
    // has neither, and the ratio is then 1.
    const QPaintDevice* device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return std::max<qreal>(1.0, device ? device->devicePixelRatioF() : 1.0);
}

}  // namespace orv
