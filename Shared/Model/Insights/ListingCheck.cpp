/*
 * Measures the texts of a store listing and turns the numbers into keyed records, lines for
 * display and a verdict on whether a text that is not live yet already repairs a finding. The live
 * walk and the draft walk run through the same two measuring helpers, so a measure taken on either
 * side gets the same key, and the verdict joins the two sides by that key. Word conflicts follow a
 * parallel path: words are normalised, then joined with locale and place into a key that can be
 * compared later. Apart from a constant platform list nothing is kept between calls, so the
 * functions need no particular call order.
 */
#include "Model/Insights/ListingCheck.h"

#include <QSet>
#include <algorithm>
#include <functional>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingText.h"
#include "platform/JsonCoding.h"
#include "platform/JsonRecord.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

ListingCheck::Measurement makeMeasurement(const std::optional<QString>& platform, const QString& locale,
                                          ListingCheck::Measurement::Field field, qint64 value) {
    return ListingCheck::Measurement{platform, locale, field, value};
}

// The keyword measures of one localisation of a version, in their fixed order.
void appendKeywordMeasures(QList<ListingCheck::Measurement>& out, const QString& platform,
                           const ListingLocalization& localization) {
    using Field = ListingCheck::Measurement::Field;
    // An absent keyword field is measured like an empty one. The three keyword measures are
    // therefore appended in either case, with value 0, and a missing field still has a key under
    // which a draft can be matched.
    const QString keywords = localization.keywords.value_or(QString());
    out.append(makeMeasurement(platform, localization.locale, Field::keywordLength,
                               ListingCheck::textLength(keywords)));
    out.append(makeMeasurement(platform, localization.locale, Field::spacesBesideCommas,
                               ListingCheck::spacesBesideCommas(keywords)));
    out.append(makeMeasurement(platform, localization.locale, Field::spacesInsteadOfCommas,
                               ListingCheck::spacesInsteadOfCommas(keywords)));
    // Unlike the keyword measures, an empty description leaves no entry at all. In a draft this
    // means the key is not found, and waitingFix then reports no fix for an insight that measured
    // the description.
    const qint64 description = ListingCheck::textLength(localization.description);
    if (description >= 1)
        out.append(makeMeasurement(platform, localization.locale, Field::descriptionLength, description));
}

// A localisation of the app information is makeMeasurement when it has a title or a subtitle.
std::optional<ListingCheck::Measurement> subtitleMeasurement(const ListingLocalization& localization) {
    // The title counts too, because a localisation with a title and no subtitle must still give a
    // measurement: its value 0 is how a missing subtitle shows up.
    const bool hasTitle = localization.name && !localization.name->isEmpty();
    const bool hasSubtitle = localization.subtitle && !localization.subtitle->isEmpty();
    if (!hasTitle && !hasSubtitle) return std::nullopt;
    // The platform stays absent instead of empty. waitingFix relies on this to tell app
    // information, which needs no version string, from the texts of a version.
    return makeMeasurement(std::nullopt, localization.locale,
                           ListingCheck::Measurement::Field::subtitleLength,
                           ListingCheck::textLength(localization.subtitle));
}

// At most five lines, then one that counts the rest.
QString measurementLines(
    const QList<ListingCheck::Measurement>& measurements,
    const std::function<QString(const ListingCheck::Measurement&, const QString& name)>& line) {
    if (measurements.isEmpty()) return QString();
    // Decided over the whole list, not just the five lines printed. If the sixth measurement is
    // the first one from a second platform, the five visible names already carry their platform.
    const bool shows = ListingCheck::showsPlatform(measurements);
    QStringList lines;
    for (qsizetype i = 0; i < measurements.size() && i < 5; ++i)
        lines.append(line(measurements[i], ListingCheck::listingName(measurements[i], shows)));
    // Six measurements give five lines and "- 1 more listing."; eight give five lines and "- 3
    // more listings."
    if (measurements.size() > 5) {
        const qsizetype more = measurements.size() - 5;
        lines.append(QStringLiteral("- ") + QString::number(more) +
                     (more == 1 ? QStringLiteral(" more listing.") : QStringLiteral(" more listings.")));
    }
    return lines.join(u'\n');
}

// One table serves both decoding and encoding, so the two directions cannot drift apart. The
// quoted names are the stored keys: changing one cuts the link to records already written under
// the old name.
constexpr json::RecordCodec conflictCodec{json::field("locale", &ListingCheck::Conflict::locale),
                                          json::field("word", &ListingCheck::Conflict::word),
                                          json::field("fields", &ListingCheck::Conflict::fields),
                                          json::field("source", &ListingCheck::Conflict::source)};

