#pragma once
// The records of the AI wording check of a listing that are stored inside insights: a finding is one
// accepted judgment of one listing text (typos in a description, or a title or subtitle that could
// be stronger, with a suggested replacement). The insights file keeps them under "listingJudgments".
//
// JSON: Finding {"field", "locale", "key"} required and "platforms", "text", "typos", "problem",
// "suggestion" optional; Typo {"word", "fix"} required and "context" optional. A field text that
// names no field fails the finding.
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

namespace json {
class Object;
}

class ListingAICheck {
public:
    ListingAICheck() = delete;

    // The text is the case name.
    class Field : public TextEnum<Field> {
    public:
        enum Value { description, title, subtitle };
        static constexpr int count = subtitle + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"description", u"title", u"subtitle");
        constexpr Field() = default;
        constexpr Field(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = description;
    };

    struct Typo {
        QString word;  // as written in the text
        QString fix;
        std::optional<QString> context;  // the word with a few words each side, copied from the text

        bool operator==(const Typo&) const = default;
        static Typo fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    struct Finding {
        Field field;
        QString locale;
        QString key;  // identity of the judged text: field|locale lower-cased|digest of the text
        std::optional<QStringList> platforms;  // description findings
        std::optional<QString> text;           // title and subtitle findings: the judged text
        std::optional<QList<Typo>> typos;      // description findings, never empty
        std::optional<QString> problem;        // title and subtitle findings
        std::optional<QString> suggestion;     // title and subtitle findings

        bool operator==(const Finding&) const = default;
        static Finding fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };
};

}  // namespace orv
