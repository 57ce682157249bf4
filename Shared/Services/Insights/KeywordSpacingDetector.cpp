/*
 * Collects the spacing measurements of a listing that are above zero into one card. detect() picks
 * them and stores them on the card, and detail() words them: a list for several fields, a full
 * sentence for one. The single sentence depends on which spacing fault was measured.
 */
#include "Services/Insights/KeywordSpacingDetector.h"

namespace orv {

QList<Insight> KeywordSpacingDetector::detect(const InsightReviewInput& input) const {
    if (!input.listing) return {};
    QList<ListingCheck::Measurement> spaced;
    for (const auto& m : ListingCheck::measurements(*input.listing))
        if (m.field.isSpacing() && m.value > 0) spaced.append(m);
    // Stops here because detail() returns an empty text for an empty list, which would leave a
    // card with a title and no explanation.
    if (spaced.isEmpty()) return {};
    Insight card;
    card.rawKind = QStringLiteral("keywordSpaces");
    card.severity = Insight::Severity::problem;
    card.day = input.today;
    card.title = QStringLiteral("Your keywords include extra spaces");
    card.detail = detail(spaced);
    card.createdAt = input.now;
    card.listingMeasurements = spaced;
    return {card};
}

QString KeywordSpacingDetector::detail(const QList<ListingCheck::Measurement>& measurements) {
    if (measurements.isEmpty()) return QString();
    if (measurements.size() > 1)
        return ListingCheck::spacingLines(measurements) +
               QStringLiteral(
                   "\n\nSeparate keywords with commas alone. Every space counts against the 100 "
                   "characters.");
    const auto& m = measurements.first();
    const QString field = QStringLiteral("The ") + ListingCheck::languageName(m.locale) +
                          QStringLiteral(" keyword field") +
                          ListingCheck::platformQualifier(m, ListingCheck::showsPlatform(measurements));
    // This case gives no count: the advice is to change the separator, not to remove a number of
    // spaces.
    if (m.field == ListingCheck::Measurement::Field::spacesInsteadOfCommas)
        return field + QStringLiteral(
                           " separates its words with spaces. Use commas instead, with no spaces "
                           "around them.");
    // Keeps noun and pronoun in agreement: 1 gives "has 1 space next to commas. Removing it", 3
    // gives "has 3 spaces next to commas. Removing them".
    const bool one = m.value == 1;
    return field + QStringLiteral(" has ") + QString::number(m.value) +
           (one ? QStringLiteral(" space") : QStringLiteral(" spaces")) +
           QStringLiteral(" next to commas. Removing ") +
           (one ? QStringLiteral("it") : QStringLiteral("them")) +
           QStringLiteral(" frees space for more keywords.");
}

}  // namespace orv