constexpr json::RecordCodec measurementCodec{json::field("platform", &ListingCheck::Measurement::platform),
                                             json::field("locale", &ListingCheck::Measurement::locale),
                                             json::field("field", &ListingCheck::Measurement::field),
                                             json::field("value", &ListingCheck::Measurement::value)};

}  // namespace

// ---- Conflict.Fields ----

bool ListingCheck::Conflict::Fields::needsKeywords() const {
    // The two kinds that compare keywords with the title or subtitle appear here and in
    // needsAppInfo, since both texts are needed to judge them. Each of the other kinds appears in
    // just one of the two lists; a new kind has to be added to at least one, or it would count as
    // needing nothing read.
    return m_value == keywords || m_value == wastedKeyword || m_value == keywordsTitle ||
           m_value == keywordsSubtitle;
}

bool ListingCheck::Conflict::Fields::needsAppInfo() const {
    return m_value == titleSubtitle || m_value == untranslatedSubtitle || m_value == untranslatedTitle ||
           m_value == keywordsTitle || m_value == keywordsSubtitle;
}

// ---- Conflict ----

QString ListingCheck::Conflict::key() const {
    // The stored word keeps its spelling and is normalised only for the key, so "Apps" and "app"
    // in the same locale and place share one key. For an untranslated text the whole text goes
    // through the same step.
    return conflictKey(locale, fields, normalizedWord(word));
}

ListingCheck::Conflict ListingCheck::Conflict::fromJson(const json::Object& object) {
    return conflictCodec.decode(object);
}

QJsonObject ListingCheck::Conflict::toJson() const {
    return conflictCodec.encode(*this);
}

// ---- Measurement ----

QString ListingCheck::Measurement::key() const {
    // The value is left out on purpose of the key's role: a live measurement and its draft differ
    // in value and must still meet under one key. An absent platform and an empty one give the
    // same prefix, so "|en-us|subtitleLength" starts with the separator.
    return platform.value_or(QString()) + u'|' + locale.toLower() + u'|' + field.rawValue();
}

ListingCheck::Measurement ListingCheck::Measurement::fromJson(const json::Object& object) {
    return measurementCodec.decode(object);
}

QJsonObject ListingCheck::Measurement::toJson() const {
    return measurementCodec.encode(*this);
}

// ---- WaitingFix ----

ListingCheck::WaitingFix ListingCheck::WaitingFix::fromJson(const json::Object& object) {
    return WaitingFix{object.get<QStringList>("versions")};
}

QJsonObject ListingCheck::WaitingFix::toJson() const {
    return json::ObjectBuilder().set("versions", versions);
}

// ---- rules ----

QString ListingCheck::normalizedWord(const QString& word) {
    QString result = ListingText::folded(word).toLower();
    // The test for "s" is case-sensitive and works because the text was lower-cased first: "APPS"
    // becomes "apps", has four characters and ends up as "app". The rule looks at spelling alone,
    // so "news" becomes "new"; the result is for comparing, not for display. What remains after
    // the cut cannot end in "s", so a second pass cuts nothing more.
    if (ListingText::characterCount(result) >= 4 && result.endsWith(u's') &&
        !result.endsWith(QStringLiteral("ss")))
        result.chop(1);
    return result;
}

ListingCheck::Field::Field(const std::optional<QString>& text) {
    for (const QString& word : words(text)) {
        const QString normalized = normalizedWord(word);
        // QMap::insert replaces an existing value, so without this check a later spelling would
        // overwrite the first and the word would be listed twice. For "Photo, photos" the order
        // holds "photo" once and its form stays "Photo".
        if (forms.contains(normalized)) continue;
        forms.insert(normalized, word);
        order.append(normalized);
    }
}

QStringList ListingCheck::words(const std::optional<QString>& text) {
    return text ? ListingText::words(*text) : QStringList();
}

QString ListingCheck::quotedList(const QStringList& words, int limit) {
    QStringList items;
    // A negative limit counts as 0, which leaves just the "more" item when there are words. With
    // six words and a limit of 4, four are quoted and the last item is "2 more"; an empty list
    // produces no items.
    const qsizetype taken = std::min<qsizetype>(std::max(limit, 0), words.size());
    for (qsizetype i = 0; i < taken; ++i) items.append(u'\u201C' + words[i] + u'\u201D');
    if (taken < words.size()) items.append(QStringLiteral("%1 more").arg(words.size() - taken));
    return joinedList(items);
}

QString ListingCheck::languageName(const QString& locale) {
    return ListingText::localeName(locale).value_or(locale);
}

