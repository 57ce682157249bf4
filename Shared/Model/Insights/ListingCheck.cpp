#include "Model/Insights/ListingCheck.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <QTextBoundaryFinder>

#include "Model/Insights/Insight.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

icu::UnicodeString toIcu(const QString& text) {
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

// Case and diacritic folding without a locale: decompose, drop the non-spacing marks, fold case.
QString folded(const QString& word) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return word.toCaseFolded();
    const icu::UnicodeString decomposed = nfd->normalize(toIcu(word), status);
    if (U_FAILURE(status)) return word.toCaseFolded();
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
        i += U16_LENGTH(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    return U_FAILURE(status) ? fromIcu(bare) : fromIcu(composed);
}

}  // namespace

// ---- Conflict.Fields ----

bool ListingCheck::Conflict::Fields::needsKeywords() const {
    return m_value == keywords || m_value == wastedKeyword || m_value == keywordsTitle ||
           m_value == keywordsSubtitle;
}

bool ListingCheck::Conflict::Fields::needsAppInfo() const {
    return m_value == titleSubtitle || m_value == untranslatedSubtitle || m_value == untranslatedTitle ||
           m_value == keywordsTitle || m_value == keywordsSubtitle;
}

// ---- Conflict ----

QString ListingCheck::Conflict::key() const {
    return conflictKey(locale, fields, normalizedWord(word));
}

ListingCheck::Conflict ListingCheck::Conflict::fromJson(const json::Object& object) {
    Conflict conflict;
    conflict.locale = object.get<QString>("locale");
    conflict.word = object.get<QString>("word");
    conflict.fields = object.get<Fields>("fields");
    conflict.source = object.getOptional<QString>("source");
    return conflict;
}

QJsonObject ListingCheck::Conflict::toJson() const {
    return json::ObjectBuilder()
        .set("locale", locale)
        .set("word", word)
        .set("fields", fields)
        .set("source", source);
}

// ---- Measurement ----

QString ListingCheck::Measurement::key() const {
    return platform.value_or(QString()) + u'|' + locale.toLower() + u'|' + field.rawValue();
}

ListingCheck::Measurement ListingCheck::Measurement::fromJson(const json::Object& object) {
    Measurement measurement;
    measurement.platform = object.getOptional<QString>("platform");
    measurement.locale = object.get<QString>("locale");
    measurement.field = object.get<Field>("field");
    measurement.value = object.get<qint64>("value");
    return measurement;
}

QJsonObject ListingCheck::Measurement::toJson() const {
    return json::ObjectBuilder()
        .set("platform", platform)
        .set("locale", locale)
        .set("field", field)
        .set("value", value);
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
    QString result = folded(word).toLower();
    if (graphemeCount(result) >= 4 && result.endsWith(u's') && !result.endsWith(QStringLiteral("ss")))
        result.chop(1);
    return result;
}

QString ListingCheck::conflictKey(const QString& locale, Conflict::Fields fields,
                                  const QString& normalizedWord) {
    return locale.toLower() + u'|' + fields.rawValue() + u'|' + normalizedWord;
}

std::set<QString> ListingCheck::legacyTitleSubtitleKeys(const QList<Insight>& insights,
                                                        const QMap<QString, QString>& reviewedAppInfoTexts) {
    std::set<QString> words;
    for (const Insight& insight : insights) {
        if (insight.rawKind != QLatin1String("subtitleRepeatsTitle") || insight.listingConflicts) continue;
        for (const QString& word : insight.subject.value_or(QString()).split(u',', Qt::SkipEmptyParts))
            words.insert(word);
    }
    std::set<QString> keys;
    if (words.empty()) return keys;
    for (auto it = reviewedAppInfoTexts.begin(); it != reviewedAppInfoTexts.end(); ++it) {
        const QStringList parts = it.value().split(u'|');
        if (parts.size() != 2) continue;
        const QStringList titleWords = parts[0].split(u' ', Qt::SkipEmptyParts);
        const QStringList subtitleWords = parts[1].split(u' ', Qt::SkipEmptyParts);
        for (const QString& word : words)
            if (titleWords.contains(word) && subtitleWords.contains(word))
                keys.insert(conflictKey(it.key(), Conflict::Fields::titleSubtitle, word));
    }
    return keys;
}

std::optional<ListingCheck::WaitingFix> ListingCheck::waitingFix(const Insight& insight,
                                                                 const QMap<QString, Draft>& drafts) {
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
            fixes = kind == QLatin1String("keywordSpaces") ? d == 0 : d <= m;
        } else {
            fixes = d >= m;
            const auto field = measurement.field;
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
        if (!fixes) return std::nullopt;
        if (measurement.platform) {
            if (!draft->versionString) return std::nullopt;
            if (!fix.versions.contains(*draft->versionString)) fix.versions.append(*draft->versionString);
        }
    }
    return fix;
}

}  // namespace orv
