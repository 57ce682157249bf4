/*
 * Runs two small hand-written records through the JSON codec in both directions and checks the
 * exact bytes, the kind of each error and the path it names. encodeDocument reaches a record
 * through its toJson and decodeDocument through its fromJson, and nested records, lists and maps
 * are followed the same way. Dates are also tried on their own in their several forms. The last
 * test leaves the codec and checks that errors of different libraries share one base class.
 */
#include <gtest/gtest.h>

#include <functional>

#include "platform/Error.h"
#include "platform/JsonCoding.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

using namespace orv::json;

namespace {

struct Child {
    QString name;
    std::optional<int> rank;
    // The name is required; a missing or null rank gives nullopt.
    static Child fromJson(const Object& o) { return {o.get<QString>("name"), o.getOptional<int>("rank")}; }
    // A rank of nullopt writes no key at all rather than a null.
    QJsonObject toJson() const { return ObjectBuilder().set("name", name).set("rank", rank); }
};

struct Sample {
    QString id;
    double value = 0;
    std::vector<Child> children;
    std::map<QString, qint64> counts;
    std::optional<QDateTime> seenAt;
    bool flag = false;

    static Sample fromJson(const Object& o) {
        Sample s;
        s.id = o.get<QString>("id");
        s.value = o.get<double>("value");
        // The second argument is what an absent or null key reads as. It does not excuse a wrong
        // type: "flag":"yes" is still a typeMismatch.
        s.children = o.get<std::vector<Child>>("children", {});
        s.counts = o.get<std::map<QString, qint64>>("counts", {});
        s.seenAt = o.getOptionalDate("seenAt", DateForm::iso8601);
        s.flag = o.get<bool>("flag", false);
        return s;
    }
    QJsonObject toJson() const {
        ObjectBuilder b;
        b.set("id", id).set("value", value).set("children", children).set("counts", counts).set("flag", flag);
        // A date goes through its own setter because its form has to be named; fromJson must name
        // the same one or the value will not read back.
        b.setDate("seenAt", seenAt, DateForm::iso8601);
        return b;
    }
};

TEST(JsonCoding, RoundTripWritesSortedKeysAndLeavesAbsentOptionalsOut) {
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, so a codec
    // passing counts through double would give ...992. The second child has no rank, to show the
    // key left out.
    Sample s{"a",
             1.5,
             {{"x", 2}, {"y", std::nullopt}},
             {{"k", 9007199254740993LL}},
             QDateTime(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC),
             true};
    const QByteArray bytes = encodeDocument(s, false);
    EXPECT_EQ(
        bytes,
        QByteArray(R"({"children":[{"name":"x","rank":2},{"name":"y"}],"counts":{"k":9007199254740993},)"
                   R"("flag":true,"id":"a","seenAt":"2025-03-07T13:05:09Z","value":1.5})"));
    const Sample back = decodeDocument<Sample>(bytes);
    EXPECT_EQ(back.id, "a");
    EXPECT_EQ(back.children.size(), 2u);
    EXPECT_FALSE(back.children[1].rank.has_value());
    EXPECT_EQ(back.counts.at("k"), 9007199254740993LL);  // large integers stay exact
    EXPECT_EQ(back.seenAt, s.seenAt);
}

TEST(JsonCoding, FailureRules) {
    struct Case {
        const char* name;
        const char* json;
        // Without a value here the document must decode; with one, decoding must throw this kind.
        std::optional<DecodingError::Kind> error;  // nullopt: decodes
        // Keys are joined by dots and list positions stand in brackets, as in children[1].name. An
        // error about the document as a whole has an empty path.
        const char* path;
    };
    const Case cases[] = {
        {"unknown keys ignored", R"({"id":"a","value":1,"extra":[1,2]})", std::nullopt, ""},
        {"null optional reads as absent", R"({"id":"a","value":1,"seenAt":null,"children":null})",
         std::nullopt, ""},
        {"missing required", R"({"value":1})", DecodingError::keyNotFound, "id"},
        {"null required", R"({"id":null,"value":1})", DecodingError::valueNotFound, "id"},
        {"wrong type required", R"({"id":1,"value":1})", DecodingError::typeMismatch, "id"},
        {"wrong type optional", R"({"id":"a","value":1,"flag":"yes"})", DecodingError::typeMismatch, "flag"},
        {"nested path", R"({"id":"a","value":1,"children":[{"name":"x"},{"rank":1}]})",
         DecodingError::keyNotFound, "children[1].name"},
        {"fraction is not an integer", R"({"id":"a","value":1,"counts":{"k":1.5}})",
         DecodingError::dataCorrupted, "counts.k"},
        {"fractional seconds refused", R"({"id":"a","value":1,"seenAt":"2025-03-07T13:05:09.5Z"})",
         DecodingError::dataCorrupted, "seenAt"},
        {"not json", R"({"id":)", DecodingError::dataCorrupted, ""},
        {"top level not an object", R"([1])", DecodingError::typeMismatch, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeDocument<Sample>(c.json);
            // Reached only when nothing was thrown, so a case that expects an error fails here.
            EXPECT_FALSE(c.error.has_value());
        } catch (const DecodingError& e) {
            // Has to be an ASSERT: the next line reads the optional, which is empty when the case
            // should have decoded.
            ASSERT_TRUE(c.error.has_value()) << e.detail().toStdString();
            EXPECT_EQ(e.kind(), *c.error);
            EXPECT_EQ(e.codingPath(), QString(c.path));
        }
    }
}

TEST(JsonCoding, NonFiniteNumbersAreRefusedWithTheirPath) {
    // JSON has no way to write NaN, so encoding must throw instead of putting something else in
    // its place.
    Sample s{"a", std::nan(""), {}, {}, std::nullopt, false};
    try {
        encodeDocument(s);
        FAIL() << "NaN must not be written";
    } catch (const EncodingError& e) {
        EXPECT_EQ(e.codingPath(), "value");
    }
}

TEST(JsonCoding, DateForms) {
    const QDateTime d(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
    // These seconds count from 2001-01-01 UTC: 8831 days * 86400 + 47109 for 13:05:09 = 763045509.
    EXPECT_EQ(encodeDate(d, DateForm::referenceSeconds).toDouble(), 763045509.0);
    EXPECT_EQ(decodeDate(encodeDate(d, DateForm::referenceSeconds), DateForm::referenceSeconds, {}), d);
    EXPECT_EQ(decodeDate(encodeDate(d, DateForm::unixSeconds), DateForm::unixSeconds, {}), d);
    // An hour ahead of UTC, 14:05:09 is the same moment as 13:05:09Z.
    EXPECT_EQ(parseIso8601("2025-03-07T14:05:09+01:00"), d);
    // Fractions of a second are taken only when asked for by the second argument.
    EXPECT_EQ(parseIso8601("2025-03-07T13:05:09.250Z", true), d.addMSecs(250));
    // A day the calendar lacks is refused, not carried over into March, and so is a space in place
    // of the T.
    EXPECT_FALSE(parseIso8601("2025-02-30T13:05:09Z").has_value());
    EXPECT_FALSE(parseIso8601("2025-03-07 13:05:09Z").has_value());
}

}  // namespace

namespace {

// One root: a catch of orv::Error takes the codec's errors and the utility library's alike.
TEST(ErrorRoot, OneCatchTakesEveryErrorWithItsDescription) {
    const std::function<void()> throwers[] = {
        [] {
            throw orv::json::DecodingError(orv::json::DecodingError::keyNotFound, "a",
                                           "No value for the key");
        },
        [] {
            throw qsw::TransportError(qsw::TransportError::timedOut,
                                      QStringLiteral("The request timed out."));
        },
        [] {
            // The error list is empty, so the description cannot come from an entry in it.
            throw qsw::HTTPError(404, QVariantMap{{"errors", QVariantList{}}});
        },
    };
    for (const auto& thrower : throwers) {
        try {
            thrower();
            // ADD_FAILURE lets the loop go on to the other throwers, where FAIL would leave the
            // test.
            ADD_FAILURE() << "nothing thrown";
        } catch (const orv::Error& e) {
            EXPECT_FALSE(e.description().isEmpty());
        }
    }
}

}  // namespace
