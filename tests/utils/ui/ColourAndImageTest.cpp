// Colours to and from hex texts, image loads against a local HTTP server (only a successful answer that
// is an image counts, and only that is ever written), image data and resizing, and font traits.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QStandardPaths>

#include "support/LocalHTTPServer.h"
#include "support/TestSupport.h"
#include "utils/DomainError.h"
#include "utils/HTTPError.h"
#include "utils/URLCache.h"
#include "utils/ui/Colour.h"
#include "utils/ui/FontDescriptorExtras.h"
#include "utils/ui/ImageHelpers.h"

namespace {

using qsw::Colour;

TEST(ColourTest, HexTextsFollowTheRoundingAndTheModel) {
    // Each row gives the colour, its hexRGB and its hexRGBA. Components are clamped before
    // scaling, so 1.2 becomes FF and -0.1 becomes 00, and an alpha of 0.5 rounds to 80 like any
    // other component. Colours without RGB components answer hexRGBA with six zeros, without alpha
    // digits.
    const std::vector<std::tuple<Colour, QString, QString>> cases = {
        {Colour::sRGB(1, 0, 0), "FF0000", "FF0000FF"},
        {Colour::grey(0.5), "808080", "000000"},  // 127.5 rounds up; a grey has two components
        {Colour::sRGB(1, 0, 0, 0.5), "FF0000", "FF000080"},
        {Colour::displayP3(0, 1, 0), "00FF00", "00FF00FF"},  // components as they are, not converted
        {Colour(), "000000", "000000"},                      // a pattern has no components
        {Colour::sRGB(1.2, -0.1, 0.5), "FF0080", "FF0080FF"},
    };
    for (const auto& [colour, rgb, rgba] : cases) {
        EXPECT_EQ(colour.hexRGB(), rgb) << rgb.toStdString();
        EXPECT_EQ(colour.hexRGBA(), rgba) << rgb.toStdString();
    }
}

TEST(ColourTest, HexReadingScansLikeAHexNumber) {
    // Leading spaces and a 0x or 0X prefix are skipped, and scanning ends at the first character
    // that is not a hex digit, so "zz" is ignored. A "#" stops it at once, which leaves 0 and
    // therefore black. 0x1FF0000 keeps its low 24 bits, FF0000.
    const std::vector<std::pair<QString, QString>> rgb = {
        {"0x00FF00", "00FF00"},
        {"00ff00", "00FF00"},
        {"  0X00ff00zz", "00FF00"},
        {"#00FF00", "000000"},
        {"", "000000"},
        {"1FF0000", "FF0000"},               // bits above 24 ignored
        {"FFFFFFFFFFFFFFFFFFFF", "FFFFFF"},  // too large: all ones
    };
    for (const auto& [text, hex] : rgb)
        EXPECT_EQ(Colour::fromHexString(text).hexRGB(), hex) << text.toStdString();

    // Alpha is the lowest byte: 0x0000FF80 splits into 00, 00, FF and 80, and 0x80 gives 128 /
    // 255, about 0.502.
    const Colour blue = Colour::fromHexWithAlpha(0x0000FF80);
    EXPECT_EQ(blue.components(), (QList<double>{0, 0, 1, 128 / 255.0}));
    EXPECT_EQ(Colour::fromHexStringWithAlpha("0000FF80").hexRGBA(), "0000FF80");
    // The digits are the same in either space; the second argument only decides how they are to be
    // understood.
    EXPECT_EQ(Colour::fromHex(0x336699, Colour::Space::displayP3).space(), Colour::Space::displayP3);
    EXPECT_EQ(Colour::fromHexString("00FF00").toQColor(), QColor(0, 255, 0));
    // Display P3 green lies outside sRGB: painting converts it, so it is not the sRGB green.
    const QColor p3Green = Colour::displayP3(0, 1, 0).toQColor();
    EXPECT_NE(p3Green, QColor(0, 255, 0));
    // A pattern has no single colour to paint with, so callers get an invalid QColor and have to
    // check for it.
    EXPECT_FALSE(Colour().toQColor().isValid());
}

TEST(FontTraitsTest, TraitsAreAddedNotReplaced) {
    QFont bold = qsw::systemFont(13, QFont::Bold);
    EXPECT_EQ(qsw::addingTraits(bold, qsw::FontSymbolicTrait::Bold), bold);
    const QFont light = qsw::systemFont(13, QFont::Light);
    // The second font only lends its traits. Its 9 points and its normal weight are not taken
    // over, so the result stays light at 13 points.
    const QFont lightItalic = qsw::addingTraits(light, qsw::italicSystemFont(9));
    EXPECT_TRUE(qsw::isItalic(lightItalic));
    EXPECT_EQ(lightItalic.weight(), QFont::Light);
    EXPECT_EQ(lightItalic.pointSizeF(), 13);
    // Bold joins the italic already there instead of replacing it.
    const QFont both = qsw::addingTraits(lightItalic, qsw::FontSymbolicTrait::Bold);
    EXPECT_TRUE(qsw::isBold(both) && qsw::isItalic(both));
    EXPECT_EQ(qsw::familyNameOrUnknown(QFont(QString())), "unknown font family");
}

// The optional is dereferenced unchecked, so the size must not be empty: pngData has no value for
// a null image. The fill is needed because a new QImage starts with uninitialised pixels.
QByteArray pngOf(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return *qsw::pngData(image);
}

// Gives each test a local server with four routes and a cache directory of its own, so that
// request counts and written files can be checked exactly.
class ImageLoading : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache is shared by the whole process. It is emptied before and after each test, or
        // an answer left by one test could spare the next its request.
        qsw::URLCache::shared().removeAllCachedData();
        server.server().Get("/icon.png",
                            server.recording([](const httplib::Request&, httplib::Response& response) {
                                const QByteArray png = pngOf(QSize(4, 2));
                                response.set_content(png.toStdString(), "image/png");
                            }));
        server.server().Get("/missing.png",
                            server.recording([](const httplib::Request&, httplib::Response& response) {
                                response.status = 404;
                                response.set_content("<html>Not Found</html>", "text/html");
                            }));
        // The body is a valid PNG on purpose: only the status can make this load fail.
        server.server().Get("/broken.png",
                            server.recording([](const httplib::Request&, httplib::Response& response) {
                                response.status = 500;
                                response.set_content(pngOf(QSize(1, 1)).toStdString(), "image/png");
                            }));
        // The reverse case: the status is a success, so the load can fail only because the body
        // does not decode as an image.
        server.server().Get("/page.png",
                            server.recording([](const httplib::Request&, httplib::Response& response) {
                                response.set_content("<html>a page, not a picture</html>", "text/html");
                            }));
        // Started after the routes are in place, since httplib reads its handler list from the
        // server's threads without locking.
        server.start();
    }
    void TearDown() override { qsw::URLCache::shared().removeAllCachedData(); }

    // Looks the directory up on each call, so it follows the XDG_CACHE_HOME set by the fixture.
    static QStringList cachedFiles() {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).entryList(QDir::Files);
    }

    // The order of these members matters: cacheHome is initialised from the path of caches, and
    // destruction runs in reverse, so the directory outlives the variable that points to it.
    orvtest::TempDir caches;
    orvtest::ScopedEnv cacheHome{"XDG_CACHE_HOME", caches.path().toUtf8()};
    orvtest::LocalHTTPServer server;
};

