// The folder a child works in, removed after it whatever the child did to it: links inside, the folder
// renamed with a link left in its place, another folder put there.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "platform/ScratchFolder.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

using namespace orv;

namespace {

// A folder with files, as another folder of the user might be.
struct Victim {
    orvtest::TempDir dir;
    Victim() {
        orvtest::writeFile(dir.file("notes.txt"), "keep");
        orvtest::writeFile(dir.file("sub/deeper.txt"), "keep");
    }
    bool intact() const {
        return QFile::exists(dir.file("notes.txt")) && QFile::exists(dir.file("sub/deeper.txt"));
    }
};

TEST(ScratchFolderTest, RemovalNeverFollowsALinkAndTakesOnlyTheFolderItMade) {
    orvtest::TempDir temp;
    struct Case {
        const char* name;
        std::function<void(const QString& folder, const Victim& victim)> tamper;
        bool removed;  // what remove() answers
    } cases[] = {
        {"links and files inside",
         [](const QString& folder, const Victim& victim) {
             orvtest::writeFile(folder + "/a/b/c.txt", "x");
             QFile::link(victim.dir.path(), folder + "/a/link-to-folder");
             QFile::link(victim.dir.file("notes.txt"), folder + "/link-to-file");
             QFile(folder + "/a").setPermissions(QFile::ReadOwner | QFile::ExeOwner);
         },
         true},
        {"renamed, a link left in its place",
         [](const QString& folder, const Victim& victim) {
             QDir().rename(folder, folder + "-moved");
             QFile::link(victim.dir.path(), folder);
         },
         false},
        {"replaced by another folder",
         [](const QString& folder, const Victim&) {
             QDir().rename(folder, folder + "-moved");
             orvtest::writeFile(folder + "/planted.txt", "x");
         },
         false},
    };
    for (const Case& c : cases) {
        orvtest::LogCapture log;
        Victim victim;
        const std::optional<ScratchFolder> folder = ScratchFolder::make(temp.path(), "orvenna-test-");
        ASSERT_TRUE(folder) << c.name;
        EXPECT_EQ(QFile(folder->path()).permissions() & 0x0077, 0) << c.name;
        c.tamper(folder->path(), victim);
        EXPECT_EQ(folder->remove(), c.removed) << c.name;
        EXPECT_TRUE(victim.intact()) << c.name;
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(folder->path())) << c.name;
        } else {
            // What it found there is not its own: left as it was.
            EXPECT_TRUE(QFileInfo(folder->path()).isSymLink() ||
                        QFile::exists(folder->path() + "/planted.txt"))
                << c.name;
            EXPECT_TRUE(log.text().contains("left alone")) << c.name;
        }
    }
}

}  // namespace
