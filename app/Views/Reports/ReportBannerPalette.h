#pragma once
// The two colours of a report's banner, taken from the app's icon: the icon shrunk to 32 × 32, its
// strongly coloured pixels (alpha above 0.5, saturation and brightness above 0.2) weighted by alpha
// × saturation into 12 hue buckets, the heaviest bucket's mean colour as primary and a clearly
// different (2 buckets away on the wheel) and substantial (15 % of the primary's weight) one as
// secondary, else the second heaviest, else the primary again. No icon: orange and pink; no usable
// pixel: grey and grey. Computed afresh each time; main thread.
#include <QColor>
#include <QImage>

namespace orv {

struct ReportBannerPalette {
    QColor primary;
    QColor secondary;

    explicit ReportBannerPalette(const QImage& icon);
};

}  // namespace orv
