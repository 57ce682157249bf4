#pragma once
// The vocabulary of every listing change the application proposes, reviews or saves: this field, in
// this language, on this platform, the text before and the text after. What the listing editor and
// the fix sheet edit against, as read straight from App Store Connect: the app-info texts and one
// version's texts per platform, each with the identifier of the App Store Connect localisation
// resource that holds it; the wishes about it (requests and their edits); and the text changes the
// user may send back. Value records; the rules are pure and never fail.
//
// Texts compare as Unicode: a target's locale and platform, and the texts inside edits, compare and
// hash in NFC, so a composed and a decomposed "é" name one target.
//
// The functions that name languages or read the listing checks' choice of versions (labels,
// clipboard text, a source made from a stored snapshot) are defined beside those checks, in
// Model/Insights (ListingFixTexts.cpp), which build on this folder.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Listing/ListingAICheck.h"
#include "Model/Listing/ListingLocalization.h"
#include "Model/Listing/ListingSnapshot.h"

namespace orv {

struct ListingFix {
    ListingFix() = delete;

    // The six listing fields, in this order; each one's raw text is App Store Connect's attribute name.
    enum class Field { name, subtitle, keywords, promotionalText, whatsNew, description };
    static QString rawValue(Field field);
    // Exact raw text; none for any other text ("title" is none).
    static std::optional<Field> fieldFromRawValue(const QString& raw);
    static const QList<Field>& allFields();
    // "Title", "Subtitle", "Keywords", "Promotional Text", "What’s New", "Description".
    static QString title(Field field);
    // The most characters (grapheme clusters) App Store Connect accepts: 30, 30, 100, 170, 4000, 4000.
    static int limit(Field field);
    // Name and subtitle live on app-info localisations, the other four on version localisations.
    static bool isAppInfoField(Field field) { return field == Field::name || field == Field::subtitle; }
    // What's New and the description are edited as multi-line text.
    static bool isLongText(Field field) { return field == Field::whatsNew || field == Field::description; }

    // The states in which a version or an app info accepts text changes.
    static const QSet<QString>& editableStates();

    // The texts of one language as read from App Store Connect, with the App Store Connect
    // localisation resource that holds it.
    struct Localization : ListingLocalization {
        std::optional<QString> resourceID;

        bool operator==(const Localization&) const = default;
        // The field's text (absent when empty or not read).
        const std::optional<QString>& text(Field field) const;
    };

    // One editable record: the app info, or one version of one platform.
    struct Record {
        bool editable = false;
        // Absent for the app info.
        std::optional<QString> versionID;
        std::optional<QString> versionString;
        QList<Localization> localizations;
        bool isLive = false;

        bool operator==(const Record&) const = default;
    };

    struct Source {
        QString appName;
        QString primaryLocale;
        std::optional<Record> appInfo;
        // Platform code ("" for versions without one) -> that platform's record.
        QMap<QString, Record> versions;

        bool operator==(const Source&) const = default;

        // The entry of `versions` for exactly that key.
        std::optional<Record> versionRecord(const QString& platform) const;
        // The app info for name and subtitle (platform ignored); else the version record of the
        // platform, an absent platform meaning "".
        std::optional<Record> record(Field field, const std::optional<QString>& platform) const;
        // The first localisation whose locale equals `locale` without regard to case.
        static std::optional<Localization> localization(const QString& locale, const Record& record);
        // The keys of `versions`: "IOS", "MAC_OS", "TV_OS", "VISION_OS" first in that order, the
        // others after them in ascending order.
        QStringList platforms() const;

        // A read-only source from a stored snapshot: nothing editable, no resource ids.
        static Source fromSnapshot(const ListingSnapshot& snapshot, const QString& appName);
        // A snapshot the listing checks can read (empty app id, read `now`).
        ListingSnapshot snapshot(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    };

    struct Target {
        Field field = Field::name;
        QString locale;
        // Absent for name and subtitle; "" names the version record without a platform.
        std::optional<QString> platform;

        // Field, NFC locale (letter case counts), and platform (both absent, or equal in NFC).
        bool operator==(const Target& other) const;
        // "Keywords — German (Germany)", with " on Mac" when platforms are shown.
        QString label(bool showsPlatform) const;
    };

    // What the AI assistant is asked to write.
    struct Writing {
        enum class Kind { translate, avoidTitleWords, translation, fill, expand };
        Kind kind = Kind::fill;
        QString fromLocale;  // translate, translation
        QStringList words;   // avoidTitleWords
        QString text;        // translation

        static Writing translate(const QString& fromLocale) { return {Kind::translate, fromLocale, {}, {}}; }
        static Writing avoidTitleWords(const QStringList& words) {
            return {Kind::avoidTitleWords, {}, words, {}};
        }
        static Writing translation(const QString& fromLocale, const QString& text) {
            return {Kind::translation, fromLocale, {}, text};
        }
        static Writing fill() { return {Kind::fill, {}, {}, {}}; }
        static Writing expand() { return {Kind::expand, {}, {}, {}}; }
        bool operator==(const Writing& other) const;
    };

    // What a request asks for.
    struct Edit {
        enum class Kind { removeWords, removeRepeats, correct, replace, write, all, tidyKeywordSpaces };
        Kind kind = Kind::replace;
        QStringList words;                  // removeWords, removeRepeats
        QList<ListingAICheck::Typo> typos;  // correct
        QString text;                       // replace
        Writing writing;                    // write
        QList<Edit> edits;                  // all

        static Edit removeWords(const QStringList& words) { return make(Kind::removeWords, words); }
        static Edit removeRepeats(const QStringList& words) { return make(Kind::removeRepeats, words); }
        static Edit correct(const QList<ListingAICheck::Typo>& typos);
        static Edit replace(const QString& text);
        static Edit write(const Writing& writing);
        static Edit all(const QList<Edit>& edits);
        static Edit tidyKeywordSpaces() { return make(Kind::tidyKeywordSpaces, {}); }
        bool isWrite() const { return kind == Kind::write; }
        // Same case with equal payloads (texts in NFC).
        bool operator==(const Edit& other) const;

    private:
        static Edit make(Kind kind, const QStringList& words);
    };

    // One wish about one target, before it is worked out against the listing.
    struct Request {
        Target target;
        Edit edit;
        bool operator==(const Request&) const = default;
    };

    // One text change the user may apply.
    struct Change {
        Target target;
        QString before;
        QString after;
        // Absent when the change can only be copied.
        std::optional<QString> resourceID;
        std::optional<QString> versionString;
        // Promotional text written to the live version shows without a release.
        bool goesLiveNow = false;

        // Field attribute name, "|", the platform (nothing when absent), "|", the locale in lower case.
        QString id() const;
        bool operator==(const Change&) const = default;
    };

    // What the user is told about when the changes of one save go live; none without changes.
    static std::optional<QString> goLiveNote(const QList<Change>& changes, bool showsPlatform);
    // The note of the savable changes that do not go live now, and the promotional-text sentence
    // when one does; none when no change has a resource.
    static std::optional<QString> goLiveNotes(const QList<Change>& changes, bool showsPlatform);
    // One change: its new text; more: "label:\ntext" blocks separated by an empty line.
    static QString clipboardText(const QList<Change>& changes, bool showsPlatform);
};

// Hashes the field, the NFC locale, and whether a platform is present followed by it.
size_t qHash(const ListingFix::Target& target, size_t seed = 0);

}  // namespace orv