const QStringList& ListingCheck::platformOrder() {
    static const QStringList order{QStringLiteral("IOS"), QStringLiteral("MAC_OS"), QStringLiteral("TV_OS"),
                                   QStringLiteral("VISION_OS")};
    return order;
}

bool ListingCheck::platformPrecedes(const ListingVersion& a, const ListingVersion& b,
                                    const QStringList& order) {
    const QString pa = a.platform.value_or(QString());
    const QString pb = b.platform.value_or(QString());
    const auto position = [&](const QString& platform) {
        const qsizetype at = order.indexOf(platform);
        // An unlisted platform gets the position just past the end. With the four standard codes
        // that is 4, behind VISION_OS at 3, and unlisted platforms tie there until their codes are
        // compared.
        return at < 0 ? order.size() : at;
    };
    const qsizetype positionA = position(pa);
    const qsizetype positionB = position(pb);
    if (positionA != positionB) return positionA < positionB;
    // Two versions of the same platform compare false in both directions, as std::stable_sort
    // requires of equal elements. The empty code sorts first among the unlisted ones.
    return pa < pb;
}

ListingCheck::VersionTexts ListingCheck::liveVersionTexts(const ListingSnapshot& listing) {
    const QSet<QString> live = ListingVersion::newestByPlatform(listing.versions);
    QList<ListingVersion> kept;
    for (const ListingVersion& version : listing.versions)
        if (live.contains(version.id)) kept.append(version);
    // The stable sort keeps versions that compare equal in the order the listing gave them, so the
    // result does not vary between runs.
    std::stable_sort(kept.begin(), kept.end(), [](const ListingVersion& a, const ListingVersion& b) {
        return platformPrecedes(a, b, platformOrder());
    });
    VersionTexts pairs;
    for (const ListingVersion& version : kept) {
        const auto text = listing.texts.constFind(version.id);
        // The choice of versions is already made at this point. A version whose texts were not
        // read drops out, and no other version takes its place.
        if (text != listing.texts.cend()) pairs.append({version, *text});
    }
    return pairs;
}

QList<ListingLocalization> ListingCheck::orderedLocalizations(const QList<ListingLocalization>& localizations,
                                                              const ListingSnapshot& listing,
                                                              const QString& versionID) {
    QList<ListingLocalization> ordered;
    // The listing's codes drive the loop, so a localisation whose locale is not among them is left
    // out, and a code without a localisation is passed over. If several localisations match one
    // code, the first is taken, and it keeps its own spelling of the locale.
    for (const QString& code : listing.locales(versionID)) {
        const auto match = std::find_if(localizations.begin(), localizations.end(), [&](const auto& l) {
            return l.locale.compare(code, Qt::CaseInsensitive) == 0;
        });
        if (match != localizations.end()) ordered.append(*match);
    }
    return ordered;
}

qint64 ListingCheck::textLength(const std::optional<QString>& text) {
    if (!text || ListingText::isBlank(*text)) return 0;
    return ListingText::characterCount(*text);
}

qint64 ListingCheck::spacesBesideCommas(const QString& keywords) {
    qint64 count = 0;
    // The loop header has no increment because the body moves the index: by one past another
    // character, or past a whole run of spaces.
    for (qsizetype i = 0; i < keywords.size();) {
        if (keywords[i] != u' ') {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < keywords.size() && keywords[i] == u' ') ++i;
        const bool afterComma = start > 0 && keywords[start - 1] == u',';
        const bool beforeComma = i < keywords.size() && keywords[i] == u',';
        // The full run counts if either end touches a comma, and it counts once even between two
        // commas. In "a, b ,c" the run at index 2 follows a comma and the run at index 4 precedes
        // one, giving 2; "a,  b" also gives 2, from a single run.
        if (afterComma || beforeComma) count += i - start;
    }
    return count;
}

qint64 ListingCheck::spacesInsteadOfCommas(const QString& keywords) {
    const QString trimmed = ListingText::trimmed(keywords);
    // One comma anywhere makes this measure 0, while spacesBesideCommas needs a comma to count
    // anything. The two spacing measures of one field are therefore never both above 0.
    if (trimmed.isEmpty() || trimmed.contains(u',')) return 0;
    // Empty parts are skipped so that doubled spaces do not add words: "photo  editor" has two
    // parts and gives 1. A single word gives 0.
    return trimmed.split(u' ', Qt::SkipEmptyParts).size() - 1;
}

