/*
 * Finds keyword fields and subtitles that are empty or leave much of their room unused, and words
 * the cards about them. A detector serves the one field in m_field, whose bounds, card kinds and
 * texts come from its row in kFields. detect sorts that field's measurements into empty and short
 * ones and hands each group that has entries to lengthCard, so several listings share a card.
 * detail goes from a card kind back to the row through rowOf, and so needs no detector instance.
 */
#include "Services/Insights/FieldLengthDetector.h"

#include <array>

namespace orv {

namespace {

using Field = FieldLengthDetector::Field;
using Kind = Insight::Kind;
using Measurement = ListingCheck::Measurement;

// Everything that differs between the fields, in the order of Field.
struct FieldRow {
    Field field;
    Measurement::Field measured;
    Kind::Value roomKind;
    Kind::Value missingKind;
    // Goes into the detail text; whether a field counts as short depends on enoughCharacters.
    int limit;
    // A field of this many characters or more raises nothing.
    qint64 enoughCharacters;
    // Whether a listing is named with its platform where the listings span several.
    bool namesPlatform;
    // Plain UTF-16 literals can sit in a constexpr table; text() makes a QString of them when a
    // card is written.
    const char16_t* roomTitle;
    const char16_t* missingTitle;
    const char16_t* noun;         // "The German (Germany) <noun> uses 40 of its 100 characters."
    const char16_t* missingWord;  // "The German (Germany) listing has no <missingWord>."
    const char16_t* missingAdvice;
    const char16_t* roomAdvice;
    const char16_t* roomAdviceForEach;  // after the lines of several listings
};

// Keywords count as short from 1 to 89 characters, the subtitle from 1 to 19.
constexpr std::array<FieldRow, 2> kFields = {{
    {Field::keywords, Measurement::Field::keywordLength, Kind::keywordFieldHasRoom, Kind::keywordsMissing,
     100, 90, true, u"Your keyword field is short", u"Your listing is missing keywords", u"keyword field",
     u"keywords", u"Add some so more searches can find the app.",
     u"Fill the rest with search terms your listing doesn\u2019t use yet.",
     u"Fill the rest of each with search terms your listing doesn\u2019t use yet."},
    {Field::subtitle, Measurement::Field::subtitleLength, Kind::subtitleHasRoom, Kind::subtitleMissing, 30,
     20, false, u"Your subtitle is short", u"Your listing is missing a subtitle", u"subtitle", u"subtitle",
     u"Add a short line about what the app does. Its words count in App Store search too.",
     u"Use the rest for a benefit or search term the title doesn\u2019t cover.",
     u"Use the rest for a benefit or search term the title doesn\u2019t cover."},
}};

// detect and kinds use m_field directly as an index, so a misplaced row would give a detector the
// other field's bounds and texts. A new Field value needs a row at its own position.
constexpr bool fieldsInOrder() {
    for (size_t i = 0; i < kFields.size(); ++i)
        if (size_t(kFields[i].field) != i) return false;
    return true;
}
static_assert(fieldsInOrder(), "one row per field, in the order of Field");

// Null means that the kind belongs to no row, which detail answers with an empty text. A kind may
// stand in one row only, as the first match wins.
const FieldRow* rowOf(Kind kind) {
    for (const FieldRow& row : kFields)
        if (kind == row.roomKind || kind == row.missingKind) return &row;
    return nullptr;
}

QString text(const char16_t* text) {
    return QString::fromUtf16(text);
}

Insight lengthCard(const FieldRow& row, bool hasRoom, const QList<Measurement>& measurements,
                   const InsightReviewInput& input) {
    const Kind kind = hasRoom ? row.roomKind : row.missingKind;
    Insight card;
    card.rawKind = kind.rawValue();
    card.severity = hasRoom ? Insight::Severity::opportunity : Insight::Severity::problem;
    card.day = input.today;
    card.title = text(hasRoom ? row.roomTitle : row.missingTitle);
    card.detail = FieldLengthDetector::detail(kind, measurements);
    card.createdAt = input.now;
    card.listingMeasurements = measurements;
    return card;
}

}  // namespace

QList<Insight> FieldLengthDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    const FieldRow& row = kFields[size_t(m_field)];
    QList<Measurement> hasRoom;
    QList<Measurement> missing;
    for (const auto& m : ListingCheck::measurements(*input.listing)) {
        if (m.field != row.measured) continue;
        // Zero is tested first because it would also pass the test for a short field.
        if (m.value == 0)
            missing.append(m);
        else if (m.value < row.enoughCharacters)
            hasRoom.append(m);
    }
    QList<Insight> cards;
    // Short and empty listings can occur together, which gives two cards, the one about room
    // first.
    if (!hasRoom.isEmpty()) cards.append(lengthCard(row, true, hasRoom, input));
    if (!missing.isEmpty()) cards.append(lengthCard(row, false, missing, input));
    return cards;
}

QList<Insight::Kind> FieldLengthDetector::kinds() const {
    const FieldRow& row = kFields[size_t(m_field)];
    return {row.roomKind, row.missingKind};
}

QString FieldLengthDetector::detail(Insight::Kind kind, const QList<Measurement>& measurements) {
    const FieldRow* row = rowOf(kind);
    if (!row || measurements.isEmpty()) return QString();
    const Measurement& first = measurements.first();
    // Used only in the sentences about a single listing.
    const QString qualifier =
        row->namesPlatform ? ListingCheck::platformQualifier(first, ListingCheck::showsPlatform(measurements))
                           : QString();
    const QString single = QStringLiteral("The ") + ListingCheck::languageName(first.locale);
    if (kind == row->missingKind) {
        if (measurements.size() == 1)
            return single + QStringLiteral(" listing") + qualifier + QStringLiteral(" has no ") +
                   text(row->missingWord) + QStringLiteral(". ") + text(row->missingAdvice);
        return QStringLiteral("These listings have no ") + text(row->missingWord) + QStringLiteral(":\n") +
               ListingCheck::listingLines(measurements) + QStringLiteral("\n\n") + text(row->missingAdvice);
    }
    // One subtitle of 12 characters gives "subtitle uses 12 of its 30 characters." and the advice;
    // several listings give their lines, a blank line and the advice once.
    if (measurements.size() == 1)
        return single + u' ' + text(row->noun) + qualifier + QStringLiteral(" uses ") +
               QString::number(first.value) + QStringLiteral(" of its ") + QString::number(row->limit) +
               QStringLiteral(" characters. ") + text(row->roomAdvice);
    return ListingCheck::usedLines(measurements, row->limit) + QStringLiteral("\n\n") +
           text(row->roomAdviceForEach);
}

}  // namespace orv
