/*
 * Holds the rules for listing fields and for the records, targets, edits and changes that refer to
 * them. Field lookups are switches over one enum, and the reverse lookup from raw text walks the
 * same list of fields, so the two directions agree. Equality and hashing of targets and edits go
 * through one NFC text comparison. A source hands out its app info or a platform's version record
 * by field, and can be turned into a snapshot in a fixed platform order. The go-live functions
 * turn a list of changes into one user-facing sentence or two, the second building on the first.
 */
#include "Model/Listing/ListingFix.h"

#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

QString nfc(const QString& text) {
    return text.normalized(QString::NormalizationForm_C);
}

// The plain comparison comes first so that identical strings, the common case, skip both
// normalisations.
bool sameText(const QString& a, const QString& b) {
    return a == b || nfc(a) == nfc(b);
}

// Order counts: the same words in another order are not equal.
bool sameTexts(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!sameText(a[i], b[i])) return false;
    return true;
}

// The position in this list is the sort rank that platforms() uses, so reordering it reorders the
// versions in snapshots.
const QStringList& knownPlatforms() {
    static const QStringList order{QStringLiteral("IOS"), QStringLiteral("MAC_OS"), QStringLiteral("TV_OS"),
                                   QStringLiteral("VISION_OS")};
    return order;
}

}  // namespace

QString ListingFix::rawValue(Field field) {
    switch (field) {
        case Field::name:
            return QStringLiteral("name");
        case Field::subtitle:
            return QStringLiteral("subtitle");
        case Field::keywords:
            return QStringLiteral("keywords");
        case Field::promotionalText:
            return QStringLiteral("promotionalText");
        case Field::whatsNew:
            return QStringLiteral("whatsNew");
        case Field::description:
            return QStringLiteral("description");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new field is left out.
    return {};
}

// Searches through rawValue() instead of a second table, so a new field is found here once it has
// a raw text and stands in allFields(). The match is exact, letter case included.
std::optional<ListingFix::Field> ListingFix::fieldFromRawValue(const QString& raw) {
    for (Field field : allFields())
        if (rawValue(field) == raw) return field;
    return std::nullopt;
}

const QList<ListingFix::Field>& ListingFix::allFields() {
    static const QList<Field> fields{Field::name,     Field::subtitle,
                                     Field::keywords, Field::promotionalText,
                                     Field::whatsNew, Field::description};
    return fields;
}

QString ListingFix::title(Field field) {
    switch (field) {
        case Field::name:
            return QStringLiteral("Title");
        case Field::subtitle:
            return QStringLiteral("Subtitle");
        case Field::keywords:
            return QStringLiteral("Keywords");
        case Field::promotionalText:
            return QStringLiteral("Promotional Text");
        case Field::whatsNew:
            return QStringLiteral("What’s New");
        case Field::description:
            return QStringLiteral("Description");
    }
    return {};
}

int ListingFix::limit(Field field) {
    switch (field) {
        case Field::name:
        case Field::subtitle:
            return 30;
        case Field::keywords:
            return 100;
        case Field::promotionalText:
            return 170;
        case Field::whatsNew:
        case Field::description:
            return 4000;
    }
    // Not a real limit, only the result for a value outside the enum.
    return 0;
}

const QSet<QString>& ListingFix::editableStates() {
    static const QSet<QString> states{QStringLiteral("PREPARE_FOR_SUBMISSION"),
                                      QStringLiteral("DEVELOPER_REJECTED"), QStringLiteral("REJECTED"),
                                      QStringLiteral("METADATA_REJECTED"), QStringLiteral("INVALID_BINARY")};
    return states;
}

// Returns a reference into this localisation, so the result must not outlive it; calling this on a
// temporary and keeping the reference would leave it dangling.
const std::optional<QString>& ListingFix::Localization::text(Field field) const {
    switch (field) {
        case Field::name:
            return name;
        case Field::subtitle:
            return subtitle;
        case Field::keywords:
            return keywords;
        case Field::promotionalText:
            return promotionalText;
        case Field::whatsNew:
            return whatsNew;
        case Field::description:
            // Leaves the switch so that the last return serves the description and every path
            // returns a member, never a reference to a temporary.
            break;
    }
    return description;
}

// Gives a copy of the record, so changing the result does not change the source.
std::optional<ListingFix::Record> ListingFix::Source::versionRecord(const QString& platform) const {
    const auto found = versions.constFind(platform);
    if (found == versions.cend()) return std::nullopt;
    return *found;
}

std::optional<ListingFix::Record> ListingFix::Source::record(Field field,
                                                             const std::optional<QString>& platform) const {
    if (isAppInfoField(field)) return appInfo;
    // An absent platform looks up the key "", the same entry that holds versions without a
    // platform code.
    return versionRecord(platform.value_or(QString()));
}

std::optional<ListingFix::Localization> ListingFix::Source::localization(const QString& locale,
                                                                         const Record& record) {
    // The first match wins, so "de-de" finds an entry stored as "de-DE", and a later entry
    // differing only in letter case is never reached.
    for (const Localization& localization : record.localizations)
        if (localization.locale.compare(locale, Qt::CaseInsensitive) == 0) return localization;
    return std::nullopt;
}

QStringList ListingFix::Source::platforms() const {
    QStringList keys = versions.keys();
    const auto rank = [](const QString& key) {
        const qsizetype at = knownPlatforms().indexOf(key);
        // An unknown platform ranks one past the last known one: with four known codes, "IOS" gets
        // 0, "VISION_OS" gets 3 and any other key, "" included, gets 4.
        return at < 0 ? knownPlatforms().size() : at;
    };
    std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        const auto ra = rank(a), rb = rank(b);
        // Rank decides first and the text only breaks ties, which happen just among unknown keys:
        // "TV_OS", "", "IOS" and "ABC" come out as "IOS", "TV_OS", "", "ABC".
        if (ra != rb) return ra < rb;
        return a < b;
    });
    return keys;
}

