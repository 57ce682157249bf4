#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

TEST(UserDefaults, ValuesSurviveAReopen) {
    orvtest::TempDir dir;
    const QString path = dir.file("sub/app.defaults.json");
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1741352709123, Qt::UTC);
    {
        qsw::UserDefaults d(path);
        d.setValue("flag", true);
        d.setValue("name", "x");
        d.setDate("rolled", when);
    }
    qsw::UserDefaults again(path);
    EXPECT_EQ(again.boolean("flag"), true);
    EXPECT_EQ(again.string("name"), QString("x"));
    EXPECT_EQ(again.date("rolled"), when);
    // A value of another type is absent for the typed readers.
    EXPECT_FALSE(again.date("name").has_value());
    EXPECT_FALSE(again.string("flag").has_value());
    again.remove("flag");
    EXPECT_FALSE(qsw::UserDefaults(path).value("flag").has_value());
}

// Two processes over one file (two stores here): each change lands on what the other wrote, and a
// removal takes only its own key.
TEST(UserDefaults, StoresSharingAFileKeepEachOthersKeys) {
    orvtest::TempDir dir;
    const QString path = dir.file("agent.defaults.json");
    qsw::UserDefaults first(path);
    qsw::UserDefaults second(path);
    ASSERT_TRUE(first.setValue("a", 1));
    ASSERT_TRUE(second.setValue("b", 2));
    ASSERT_TRUE(first.setValue("c", 3));
    ASSERT_TRUE(second.remove("c"));
    ASSERT_TRUE(first.setValue("a", 4));
    const qsw::UserDefaults read(path);
    EXPECT_EQ(read.number("a"), 4);
    EXPECT_EQ(read.number("b"), 2);
    EXPECT_FALSE(read.value("c").has_value());
}

TEST(UserDefaults, UnreadableFileIsKeptAsideNotOverwritten) {
    orvtest::TempDir dir;
    const QString path = dir.file("app.defaults.json");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{not json");
    }
    qsw::UserDefaults d(path);
    EXPECT_FALSE(d.value("anything").has_value());
    d.setValue("k", 1);
    const QStringList aside = QDir(dir.path()).entryList({"app.defaults.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.file(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("{not json"));
}

}  // namespace