QList<ListingCheck::Measurement> ListingCheck::measurements(const ListingSnapshot& listing) {
    QList<Measurement> out;
    for (const ListingLocalization& localization : listing.appInfo)
        if (const auto subtitle = subtitleMeasurement(localization)) out.append(*subtitle);
    for (const auto& [version, text] : liveVersionTexts(listing)) {
        // A version without a platform gets the empty code, not an absent platform, so its
        // measurements still count as belonging to a version. drafts does the same, which keeps
        // the keys equal.
        const QString platform = version.platform.value_or(QString());
        for (const ListingLocalization& localization :
             orderedLocalizations(text.localizations, listing, version.id))
            appendKeywordMeasures(out, platform, localization);
    }
    return out;
}

QMap<QString, ListingCheck::Draft> ListingCheck::drafts(const ListingSnapshot& listing) {
    // The result is looked up by key, so the locales need no ordering here as they do in
    // measurements. If two texts yield the same key, the later insert wins.
    QMap<QString, Draft> drafts;
    if (listing.pendingAppInfo)
        for (const ListingLocalization& localization : *listing.pendingAppInfo)
            if (const auto subtitle = subtitleMeasurement(localization))
                drafts.insert(subtitle->key(), Draft{subtitle->value, std::nullopt});

    // Per platform the newest version that is neither live nor closed: the texts it will bring.
    QMap<QString, ListingVersion> newest;
    for (const ListingVersion& version : listing.versions) {
        // A version without a state is skipped too, because nothing tells whether it is still to
        // come.
        if (!version.state || ListingVersion::releasedStates().contains(*version.state)) continue;
        const QString platform = version.platform.value_or(QString());
        const auto held = newest.constFind(platform);
        if (held == newest.cend() || version.isNewer(*held)) newest.insert(platform, version);
    }
    for (auto it = newest.cbegin(); it != newest.cend(); ++it) {
        const auto text = listing.texts.constFind(it->id);
        // The newest version was picked before its texts were looked up. If they were not read,
        // the platform has no drafts, even when an older waiting version has texts.
        if (text == listing.texts.cend()) continue;
        for (const ListingLocalization& localization : text->localizations) {
            QList<Measurement> measures;
            appendKeywordMeasures(measures, it.key(), localization);
            for (const Measurement& m : measures) drafts.insert(m.key(), Draft{m.value, it->versionString});
        }
    }
    return drafts;
}

bool ListingCheck::showsPlatform(const QList<Measurement>& measurements) {
    QSet<QString> platforms;
    for (const Measurement& m : measurements)
        if (m.platform && !m.platform->isEmpty()) platforms.insert(*m.platform);
    // The set counts distinct codes, so five IOS locales are one platform and names stay short. A
    // single MAC_OS listing does name its platform, and measurements with no code do not influence
    // the answer.
    return platforms.size() >= 2 || (platforms.size() == 1 && !platforms.contains(QStringLiteral("IOS")));
}

QString ListingCheck::platformQualifier(const Measurement& measurement, bool showsPlatform) {
    if (!showsPlatform || !measurement.platform || measurement.platform->isEmpty()) return QString();
    return QStringLiteral(" on ") + AppStorePlatform::presentation(*measurement.platform).displayName;
}

QString ListingCheck::listingName(const Measurement& measurement, bool showsPlatform) {
    return languageName(measurement.locale) + platformQualifier(measurement, showsPlatform);
}

QString ListingCheck::listingLines(const QList<Measurement>& measurements) {
    return measurementLines(measurements,
                            [](const Measurement&, const QString& name) { return "- " + name; });
}

QString ListingCheck::usedLines(const QList<Measurement>& measurements, int limit) {
    return measurementLines(measurements, [limit](const Measurement& m, const QString& name) {
        return "- " + name + ": " + QString::number(m.value) + " of " + QString::number(limit) +
               " characters used.";
    });
}

QString ListingCheck::characterLines(const QList<Measurement>& measurements) {
    return measurementLines(measurements, [](const Measurement& m, const QString& name) {
        return "- " + name + ": " + QString::number(m.value) + " characters.";
    });
}

QString ListingCheck::spacingLines(const QList<Measurement>& measurements) {
    return measurementLines(measurements, [](const Measurement& m, const QString& name) {
        // Here the value is a number of gaps between words, not of spaces beside commas, so the
        // line leaves it out.
        if (m.field == Measurement::Field::spacesInsteadOfCommas)
            return "- " + name + ": spaces instead of commas.";
        return "- " + name + ": " + QString::number(m.value) + (m.value == 1 ? " space" : " spaces") +
               " next to commas.";
    });
}

QString ListingCheck::conflictKey(const QString& locale, Conflict::Fields fields,
                                  const QString& normalizedWord) {
    // Conflict::key and legacyTitleSubtitleKeys both build their keys here, which is what makes
    // them comparable. A word passed in its written form would give a key that differs from the
    // one for the same word normalised.
    return locale.toLower() + u'|' + fields.rawValue() + u'|' + normalizedWord;
}