// Splits each localisation by where its texts belong: name and subtitle go to the app info, the
// other four to the version texts. Without app info the first list simply stays empty.
ListingSnapshot ListingFix::Source::snapshot(const QDateTime& now) const {
    ListingSnapshot snapshot;
    snapshot.primaryLocale = primaryLocale;
    snapshot.fetchedAt = now;
    if (appInfo)
        for (const Localization& localization : appInfo->localizations) {
            ListingLocalization names;
            names.locale = localization.locale;
            names.name = localization.name;
            names.subtitle = localization.subtitle;
            snapshot.appInfo.append(names);
        }
    for (const QString& key : platforms()) {
        const Record& record = versions[key];
        ListingVersion version;
        // The platform key stands in for a missing version id. The same id is the key of the texts
        // below, so both must use version.id or the version would lose its texts.
        version.id = record.versionID.value_or(key);
        version.versionString = record.versionString;
        // The key "" means a version without a platform, so the platform is left unset instead of
        // being stored as an empty code.
        if (!key.isEmpty()) version.platform = key;
        snapshot.versions.append(version);
        ListingVersionText text;
        text.fetchedAt = now;
        for (const Localization& localization : record.localizations) {
            ListingLocalization texts;
            texts.locale = localization.locale;
            texts.description = localization.description;
            texts.keywords = localization.keywords;
            texts.promotionalText = localization.promotionalText;
            texts.whatsNew = localization.whatsNew;
            text.localizations.append(texts);
        }
        snapshot.texts.insert(version.id, text);
    }
    return snapshot;
}

bool ListingFix::Target::operator==(const Target& other) const {
    if (field != other.field || !sameText(locale, other.locale)) return false;
    // Absent and "" are different platforms here, so presence is compared before the texts; the
    // last line relies on both being present or both absent.
    if (platform.has_value() != other.platform.has_value()) return false;
    return !platform || sameText(*platform, *other.platform);
}

// Must stay in step with Target's equality: whatever compares equal has to hash equally, hence the
// NFC form of locale and platform. Letter case is kept, as it is in the comparison.
size_t qHash(const ListingFix::Target& target, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, ListingFix::rawValue(target.field));
    seed = combine(seed, nfc(target.locale));
    // Hashing the presence separately keeps an absent platform apart from a present "".
    seed = combine(seed, target.platform.has_value());
    if (target.platform) seed = combine(seed, nfc(*target.platform));
    return seed;
}

// Compares every member whatever the kind; the factory functions leave the ones a kind does not
// use empty, so these do not tell two such values apart.
bool ListingFix::Writing::operator==(const Writing& other) const {
    return kind == other.kind && sameText(fromLocale, other.fromLocale) && sameTexts(words, other.words) &&
           sameText(text, other.text);
}

// The common start of all the factories: members other than the kind and words keep their
// defaults, and each factory then fills in its own payload.
ListingFix::Edit ListingFix::Edit::make(Kind kind, const QStringList& words) {
    Edit edit;
    edit.kind = kind;
    edit.words = words;
    return edit;
}

ListingFix::Edit ListingFix::Edit::correct(const QList<ListingAICheck::Typo>& typos) {
    Edit edit = make(Kind::correct, {});
    edit.typos = typos;
    return edit;
}

