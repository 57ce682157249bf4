/*
 * Checks the screenshot scan from folder walk to upload-ready files, including how it limits the
 * memory spent on decoding. Most tests write files into a temporary directory, scan them and
 * compare paths, checksums, problems and thumbnails. The tests on large images also pass in their
 * own DecodeBudget and read its peak afterwards, which shows how many decoded bytes were held at
 * once, or that none were. One of them feeds the scanned files to ScreenshotUploadPlan to see the
 * reason given for an image left out.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "app/Models/Screenshots/ScreenshotUploadPlan.h"
#include "app/Services/Screenshots/DecodeBudget.h"
#include "app/Services/Screenshots/ScreenshotFolderScanner.h"
#include "app/Views/Screenshots/ScreenshotThumbnailCell.h"
#include "platform/Digest.h"
#include "support/TestSupport.h"

using namespace orv;
using namespace orvtest;
using Scanner = ScreenshotFolderScanner;

namespace {

// Writes an image file; `alpha` gives it a transparent corner.
void writeImage(const QString& path, int width, int height, const char* format, bool alpha = false) {
    // Saving fails if the parent folder is missing, so it is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    // Only one pixel is transparent, enough to make the scanner flatten the image; the RGB32
    // variant has no alpha at all.
    if (alpha) image.setPixelColor(0, 0, QColor(0, 0, 0, 0));
    ASSERT_TRUE(image.save(path, format)) << path.toStdString();
}

// A valid RGBA PNG of any size, all transparent, small on disk whatever its size: its rows of zeros
// are deflated one by one, so the test never holds the decoded pixels.
QByteArray transparentPNG(quint32 width, quint32 height) {
    // A PNG chunk is length, type, data and CRC. The length counts the data alone, while the CRC
    // covers type and data, hence the joined `typed`.
    const auto chunk = [](const char* type, const QByteArray& data) {
        QByteArray out;
        const auto be32 = [&out](quint32 v) {
            // PNG numbers are big-endian: 8192, which is 0x2000, is written as 00 00 20 00.
            for (int shift = 24; shift >= 0; shift -= 8) out.append(char((v >> shift) & 0xFF));
        };
        be32(quint32(data.size()));
        const QByteArray typed = QByteArray(type) + data;
        out.append(typed);
        be32(quint32(crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()))));
        return out;
    };
    QByteArray header;
    for (const quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) header.append(char((v >> shift) & 0xFF));
    // The explicit length is needed because the zero bytes would otherwise end the string early.
    header.append("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, no interlace
    // Zeroed fields matter: deflateInit reads the allocator pointers and falls back to its own
    // when they are null.
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, 9), Z_OK);
    // Each row is one filter byte (0, none) followed by four bytes per pixel, so a width of 8192
    // gives 32769 bytes. The same row is fed for the whole image.
    const QByteArray row(qsizetype(width) * 4 + 1, '\0');
    QByteArray compressed;
    char buffer[65536];
    // Runs height + 1 times: the extra turn brings no input and only finishes the stream.
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        // The cast is for zlib's non-const input pointer; deflate only reads from it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        stream.avail_in = last ? 0 : uInt(row.size());
        int status = Z_OK;
        // A full output buffer may mean that more is pending, so deflate is called again until it
        // leaves room. On the last turn it must also report the end of the stream, or the data
        // would be cut short.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(buffer, qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", compressed) +
           chunk("IEND", {});
}

QString md5(const QByteArray& bytes) {
    return Digest::hexOf(bytes, Digest::Algorithm::md5);
}

QStringList relativePaths(const Scanner::Result& result) {
    QStringList out;
    for (const auto& f : result.files) out << f.relativePath;
    return out;
}

// Gives a reference into `result`, so never pass a temporary. An unknown path fails the test but
// still returns a valid, empty file.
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
    // The order is by numeric value within names (1, 2, 10) and covers walked and directly given
    // files alike. Being hidden matters only during a walk: ".direct.png" was named by the caller
    // and stays.
    EXPECT_EQ(relativePaths(result), (QStringList{".direct.png", "de-DE/01.png", "en-US/1.png", "en-US/2.png",
                                                  "en-US/10.png", "single.jpg"}));
    EXPECT_EQ(result.thumbnails.size(), 6);
}

TEST(ScreenshotFolderScanner, BytesToSendAndTheirChecksums) {
    TempDir dir;
    const QString root = dir.file("shots");
    const QString work = dir.file("work");
    writeImage(root + "/en/01.png", 40, 80, "PNG", true);
    writeImage(root + "/de/01.png", 40, 80, "PNG", true);
    writeImage(root + "/en/02.png", 40, 80, "PNG");
    writeImage(root + "/en/03.jpg", 400, 800, "JPEG");
    writeFile(root + "/en/04.png", "not an image at all");
    writeFile(root + "/en/cover.heic", QByteArray(64, 'h'));
    // A FIFO with an image's name: a plain blocking open would wait forever for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "/en/05.png").constData(), 0600), 0);

    const auto result = Scanner::scan({root}, work);
    // Six files from "en" and one from "de"; those that cannot be sent are listed too.
    ASSERT_EQ(result.files.size(), 7);

    const ScreenshotFile& alpha = fileAt(result, "en/01.png");
    ASSERT_TRUE(alpha.uploadPath);
    EXPECT_TRUE(alpha.uploadPath->startsWith(work + "/"));
    EXPECT_TRUE(alpha.uploadPath->endsWith("/01.png"));
    const QByteArray sent = readFile(*alpha.uploadPath);
    // These describe the bytes in the work folder. Taken from the original, they would not match
    // what is uploaded.
    EXPECT_EQ(alpha.checksum, md5(sent));
    EXPECT_EQ(alpha.byteCount, sent.size());
    EXPECT_NE(alpha.checksum, md5(readFile(root + "/en/01.png")));
    const QImage flattened(*alpha.uploadPath);
    EXPECT_FALSE(flattened.hasAlphaChannel());
    // The transparent corner is laid over white, not left black as its colour channels would
    // suggest.
    EXPECT_EQ(flattened.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(flattened.size(), QSize(40, 80));
    // Covers all group and other rights in Qt's flags, one hex digit for each.
    EXPECT_EQ(QFileInfo(QFileInfo(*alpha.uploadPath).absolutePath()).permissions() & 0x0077, 0);

    const ScreenshotFile& twin = fileAt(result, "de/01.png");
    ASSERT_TRUE(twin.uploadPath);
    // Each copy gets a folder of its own, which lets both keep the name "01.png".
    EXPECT_NE(QFileInfo(*twin.uploadPath).absolutePath(), QFileInfo(*alpha.uploadPath).absolutePath());

    for (const QString& plain : {QString("en/02.png"), QString("en/03.jpg")}) {
        const ScreenshotFile& f = fileAt(result, plain);
        // An opaque image is uploaded in place, so its checksum is that of the original file.
        EXPECT_EQ(f.uploadPath, root + "/" + plain);
        EXPECT_EQ(f.checksum, md5(readFile(root + "/" + plain)));
        EXPECT_EQ(f.checksum.size(), 32);
        EXPECT_FALSE(f.problem);
    }
    EXPECT_EQ(fileAt(result, "en/03.jpg").pixelWidth, 400);
    EXPECT_EQ(fileAt(result, "en/03.jpg").pixelHeight, 800);
    EXPECT_LE(result.thumbnails.value("en/03.jpg").height(), Scanner::thumbnailMaxPixelSize);
    // 400x800 fitted to a longest side of 360 keeps its shape: 180x360.
    EXPECT_EQ(result.thumbnails.value("en/03.jpg").size(), QSize(180, 360));

    for (const QString& broken : {QString("en/04.png"), QString("en/05.png")}) {
        const ScreenshotFile& f = fileAt(result, broken);
        // One has junk content, the other is no regular file; both end without path, checksum or
        // thumbnail.
        EXPECT_EQ(f.problem, ScreenshotFile::Problem::unreadable) << broken.toStdString();
        EXPECT_FALSE(f.uploadPath);
        EXPECT_TRUE(f.checksum.isEmpty());
        EXPECT_FALSE(result.thumbnails.contains(broken));
    }
    const ScreenshotFile& heic = fileAt(result, "en/cover.heic");
    EXPECT_EQ(heic.problem, ScreenshotFile::Problem::unsupportedFormat);
    EXPECT_EQ(heic.pixelWidth, 0);
    EXPECT_FALSE(heic.uploadPath);

    // A second scan sends byte-identical copies.
    const auto again = Scanner::scan({root + "/en/01.png"}, work);
    ASSERT_EQ(again.files.size(), 1);
    EXPECT_EQ(again.files[0].checksum, alpha.checksum);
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
    // The limit of 1000 is used up by "many" before "later" is reached; the directly given file
    // comes on top.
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
    // The image comes back premultiplied, so the expected one needs the same format to compare
    // equal.
    EXPECT_EQ(back, source.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_TRUE(orv::ScreenshotThumbnailCell::image({}).isNull());
    EXPECT_TRUE(ScreenshotFolderScanner::thumbnailValue(QImage()).isNull());
}

// An image larger than any App Store screenshot is judged by its header alone: it is never decoded
// (no copy, no thumbnail, nothing taken from the decode budget) and the plan says why it stays out.
TEST(ScreenshotFolderScanner, AnImageLargerThanAnyScreenshotIsNeverDecoded) {
    TempDir dir;
    const QString work = dir.file("work");
    // Decoded at four bytes per pixel this would take 256 MiB, while the file itself stays under 1
    // MiB.
    const QByteArray huge = transparentPNG(8192, 8192);
    ASSERT_LT(huge.size(), 1024 * 1024);
    writeFile(dir.file("shots/en-US/01.png"), huge);
    writeImage(dir.file("shots/en-US/02.png"), 1290, 2796, "PNG", true);

    DecodeBudget budget(Scanner::decodeBudgetBytes);
    const auto result = Scanner::scan({dir.file("shots/en-US/01.png")}, work, budget);
    ASSERT_EQ(result.files.size(), 1);
    const ScreenshotFile& file = result.files[0];
    EXPECT_EQ(file.pixelWidth, 8192);
    EXPECT_EQ(file.pixelHeight, 8192);
    // Being too large is not a problem of the file: the scan reports its size without an upload
    // path, and the plan below turns that into a reason.
    EXPECT_FALSE(file.problem);
    EXPECT_FALSE(file.uploadPath);
    EXPECT_TRUE(result.thumbnails.isEmpty());
    EXPECT_TRUE(QDir(work).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // A peak of zero shows that no decoded bytes were ever reserved, not merely that they were
    // given back.
    EXPECT_EQ(budget.peak(), 0);
    EXPECT_FALSE(Scanner::thumbnail(dir.file("shots/en-US/01.png")));

    // This scan takes in 02.png as well, whose 1290x2796 finds a slot, so only the huge image is
    // left unplaced.
    const auto plan = ScreenshotUploadPlan::make(Scanner::scan({dir.file("shots")}, work).files, "IOS",
                                                 "en-US", {"en-US"}, {}, {});
    ASSERT_EQ(plan.unplaced.size(), 1);
    EXPECT_EQ(plan.unplaced[0].file.relativePath, "en-US/01.png");
    EXPECT_EQ(plan.unplaced[0].reason,
              ScreenshotUploadPlan::Unplaced::Reason(ScreenshotUploadPlan::Unplaced::NoSlot{8192, 8192}));
}

// The scan's readers share one budget of decoded bytes: eight large screenshots read by four workers
// under a budget that holds one of them at a time are all read, and the budget is never overdrawn.
TEST(ScreenshotFolderScanner, ReadersShareOneDecodeBudget) {
    TempDir dir;
    for (int i = 1; i <= 8; ++i)
        writeImage(dir.file(QString("shots/%1.png").arg(i)), 1290, 2796, "PNG", true);

    // The cost of one image is measured with ample room and not written down as a number, so the
    // test follows the scanner's own accounting. All eight images have the same size, so this cost
    // fits each of them.
    DecodeBudget roomy(Scanner::decodeBudgetBytes);
    Scanner::scan({dir.file("shots/1.png")}, dir.file("work"), roomy);
    const qint64 one = roomy.peak();
    ASSERT_GT(one, 0);

    // With room for exactly one image, readers have to wait for each other; having to wait must
    // not turn into a problem on the file.
    DecodeBudget tight(one);
    const auto result = Scanner::scan({dir.file("shots")}, dir.file("work"), tight);
    ASSERT_EQ(result.files.size(), 8);
    for (const ScreenshotFile& file : result.files) {
        EXPECT_FALSE(file.problem) << file.relativePath.toStdString();
        EXPECT_TRUE(file.uploadPath);
    }
    EXPECT_EQ(result.thumbnails.size(), 8);
    // The peak equals one image's cost, so no two were held together, and nothing in use at the
    // end means each reader gave its share back.
    EXPECT_EQ(tight.peak(), one);
    EXPECT_EQ(tight.inUse(), 0);

    // A budget too small for one image refuses it instead of overdrawing.
    DecodeBudget tiny(one - 1);
    // One byte short, so waiting could never help: the image is reported as unreadable, and the
    // zero peak shows it was refused before anything was taken.
    const auto refused = Scanner::scan({dir.file("shots/1.png")}, dir.file("work"), tiny);
    ASSERT_EQ(refused.files.size(), 1);
    EXPECT_EQ(refused.files[0].problem, ScreenshotFile::Problem::unreadable);
    EXPECT_EQ(tiny.peak(), 0);
}