TEST_F(ImageLoading, ImagesComeFromTheCacheFirstThenFromTheServer) {
    const QUrl url = server.url("/icon.png");
    // cachedImage only looks in the cache; the count of exactly one request further down shows
    // that this call sent none.
    EXPECT_FALSE(qsw::cachedImage(url).has_value());
    const QImage loaded = qsw::image(url);
    EXPECT_EQ(loaded.size(), QSize(4, 2));
    ASSERT_EQ(server.requests().size(), 1u);
    // Now cached: no second request.
    EXPECT_EQ(qsw::image(url).size(), QSize(4, 2));
    EXPECT_EQ(qsw::cachedImage(url)->size(), QSize(4, 2));
    // Neither the second image() nor cachedImage() reached the server, so the count is still 1.
    EXPECT_EQ(server.requests().size(), 1u);
    qsw::removeCachedImage(url);
    EXPECT_FALSE(qsw::cachedImage(url).has_value());

    const QString file = qsw::downloadImageFile(url);
    const QFileInfo info(file);
    // The slash makes sure the file is inside the directory, not in a neighbour whose name merely
    // begins the same way.
    EXPECT_TRUE(file.startsWith(caches.path() + u'/'));
    // The name is 36 upper-case hex digits and hyphens, the length of a UUID, and not the "icon"
    // of the address.
    EXPECT_TRUE(info.fileName().contains(QRegularExpression("^[0-9A-F-]{36}\\.png$"))) << file.toStdString();
    // The mask drops the file type bits; what is left lets only the owner read and write.
    EXPECT_EQ(orvtest::modeOf(file) & 0777, 0600u);
    EXPECT_EQ(QImage(file).size(), QSize(4, 2));
}

