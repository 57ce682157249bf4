#pragma once
// What the listing checks find and remember. A word conflict is a word that wastes space or reads
// badly where it sits in one locale (a keyword used twice, a title word repeated in the subtitle, an
// untranslated title); a measurement is a number measured on one text of one locale (keyword
// length, spaces around commas, subtitle and description length). Findings travel inside insights
// and are stored with them in the app's insights file; between reviews the insights file remembers
// them under their keys so a finding is told once and retires itself when the listing is fixed.
//
// Stored JSON inside insights: Conflict {"locale", "word", "fields", "source"?}, Measurement
// {"platform"?, "locale", "field", "value"}, WaitingFix {"versions"}. A raw text that names no case
// fails the record. Keys are plain texts joined with "|", no escaping:
//   conflict key     locale lower-cased | fields | normalised word       de-de|keywords|foto
//   measurement key  platform (may be empty) | locale lower-cased | field     IOS|en-us|keywordLength
//
// The word rules: a word is a run of letters and numbers; words compare in their normalised form.
// The listing checks read the live texts only: the app information in effect and, per platform, the
// newest live version whose texts were read, iOS first, each version's locales in the listing's
// order (primary locale first).
//
// Everything here is pure and safe on any thread.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "Model/Listing/ListingSnapshot.h"
#include "platform/TextEnum.h"

namespace orv {

namespace json {
class Object;
}
struct Insight;

class ListingCheck {
public:
    ListingCheck() = delete;

    struct Conflict {
        // Where the word conflicts.
        // The text is the case name.
        class Fields : public TextEnum<Fields> {
        public:
            enum Value {
                keywords,              // keyword used more than once in the keyword field
                keywordsTitle,         // keyword already in the title
                keywordsSubtitle,      // keyword already in the subtitle
                titleSubtitle,         // title word repeated in the subtitle
                wastedKeyword,         // keyword on the list of words that do not help search
                untranslatedSubtitle,  // subtitle equal to the primary language's
                untranslatedTitle,     // title equal to the primary language's
            };
            static constexpr int count = untranslatedTitle + 1;
            static constexpr auto kRawValues =
                enumTexts<count>(u"keywords", u"keywordsTitle", u"keywordsSubtitle", u"titleSubtitle",
                                 u"wastedKeyword", u"untranslatedSubtitle", u"untranslatedTitle");
            constexpr Fields() = default;
            constexpr Fields(Value value) : m_value(value) {}
            constexpr operator Value() const { return m_value; }

            // Which part of the listing must have been read before such a conflict can be judged gone.
            bool needsKeywords() const;
            bool needsAppInfo() const;

        private:
            Value m_value = keywords;
        };

        QString locale;  // as the listing gives it, not lower-cased
        QString word;    // as written; for the untranslated checks the whole untranslated text
        Fields fields;
        std::optional<QString> source;  // untranslated checks: the primary-language locale

        bool operator==(const Conflict&) const = default;
        // The conflict key.
        QString key() const;

