/*
 * Checks orv::readChunks, which passes a file's content piece by piece to a callback, unpacking it
 * when a flag or the file name says so. The tests write small files to a temporary directory and
 * read them through readAll, which gathers the chunks and turns the two expected exception types
 * into fields. The last test calls readChunks directly, since its own exception has to come
 * through.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include "Services/Formats/Gzip.h"
#include "Services/Formats/GzipFileReader.h"
#include "support/TestSupport.h"

namespace {

// Chunks delivered before an error stay in the list, so partial output and a failure can appear
// together. Both error fields keep their defaults when the reading succeeds.
struct Read {
    QList<QByteArray> chunks;
    std::optional<int> status;  // of a GzipError
    bool fileError = false;
    QByteArray joined() const { return chunks.join(); }
};

Read readAll(const QString& path, std::optional<bool> gzip, qsizetype readSize = 65536,
             qsizetype step = 65536) {
    Read read;
    try {
        // An empty `gzip` leaves the choice to the file name; a value overrides it.
        orv::readChunks(path, gzip, readSize, step,
                        [&](const QByteArray& chunk) { read.chunks.append(chunk); });
    } catch (const orv::GzipError& error) {
        read.status = error.status();
    } catch (const qsw::Error&) {
        read.fileError = true;
    }
    return read;
}

QByteArray zlibWrapped(const QByteArray& text) {
    // compressBound gives the worst-case size. compress then overwrites `size` with the bytes
    // really written, and the array is cut to that.
    uLongf size = compressBound(uLong(text.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.constData()),
             uLong(text.size()));
    out.resize(qsizetype(size));
    return out;
}

TEST(GzipFileReader, ReadsGzipZlibAndPlainFilesByFlagOrExtension) {
    orvtest::TempDir dir;
    const QByteArray text = "Date\tCounts\n2024-05-01\t3\n";
    const struct {
        const char* name;
        QString file;
        QByteArray stored;
        std::optional<bool> gzip;
        QByteArray expected;
    } cases[] = {
        {"gz extension, no flag", "a.tsv.gz", orv::gzipped(text), std::nullopt, text},
        {"GZ in capitals is plain", "b.tsv.GZ", orv::gzipped(text), std::nullopt, orv::gzipped(text)},
        {"tsv extension is plain", "c.tsv", text, std::nullopt, text},
        {"flag overrides the name", "d.tsv", orv::gzipped(text), true, text},
        {"zlib wrapper", "e.gz", zlibWrapped(text), std::nullopt, text},
        {"two members give the first", "f.gz", orv::gzipped(text) + orv::gzipped("more"), std::nullopt, text},
        {"empty plain file", "g.tsv", QByteArray(), false, QByteArray()},
    };
    for (const auto& c : cases) {
        orvtest::writeFile(dir.file(c.file), c.stored);
        const Read read = readAll(dir.file(c.file), c.gzip);
        EXPECT_FALSE(read.status) << c.name;
        EXPECT_EQ(read.joined(), c.expected) << c.name;
    }
}

TEST(GzipFileReader, FailsOnTruncatedDamagedEmptyAndMissingFiles) {
    orvtest::TempDir dir;
    const QByteArray packed = orv::gzipped(QByteArray("2024-05-01\tUS\t1\n").repeated(20000));
    orvtest::writeFile(dir.file("cut.gz"), packed.left(packed.size() / 2));
    QByteArray damaged = packed;
    // Both bytes lie past the ten-byte gzip header, so the damage hits the compressed data and not
    // the file's recognition as gzip.
    damaged[20] = char(damaged[20] ^ 0xFF);
    damaged[21] = char(damaged[21] ^ 0xFF);
    orvtest::writeFile(dir.file("damaged.gz"), damaged);
    orvtest::writeFile(dir.file("empty.gz"), QByteArray());

    // Z_BUF_ERROR means that the input ran out before the stream ended; small reads of 1024 bytes
    // make the cut show only after several of them.
    EXPECT_EQ(readAll(dir.file("cut.gz"), std::nullopt, 1024).status, Z_BUF_ERROR);
    EXPECT_EQ(readAll(dir.file("damaged.gz"), std::nullopt).status, Z_DATA_ERROR);
    // An empty file read as gzip is an error, while the empty plain file above simply has no
    // content.
    EXPECT_EQ(readAll(dir.file("empty.gz"), true).status, Z_BUF_ERROR);
    const Read missing = readAll(dir.file("missing.gz"), std::nullopt);
    EXPECT_TRUE(missing.fileError);
    EXPECT_TRUE(missing.chunks.isEmpty());
}

TEST(GzipFileReader, DeliversEveryOutputStepInOrderWithinItsSizes) {
    orvtest::TempDir dir;
    const QByteArray text = QByteArray("2024-05-01\tUS\t1\n").repeated(100000);  // 1.6 MB from a small file
    orvtest::writeFile(dir.file("big.gz"), orv::gzipped(text));
    const Read read = readAll(dir.file("big.gz"), std::nullopt, 65536, 4096);
    EXPECT_EQ(read.joined(), text);
    // 1,600,000 bytes in steps of at most 4096 need at least 391 chunks, so 300 leaves some room.
    EXPECT_GT(read.chunks.size(), 300);
    for (const QByteArray& chunk : read.chunks) EXPECT_LE(chunk.size(), 4096);

    orvtest::writeFile(dir.file("big.tsv"), text);
    const Read plain = readAll(dir.file("big.tsv"), std::nullopt, 1000, 65536);
    // For a plain file the read size of 1000 bounds the chunks, although the output step is far
    // larger.
    for (const QByteArray& chunk : plain.chunks) EXPECT_LE(chunk.size(), 1000);
    EXPECT_EQ(plain.joined(), text);
}

TEST(GzipFileReader, AnErrorOfTheBodyStopsTheReading) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("a.tsv"), QByteArray(10000, 'x'));
    int calls = 0;
    EXPECT_THROW(orv::readChunks(dir.file("a.tsv"), false, 100, 100,
                                 [&](const QByteArray&) {
                                     ++calls;
                                     throw std::runtime_error("stop");
                                 }),
                 std::runtime_error);
    // 10,000 bytes in reads of 100 would take 100 calls; a count of 1 shows that nothing was
    // delivered after the throw.
    EXPECT_EQ(calls, 1);
}

}  // namespace
