/*
 * Derives two colours from an image: it redraws the image at a small fixed size, sums its coloured
 * pixels into hue buckets, ranks the buckets by weight and reads both colours off the ranking.
 * Everything happens in the constructor, and each way out of it sets both colours.
 */
#include "app/Views/Reports/ReportBannerPalette.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace orv {

namespace {

// Holds weighted sums, not means; bucketMeanColor divides by the weight, so it may be given a
// bucket with a positive weight only.
struct HueBucket {
    double weight = 0;
    double red = 0;
    double green = 0;
    double blue = 0;
};

QColor bucketMeanColor(const HueBucket& bucket) {
    return QColor::fromRgbF(float(bucket.red / bucket.weight), float(bucket.green / bucket.weight),
                            float(bucket.blue / bucket.weight));
}

}  // namespace

ReportBannerPalette::ReportBannerPalette(const QImage& icon) {
    if (icon.isNull() || icon.width() <= 0 || icon.height() <= 0) {
        primary = QColor(255, 149, 0);
        secondary = QColor(255, 45, 85);
        return;
    }
    QImage bitmap(32, 32, QImage::Format_ARGB32);
    if (bitmap.isNull()) {
        primary = QColor(255, 149, 0);
        secondary = QColor(255, 45, 85);
        return;
    }
    bitmap.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read. Source mode copies the
        // icon's alpha as it is instead of blending it.
        QPainter painter(&bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, 32, 32), icon, QRectF(icon.rect()));
    }
    std::array<HueBucket, 12> buckets{};
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor pixel = bitmap.pixelColor(x, y).toRgb();
            float hue = 0, saturation = 0, brightness = 0, alpha = 0;
            pixel.getHsvF(&hue, &saturation, &brightness, &alpha);
            if (!(alpha > 0.5f && saturation > 0.2f && brightness > 0.2f)) continue;
            // Qt reports a hue of -1 for a colour without one.
            const double h = hue < 0 ? 0 : double(hue);
            // A hue of 0.6 gives 7.2 and so bucket 7; a hue of exactly 1 would give 12 and is held
            // at 11.
            const int index = std::min(11, int(std::floor(h * 12)));
            const double w = double(alpha) * double(saturation);
            buckets[size_t(index)].weight += w;
            buckets[size_t(index)].red += pixel.redF() * w;
            buckets[size_t(index)].green += pixel.greenF() * w;
            buckets[size_t(index)].blue += pixel.blueF() * w;
        }
    }
    std::array<int, 12> order;
    std::iota(order.begin(), order.end(), 0);
    // The stable sort leaves equally heavy buckets in hue order, so the same icon gives the same
    // colours.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return buckets[size_t(a)].weight > buckets[size_t(b)].weight; });
    QList<int> candidates;
    for (int index : order)
        if (buckets[size_t(index)].weight > 0) candidates.append(index);
    if (candidates.isEmpty()) {
        primary = secondary = QColor(142, 142, 147);
        return;
    }
    const int p = candidates.first();
    int s = -1;
    for (qsizetype i = 1; i < candidates.size() && s < 0; ++i) {
        const int c = candidates[i];
        // The distance goes the short way round the wheel: buckets 11 and 1 differ by 10, but are
        // 12 - 10 = 2 apart.
        const int distance = std::min(std::abs(c - p), 12 - std::abs(c - p));
        if (distance >= 2 && buckets[size_t(c)].weight >= 0.15 * buckets[size_t(p)].weight) s = c;
    }
    if (s < 0) s = candidates.size() >= 2 ? candidates[1] : p;
    primary = bucketMeanColor(buckets[size_t(p)]);
    secondary = bucketMeanColor(buckets[size_t(s)]);
}

}  // namespace orv
