/*
 * Checks how files and folders of screenshots become a list of files ready to upload. The tests
 * put images, broken files, links and a FIFO into a temporary directory, run Scanner::scan or its
 * collectEntries step over them, and compare order, checksums, problems and thumbnails. Files and
 * thumbnails are both looked up by relative path. The last test needs no files: it turns a QImage
 * into a plain thumbnail value and back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "app/Services/ScreenshotFolderScanner.h"
#include "app/Views/ScreenshotThumbnailCell.h"
#include "platform/Digest.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Scanner = ScreenshotFolderScanner;

namespace {

// Writes an image file; `alpha` gives it a transparent corner.
void writeImage(const QString& path, int width, int height, const char* format, bool alpha = false) {
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    if (alpha) image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

QString md5(const QByteArray& bytes) {
    return Digest::hexOf(bytes, Digest::Algorithm::md5);
}

QStringList relativePaths(const Scanner::Result& result) {
    QStringList out;
    for (const auto& f : result.files) out << f.relativePath;
    return out;
}

// The reference points into `result`, which must outlive it. For an unknown path the test is
// marked failed and an empty static file is returned, so the caller's next checks still have an
// object to read.
const ScreenshotFile& fileAt(const Scanner::Result& result, const QString& relativePath) {
    for (const auto& f : result.files)
        if (f.relativePath == relativePath) return f;
    ADD_FAILURE() << "no " << relativePath.toStdString();
    static const ScreenshotFile none;
    return none;
}

}  // namespace

TEST(ScreenshotFolderScanner, FolderWalkOrderAndSkippedEntries) {
    TempDir dir;
    const QString root = dir.file("shots");
    writeImage(root + "/en-US/10.png", 8, 16, "PNG");
    writeImage(root + "/en-US/2.png", 8, 16, "PNG");
    writeImage(root + "/en-US/1.png", 8, 16, "PNG");
    writeImage(root + "/de-DE/01.png", 8, 16, "PNG");
    writeImage(root + "/en-US/.hidden.png", 8, 16, "PNG");
    writeImage(root + "/.cache/01.png", 8, 16, "PNG");
    writeImage(root + "/Demo.app/icon.png", 8, 16, "PNG");
    writeFile(root + "/en-US/notes.txt", "text");
    writeFile(root + "/en-US/guide.pdf", "%PDF-1.4");
    // A link back to the folder itself is listed nowhere and walked once.
    ASSERT_TRUE(QFile::link(root, root + "/en-US/loop"));
    writeImage(dir.file("single.jpg"), 8, 16, "JPEG");
    writeImage(dir.file(".direct.png"), 8, 16, "PNG");

    const auto result = Scanner::scan(
        {root, dir.file("single.jpg"), dir.file(".direct.png"), dir.file("missing.png")}, dir.file("work"));
    // Numbers in names sort by value, so 2 comes before 10. Files from a folder are named relative
    // to it, files given directly by their bare name, and both are sorted together. A hidden file
    // is skipped in a walk but accepted when given directly; the missing one is dropped.
    EXPECT_EQ(relativePaths(result), (QStringList{".direct.png", "de-DE/01.png", "en-US/1.png", "en-US/2.png",
                                                  "en-US/10.png", "single.jpg"}));
    EXPECT_EQ(result.thumbnails.size(), 6);
}

TEST(ScreenshotFolderScanner, BytesToSendAndTheirChecksums) {
    TempDir dir;
    const QString root = dir.file("shots");
    const QString work = dir.file("work");
    // Two files of the same name that both need a flattened copy: their copies must not overwrite
    // each other in the work folder.
    writeImage(root + "/en/01.png", 40, 80, "PNG", true);
    writeImage(root + "/de/01.png", 40, 80, "PNG", true);
    writeImage(root + "/en/02.png", 40, 80, "PNG");
    writeImage(root + "/en/03.jpg", 400, 800, "JPEG");
    writeFile(root + "/en/04.png", "not an image at all");
    writeFile(root + "/en/cover.heic", QByteArray(64, 'h'));
    // Opening a FIFO for reading blocks until a writer appears, so a scanner that just opened it
    // would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/en/05.png").constData(), 0600), 0);

    const auto result = Scanner::scan({root}, work);
    // Broken and unsupported images stay in the list, each with its problem, instead of vanishing.
    ASSERT_EQ(result.files.size(), 7);

    const ScreenshotFile& alpha = fileAt(result, "en/01.png");
    ASSERT_TRUE(alpha.uploadPath);
    EXPECT_TRUE(alpha.uploadPath->startsWith(work + "/"));
    EXPECT_TRUE(alpha.uploadPath->endsWith("/01.png"));
    const QByteArray sent = readFile(*alpha.uploadPath);
    // Checksum and byte count describe the flattened copy, because that is what gets sent, not the
    // file on disk.
    EXPECT_EQ(alpha.checksum, md5(sent));
    EXPECT_EQ(alpha.byteCount, sent.size());
    EXPECT_NE(alpha.checksum, md5(readFile(root + "/en/01.png")));
    const QImage flattened(*alpha.uploadPath);
    EXPECT_FALSE(flattened.hasAlphaChannel());
    EXPECT_EQ(flattened.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(flattened.size(), QSize(40, 80));
    // Qt's permission flags use one hex digit per class of user, so 0x0077 masks every group and
    // other right on the folder that holds the copy.
    EXPECT_EQ(QFileInfo(QFileInfo(*alpha.uploadPath).absolutePath()).permissions() & 0x0077, 0);

    const ScreenshotFile& twin = fileAt(result, "de/01.png");
    ASSERT_TRUE(twin.uploadPath);
    EXPECT_NE(QFileInfo(*twin.uploadPath).absolutePath(), QFileInfo(*alpha.uploadPath).absolutePath());

    // Images without transparency are sent from where they are, with no copy made.
    for (const QString& plain : {QString("en/02.png"), QString("en/03.jpg")}) {
        const ScreenshotFile& f = fileAt(result, plain);
        EXPECT_EQ(f.uploadPath, root + "/" + plain);
        EXPECT_EQ(f.checksum, md5(readFile(root + "/" + plain)));
        EXPECT_EQ(f.checksum.size(), 32);
        EXPECT_FALSE(f.problem);
    }
    EXPECT_EQ(fileAt(result, "en/03.jpg").pixelWidth, 400);
    EXPECT_EQ(fileAt(result, "en/03.jpg").pixelHeight, 800);
    EXPECT_LE(result.thumbnails.value("en/03.jpg").height(), Scanner::thumbnailMaxPixelSize);
    // The longer side is scaled to 360 and the other follows: 800 to 360 is a factor of 0.45, so
    // 400 becomes 180.
    EXPECT_EQ(result.thumbnails.value("en/03.jpg").size(), QSize(180, 360));

    for (const QString& broken : {QString("en/04.png"), QString("en/05.png")}) {
        const ScreenshotFile& f = fileAt(result, broken);
        EXPECT_EQ(f.problem, ScreenshotFile::Problem::unreadable) << broken.toStdString();
        EXPECT_FALSE(f.uploadPath);
        EXPECT_TRUE(f.checksum.isEmpty());
        EXPECT_FALSE(result.thumbnails.contains(broken));
    }
    const ScreenshotFile& heic = fileAt(result, "en/cover.heic");
    // The file is refused for its format, and its size stays zero.
    EXPECT_EQ(heic.problem, ScreenshotFile::Problem::unsupportedFormat);
    EXPECT_EQ(heic.pixelWidth, 0);
    EXPECT_FALSE(heic.uploadPath);

    // A second scan sends byte-identical copies.
    const auto again = Scanner::scan({root + "/en/01.png"}, work);
    ASSERT_EQ(again.files.size(), 1);
    EXPECT_EQ(again.files[0].checksum, alpha.checksum);
    // Same work folder, new path: a later scan leaves the earlier copy alone.
    EXPECT_NE(again.files[0].uploadPath, alpha.uploadPath);
}

TEST(ScreenshotFolderScanner, FolderWalkStopsAtTheEntryLimit) {
    TempDir dir;
    QByteArray tiny;
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(Qt::red);
        writeImage(dir.file("tiny.png"), 2, 2, "PNG");
        tiny = readFile(dir.file("tiny.png"));
    }
    QDir().mkpath(dir.file("many"));
    for (int i = 0; i < 1500; ++i) writeFile(dir.file(QString("many/%1.png").arg(i)), tiny);
    writeImage(dir.file("later/01.png"), 2, 2, "PNG");
    const auto entries = Scanner::collectEntries({dir.file("many"), dir.file("later"), dir.file("tiny.png")});
    // The walk stops after 1000 entries counted over all folders, so "later" adds nothing. The
    // file given directly is still taken, which makes 1001.
    EXPECT_EQ(entries.size(), 1001);
    EXPECT_EQ(entries.last(), (Scanner::Entry{dir.file("tiny.png"), "tiny.png"}));
    for (const auto& e : entries.mid(0, 1000)) EXPECT_TRUE(e.path.startsWith(dir.file("many/")));
}

TEST(ScreenshotFolderScanner, ThumbnailsTravelAsPlainValues) {
    // An odd width, so that padded rows would show; a half-transparent pixel keeps its alpha.
    QImage source(3, 2, QImage::Format_ARGB32);
    source.fill(QColor(10, 20, 30));
    source.setPixelColor(2, 1, QColor(200, 100, 50, 128));
    const ScreenshotThumbnail value = ScreenshotFolderScanner::thumbnailValue(source);
    EXPECT_EQ(value.width, 3);
    EXPECT_EQ(value.height, 2);
    ScreenshotThumbnail copy = value;
    const QImage back = orv::ScreenshotThumbnailCell::image(copy);
    copy = {};  // the image keeps its own share of the bytes
    // The round trip yields premultiplied pixels, and image equality also depends on the format,
    // so the source is converted before comparing.
    EXPECT_EQ(back, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // A null image and an empty value map to each other, without a failure on either side.
    EXPECT_TRUE(orv::ScreenshotThumbnailCell::image({}).isNull());
    EXPECT_TRUE(ScreenshotFolderScanner::thumbnailValue(QImage()).isNull());
}