ListingFix::Edit ListingFix::Edit::replace(const QString& text) {
    Edit edit = make(Kind::replace, {});
    edit.text = text;
    return edit;
}

ListingFix::Edit ListingFix::Edit::write(const Writing& writing) {
    Edit edit = make(Kind::write, {});
    edit.writing = writing;
    return edit;
}

ListingFix::Edit ListingFix::Edit::all(const QList<Edit>& edits) {
    Edit edit = make(Kind::all, {});
    edit.edits = edits;
    return edit;
}

bool ListingFix::Edit::operator==(const Edit& other) const {
    if (kind != other.kind) return false;
    // Only the payload that belongs to the kind is compared; a leftover value in another member
    // makes no difference.
    switch (kind) {
        case Kind::removeWords:
        case Kind::removeRepeats:
            return sameTexts(words, other.words);
        case Kind::correct:
            if (typos.size() != other.typos.size()) return false;
            for (qsizetype i = 0; i < typos.size(); ++i) {
                const auto& a = typos[i];
                const auto& b = other.typos[i];
                // The presence of the context is checked before its text, so the dereference
                // happens only when both sides have one.
                if (!sameText(a.word, b.word) || !sameText(a.fix, b.fix) ||
                    a.context.has_value() != b.context.has_value() ||
                    (a.context && !sameText(*a.context, *b.context)))
                    return false;
            }
            return true;
        case Kind::replace:
            return sameText(text, other.text);
        case Kind::write:
            return writing == other.writing;
        case Kind::all:
            // Compares the nested edits in order, calling this operator again for each pair.
            return edits == other.edits;
        case Kind::tidyKeywordSpaces:
            return true;
    }
    return false;
}

// German keywords for iOS give "keywords|IOS|de-de", and an English name gives "name||en-us". The
// platform's place stays even when empty, so the id always has three parts.
QString ListingFix::Change::id() const {
    return rawValue(target.field) + QLatin1Char('|') + target.platform.value_or(QString()) +
           QLatin1Char('|') + target.locale.toLower();
}

std::optional<QString> ListingFix::goLiveNote(const QList<Change>& changes, bool showsPlatform) {
    if (changes.isEmpty()) return std::nullopt;
    QStringList labels;
    bool namesOrSubtitles = false;
    for (const Change& change : changes) {
        if (isAppInfoField(change.target.field)) {
            // Title and subtitle changes belong to no version, so they add no label and only
            // choose the wording at the end.
            namesOrSubtitles = true;
            continue;
        }
        QString label;
        const bool platformShown =
            showsPlatform && change.target.platform && !change.target.platform->isEmpty();
        if (platformShown) {
            const QString name = AppStorePlatform::presentation(*change.target.platform).displayName;
            label = change.versionString ? name + QStringLiteral(" version ") + *change.versionString
                                         : QStringLiteral("your next ") + name + QStringLiteral(" version");
        } else {
            label = change.versionString ? QStringLiteral("version ") + *change.versionString
                                         : QStringLiteral("your next version");
        }
        // Several changes to one version should name it once: keywords and description both going
        // into version 2.1 yield a single "version 2.1".
        if (!labels.contains(label)) labels.append(label);
    }
    if (!namesOrSubtitles)
        return QStringLiteral("Changes will go into ") + joinedList(labels) +
               QStringLiteral(", which you’re preparing in App Store Connect.");
    // No labels at this point means that all changes were to titles or subtitles; the mixed case
    // needs both sentences.
    if (labels.isEmpty()) return QStringLiteral("Changes will go live with your next app update.");
    return QStringLiteral(
               "Title and subtitle changes will go live with your next app update. The rest go into ") +
           joinedList(labels) + QStringLiteral(" and go live when it’s released.");
}

std::optional<QString> ListingFix::goLiveNotes(const QList<Change>& changes, bool showsPlatform) {
    QList<Change> waiting;
    bool liveNow = false;
    bool any = false;
    for (const Change& change : changes) {
        // A change without a resource can only be copied, not saved, so it must not affect what is
        // said about going live.
        if (!change.resourceID) continue;
        any = true;
        if (change.goesLiveNow)
            liveNow = true;
        else
            waiting.append(change);
    }
    if (!any) return std::nullopt;
    const auto note = goLiveNote(waiting, showsPlatform);
    // With nothing live now the note alone is the answer, and it exists because at least one
    // change is waiting.
    if (!liveNow) return note;
    const QString promotional =
        QStringLiteral("Promotional text will update on the App Store without a new release.");
    // When all savable changes go live now, the waiting list is empty, goLiveNote() returns
    // nothing and only the promotional sentence remains.
    return note ? *note + u' ' + promotional : promotional;
}

}  // namespace orv
