#pragma once
// The size set of an insight card, handed to every part of the card: the list picks one preset for
// all its cards (compact when the pane is narrow or short). Sizes are logical pixels; the scales
// multiply icon and figure sizes.
namespace orv {

struct InsightCardMetrics {
    bool isCompact = false;
    double padding = 16;
    double spacing = 10;
    double titleSize = 16;
    double bodySize = 13;
    double captionSize = 11;
    double iconScale = 1;
    double figureScale = 1;

    bool operator==(const InsightCardMetrics&) const = default;

    static constexpr InsightCardMetrics regular() { return {}; }
    static constexpr InsightCardMetrics compact() { return {true, 12, 8, 14, 12, 10, 0.8, 0.75}; }
};

}  // namespace orv
