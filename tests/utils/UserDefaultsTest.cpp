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
