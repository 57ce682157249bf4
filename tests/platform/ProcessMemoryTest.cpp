// Giving the idle program's file pages back: only read-only file mappings lose their resident pages,
// and everything written (the heap, a file mapping's written copy) stays as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/ProcessMemory.h"

namespace {

constexpr size_t kPages = 64;

// The resident kilobytes of the file mapping that starts at `start`, from the kernel's own account
// (what this process maps, not what the page cache holds).
long residentKB(const void* start) {
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly)) return -1;
    const QByteArray header = QByteArray::number(quintptr(start), 16) + '-';
    bool inside = false;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (!line.isEmpty() && !QChar::fromLatin1(line.at(0)).isUpper()) {
            inside = line.startsWith(header);
        } else if (inside && line.startsWith("Rss:")) {
            return line.mid(4).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

// The resident pages of a range, however the kernel has merged its mapping with its neighbours.
long residentKB(const void* start, size_t size) {
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident((size + size_t(page) - 1) / size_t(page));
    if (::mincore(const_cast<void*>(start), size, resident.data()) != 0) return -1;
    return long(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; })) *
           (page / 1024);
}

struct Mapping {
    void* at = MAP_FAILED;
    size_t size = 0;
    Mapping(size_t bytes, int protection, int flags, int fd) : size(bytes) {
        at = ::mmap(nullptr, bytes, protection, flags, fd, 0);
    }
    ~Mapping() {
        if (at != MAP_FAILED) ::munmap(at, size);
    }
    unsigned char* bytes() const { return static_cast<unsigned char*>(at); }
};

TEST(ProcessMemory, GivesBackReadOnlyFilePagesAndKeepsEverythingWritten) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const size_t size = kPages * size_t(page);
    // Beside the executables, not in the temporary folder: a file in memory (tmpfs) has no disk to be
    // read back from, so the kernel keeps its pages whatever it is told.
    QTemporaryFile file(QStringLiteral(ORV_BUNDLE_DIR "/pageout-XXXXXX"));
    ASSERT_TRUE(file.open());
    QByteArray content(qsizetype(size), '\0');
    for (qsizetype i = 0; i < content.size(); ++i) content[i] = char(i * 7 + i / page);
    ASSERT_EQ(file.write(content), content.size());
    ASSERT_TRUE(file.flush());
    // Dirty file pages wait for writeback instead of going at once.
    ASSERT_EQ(::fsync(file.handle()), 0);
    struct statfs where {};
    ASSERT_EQ(::fstatfs(file.handle(), &where), 0);
    if (where.f_type == TMPFS_MAGIC) GTEST_SKIP() << "the build folder is in memory";

    const Mapping readOnly(size, PROT_READ, MAP_PRIVATE, file.handle());
    const Mapping copied(size, PROT_READ | PROT_WRITE, MAP_PRIVATE, file.handle());
    const Mapping anonymous(size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1);
    ASSERT_NE(readOnly.at, MAP_FAILED);
    ASSERT_NE(copied.at, MAP_FAILED);
    ASSERT_NE(anonymous.at, MAP_FAILED);
    unsigned sum = 0;
    for (size_t i = 0; i < size; i += size_t(page)) sum += readOnly.bytes()[i];
    for (size_t i = 0; i < size; ++i)
        copied.bytes()[i] = static_cast<unsigned char>(copied.bytes()[i] ^ 0x5a);
    for (size_t i = 0; i < size; ++i) anonymous.bytes()[i] = static_cast<unsigned char>(i % 251);
    const long kb = long(size / 1024);
    ASSERT_EQ(residentKB(readOnly.at), kb) << sum;

    if (!orv::ProcessMemory::releaseFilePages()) GTEST_SKIP() << "this kernel cannot page out";

    EXPECT_EQ(residentKB(readOnly.at), 0);
    EXPECT_EQ(residentKB(copied.at, size), kb);
    EXPECT_EQ(residentKB(anonymous.at, size), kb);
    // Read back from the file, and the written copies as written.
    EXPECT_EQ(std::memcmp(readOnly.at, content.constData(), size), 0);
    for (size_t i = 0; i < size; ++i) {
        ASSERT_EQ(copied.bytes()[i], static_cast<unsigned char>(content[qsizetype(i)] ^ 0x5a)) << i;
        ASSERT_EQ(anonymous.bytes()[i], static_cast<unsigned char>(i % 251)) << i;
    }
}

TEST(ProcessMemory, TellsTheHookOfEveryFreedHeapOnItsOwnThreadUntilRemoved) {
    std::atomic<int> calls = 0;
    std::atomic<std::thread::id> caller;
    orv::ProcessMemory::setWorkEndedHook([&] {
        caller = std::this_thread::get_id();
        ++calls;
    });
    std::thread worker([] { orv::ProcessMemory::releaseFreeHeap(); });
    const std::thread::id workerID = worker.get_id();
    worker.join();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(caller.load(), workerID);
    orv::ProcessMemory::setWorkEndedHook({});
    orv::ProcessMemory::releaseFreeHeap();
    EXPECT_EQ(calls, 1);
}

}  // namespace
