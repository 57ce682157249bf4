/*
 * Checks the in-memory pair orv::gzipped and orv::gunzipped: round trips, damaged or shortened
 * input, joined members, zlib-wrapped data and the output limit. Damage is made by changing chosen
 * bytes of a valid member, and statusOf turns the resulting GzipError into its zlib status. For
 * the limit, zeroBomb drives zlib directly to build a small member that unpacks to a large size.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <QRandomGenerator>

#include "Services/Formats/Gzip.h"

namespace {

// Incompressible bytes, so the compressed stream spans several 64 KiB output steps.
QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(20240611);
    for (char& byte : bytes) byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

int statusOf(const QByteArray& data) {
    try {
        orv::gunzipped(data);
    } catch (const orv::GzipError& error) {
        EXPECT_EQ(error.kind(), orv::GzipError::Kind::decompressionFailed);
        return error.status();
    }
    ADD_FAILURE() << "no GzipError thrown";
    // 999 is not a zlib status, so the caller's comparison fails as well.
    return 999;
}

TEST(Gzip, RoundTripsReturnTheInputUnchanged) {
    const struct {
        const char* name;
        QByteArray input;
    } cases[] = {
        {"empty", QByteArray()},
        {"short text", QByteArray("Date\tApp Name\tCounts\n2025-03-01\tOrchard\t12\n")},
        {"noise over 64 KiB", noise(300 * 1024)},
        // Expands to many 256 KiB inflate steps from a small input.
        {"repetitive 8 MiB", QByteArray("2025-03-01\tUS\t1\n").repeated(512 * 1024)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray packed = orv::gzipped(c.input);
        // 20 bytes is the smallest member, that of empty input: a 10-byte header, 2 bytes of
        // deflate data and an 8-byte trailer.
        ASSERT_GE(packed.size(), 20);
        EXPECT_EQ(packed.left(2), QByteArray("\x1f\x8b"));
        EXPECT_EQ(orv::gunzipped(packed), c.input);
    }
}

TEST(Gzip, EmptyInputGivesTheEmptyMember) {
    const QByteArray packed = orv::gzipped(QByteArray());
    EXPECT_EQ(packed.size(), 20);
    // No input at all unpacks to nothing without an error, unlike a member cut down to its first
    // byte, which fails in a later test.
    EXPECT_TRUE(orv::gunzipped(QByteArray()).isEmpty());
}

TEST(Gzip, DamagedOrCutShortDataFailsWithTheZlibStatus) {
    const QByteArray input = noise(200 * 1024);
    const QByteArray packed = orv::gzipped(input);

    QByteArray badCrc = packed;
    // The trailer is four CRC bytes followed by four length bytes, so the sixth byte from the end
    // belongs to the CRC.
    badCrc[badCrc.size() - 6] = static_cast<char>(badCrc.at(badCrc.size() - 6) ^ 0x55);
    EXPECT_EQ(statusOf(badCrc), Z_DATA_ERROR);

    QByteArray badLength = packed;
    // The length is stored low byte first. Flipping the lowest bit of its last byte changes the
    // recorded size by 16,777,216 while data and CRC stay right.
    badLength[badLength.size() - 1] = static_cast<char>(badLength.at(badLength.size() - 1) ^ 0x01);
    EXPECT_EQ(statusOf(badLength), Z_DATA_ERROR);

    QByteArray badMethod = packed;
    // The third header byte names the compression method, and 8 (deflate) is the only one zlib
    // accepts.
    badMethod[2] = 7;
    EXPECT_EQ(statusOf(badMethod), Z_DATA_ERROR);

    EXPECT_EQ(statusOf("this is not gzip at all"), Z_DATA_ERROR);

    // Cut anywhere inside the stream, down to the last trailer byte, nothing is taken for whole.
    for (const qsizetype keep :
         {qsizetype(1), qsizetype(10), packed.size() / 2, packed.size() - 8, packed.size() - 1}) {
        SCOPED_TRACE(keep);
        const int status = statusOf(packed.left(keep));
        // inflate returns Z_OK when a call made progress and Z_BUF_ERROR when it could make none,
        // so a shortened stream may stop on either. Z_OK therefore does not mean complete; only
        // Z_STREAM_END does.
        EXPECT_TRUE(status == Z_OK || status == Z_BUF_ERROR) << status;
    }
}

TEST(Gzip, OnlyTheFirstOfConcatenatedMembersIsRead) {
    const QByteArray first("first segment\n");
    const QByteArray joined = orv::gzipped(first) + orv::gzipped("second segment\n");
    EXPECT_EQ(orv::gunzipped(joined), first);
    EXPECT_EQ(orv::gunzipped(orv::gzipped(first) + "trailing junk"), first);
}

// A gzip member of `megabytes` MiB of zeros, deflated piece by piece so the test never holds the
// unpacked bytes: a small bomb (about 1,000 to 1).
QByteArray zeroBomb(int megabytes) {
    z_stream stream{};
    // 31 is the largest window, 15 bits, plus 16 to ask for a gzip wrapper instead of a zlib one.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (int i = 0; i < megabytes; ++i) {
        // deflate advances next_in and lowers avail_in, so both are set again each round to reuse
        // the same 1 MiB of zeros.
        stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
        stream.avail_in = static_cast<uInt>(zeros.size());
        // Only the last round finishes the stream, so `megabytes` must be at least 1; with 0 the
        // loop never runs and no member is written.
        const int flush = i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        // A full output buffer means that more may be pending. The last round must also go on
        // until Z_STREAM_END, or the trailer could be missing.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
            stream.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&stream, flush);
            out.append(buffer.constData(), buffer.size() - static_cast<qsizetype>(stream.avail_out));
        } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

TEST(Gzip, OutputPastTheLimitFailsClearly) {
    const QByteArray bomb = zeroBomb(64);
    ASSERT_LT(bomb.size(), 200 * 1024);
    // The limit is inclusive: 67,108,864 bytes pass a limit of the same number and fail one of
    // 67,108,863.
    constexpr qint64 kSixtyFourMiB = qint64(64) << 20;

    const struct {
        const char* name;
        qint64 limit;
        bool fits;
    } cases[] = {
        {"far below", qint64(16) << 20, false},    {"one byte short", kSixtyFourMiB - 1, false},
        {"exactly the size", kSixtyFourMiB, true}, {"zero", 0, false},
        {"negative counts as zero", -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const QByteArray unpacked = orv::gunzipped(bomb, c.limit);
            EXPECT_TRUE(c.fits);
            EXPECT_EQ(unpacked.size(), kSixtyFourMiB);
        } catch (const orv::GzipError& error) {
            EXPECT_FALSE(c.fits);
            EXPECT_EQ(error.kind(), orv::GzipError::Kind::outputTooLarge);
            // The message names the limit in force, so -5 is reported as 0.
            EXPECT_TRUE(error.description().contains(QString::number(std::max<qint64>(c.limit, 0))))
                << error.description().toStdString();
        }
    }
    // An empty member unpacks to nothing, which fits any limit.
    EXPECT_TRUE(orv::gunzipped(orv::gzipped(QByteArray()), 0).isEmpty());
}

TEST(Gzip, ZlibWrappedDataInflatesToo) {
    const QByteArray input = QByteArray("abc\t123\n").repeated(1000);
    QByteArray packed(compressBound(static_cast<uLong>(input.size())), Qt::Uninitialized);
    uLongf packedSize = static_cast<uLongf>(packed.size());
    // compress writes a zlib header and checksum instead of gzip's, so this input passes only if
    // gunzipped detects the wrapper itself.
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(input.constData()), static_cast<uLong>(input.size())),
              Z_OK);
    packed.truncate(static_cast<qsizetype>(packedSize));
    EXPECT_EQ(orv::gunzipped(packed), input);
}

}  // namespace