std::set<QString> ListingCheck::legacyTitleSubtitleKeys(const QList<Insight>& insights,
                                                        const QMap<QString, QString>& reviewedAppInfoTexts) {
    std::set<QString> words;
    for (const Insight& insight : insights) {
        // Insights that recorded their conflicts are skipped, since those can supply their own
        // keys.
        if (insight.rawKind != QLatin1String("subtitleRepeatsTitle") || insight.listingConflicts) continue;
        for (const QString& word : insight.subject.value_or(QString()).split(u',', Qt::SkipEmptyParts))
            words.insert(word);
    }
    std::set<QString> keys;
    if (words.empty()) return keys;
    for (auto it = reviewedAppInfoTexts.begin(); it != reviewedAppInfoTexts.end(); ++it) {
        const QStringList parts = it.value().split(u'|');
        // Empty parts are kept by this split, so "photo editor|" still has two parts; its subtitle
        // words are then empty and no key results. A text with no separator or more than one is
        // passed over.
        if (parts.size() != 2) continue;
        const QStringList titleWords = parts[0].split(u' ', Qt::SkipEmptyParts);
        const QStringList subtitleWords = parts[1].split(u' ', Qt::SkipEmptyParts);
        // With the word "photo" and the text "photo editor|photo tools" under de-DE, the key is
        // "de-de|titleSubtitle|photo". "editor" would give none, as the subtitle lacks it. Whole
        // words are compared, not parts of them.
        for (const QString& word : words)
            if (titleWords.contains(word) && subtitleWords.contains(word))
                keys.insert(conflictKey(it.key(), Conflict::Fields::titleSubtitle, word));
    }
    return keys;
}

std::optional<ListingCheck::WaitingFix> ListingCheck::waitingFix(const Insight& insight,
                                                                 const QMap<QString, Draft>& drafts) {
    // Without this check an insight with nothing measured would pass the loop untouched and return
    // a fix with no versions, which stands for a fix waiting in the app information.
    if (!insight.listingMeasurements || insight.listingMeasurements->isEmpty()) return std::nullopt;
    const QString kind = insight.rawKind;
    WaitingFix fix;
    for (const Measurement& measurement : *insight.listingMeasurements) {
        const auto draft = drafts.constFind(measurement.key());
        if (draft == drafts.cend()) return std::nullopt;
        const qint64 m = measurement.value;
        const qint64 d = draft->value;
        bool fixes = false;
        if (measurement.field.isSpacing()) {
            // For keywordSpaces the draft must have no such spaces left: 3 live and 1 in the draft
            // is not a fix. For other kinds spacing merely must not get worse, so the same pair
            // passes.
            fixes = kind == QLatin1String("keywordSpaces") ? d == 0 : d <= m;
        } else {
            // A length must first be no shorter than the live one. The conditions below can only
            // tighten this, and a measurement whose field is not the one its kind is about needs
            // nothing more.
            fixes = d >= m;
            const auto field = measurement.field;
            // With 60 characters live, a draft of 89 is longer but still within the range that
            // blocks a fix, while 90 passes. The subtitle works the same way with 19 and 20, and a
            // description passes from 300, provided it is not shorter than the live one.
            if (kind == QLatin1String("keywordFieldHasRoom") && field == Measurement::Field::keywordLength)
                fixes = fixes && !(d >= 1 && d <= 89);
            else if (kind == QLatin1String("keywordsMissing") && field == Measurement::Field::keywordLength)
                fixes = fixes && d >= 1;
            else if (kind == QLatin1String("subtitleHasRoom") && field == Measurement::Field::subtitleLength)
                fixes = fixes && !(d >= 1 && d <= 19);
            else if (kind == QLatin1String("subtitleMissing") && field == Measurement::Field::subtitleLength)
                fixes = fixes && d >= 1;
            else if (kind == QLatin1String("descriptionShort") &&
                     field == Measurement::Field::descriptionLength)
                fixes = fixes && d >= 300;
        }
        // A single unfixed measurement discards the whole result, including versions already
        // collected.
        if (!fixes) return std::nullopt;
        if (measurement.platform) {
            if (!draft->versionString) return std::nullopt;
            // The measures of one version repeat its version string, so it is added once, in order
            // of first appearance. Versions of two platforms that share a string also become one
            // entry.
            if (!fix.versions.contains(*draft->versionString)) fix.versions.append(*draft->versionString);
        }
    }
    return fix;
}

}  // namespace orv