        static Conflict fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    struct Measurement {
        // The text is the case name.
        class Field : public TextEnum<Field> {
        public:
            enum Value {
                keywordLength,
                spacesBesideCommas,
                spacesInsteadOfCommas,
                subtitleLength,
                descriptionLength
            };
            static constexpr int count = descriptionLength + 1;
            static constexpr auto kRawValues =
                enumTexts<count>(u"keywordLength", u"spacesBesideCommas", u"spacesInsteadOfCommas",
                                 u"subtitleLength", u"descriptionLength");
            constexpr Field() = default;
            constexpr Field(Value value) : m_value(value) {}
            constexpr operator Value() const { return m_value; }

            // Spacing gets worse as it grows; lengths get worse as they shrink.
            bool isSpacing() const {
                return m_value == spacesBesideCommas || m_value == spacesInsteadOfCommas;
            }

        private:
            Value m_value = keywordLength;
        };

        // Platform code of the measured version ("" for a version without one); absent for the
        // app-information texts (title, subtitle), which belong to no version.
        std::optional<QString> platform;
        QString locale;
        Field field;
        qint64 value = 0;

        bool operator==(const Measurement&) const = default;
        // The measurement key.
        QString key() const;

        static Measurement fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    // The versions, not live yet, whose texts already fix every measurement of an insight; empty
    // when the fix waits only in the app information being prepared.
    struct WaitingFix {
        QStringList versions;

        bool operator==(const WaitingFix&) const = default;
        static WaitingFix fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    // A measurement taken on a text that is not live yet. Not stored.
    struct Draft {
        qint64 value = 0;
        std::optional<QString> versionString;  // absent for the app information being prepared
        bool operator==(const Draft&) const = default;
    };

    // What one review read of the listing, so remembered conflicts can be judged. Not stored.
    struct ConflictReading {
        bool keywordsRead = false;  // every live version's texts were loaded
        bool appInfoRead = false;   // the live app information has at least one localisation
        std::set<QString> holding;  // conflict keys present in the listing as read
        QDateTime readAt;           // the latest of the listing's read times
        bool operator==(const ConflictReading&) const = default;
    };

    // The words of one listing text: the distinct normalised words in order of first occurrence,
    // each with the spelling that first produced it.
    struct Field {
        QStringList order;
        QMap<QString, QString> forms;  // normalised word -> as first written

        Field() = default;
        explicit Field(const std::optional<QString>& text);
        bool operator==(const Field&) const = default;
    };

    // ---- words ----

    // The words of a text (see ListingText::words); none for no text.
    static QStringList words(const std::optional<QString>& text);
    // The form under which listing words are compared: folded for case and diacritics (no locale),
    // lower-cased, and a plural "s" dropped from words of four or more characters not ending in
    // "ss". "Apps" -> "app", "Café" -> "cafe"; "Bus", "iOS" and "class" keep their "s".
    static QString normalizedWord(const QString& word);
    // The caller passes the word already normalised.
    static QString conflictKey(const QString& locale, Conflict::Fields fields, const QString& normalizedWord);

    // The first `limit` words in curly quotes, then "<n> more" for the rest, joined as a list:
    // “a”, “b”, “c”, “d” and 2 more.
    static QString quotedList(const QStringList& words, int limit);
    // The US-English name of a locale code ("German (Germany)"), the code itself when none is known.
    static QString languageName(const QString& locale);

    // ---- live versions and their locales ----

    // "IOS", "MAC_OS", "TV_OS", "VISION_OS": the order platforms are listed in.
    static const QStringList& platformOrder();
    // By the platform's place in `order` (unlisted ones after, by code; no platform is the empty code).
    static bool platformPrecedes(const ListingVersion& a, const ListingVersion& b, const QStringList& order);
    using VersionTexts = QList<std::pair<ListingVersion, ListingVersionText>>;
    // The newest live version of each platform, by platform order, each with its read texts; versions
    // whose texts were not read are left out.
    static VersionTexts liveVersionTexts(const ListingSnapshot& listing);
    // `localizations` in the listing's locale order for the version (primary locale, the version's
    // own, the app information's); each locale once, compared without regard to case.
    static QList<ListingLocalization> orderedLocalizations(const QList<ListingLocalization>& localizations,
                                                           const ListingSnapshot& listing,
                                                           const QString& versionID);

    // ---- measurements ----

    // Characters of the text as stored (a trailing space counts); 0 when absent or blank.
    static qint64 textLength(const std::optional<QString>& text);
    // Spaces (U+0020 only) in runs that touch a comma: "a, b ,c" has 2.
    static qint64 spacesBesideCommas(const QString& keywords);
    // In a field without commas, the words separated by spaces minus one: "photo editor filters" 2.
    static qint64 spacesInsteadOfCommas(const QString& keywords);
    // Subtitle lengths of the app information (a localisation with a title or subtitle), then per
    // live version and locale: keyword length, spaces beside commas, spaces instead of commas, and the
    // description length when there is a description.
    static QList<Measurement> measurements(const ListingSnapshot& listing);
    // The same measures taken on the texts not live yet (the app information being prepared, and per
    // platform the newest version still in preparation or review), by measurement key.
    static QMap<QString, Draft> drafts(const ListingSnapshot& listing);

    // ---- naming measured listings in texts ----

    // Whether the measurements name their platforms: two or more, or one other than "IOS".
    static bool showsPlatform(const QList<Measurement>& measurements);
    // " on Mac" when platforms are shown and the measurement has one; else empty.
    static QString platformQualifier(const Measurement& measurement, bool showsPlatform);
    // "German (Germany)", or "German (Germany) on Mac" when platforms are shown.
    static QString listingName(const Measurement& measurement, bool showsPlatform);
    // One line per measurement, at most five, then "- <n> more listing(s)."; lines joined by "\n".
    static QString listingLines(const QList<Measurement>& measurements);  // "- <name>"
    static QString usedLines(const QList<Measurement>& measurements,
                             int limit);  // "...: 12 of 30 characters used."
    static QString characterLines(const QList<Measurement>& measurements);  // "...: 120 characters."
    static QString spacingLines(const QList<Measurement>& measurements);    // "...: 2 spaces next to commas."

    // Conflict keys for subtitle-repeats-title insights written before conflicts were recorded,
    // which carry their words only in the subject (split at ","): a word gives the key
    // <locale>|titleSubtitle|<word> for every reviewed app-information fingerprint
    // ("title words|subtitle words", already normalised) whose title and subtitle both hold it.
    static std::set<QString> legacyTitleSubtitleKeys(const QList<Insight>& insights,
                                                     const QMap<QString, QString>& reviewedAppInfoTexts);

    // Whether drafts keyed by measurement key already fix every measurement of the insight, and in
    // which versions; nothing when the insight has no measurements, one has no draft, a draft does
    // not fix it, or a version's draft lacks its version string.
    static std::optional<WaitingFix> waitingFix(const Insight& insight, const QMap<QString, Draft>& drafts);
};

}  // namespace orv
