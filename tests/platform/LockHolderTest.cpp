// Who holds a file's lock, told without taking it: the holder's process while it holds it, nobody
// before or after, and nothing through a link, for a missing file or a FIFO.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <QFile>
#include <QProcess>

#include "platform/LockHolder.h"
#include "support/TestSupport.h"

using orv::LockHolder;

namespace {

TEST(LockHolder, TheHoldersProcessWhileItHoldsTheLock) {
    orvtest::TempDir dir;
    const QString file = dir.file("agent.lock");
    orvtest::writeFile(file, "");
    ASSERT_TRUE(QFile::link(file, dir.file("link")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("fifo")).constData(), 0600), 0);
    EXPECT_FALSE(LockHolder::of(file).held);
    // The look took nothing: another process locks the file at once.
    QProcess holder;
    // flock(1) holds the lock until the command it runs (cat, until its input ends) is done. It waits
    // for the lock: the looks below may hold a shared one for a moment while it is not yet taken.
    holder.start("flock", {"--exclusive", "--close", file, "cat"});
    ASSERT_TRUE(holder.waitForStarted());
    ASSERT_TRUE(orvtest::waitUntil([&] { return LockHolder::of(file).held; }));
    EXPECT_EQ(LockHolder::of(file).pid, pid_t(holder.processId()));
    for (const char* other : {"link", "fifo", "missing"})
        EXPECT_FALSE(LockHolder::of(dir.file(other)).held) << other;
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished());
    ASSERT_TRUE(orvtest::waitUntil([&] { return !LockHolder::of(file).held; }));
    EXPECT_EQ(LockHolder::of(file).pid, 0);
}

}  // namespace
