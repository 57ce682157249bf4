/*
 * Checks an enum wrapper that ties each case to a text by position, using two small types. Shade's
 * texts go out through rawValue() and back through fromRawValue(), and the JSON coder is held to
 * the same texts. Twins carries a table with a repeated text, so it appears only in the death
 * test.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "platform/JsonCoding.h"
#include "platform/TextEnum.h"

using namespace orv;

namespace {

class Shade : public TextEnum<Shade> {
public:
    enum Value { light, dark, highContrast };
    // Taken from the last enumerator, so a case added after highContrast must change this too; the
    // texts below follow the enumerators' order.
    static constexpr int count = highContrast + 1;
    static constexpr auto kRawValues = enumTexts<count>(u"light", u"dark", u"HIGH_CONTRAST");

    constexpr Shade() = default;
    constexpr Shade(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value = light;
};

// A table whose texts come from rows, with a repeated text: a fault of the table.
struct Row {
    const char16_t* text;
};
constexpr std::array<Row, 2> kTwinRows = {{{u"same"}, {u"same"}}};

class Twins : public TextEnum<Twins> {
public:
    enum Value { first, second };
    static constexpr int count = second + 1;
    static constexpr auto kRawValues = enumTextsOf<count>(kTwinRows, &Row::text);

    constexpr Twins(Value value) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

private:
    Value m_value;
};

TEST(TextEnum, TextsReadBackExactly) {
    for (Shade shade : Shade::allCases()) EXPECT_EQ(Shade::fromRawValue(shade.rawValue()), shade);
    EXPECT_EQ(Shade(Shade::highContrast).rawValue(), "HIGH_CONTRAST");
    EXPECT_EQ(Shade::fromRawValue("dark"), Shade(Shade::dark));
    // Matching is exact: no case folding, no trimming, and the enumerator's own name highContrast
    // is not its text.
    for (const char* text : {"Dark", "dark ", "", "highContrast"})
        EXPECT_FALSE(Shade::fromRawValue(text)) << text;
    EXPECT_EQ(Shade::allCases(), (QList<Shade>{Shade::light, Shade::dark, Shade::highContrast}));
    EXPECT_EQ(QSet<Shade>({Shade::dark, Shade::dark, Shade::light}).size(), 2);
}

TEST(TextEnum, JsonFormIsTheTextAndAnUnknownTextFailsDecoding) {
    EXPECT_EQ(json::Coder<Shade>::encode(Shade::dark), QJsonValue("dark"));
    EXPECT_EQ(json::Coder<Shade>::decode(QJsonValue("light"), "shade"), Shade(Shade::light));
    try {
        json::Coder<Shade>::decode(QJsonValue("Dark"), "settings.shade");
        FAIL() << "decoded an unknown text";
    } catch (const json::DecodingError& error) {
        EXPECT_EQ(error.kind(), json::DecodingError::dataCorrupted);
        EXPECT_EQ(error.codingPath(), "settings.shade");
        EXPECT_TRUE(error.detail().contains("Cannot initialize Shade from invalid String value Dark"))
            << error.detail().toStdString();
    }
    EXPECT_THROW(json::Coder<Shade>::decode(QJsonValue(2), "shade"), json::DecodingError);
}

TEST(TextEnumDeathTest, ARepeatedTextIsAFaultOfTheTable) {
    // The table compiles; the process dies in the lookup, and the message counts cases from zero,
    // so the second one is case 1.
    EXPECT_DEATH(Twins::fromRawValue("same"), "Twins: case 1 has the text \"same\"");
}

}  // namespace
