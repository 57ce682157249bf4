/*
 * Runs atomic writes and private-folder checks against real temporary folders. Each failure case
 * first puts good content in place, then provokes an error through a fault hook, a full file
 * system or a symbolic link. It reads the target back and lists its folder, to show that the old
 * bytes survived and nothing was left beside them. The fault hook is static state shared by every
 * write, so it has to be cleared before the next write that should succeed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/ScopedUmask.h"
#include "support/SmallFileSystem.h"
#include "support/TestSupport.h"
#include "utils/AtomicFile.h"
#include "utils/PrivateFolder.h"
#include "utils/UserDefaults.h"

using qsw::AtomicFile;
using qsw::FileWriteError;
using Step = FileWriteError::Step;

namespace {

// The marker keeps a file that cannot be opened apart from an empty one, so a lost file shows up
// plainly in a failed comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Everything in the folder but the named file: a temporary file left behind shows up here.
QStringList othersIn(const QString& folder, const QString& except) {
    // Without QDir::Hidden the listing leaves out dotfiles, and a leftover whose name starts with
    // a dot would go unnoticed.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll(except);
    return names;
}

class AtomicFileTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends a test early, so a hook set there cannot fail the writes of a
    // later test.
    ~AtomicFileTest() override { AtomicFile::setFaultHook(nullptr); }
    QString file(const QString& name) const { return dir.file(name); }
    orvtest::TempDir dir;
};

TEST_F(AtomicFileTest, WritesPrivateFilesAndFoldersWhateverTheUmask) {
    // A umask of 0 removes no bits, so the modes checked below come from the write itself. Under
    // 077 a file requested as 0666 would also end up 0600 and hide a missing mode.
    orvtest::ScopedUmask open(0);
    const QString target = file("a/b/state.json");
    AtomicFile::write(target, "one");
    EXPECT_EQ(readAll(target), "one");
    EXPECT_EQ(orvtest::modeOf(qPrintable(target)), 0600);
    EXPECT_EQ(orvtest::modeOf(qPrintable(file("a"))), 0700);
    EXPECT_EQ(orvtest::modeOf(qPrintable(file("a/b"))), 0700);

    // The mode passed with this write decides the result, not the 0600 of the file being replaced.
    AtomicFile::write(target, "two", {0644, {}});
    EXPECT_EQ(readAll(target), "two");
    EXPECT_EQ(orvtest::modeOf(qPrintable(target)), 0644);
    EXPECT_TRUE(othersIn(file("a/b"), "state.json").isEmpty());
}

TEST_F(AtomicFileTest, AFailedStepKeepsTheOldFileAndLeavesNoTemporaryFile) {
    for (Step failing : {Step::open, Step::write, Step::sync, Step::replace}) {
        SCOPED_TRACE(int(failing));
        const QString target = file("config.json");
        AtomicFile::write(target, "old");
        // The hook returns an errno for each step: 0 lets the step go on, and ENOSPC makes it fail
        // and comes back as systemError().
        AtomicFile::setFaultHook([failing](Step step) { return step == failing ? ENOSPC : 0; });
        try {
            AtomicFile::write(target, "new content");
            ADD_FAILURE() << "a failed write reported success";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.step(), failing);
            EXPECT_EQ(e.systemError(), ENOSPC);
            EXPECT_TRUE(e.reason().contains("No space left on device")) << qPrintable(e.reason());
        }
        // Has to come before the next round, whose write of "old" stands outside the try block and
        // would throw.
        AtomicFile::setFaultHook(nullptr);
        EXPECT_EQ(readAll(target), "old");
        EXPECT_TRUE(othersIn(dir.path(), "config.json").isEmpty())
            << qPrintable(othersIn(dir.path(), "config.json").join(","));
    }
}

TEST_F(AtomicFileTest, AFullDiskKeepsTheOldFile) {
    orvtest::SmallFileSystem fs(64);
    ORV_REQUIRE_SMALL_FILE_SYSTEM(fs);
    const QString target = fs.path() + "/metrics.json";
    AtomicFile::write(target, QByteArray(6000, 'o'));
    // The old file goes in while there is still room. The new content is also larger, 20000 bytes
    // against 6000.
    ASSERT_TRUE(fs.fill());
    EXPECT_THROW(AtomicFile::write(target, QByteArray(20000, 'n')), FileWriteError);
    EXPECT_EQ(readAll(target), QByteArray(6000, 'o'));
    // Only names containing ".tmp-" count, so whatever else fill() put there does not fail the
    // test.
    EXPECT_TRUE(othersIn(fs.path(), "metrics.json").filter(".tmp-").isEmpty());
}

TEST_F(AtomicFileTest, LinksWithinAFolderAreRefusedAndElsewhereFollowed) {
    orvtest::TempDir outside;
    const QString victim = outside.file("victim.txt");
    AtomicFile::write(victim, "outside");
    QDir().mkpath(file("data"));

    // Within a folder: a linked target, or a linked folder on the way, is never written through.
    ASSERT_TRUE(QFile::link(victim, file("data/linked.json")));
    ASSERT_TRUE(QFile::link(outside.path(), file("data/folder")));
    // The three cases are a link as the target itself, a link as its parent, and a link further up
    // with a folder below it that does not exist yet.
    for (const char* name : {"data/linked.json", "data/folder/new.json", "data/folder/deeper/new.json"}) {
        SCOPED_TRACE(name);
        try {
            AtomicFile::write(file(name), "planted", {0600, file("data")});
            ADD_FAILURE() << "written through a link";
        } catch (const FileWriteError& e) {
            EXPECT_EQ(e.step(), Step::linkRefused);
        }
    }
    EXPECT_EQ(readAll(victim), "outside");
    // Also shows that "deeper" was not created behind the link before the write was refused.
    EXPECT_TRUE(othersIn(outside.path(), "victim.txt").isEmpty());

    // Without a folder to stay in (a dotfile kept elsewhere), the link's end is replaced.
    ASSERT_TRUE(QFile::link(victim, file("dotfile.json")));
    AtomicFile::write(file("dotfile.json"), "through");
    // Renaming over the link itself would turn it into a regular file and leave the victim with
    // its old text.
    EXPECT_TRUE(QFileInfo(file("dotfile.json")).isSymLink());
    EXPECT_EQ(readAll(victim), "through");
}

// A bare prefix test would place "/x/data2" inside "/x/data". The ".." case must be reduced first,
// to "/x/data2", and "/" already ends in a separator, so adding another would match nothing.
TEST(PrivateFolderTest, ContainsComparesWholeComponents) {
    struct Case {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/x/data", "/x/data", true},    {"/x/data", "/x/data/a/b", true},
        {"/x/data", "/x/data2", false},  {"/x/data", "/x/data2/a", false},
        {"/x/data", "/x/dat", false},    {"/x/data", "/x/data/../data2", false},
        {"/x/data/", "/x/data/a", true}, {"/", "/anything", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qsw::PrivateFolder::contains(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

TEST(PrivateFolderTest, ResolvedSiblingWithTheSamePrefixIsOutside) {
    orvtest::TempDir dir;
    QDir().mkpath(dir.file("data"));
    QDir().mkpath(dir.file("data2/reports"));
    // As text the linked path lies inside "data", but it resolves to "data2/reports", which shares
    // only the leading letters. make() must refuse before it creates "123" at the link's end.
    ASSERT_TRUE(QFile::link(dir.file("data2/reports"), dir.file("data/reports")));
    EXPECT_FALSE(qsw::PrivateFolder::resolvesInside(dir.file("data"), dir.file("data/reports")));
    EXPECT_THROW(qsw::PrivateFolder::make(dir.file("data/reports/123"), dir.file("data")), FileWriteError);
    EXPECT_FALSE(QFileInfo::exists(dir.file("data2/reports/123")));
}

TEST(PrivateFolderTest, MakePrivateTightensAnExistingFolder) {
    orvtest::ScopedUmask open(0);
    orvtest::TempDir dir;
    QDir().mkpath(dir.file("shared"));
    // Qt's flags use one hex digit each for owner, user, group and others, so 0x7777 gives mode
    // 0777.
    QFile::setPermissions(dir.file("shared"), QFileDevice::Permissions(0x7777));
    qsw::PrivateFolder::makePrivate(dir.file("shared"));
    EXPECT_EQ(orvtest::modeOf(qPrintable(dir.file("shared"))), 0700);
}

TEST_F(AtomicFileTest, UserDefaultsKeepTheirFileWhenAWriteFails) {
    const QString path = file("cfg/Orvenna.defaults.json");
    qsw::UserDefaults defaults(path);
    defaults.setValue("kept", 1);
    ASSERT_TRUE(defaults.flush());
    // Compares with the bytes found on disk, so the test does not depend on how the defaults are
    // laid out as JSON.
    const QByteArray before = readAll(path);
    AtomicFile::setFaultHook([](Step step) { return step == Step::sync ? EIO : 0; });
    defaults.setValue("unsaved", 2);
    // Here the failed write comes back as false; a FileWriteError passing through flush() would
    // end the test.
    EXPECT_FALSE(defaults.flush());
    AtomicFile::setFaultHook(nullptr);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(orvtest::modeOf(qPrintable(path)), 0600);
}

}  // namespace
