/*
 * Looks a category up by its number in a fixed table with a dark and a light shade per row. Errors
 * leave for the system palette before the lookup, so the black in their row is never returned.
 */
#include "app/Views/Insights/InsightCategoryColors.h"

#include <array>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {

struct TintRow {
    std::array<double, 3> dark;
    std::array<double, 3> light;
};

// One row per category, in category order; errors use the system red instead.
constexpr std::array<TintRow, Insight::Category::count> kTints = {{
    {{0.00, 0.57, 1.00}, {0.19, 0.51, 0.94}},  // discovery
    {{0.51, 0.56, 1.00}, {0.50, 0.48, 0.96}},  // conversion
    {{0.35, 0.82, 0.46}, {0.40, 0.78, 0.47}},  // revenue
    {{1.00, 0.47, 0.47}, {0.98, 0.49, 0.47}},  // ratings
    {{1.00, 0.63, 0.29}, {1.00, 0.64, 0.33}},  // markets
    {{0.35, 0.85, 0.88}, {0.38, 0.79, 0.82}},  // retention
    {{0.94, 0.53, 0.85}, {0.75, 0.34, 0.67}},  // milestones
    {{0.20, 0.43, 0.95}, {0.36, 0.45, 0.88}},  // reports
    {{0.38, 0.58, 0.78}, {0.25, 0.46, 0.67}},  // notices
    {{0, 0, 0}, {0, 0, 0}},                    // errors (system red)
}};

}  // namespace

QColor InsightCategoryColors::tint(Insight::Category category, Appearance appearance) {
    if (category == Insight::Category::errors) return ColorRoles::color(ColorRole::systemRed, appearance);
    // The category's number is the row index, unchecked, so the rows must stay in enum order. A
    // category added without a row still compiles: std::array fills the missing last row with
    // zeros, and that lookup gives black.
    const auto& rgb = appearance == Appearance::dark
                          ? kTints[size_t(Insight::Category::Value(category))].dark
                          : kTints[size_t(Insight::Category::Value(category))].light;
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

// An insight whose kind has no category takes the notices row, so a lookup always has a row to
// read.
QColor InsightCategoryColors::tint(const Insight& insight, Appearance appearance) {
    return tint(insight.kind().category().value_or(Insight::Category::notices), appearance);
}

// Dark uses a fixed warm yellow; light takes the palette's own.
QColor InsightCategoryColors::attentionYellow(Appearance appearance) {
    if (appearance == Appearance::dark) return QColor::fromRgbF(1.0f, 0.8f, 0.25f);
    return ColorRoles::color(ColorRole::systemYellow, appearance);
}

}  // namespace orv
