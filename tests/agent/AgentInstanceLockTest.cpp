// The lock that keeps one agent per data folder: one lock for every spelling of a folder, a second
// taker refused while the first holds it, and the lock free again once its holder is gone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "agent/AgentInstanceLock.h"
#include "support/TestSupport.h"

namespace orvtest {
namespace {

TEST(AgentInstanceLock, EverySpellingOfADataFolderSharesOneLock) {
    TempDir base;
    TempDir runtime;
    QDir().mkpath(base.file("data/Orvenna"));
    ASSERT_TRUE(QFile::link(base.file("data"), base.file("link")));
    const QString lock = orv::AgentInstanceLock::path(runtime.path(), base.file("data/Orvenna"));
    struct Spelling {
        const char* name;
        QString folder;
    };
    const QList<Spelling> same = {
        {"trailing slash", base.file("data/Orvenna/")},
        {"dot segments", base.file("data/./Orvenna/../Orvenna")},
        {"through a link", base.file("link/Orvenna")},
    };
    for (const Spelling& spelling : same) {
        SCOPED_TRACE(spelling.name);
        EXPECT_EQ(orv::AgentInstanceLock::path(runtime.path(), spelling.folder), lock);
    }
    EXPECT_NE(orv::AgentInstanceLock::path(runtime.path(), base.file("data/Other")), lock);
    EXPECT_TRUE(lock.startsWith(runtime.path() + "/agent-"));
}

TEST(AgentInstanceLock, ASecondTakerIsRefusedUntilTheFirstLetsGo) {
    TempDir data;
    TempDir runtime;
    const QString folder = runtime.file("Orvenna");
    {
        auto first = orv::AgentInstanceLock::acquire(folder, data.path());
        ASSERT_TRUE(first);
        EXPECT_TRUE(first->isHeld());
        EXPECT_FALSE(orv::AgentInstanceLock::acquire(folder, data.path()));
        // Another runtime folder (another session, cron, su) meets the lock in the data folder.
        TempDir otherRuntime;
        EXPECT_FALSE(orv::AgentInstanceLock::acquire(otherRuntime.file("Orvenna"), data.path()));
        // Another data folder has a lock of its own.
        TempDir other;
        EXPECT_TRUE(orv::AgentInstanceLock::acquire(folder, other.path()));
    }
    const auto again = orv::AgentInstanceLock::acquire(folder, data.path());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isHeld());
    // The runtime folder the lock lives in is private.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

}  // namespace
}  // namespace orvtest
