/*
 * Pins how the JSON helpers convert, write, read and search values. Writers give no result when a
 * value has no JSON form, lenient readers give none for bad input, and the strict reader throws a
 * DomainError. Some helpers also report on stderr, so those tests capture it around the call and
 * compare the text. The last tests walk nested objects by key path and by visitor.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "utils/DomainError.h"
#include "utils/JSONHelpers.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Malformed text would quietly give an empty object here, so the literals passed in must be valid.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(JSONHelpers, IntegersOnlyWithinSixtyFourBits) {
    // 2^63 is exact as a double but one more than the largest qint64, while -2^63 is exactly the
    // smallest. The lower bound is therefore included and the upper one is not. Fractions are cut
    // toward zero, so -1.9 gives -1.
    const double twoTo63 = 9223372036854775808.0;
    const std::pair<QJsonValue, std::optional<qint64>> cases[] = {
        {QJsonValue(1.9), 1},
        {QJsonValue(-1.9), -1},
        {QJsonValue(-twoTo63), std::numeric_limits<qint64>::min()},
        {QJsonValue(twoTo63), std::nullopt},
        {QJsonValue(1e300), std::nullopt},
        {QJsonValue(QStringLiteral("1")), std::nullopt},
        {QJsonValue(), std::nullopt},
    };
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(qsw::jsonInteger(value), expected) << value.toDouble();
}

TEST(JSONHelpers, CompactEscapesSlashesAndPrettyKeepsThem) {
    // QVariantMap sorts by key, which fixes the order in the expected bytes: list, n, path/key.
    const QVariantMap dictionary{
        {QStringLiteral("path/key"), QStringLiteral("a/b")},
        {QStringLiteral("n"), 1.5},
        {QStringLiteral("list"), QVariantList{QStringLiteral("/"), true, QVariant()}}};
    const auto compact = qsw::jsonData(dictionary);
    ASSERT_TRUE(compact);
    EXPECT_EQ(*compact, QByteArray(R"({"list":["\/",true,null],"n":1.5,"path\/key":"a\/b"})"));
    // The escaped form reads back to the same values.
    EXPECT_EQ(qsw::jsonDictionary(*compact), QJsonObject::fromVariantMap(dictionary));

    const auto pretty = qsw::jsonString(dictionary);
    ASSERT_TRUE(pretty);
    EXPECT_TRUE(pretty->contains(QStringLiteral("\"a/b\""))) << pretty->toStdString();
    EXPECT_FALSE(pretty->contains(QStringLiteral("\\/")));
    EXPECT_TRUE(pretty->contains(QLatin1Char('\n')));

    EXPECT_EQ(qsw::jsonData(QJsonArray{QStringLiteral("x/y")}), QByteArray(R"(["x\/y"])"));
    EXPECT_EQ(qsw::jsonString(QJsonObject{{QStringLiteral("k"), QStringLiteral("x/y")}})->contains(u"x/y"),
              true);
}

TEST(JSONHelpers, ValuesWithoutAJsonFormFailTheWholeWrite) {
    const QVariantMap withDate{{QStringLiteral("when"), QDateTime::currentDateTimeUtc()}};
    // The byte array sits two levels down, inside a map in a list, and still fails the whole
    // write.
    const QVariantList nestedBytes{QVariantMap{{QStringLiteral("raw"), QByteArray("x")}}};
    const QVariantMap withNaN{{QStringLiteral("n"), std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_FALSE(qsw::jsonString(withDate));
    EXPECT_FALSE(qsw::jsonData(withDate));
    EXPECT_FALSE(qsw::jsonData(nestedBytes));
    EXPECT_FALSE(qsw::jsonData(withNaN));
    // QJsonDocument would write this NaN as null; jsonData refuses it instead.
    EXPECT_FALSE(qsw::jsonData(QJsonObject{{QStringLiteral("n"), QJsonValue(std::nan(""))}}));

    CaptureStderr();
    qsw::printJSON(withDate);
    EXPECT_EQ(GetCapturedStderr(), "<error>\n");

    CaptureStderr();
    EXPECT_FALSE(qsw::jsonData(QVariant(withDate)));
    EXPECT_FALSE(qsw::jsonData(QVariant(42)));  // only a map or a list may be the top level
    const std::string printed = GetCapturedStderr();
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The next check finds a second report after a line end, one for each of the two
    // failed calls.
    EXPECT_EQ(printed.rfind("JSONSerialization failed with ", 0), 0u) << printed;
    EXPECT_NE(printed.find("\nJSONSerialization failed with "), std::string::npos) << printed;

    CaptureStderr();
    EXPECT_EQ(qsw::jsonData(QVariant(QVariantList{1, QStringLiteral("a/b")})), QByteArray(R"([1,"a\/b"])"));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST(JSONHelpers, LenientReadersAnswerOnlyTheirTopLevelKind) {
    const struct {
        const char* bytes;
        bool isDictionary;
        bool isArray;
    } cases[] = {
        {R"({"a":1})", true, false},           {"[1,2]", false, true}, {"42", false, false},
        {R"("text")", false, false},           {"", false, false},     {"{", false, false},
        {R"({"a":1} trailing)", false, false},
    };
    // A scalar, empty input, a cut-off object and an object with text after it give neither kind,
    // and the two object readers have to agree on each case.
    for (const auto& c : cases) {
        const QByteArray data(c.bytes);
        EXPECT_EQ(qsw::jsonDictionary(data).has_value(), c.isDictionary) << c.bytes;
        EXPECT_EQ(qsw::jsonObject(data).has_value(), c.isDictionary) << c.bytes;
        EXPECT_EQ(qsw::jsonArray(data).has_value(), c.isArray) << c.bytes;
    }
    EXPECT_EQ(qsw::jsonArray("[1,2]"), (QJsonArray{1, 2}));
    EXPECT_EQ(qsw::jsonObject(QStringLiteral(R"({"name":"Zoë"})")),
              (QJsonObject{{"name", QStringLiteral("Zoë")}}));
}

TEST(JSONHelpers, StrictReaderTellsParseErrorsFromTheWrongTopLevel) {
    EXPECT_EQ(qsw::decodedJSONObject(R"({"a":1})"), (QJsonObject{{"a", 1}}));
    try {
        qsw::decodedJSONObject("[1]");
        FAIL() << "no error for an array";
    } catch (const qsw::DomainError& error) {
        // Valid JSON of the wrong kind shares its code with a parse error. The difference lies in
        // userInfo, which is empty here and holds a description for the lone brace.
        EXPECT_EQ(error.domain(), QStringLiteral("NSCocoaErrorDomain"));
        EXPECT_EQ(error.code(), 3840);
        EXPECT_TRUE(error.userInfo().isEmpty());
    }
    try {
        qsw::decodedJSONObject("{");
        FAIL() << "no error for a lone brace";
    } catch (const qsw::DomainError& error) {
        EXPECT_EQ(error.code(), 3840);
        EXPECT_FALSE(error.userInfo().value(QStringLiteral("NSDebugDescription")).toString().isEmpty());
    }
}

TEST(JSONHelpers, KeyPathLookupWarnsOnlyWhenAStepIsNotAnObject) {
    const QJsonObject dictionary = object(R"({"a":{"b":1,"n":null,"":{"x":2}},"s":"text","arr":[{"b":1}]})");
    const struct {
        const char* path;
        std::optional<QJsonValue> expected;
        bool warns;
    } cases[] = {
        {"a/b", QJsonValue(1), false},
        {"a/n", QJsonValue(QJsonValue::Null), false},  // a null is a value
        {"a//x", QJsonValue(2), false},                // the empty component is the key ""
        {"s", QJsonValue(QStringLiteral("text")), false},
        {"missing", std::nullopt, false},
        {"a/missing", std::nullopt, false},
        {"a/b/c", std::nullopt, true},
        {"missing/b", std::nullopt, true},
        {"s/x", std::nullopt, true},
        {"arr/0", std::nullopt, true},
        {"", std::nullopt, false},
    };
    // A missing last component is an ordinary miss, but going on from something that is not an
    // object warns. In a/b/c, b is the number 1, so looking up c warns; missing/b warns too, and
    // arr/0 shows that arrays are not indexed. The exact comparison allows one warning line per
    // lookup.
    for (const auto& c : cases) {
        CaptureStderr();
        const auto found = qsw::value(dictionary, QString::fromUtf8(c.path));
        const std::string printed = GetCapturedStderr();
        EXPECT_EQ(found, c.expected) << c.path;
        EXPECT_EQ(printed, c.warns ? "*** not a JSON object\n" : "") << c.path;
    }
}

TEST(JSONHelpers, NestedVisitorsGoDepthFirstInKeyOrder) {
    const QJsonObject dictionary = object(R"({
        "a": {"b": {"c": 1, "inner": [{"q": 1}]}},
        "empty": [],
        "list": [{"x": {"y": 1}}, {"z": 2}],
        "mixed": [{"m": 1}, 2],
        "plain": 3
    })");
    QStringList dictionaries;
    qsw::forEachNestedDictionary(dictionary, [&](const QJsonObject& nested) {
        dictionaries << QString::fromUtf8(QJsonDocument(nested).toJson(QJsonDocument::Compact));
    });
    // A parent comes before its children, and the root itself is not visited. The object in
    // "mixed" is missing because that array also holds a number.
    EXPECT_EQ(dictionaries, (QStringList{
                                R"({"b":{"c":1,"inner":[{"q":1}]}})",
                                R"({"c":1,"inner":[{"q":1}]})",
                                R"({"q":1})",
                                R"({"x":{"y":1}})",
                                R"({"y":1})",
                                R"({"z":2})",
                            }));

    QStringList arrays;
    qsw::forEachNestedDictionaryArray(dictionary, [&](const QJsonArray& nested) {
        arrays << QString::fromUtf8(QJsonDocument(nested).toJson(QJsonDocument::Compact));
    });
    // An array counts when it holds nothing but objects, which the empty one does as well. The one
    // inside "a" comes first, since "a" is walked to its end before "empty".
    EXPECT_EQ(arrays, (QStringList{R"([{"q":1}])", "[]", R"([{"x":{"y":1}},{"z":2}])"}));
}

}  // namespace
