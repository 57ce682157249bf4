#include <gtest/gtest.h>

#include <QUuid>

#include "utils/Once.h"

namespace {

// The registry lives for the process, so every test makes tokens no other test uses.
QString freshToken() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TEST(OnceTest, RunsOncePerToken) {
    const QString first = freshToken();
    const QString second = freshToken();
    int runs = 0;
    qsw::once(first, [&] { ++runs; });
    qsw::once(first, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    qsw::once(second, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST(OnceTest, AnItemMayCallOnceItself) {
    const QString outer = freshToken();
    const QString inner = freshToken();
    int runs = 0;
    qsw::once(outer, [&] {
        ++runs;
        qsw::once(inner, [&] { ++runs; });
        qsw::once(outer, [&] { ++runs; });
    });
    EXPECT_EQ(runs, 2);
}

TEST(OnceTest, AddressTextAndNumberAreJoinedWithoutSeparators) {
    static const char anchorA = 0;
    static const char anchorB = 0;
    const QString text = freshToken();
    int runs = 0;
    qsw::once(&anchorA, text + QStringLiteral("1"), 23, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    // Same address, same joined text "...123": the same token, so nothing runs.
    qsw::once(&anchorA, text, 123, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    qsw::once(&anchorA, text, 124, [&] { ++runs; });
    EXPECT_EQ(runs, 2);
    qsw::once(&anchorB, text, 123, [&] { ++runs; });
    EXPECT_EQ(runs, 3);
    qsw::once(&anchorB, text, -123, [&] { ++runs; });
    EXPECT_EQ(runs, 4);

    // The address part is written as "0x" and 16 lowercase hex digits.
    const QString joined =
        QStringLiteral("0x%1").arg(reinterpret_cast<quintptr>(&anchorB), 16, 16, QLatin1Char('0')) + text +
        QStringLiteral("77");
    qsw::once(joined, [&] { ++runs; });
    qsw::once(&anchorB, text, 77, [&] { ++runs; });
    EXPECT_EQ(runs, 5);
}

}  // namespace
