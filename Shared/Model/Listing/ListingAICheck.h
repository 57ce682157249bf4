#pragma once
// The records of the AI wording check of a listing that are stored inside insights: a finding is one
// accepted judgment of one listing text (typos in a description, or a title or subtitle that could
// be stronger, with a suggested replacement). The insights file keeps them under "listingJudgments".
//
// JSON: Finding {"field", "locale", "key"} required and "platforms", "text", "typos", "problem",
// "suggestion" optional; Typo {"word", "fix"} required and "context" optional. A field text that
// names no field fails the finding.
//
// Besides the records, the part of the check that needs no AI: picking the listing texts not judged
// yet, cutting them into batches, writing the prompt of one batch, and validating the AI tool's
// answer into findings; and the insight cards made from the findings. All of it is pure and safe on
// any thread. (The functions that read listing texts or make cards are defined beside the listing
// checks and the insight record, in Model/Insights.)
//
// The answer is outside input: it is read only up to maxAnswerBytes, maxEntries entries and
// maxTypos typos per entry; a word is searched for literally, never made into a pattern; and every
// accepted value must match the listing text it judges.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "Model/Listing/ListingSnapshot.h"
#include "platform/Error.h"
#include "platform/TextEnum.h"

namespace orv {

namespace json {
class Object;
}
struct Insight;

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

    // A wording problem of a title or subtitle, as the answer names it (matched exactly).
    class Problem : public TextEnum<Problem> {
    public:
        enum Value { unclear, lateWords, restatesTitle, feature, vague };
        static constexpr int count = vague + 1;
        static constexpr auto kRawValues =
            enumTexts<count>(u"unclear", u"lateWords", u"restatesTitle", u"feature", u"vague");
        constexpr Problem() = default;
        constexpr Problem(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // unclear and lateWords for titles, the other three for subtitles.
        bool isAllowed(Field field) const;
        // The phrase of the card texts: "doesn’t say what the app does", ... For any other code, or
        // none: "could say more about the app".
        static QString phrase(const std::optional<QString>& rawProblem);

    private:
        Value m_value = unclear;
    };

    // One listing text sent for judging. Not stored.
    struct Item {
        QString id;  // d1, t1, s1, ... within one listing's unjudged texts; empty until numbered
        Field field;
        QString locale;                    // as the listing stores it
        QString text;                      // trimmed
        QStringList platforms;             // descriptions: the platforms whose live version carries this text
        std::optional<QString> companion;  // a title's subtitle, a subtitle's title
        bool operator==(const Item&) const = default;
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

    // What one answer judged: the findings and the keys of every text the answer covered, both in
    // item order.
    struct Parse {
        QList<Finding> findings;
        QStringList judged;
        bool operator==(const Parse&) const = default;
    };

    // An answer that cannot be read: not JSON between its braces, or too long.
    class AnswerError : public Error {
    public:
        explicit AnswerError(const QString& detail);
    };

    static constexpr qsizetype maxAnswerBytes = 1024 * 1024;
    static constexpr qsizetype maxEntries = 200;
    static constexpr qsizetype maxTypos = 20;
    // The longest title or subtitle suggestion, in characters.
    static constexpr int suggestionLimit = 30;
    // The longest description excerpt the prompt gives as context, in characters.
    static constexpr int excerptLimit = 1500;

    // ---- choosing and sending texts ----

    // field | locale lower-cased | first 8 bytes of the SHA-256 of the text's UTF-8, in hex.
    static QString key(Field field, const QString& locale, const QString& text);
    // The item with the id its field's next count gives (d1, d2, t1, ...); counts start at 0.
    static Item numbered(Item item, std::map<Field::Value, int>& counters);
    // The titles and subtitles of the live app information, then the distinct descriptions of the live
    // versions, less those whose key is judged; numbered in that order.
    static QList<Item> unjudgedItems(const ListingSnapshot& listing, const std::set<QString>& judged);
    // Consecutive items whose texts hold at most `maxCharacters` characters together; a longer item
    // forms a batch of its own. Nothing is cut or dropped.
    static QList<QList<Item>> batches(const QList<Item>& items, qsizetype maxCharacters);
    // The first excerptLimit characters of the primary locale's live description (else the first
    // other one); nothing without a description.
    static std::optional<QString> appDescription(const ListingSnapshot& listing);
    // The paragraph that follows the opening sentence of every prompt about the listing: the
    // instructions, knowledge and tools are not to be shared.
    static const QString& setupNotice();
    // The prompt of one batch. Listing texts stand between the prompt's own quotes (one-line values)
    // and fences as data, as PromptText quotes them.
    static QString prompt(const QString& appName, const std::optional<QString>& description,
                          const QList<Item>& items);

    // ---- reading the answer ----

    // The JSON object from the answer's first "{" to its last "}", its "items" read against the
    // batch. Nothing when there are no such braces or no "items" array of objects; AnswerError when
    // the text between them is not JSON or the answer is longer than maxAnswerBytes.
    static std::optional<Parse> parseFindings(const QString& answer, const QList<Item>& items);
    // One entry checked against its item; nothing when it holds no acceptable judgment.
    static std::optional<Finding> finding(const Item& item, const QJsonObject& entry);
    // Whether `word` stands in `text` as a whole word: found exactly (letter case included), with no
    // letter or number right before or after it.
    static bool containsWord(const QString& word, const QString& text);
    // Where `word` stands in `text` as such a whole word, left to right without overlap; none for an
    // empty word.
    static QList<qsizetype> wholeWordPositions(const QString& word, const QString& text);

    // ---- cards ----

    // Up to three cards, in this order: descriptionTypos, titleCouldBeStronger,
    // subtitleCouldBeStronger, each holding its field's findings in the given order.
    static QList<Insight> insights(const QList<Finding>& findings, const QString& day, const QDateTime& now);
    // The kinds insights() raises, as their texts, in that order: the check stands beside the detectors
    // as the one source of these kinds of the insight catalogue.
    static QStringList cardKinds();
    // The card title of a kind (its raw text) for these findings.
    static QString title(const QString& kind, const QList<Finding>& findings);
    static QString typosDetail(const QList<Finding>& findings);
    static QString strongerDetail(const QString& kind, const QList<Finding>& findings);
    // A stored card of one of the three kinds with these findings in place of its own, and its title and
    // detail written again for them; every other field kept.
    static Insight updating(const Insight& insight, const QList<Finding>& findings);
};

}  // namespace orv
