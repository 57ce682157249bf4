/*
 * Filters the listing's measurements down to descriptions under the limit and puts them all on a
 * single opportunity card. The same filtered list feeds both the card's detail text and its stored
 * measurements, so the two agree. Without a listing, or with no short description, the result is
 * empty.
 */
#include "Services/Insights/DescriptionLengthDetector.h"

namespace orv {

QList<Insight> DescriptionLengthDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    QList<ListingCheck::Measurement> shortOnes;
    // The comparison is strict: a description of 299 characters is kept, one of 300 is not.
    for (const auto& m : ListingCheck::measurements(*input.listing))
        if (m.field == ListingCheck::Measurement::Field::descriptionLength && m.value < enoughCharacters)
            shortOnes.append(m);
    if (shortOnes.isEmpty()) return {};
    Insight card;
    card.rawKind = QStringLiteral("descriptionShort");
    card.severity = Insight::Severity::opportunity;
    card.day = input.today;
    card.title = QStringLiteral("Your description is short");
    card.detail = detail(shortOnes);
    card.createdAt = input.now;
    card.listingMeasurements = shortOnes;
    return {card};
}

// One measurement gives a sentence naming its language and length; several give one block of lines
// from ListingCheck followed by shared advice.
QString DescriptionLengthDetector::detail(const QList<ListingCheck::Measurement>& measurements) {
    if (measurements.isEmpty()) return QString();
    if (measurements.size() == 1) {
        const auto& m = measurements.first();
        return QStringLiteral("The ") + ListingCheck::languageName(m.locale) +
               QStringLiteral(" description") +
               ListingCheck::platformQualifier(m, ListingCheck::showsPlatform(measurements)) +
               QStringLiteral(" is ") + QString::number(m.value) +
               QStringLiteral(
                   " characters long. Use it to explain what the app does and why it’s worth "
                   "downloading.");
    }
    return ListingCheck::characterLines(measurements) +
           QStringLiteral(
               "\n\nUse each description to explain what the app does and why it’s worth downloading.");
}

}  // namespace orv