TEST_F(ImageLoading, OnlyASuccessfulImageIsTakenOrWritten) {
    // A status means that an HTTPError carrying it is expected; nullopt means a DomainError about
    // the image data.
    const std::vector<std::pair<const char*, std::optional<int>>> failures = {
        {"/missing.png", 404}, {"/broken.png", 500}, {"/page.png", std::nullopt}};
    for (const auto& [path, status] : failures) {
        const QUrl url = server.url(QString::fromLatin1(path));
        // Both ways of loading run against each path, as they must refuse the same answers.
        for (const auto& load : std::vector<std::function<void()>>{[&] { qsw::image(url); },
                                                                   [&] { qsw::downloadImageFile(url); }}) {
            try {
                load();
                ADD_FAILURE() << path << " loaded";
            } catch (const qsw::HTTPError& error) {
                // For /page.png the expected status is nullopt, so an HTTPError of any code fails
                // the comparison.
                EXPECT_EQ(std::optional<int>(error.statusCode()), status) << path;
            } catch (const qsw::DomainError& error) {
                EXPECT_FALSE(status.has_value()) << path;
                EXPECT_EQ(error.domain(), "ImageError");
                EXPECT_EQ(error.description(), "Failed to create image from data");
            }
        }
    }
    // Checked after all six attempts: a refused answer must not leave a file behind, not even from
    // downloadImageFile.
    EXPECT_TRUE(cachedFiles().isEmpty()) << cachedFiles().join(", ").toStdString();
}

TEST(ImageDataTest, ResizingFloorsAndDataRoundTrips) {
    // The smaller of the two ratios sets the scale. 400x200 into 100x100 takes min(0.25, 0.5) and
    // gives 100x50; 3x7 into 10x10 takes 10 / 7, which makes the width 4.28 and the height 10.
    const std::vector<std::tuple<QSize, QSize, QSize>> fits = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{10, 10}, {100, 50}, {50, 50}},  // scaled up as well
        {{3, 7}, {10, 10}, {4, 10}},      // 4.28 floors to 4
    };
    for (const auto& [from, into, expected] : fits) {
        QImage image(from, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        EXPECT_EQ(qsw::resizedToFit(image, into).size(), expected);
    }
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Unlike resizedToFit, this takes the size literally and gives up the proportions: 8x4 becomes
    // 2x3.
    EXPECT_EQ(qsw::resized(image, QSize(2, 3)).size(), QSize(2, 3));
    // RGB32 uses 4 bytes a pixel even without alpha, so 8 x 4 pixels make 128 bytes.
    EXPECT_EQ(qsw::bitmapByteCount(image), 8 * 4 * 4);
    EXPECT_EQ(qsw::bitmapByteCount(QImage()), 0);

    const QByteArray small = *qsw::jpegData(image, 0.1);
    const QByteArray large = *qsw::jpegData(image, 1.0);
    // FF D8 is the marker every JPEG stream starts with.
    EXPECT_TRUE(small.startsWith("\xFF\xD8"));
    // Not a strict comparison, because an image this small and of one colour may encode to the
    // same size at both qualities.
    EXPECT_LE(small.size(), large.size());
    EXPECT_EQ(QImage::fromData(*qsw::pngData(image)).size(), QSize(8, 4));
    // A null image gives no value at all, which callers can tell apart from an empty byte array.
    EXPECT_FALSE(qsw::pngData(QImage()).has_value());
    EXPECT_FALSE(qsw::jpegData(QImage(), 0.5).has_value());
}

}  // namespace
