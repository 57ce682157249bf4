/*
 * Pins down edge cases of the version, pointer-list and small value helpers by direct calls. The
 * tests share no fixture and work on local values, except that the Bundle test changes the
 * process-wide application version and puts it back. The PointerArray test is one running sequence
 * in which each step relies on the list the previous ones left, so its steps cannot be reordered
 * freely.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSet>

#include "utils/Bundle.h"
#include "utils/PointerArray.h"
#include "utils/ValueHelpers.h"

namespace {

TEST(Bundle, VersionTextAndBuildNumber) {
    const struct {
        const char* version;
        const char* build;
        const char* text;
    } texts[] = {{"2.0", "57", "2.0 (57)"}, {"1.4", "", "1.4 (?)"}, {"", "3", "? (3)"}, {"", "", "? (?)"}};
    for (const auto& c : texts)
        EXPECT_EQ(qsw::Bundle::versionAndBuild(c.version, c.build), QString::fromLatin1(c.text)) << c.text;
    // The build's number comes from the build: digits, never empty.
    EXPECT_GT(qsw::Bundle::buildNumber(), 0);
    // The whole text must be one integer with an optional sign; spaces, dots, a lone sign or a
    // value too large for qint64 give 0, not a partial or clamped number.
    const struct {
        const char* build;
        qint64 number;
    } cases[] = {
        {"57", 57},   {"+57", 57}, {"-3", -3},
        {"1.0.3", 0}, {"", 0},     {"+", 0},
        {" 5", 0},    {"5 ", 0},   {"99999999999999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qsw::Bundle::buildNumber(QString::fromLatin1(c.build)), c.number) << c.build;

    const QString before = QCoreApplication::applicationVersion();
    // With no application version set, shortVersion falls back to the compiled-in ORVENNA_VERSION.
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(qsw::Bundle::shortVersion(), QStringLiteral(ORVENNA_VERSION));
    QCoreApplication::setApplicationVersion("2.0");
    EXPECT_EQ(qsw::Bundle::versionAndBuild(), QStringLiteral("2.0 (%1)").arg(qsw::Bundle::buildVersion()));
    // The checks above are EXPECTs, so a failed one still reaches this restore.
    QCoreApplication::setApplicationVersion(before);
}

TEST(PointerArray, IndexesOutsideTheListDoNothing) {
    QObject a, b, c;
    qsw::PointerArray<QObject> array;
    array.addObject(&a);
    // Null is ignored, which leaves a count of 2 after three calls.
    array.addObject(nullptr);
    array.addObject(&b);
    ASSERT_EQ(array.count(), 2);

    array.insertObject(&c, 2);  // equal to the count: no append
    array.insertObject(&c, -1);
    array.insertObject(nullptr, 0);
    EXPECT_EQ(array.count(), 2);
    // The list is now a, c, b.
    array.insertObject(&c, 1);
    EXPECT_EQ(array.object(1), &c);
    EXPECT_EQ(array.object(-1), nullptr);
    EXPECT_EQ(array.object(3), nullptr);

    // A null replacement leaves the entry as it was, and index 3 equals the count, so neither call
    // changes the list.
    array.replaceObject(0, nullptr);
    array.replaceObject(3, &a);
    EXPECT_EQ(array.object(0), &a);
    array.replaceObject(0, &b);
    EXPECT_EQ(array.object(0), &b);

    array.removeObject(3);
    array.removeObject(-1);
    EXPECT_EQ(array.count(), 3);
    // Removing c moves b from index 2 to 1. Index 0 was replaced by b earlier, so both remaining
    // entries are b.
    array.removeObject(1);
    EXPECT_EQ(array.object(1), &b);

    {
        // The array does not keep its objects alive: this one dies at the end of the scope.
        QObject gone;
        array.addObject(&gone);
    }
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.object(2), nullptr);  // the entry stays, its object reads as absent
}

TEST(ValueHelpers, SmallValues) {
    EXPECT_TRUE(qsw::containsAny(QList<int>{1, 2, 3}, QList<int>{9, 3}));
    EXPECT_FALSE(qsw::containsAny(QList<int>{1, 2}, QList<int>{3}));
    EXPECT_FALSE(qsw::containsAny(QList<int>{}, QList<int>{1}));

    EXPECT_EQ(qsw::clamped(5, 1, 3), 3);
    EXPECT_EQ(qsw::clamped(0, 1, 3), 1);
    EXPECT_EQ(qsw::clamped(2.5, 1.0, 3.0), 2.5);

    QSet<qint64> seen;
    // With even draws over five values, the chance of missing one in 2000 tries is negligible, so
    // the size check below is stable.
    for (int i = 0; i < 2000; ++i) {
        const qint64 n = qsw::randomInt(-2, 2);
        ASSERT_GE(n, -2);
        ASSERT_LE(n, 2);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 5);  // both ends included
    EXPECT_EQ(qsw::randomInt(7, 7), 7);

    const QString text = qsw::appendingRandomCharacters("id-", 12);
    ASSERT_EQ(text.size(), 15);
    EXPECT_TRUE(text.startsWith(u"id-"));
    // isLetterOrNumber also accepts letters beyond ASCII, hence the second condition.
    for (QChar ch : text.mid(3))
        EXPECT_TRUE(ch.isLetterOrNumber() && ch.unicode() < 128) << int(ch.unicode());

    EXPECT_EQ(qsw::debugText(std::optional<int>()), QStringLiteral("<nil>"));
    EXPECT_EQ(qsw::debugText(std::optional<int>(42)), QStringLiteral("42"));
    EXPECT_EQ(qsw::debugText(std::optional<QString>("text")), QStringLiteral("text"));
    int local = 0;
    const QString address = qsw::addressText(&local);
    // Two leading characters and sixteen hex digits: shorter addresses are padded to a fixed
    // width.
    EXPECT_EQ(address.size(), 18);
    EXPECT_EQ(address.mid(2).toULongLong(nullptr, 16), quintptr(&local));
}

TEST(ValueHelpers, RectanglesThatTouchFromBelow) {
    const QRectF rect(0, 0, 10, 10);
    // A vertical gap of 0.0005 still counts as touching, one of 0.01 does not.
    EXPECT_TRUE(qsw::intersectsOrAbuts(rect, QRectF(0, 10.0005, 10, 10)));
    EXPECT_FALSE(qsw::intersectsOrAbuts(rect, QRectF(0, 10.01, 10, 10)));
    EXPECT_TRUE(qsw::intersectsOrAbuts(rect, QRectF(5, 5, 10, 10)));
    EXPECT_FALSE(qsw::intersectsOrAbuts(rect, QRectF(10, 0, 10, 10)));  // side by side is not abutting
}

TEST(ValueHelpers, CharacterOffsetsCountGraphemes) {
    // "e" + combining acute, a flag (two surrogate pairs), "x": three characters in seven units.
    const QString text = QStringLiteral("e\u0301\U0001F1EB\U0001F1F7x");
    // The offsets below rest on this layout: the accented e in units 0 to 1, the flag in 2 to 5, x
    // in 6.
    ASSERT_EQ(text.size(), 7);
    EXPECT_EQ(qsw::characterOffset(text, 0), 0);
    EXPECT_EQ(qsw::characterOffset(text, 2), 1);
    EXPECT_EQ(qsw::characterOffset(text, 6), 2);
    EXPECT_EQ(qsw::characterOffset(text, 7), 3);
    EXPECT_EQ(qsw::characterOffset(text, 4), 1);  // inside the flag: counts from its start
    EXPECT_EQ(qsw::characterDistance(text, 0, 7), 3);
    // The distance is signed: offset 6 has two characters before it and offset 2 has one, so going
    // back gives 1 - 2 = -1.
    EXPECT_EQ(qsw::characterDistance(text, 6, 2), -1);
}

}  // namespace
