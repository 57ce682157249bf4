/*
 * Checks records whose JSON form is given by a table of fields instead of hand-written code. Each
 * record's fromJson and toJson only hand over to its constexpr codec, which pairs a key with a
 * member, and the document functions reach the codec through those two. Decoding goes through the
 * table in order, which decides the key an error names, while the written keys come out sorted.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/JsonRecord.h"
#include "support/RecordTestSupport.h"

using namespace orv::json;

namespace {

struct Part {
    QString name;
    std::optional<qint64> rank;
    // Only declared here, as the body needs the codec, and the codec's member pointers need the
    // finished struct. The order is therefore struct, codec, bodies.
    static Part fromJson(const Object& object);
    QJsonObject toJson() const;
};

constexpr RecordCodec partCodec{field("name", &Part::name), field("rank", &Part::rank)};
Part Part::fromJson(const Object& object) {
    return partCodec.decode(object);
}
QJsonObject Part::toJson() const {
    return partCodec.encode(*this);
}

// Keys listed out of their text order, so that an error naming the first bad key shows the table's
// order rather than the object's.
struct Whole {
    QString title;
    double value = 0;
    std::optional<QString> note;
    QList<Part> parts;
    std::optional<QDateTime> seenAt;
    static Whole fromJson(const Object& object);
    QJsonObject toJson() const;
};

// The order matters for errors: title and value are looked at before note, though note sorts first
// as text. The date has its own kind of entry because its form must be named.
constexpr RecordCodec wholeCodec{field("title", &Whole::title), field("value", &Whole::value),
                                 field("note", &Whole::note), field("parts", &Whole::parts),
                                 dateField("seenAt", &Whole::seenAt, DateForm::iso8601)};
Whole Whole::fromJson(const Object& object) {
    return wholeCodec.decode(object);
}
QJsonObject Whole::toJson() const {
    return wholeCodec.encode(*this);
}

TEST(JsonRecord, RoundTripLeavesAbsentOptionalsOut) {
    const QDateTime seenAt(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);
    // Both a plain optional and one in a nested record are empty, so note and the second rank must
    // be missing from the bytes.
    const Whole whole{"t", 1.5, std::nullopt, {{"a", 2}, {"b", std::nullopt}}, seenAt};
    const QByteArray bytes = encodeDocument(whole, false);
    EXPECT_EQ(bytes,
              QByteArray(R"({"parts":[{"name":"a","rank":2},{"name":"b"}],"seenAt":"2025-03-07T13:05:09Z",)"
                         R"("title":"t","value":1.5})"));
    const Whole back = decodeDocument<Whole>(bytes);
    EXPECT_EQ(back.title, "t");
    EXPECT_EQ(back.value, 1.5);
    EXPECT_FALSE(back.note.has_value());
    EXPECT_EQ(back.seenAt, seenAt);
    ASSERT_EQ(back.parts.size(), 2);
    EXPECT_EQ(back.parts[0].rank, 2);
    EXPECT_FALSE(back.parts[1].rank.has_value());
}

TEST(JsonRecord, DecodingErrorsNameTheFirstBadKeyInTableOrder) {
    using namespace orvtest;
    // Each case gives its name, the document, the expected outcome and, for an error, the path.
    // With both value and note wrong, value is named because it stands earlier in the table. A
    // nested record puts its own key after the list position, as in parts[1].rank, where 1.5 is
    // refused for a whole-number member.
    expectDecoding<Whole>({
        {"optional absent, null, unknown keys", R"({"title":"t","value":1,"note":null,"parts":[],"x":1})",
         decodes},
        {"required missing", R"({"title":"t","parts":[]})", keyNotFound, "value"},
        {"required null", R"({"title":null,"value":1,"parts":[]})", valueNotFound, "title"},
        {"required of the wrong type", R"({"title":"t","value":"1","parts":[]})", typeMismatch, "value"},
        {"optional of the wrong type", R"({"title":"t","value":1,"note":7,"parts":[]})", typeMismatch,
         "note"},
        {"two bad keys: the table's first", R"({"title":"t","value":"x","note":7,"parts":[]})", typeMismatch,
         "value"},
        {"date in another form", R"({"title":"t","value":1,"parts":[],"seenAt":"2025-03-07T13:05:09.5Z"})",
         dataCorrupted, "seenAt"},
        {"inside a nested record",
         R"({"title":"t","value":1,"parts":[{"name":"a"},{"name":"b","rank":1.5}]})", dataCorrupted,
         "parts[1].rank"},
    });
}

TEST(JsonRecord, EncodingRefusesANonFiniteMemberWithItsKey) {
    try {
        encodeDocument(Whole{"t", std::nan(""), std::nullopt, {}, std::nullopt});
        // Reached only if encoding went through without throwing.
        FAIL() << "NaN must not be written";
    } catch (const EncodingError& e) {
        EXPECT_EQ(e.codingPath(), "value");
    }
}

}  // namespace
