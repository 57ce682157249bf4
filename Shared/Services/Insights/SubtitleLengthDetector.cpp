/*
 * Sorts the subtitle measurements of the current listing into missing and short ones and writes at
 * most one card for each group. detect does the sorting, subtitleLengthCard fills the card, and
 * detail words it from the kind and the measurements alone, so the text can be built again from a
 * card's stored measurements.
 */
#include "Services/Insights/SubtitleLengthDetector.h"

namespace orv {

namespace {

Insight subtitleLengthCard(Insight::Kind kind, const QList<ListingCheck::Measurement>& measurements,
                           const InsightReviewInput& input) {
    // A kind other than subtitleHasRoom gets the missing-subtitle title and the problem severity.
    const bool hasRoom = kind == Insight::Kind::subtitleHasRoom;
    Insight card;
    card.rawKind = kind.rawValue();
    card.severity = hasRoom ? Insight::Severity::opportunity : Insight::Severity::problem;
    card.day = input.today;
    card.title = hasRoom ? QStringLiteral("Your subtitle is short")
                         : QStringLiteral("Your listing is missing a subtitle");
    card.detail = SubtitleLengthDetector::detail(kind, measurements);
    card.createdAt = input.now;
    card.listingMeasurements = measurements;
    return card;
}

}  // namespace

QList<Insight> SubtitleLengthDetector::detect(const InsightReviewInput& input) const {
    // Without a listing there is nothing to measure, which is not the same as a missing subtitle,
    // so no card is made.
    if (!input.listing) return {};
    QList<ListingCheck::Measurement> hasRoom;
    QList<ListingCheck::Measurement> missing;
    for (const auto& m : ListingCheck::measurements(*input.listing)) {
        if (m.field != ListingCheck::Measurement::Field::subtitleLength) continue;
        // A length of 0 is missing, 1 to 19 has room, and 20 or more falls through both tests.
        if (m.value == 0)
            missing.append(m);
        else if (m.value < enoughCharacters)
            hasRoom.append(m);
    }
    QList<Insight> cards;
    if (!hasRoom.isEmpty()) cards.append(subtitleLengthCard(Insight::Kind::subtitleHasRoom, hasRoom, input));
    if (!missing.isEmpty()) cards.append(subtitleLengthCard(Insight::Kind::subtitleMissing, missing, input));
    return cards;
}

QString SubtitleLengthDetector::detail(Insight::Kind kind,
                                       const QList<ListingCheck::Measurement>& measurements) {
    // The next step reads the first measurement, so an empty list has to leave here.
    if (measurements.isEmpty()) return QString();
    const QString language = ListingCheck::languageName(measurements.first().locale);
    if (kind == Insight::Kind::subtitleMissing) {
        const QString advice = QStringLiteral(
            "Add a short line about what the app does. Its words count in App Store search too.");
        if (measurements.size() == 1)
            return QStringLiteral("The ") + language + QStringLiteral(" listing has no subtitle. ") + advice;
        return QStringLiteral("These listings have no subtitle:\n") +
               ListingCheck::listingLines(measurements) + QStringLiteral("\n\n") + advice;
    }
    const QString advice =
        QStringLiteral("Use the rest for a benefit or search term the title doesn’t cover.");
    // One localisation gets a sentence, for example a length of 12 reads as 12 of its 30
    // characters; several get a list with the advice below it.
    if (measurements.size() == 1)
        return QStringLiteral("The ") + language + QStringLiteral(" subtitle uses ") +
               QString::number(measurements.first().value) + QStringLiteral(" of its ") +
               QString::number(limit) + QStringLiteral(" characters. ") + advice;
    return ListingCheck::usedLines(measurements, limit) + QStringLiteral("\n\n") + advice;
}

}  // namespace orv
