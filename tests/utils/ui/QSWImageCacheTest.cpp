/*
 * Checks an image cache that is keyed by string and bounded by the bytes its images take. The
 * tests first fix how the limit and an image's cost are computed, then rely on those numbers to
 * fill a one megabyte cache exactly and see which entry goes. Each test builds its own cache, so
 * no entries carry over between them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "utils/ui/QSWImageCache.h"

namespace {

// ARGB32 takes 4 bytes a pixel, so the cost of such an image is width × height × 4.
QImage filled(int width, int height, QColor color = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST(QSWImageCacheTest, LimitIsInBinaryMegabytes) {
    EXPECT_EQ(qsw::QSWImageCache(2).totalCostLimit(), 2097152);
    EXPECT_EQ(qsw::QSWImageCache(1).totalCostLimit(), 1048576);
    EXPECT_EQ(qsw::QSWImageCache(1).name(), QStringLiteral("QSWImageCache"));
    EXPECT_THROW(qsw::QSWImageCache(-1), std::invalid_argument);
    // The smallest count of megabytes whose byte value no longer fits in a qint64: it must be
    // refused, not wrap around.
    EXPECT_THROW(qsw::QSWImageCache(std::numeric_limits<qint64>::max() / 1048576 + 1), std::invalid_argument);
}

TEST(QSWImageCacheTest, CostIsBytesPerRowTimesHeight) {
    EXPECT_EQ(qsw::QSWImageCache::cost(filled(100, 50)), 20000);
    // Rows of an 8-bit image are padded to 4 bytes: 3 pixels take a 4-byte row.
    EXPECT_EQ(qsw::QSWImageCache::cost(QImage(3, 10, QImage::Format_Grayscale8)), 40);
}

TEST(QSWImageCacheTest, StoresReplacesAndRemoves) {
    qsw::QSWImageCache cache(1);
    const QString key = QStringLiteral("icon");
    EXPECT_FALSE(cache.image(key).has_value());
    cache.setImage(filled(10, 10, Qt::red), key);
    ASSERT_TRUE(cache.image(key).has_value());
    cache.setImage(filled(20, 5, Qt::blue), key);
    EXPECT_EQ(cache.image(key)->size(), QSize(20, 5));
    // 20 × 5 × 4 = 400 for the new image alone. The replaced one also cost 400, so a total of 800
    // would mean its cost was never taken off.
    EXPECT_EQ(cache.totalCost(), 400);

    cache.setImage(filled(4, 4), QStringLiteral("other"));
    cache.removeImage(key);
    EXPECT_FALSE(cache.image(key).has_value());
    EXPECT_TRUE(cache.image(QStringLiteral("other")).has_value());
    cache.setImage(filled(4, 4), key);
    cache.removeAll();
    EXPECT_FALSE(cache.image(key).has_value());
    EXPECT_FALSE(cache.image(QStringLiteral("other")).has_value());
    EXPECT_EQ(cache.totalCost(), 0);
}

TEST(QSWImageCacheTest, ImageWithoutBitmapIsNotStoredAndSaysSo) {
    qsw::QSWImageCache cache(1);
    testing::internal::CaptureStderr();
    cache.setImage(QImage(), QStringLiteral("empty"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "QSWImageCache only works with cgImage-based images.\n");
    EXPECT_FALSE(cache.image(QStringLiteral("empty")).has_value());
}

TEST(QSWImageCacheTest, EvictsLeastRecentlyUsedPastTheLimit) {
    qsw::QSWImageCache cache(1);  // 1,048,576 bytes: two 512 x 256 ARGB images fill it exactly
    cache.setImage(filled(512, 256), QStringLiteral("a"));
    cache.setImage(filled(512, 256), QStringLiteral("b"));
    EXPECT_EQ(cache.totalCost(), 1048576);
    EXPECT_TRUE(cache.image(QStringLiteral("a")).has_value());  // "b" is now the older one
    cache.setImage(filled(512, 256), QStringLiteral("c"));
    EXPECT_TRUE(cache.image(QStringLiteral("a")).has_value());
    EXPECT_FALSE(cache.image(QStringLiteral("b")).has_value());
    EXPECT_TRUE(cache.image(QStringLiteral("c")).has_value());
    EXPECT_LE(cache.totalCost(), cache.totalCostLimit());
}

TEST(QSWImageCacheTest, ImageLargerThanTheWholeLimitIsNotKept) {
    qsw::QSWImageCache cache(1);
    cache.setImage(filled(8, 8), QStringLiteral("big"));
    // The small image stored under this key has to go as well: a lookup must not return the old
    // picture after a newer one was refused.
    cache.setImage(filled(1024, 512), QStringLiteral("big"));  // 2 MB
    EXPECT_FALSE(cache.image(QStringLiteral("big")).has_value());

    // A limit of 0 means no limit, so the same 2 MB image is kept.
    qsw::QSWImageCache unlimited(0);
    unlimited.setImage(filled(1024, 512), QStringLiteral("big"));
    EXPECT_TRUE(unlimited.image(QStringLiteral("big")).has_value());
}

}  // namespace
