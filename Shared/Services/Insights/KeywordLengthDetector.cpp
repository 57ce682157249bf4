/*
 * Sorts a listing's keyword-length measurements into empty and under-filled fields and turns a
 * group that has members into one card. detect() does the sorting, the local card builder fills in
 * what both kinds have in common, and detail() writes the text from the kind and the measurements
 * alone. Since detail() is static and reads no review input, a card's text can be built again from
 * the measurements the card carries.
 */
#include "Services/Insights/KeywordLengthDetector.h"

namespace orv {

namespace {

Insight keywordLengthCard(Insight::Kind kind, const QList<ListingCheck::Measurement>& measurements,
                          const InsightReviewInput& input) {
    // The kind also sets the rank: a short field is an opportunity, an empty one a problem. A kind
    // other than keywordFieldHasRoom takes the missing-keywords title, so callers pass one of the
    // two.
    const bool hasRoom = kind == Insight::Kind::keywordFieldHasRoom;
    Insight card;
    card.rawKind = kind.rawValue();
    card.severity = hasRoom ? Insight::Severity::opportunity : Insight::Severity::problem;
    card.day = input.today;
    card.title = hasRoom ? QStringLiteral("Your keyword field is short")
                         : QStringLiteral("Your listing is missing keywords");
    card.detail = KeywordLengthDetector::detail(kind, measurements);
    card.createdAt = input.now;
    card.listingMeasurements = measurements;
    return card;
}

}  // namespace

QList<Insight> KeywordLengthDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    QList<ListingCheck::Measurement> hasRoom;
    QList<ListingCheck::Measurement> missing;
    for (const auto& m : ListingCheck::measurements(*input.listing)) {
        if (m.field != ListingCheck::Measurement::Field::keywordLength) continue;
        // Zero is tested first because it is also below fullCharacters. A value of 0 goes to
        // missing, 1 and 89 go to hasRoom, and 90 goes to neither list.
        if (m.value == 0)
            missing.append(m);
        else if (m.value < fullCharacters)
            hasRoom.append(m);
    }
    QList<Insight> cards;
    if (!hasRoom.isEmpty())
        cards.append(keywordLengthCard(Insight::Kind::keywordFieldHasRoom, hasRoom, input));
    if (!missing.isEmpty()) cards.append(keywordLengthCard(Insight::Kind::keywordsMissing, missing, input));
    return cards;
}

QString KeywordLengthDetector::detail(Insight::Kind kind,
                                      const QList<ListingCheck::Measurement>& measurements) {
    if (measurements.isEmpty()) return QString();
    // Decided once from the whole list, so the single-listing sentences below follow the same
    // answer for the platform qualifier.
    const bool shows = ListingCheck::showsPlatform(measurements);
    if (kind == Insight::Kind::keywordsMissing) {
        if (measurements.size() == 1) {
            const auto& m = measurements.first();
            return QStringLiteral("The ") + ListingCheck::languageName(m.locale) +
                   QStringLiteral(" listing") + ListingCheck::platformQualifier(m, shows) +
                   QStringLiteral(" has no keywords. Add some so more searches can find the app.");
        }
        return QStringLiteral("These listings have no keywords:\n") +
               ListingCheck::listingLines(measurements) +
               QStringLiteral("\n\nAdd some so more searches can find the app.");
    }
    if (measurements.size() == 1) {
        const auto& m = measurements.first();
        return QStringLiteral("The ") + ListingCheck::languageName(m.locale) +
               QStringLiteral(" keyword field") + ListingCheck::platformQualifier(m, shows) +
               QStringLiteral(" uses ") + QString::number(m.value) + QStringLiteral(" of its ") +
               QString::number(limit) +
               QStringLiteral(" characters. Fill the rest with search terms your listing doesn’t use yet.");
    }
    return ListingCheck::usedLines(measurements, limit) +
           QStringLiteral("\n\nFill the rest of each with search terms your listing doesn’t use yet.");
}

}  // namespace orv
