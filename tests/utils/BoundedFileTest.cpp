/*
 * Reads a table of paths, from plain files to a FIFO, a device and links, and checks status, bytes
 * and the optional-returning form against each other.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>

#include "support/TestSupport.h"
#include "utils/BoundedFile.h"

using qsw::BoundedFile;
using Status = BoundedFile::Status;

namespace {

// What another program may leave at a path, and what the read makes of it. Nothing here waits for a
// writer or reads a device.
TEST(BoundedFile, ReadsOnlyARegularFileWithinItsLimit) {
    orvtest::TempDir dir;
    orvtest::writeFile(dir.file("small"), "0123456789");
    orvtest::writeFile(dir.file("empty"), "");
    QDir().mkpath(dir.file("folder"));
    // A plain open for reading blocks until a writer appears, and none ever does here, so a read
    // that opened the FIFO that way would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.file("device")));
    ASSERT_TRUE(QFile::link(dir.file("small"), dir.file("link")));
    // The limit is inclusive: the 10 bytes of "small" are read at limit 10 and are tooLarge at 9.
    // A missing parent counts as missing too, and a link is refused even when it leads to a
    // readable file.
    const struct {
        const char* name;
        qint64 limit;
        Status status;
        QByteArray bytes;
    } cases[] = {
        {"small", 10, Status::read, "0123456789"},
        {"small", 9, Status::tooLarge, {}},
        {"empty", 0, Status::read, {}},
        {"missing", 10, Status::missing, {}},
        {"missing/below", 10, Status::missing, {}},
        {"folder", 10, Status::refused, {}},
        {"fifo", 10, Status::refused, {}},
        {"device", 10, Status::refused, {}},
        {"link", 10, Status::refused, {}},
        {"/dev/zero", 10, Status::refused, {}},
    };
    for (const auto& c : cases) {
        // Absolute names are used as they stand, so the device is tried both directly and through
        // a link.
        const QString path = QByteArray(c.name).startsWith('/') ? QString(c.name) : dir.file(c.name);
        const BoundedFile::Result result = BoundedFile::read(path, c.limit);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.bytes, c.bytes) << c.name;
        // An empty file still yields a value, which keeps it apart from a failed read.
        EXPECT_EQ(BoundedFile::bytes(path, c.limit).has_value(), c.status == Status::read) << c.name;
    }
}

}  // namespace
