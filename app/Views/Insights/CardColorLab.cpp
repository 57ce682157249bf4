/*
 * Holds the colour overrides by category and turns colours into text. Changes to the map go
 * through setOverrides(), which compares before storing, so a change that alters nothing emits no
 * signal.
 */
#include "app/Views/Insights/CardColorLab.h"

#include "utils/StringExtras.h"
#include "utils/ui/Colour.h"

namespace orv {

CardColorLab::CardColorLab(QObject* parent) : QObject(parent) {}

void CardColorLab::setOverrides(const Overrides& overrides) {
    if (overrides == m_overrides) return;
    m_overrides = overrides;
    Q_EMIT overridesChanged();
}

void CardColorLab::setOverride(const QColor& color, Insight::Category category, bool dark) {
    Overrides next = m_overrides;
    // Adds an empty entry for a category without one. The edit is made on a copy so that
    // setOverrides() can still compare it with the old map.
    Override& entry = next[category];
    (dark ? entry.dark : entry.light) = color;
    setOverrides(next);
}

void CardColorLab::reset(Insight::Category category) {
    Overrides next = m_overrides;
    // Drops the light and the dark colour together.
    next.remove(category);
    setOverrides(next);
}

QColor CardColorLab::resolvedColor(const DynamicColor& color, bool dark) {
    return color(dark ? Appearance::dark : Appearance::light).toRgb();
}

QString CardColorLab::hexString(const QColor& color) {
    return u'#' + qsw::Colour::fromQColor(color).hexRGB();
}

QString CardColorLab::colorCode(const QColor& color) {
    const QColor rgb = color.toRgb();
    return qsw::cFormatted("NSColor(srgbRed: %.2f, green: %.2f, blue: %.2f, alpha: 1)", double(rgb.redF()),
                           double(rgb.greenF()), double(rgb.blueF()));
}

}  // namespace orv
