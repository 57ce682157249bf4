/*
 * Words the Insights tab's confirmations and messages from the cards, count or filter passed in,
 * and translates between report offers, cadences and card kinds. It returns texts and values only;
 * clearing cards and deleting reports is left to the caller, so the wording here has to match what
 * the caller then does.
 */
#include "app/Models/Insights/InsightActionTexts.h"

namespace orv {

namespace {

// A new report kind has to be added here as well as in reportKind, or clearing its card would not
// mention that the report is deleted.
bool isReport(const Insight& card) {
    const Insight::Kind kind = card.kind();
    return kind == Insight::Kind::weeklyReport || kind == Insight::Kind::monthlyReport ||
           kind == Insight::Kind::annualReport;
}

}  // namespace

QString InsightActionTexts::clearAllMessage(qsizetype count, const Insight::Filter& filter) {
    const QString number = QString::number(count);
    switch (filter.which()) {
        case Insight::Filter::Case::all:
            return count == 1 ? QStringLiteral("Clear this insight?")
                              : QStringLiteral("Clear all ") + number + QStringLiteral(" insights?");
        case Insight::Filter::Case::problems:
            return count == 1 ? QStringLiteral("Clear this problem insight?")
                              : QStringLiteral("Clear the ") + number + QStringLiteral(" problem insights?");
        case Insight::Filter::Case::category:
            break;
    }
    // Category names are mostly plural nouns ("Reports", "Ratings"), which read badly in front of
    // "insights": the category is named as its pill shows it, after the count.
    const QString in = QStringLiteral(" in ") + filter.title() + u'?';
    return count == 1 ? QStringLiteral("Clear this insight") + in
                      : QStringLiteral("Clear the ") + number + QStringLiteral(" insights") + in;
}

QString InsightActionTexts::clearAllInformative(const QList<Insight>& cards) {
    // An empty list takes the plural wording.
    const bool one = cards.size() == 1;
    const bool error = std::any_of(cards.begin(), cards.end(), [](const Insight& c) { return c.isError(); });
    const bool report = std::any_of(cards.begin(), cards.end(), isReport);
    QString text =
        one ? QStringLiteral("It\u2019ll be dismissed.") : QStringLiteral("They\u2019ll be dismissed.");
    // A single error card in the list is enough to drop the promise that the cards won't come
    // back, because an error card can be raised again. Two ratings cards and one error card
    // therefore get the "new error" sentence for all three.
    if (error)
        text += QStringLiteral(" A new error can appear if the problem happens again after it clears.");
    else
        text +=
            one ? QStringLiteral(" It won\u2019t come back.") : QStringLiteral(" They won\u2019t come back.");
    // Added after either ending above, so a list holding both errors and reports gets both
    // warnings.
    if (report)
        text += one ? QStringLiteral(" Its report will be deleted.")
                    : QStringLiteral(" Any reports among them will be deleted.");
    return text;
}

std::optional<QString> InsightActionTexts::deleteReportMessage(const Insight& card) {
    const std::optional<ReportCadence> cadence = card.kind().reportCadence();
    // The card's kind decides, not its subject, so a kind without a cadence has no delete
    // question.
    if (!cadence) return std::nullopt;
    switch (ReportCadence::Value(*cadence)) {
        case ReportCadence::weekly:
            return QStringLiteral("Delete this weekly report?");
        case ReportCadence::monthly:
            return QStringLiteral("Delete this monthly report?");
        case ReportCadence::annual:
            return QStringLiteral("Delete this annual report?");
    }
    // Reached only by a value outside the three cadences; it gives no message instead of a wrong
    // one.
    return std::nullopt;
}

QString InsightActionTexts::deleteReportInformative() {
    return QStringLiteral(
        "It\u2019ll be dismissed and its report deleted. You won\u2019t be able to read it again.");
}

QString InsightActionTexts::hiddenKindInformative(const QString& kindTitle) {
    return QStringLiteral("You can turn \u201c") + kindTitle +
           QStringLiteral("\u201d back on in Settings \u203a Insights.");
}

QString InsightActionTexts::reportFailedMessage() {
    return QStringLiteral("Couldn\u2019t make the report");
}

QString InsightActionTexts::noPeriodInformative() {
    return QStringLiteral(
        "There isn\u2019t enough data for the latest complete period yet. Try again after your data "
        "refreshes.");
}

std::optional<ReportCadence> InsightActionTexts::offerCadence(const Insight& offer) {
    // The subject is optional, so it is checked before it is read; a text that is no cadence's raw
    // value also gives nothing.
    if (!offer.subject) return std::nullopt;
    return ReportCadence::fromRawValue(*offer.subject);
}

Insight::Kind InsightActionTexts::reportKind(ReportCadence cadence) {
    switch (ReportCadence::Value(cadence)) {
        case ReportCadence::weekly:
            return Insight::Kind::weeklyReport;
        case ReportCadence::monthly:
            return Insight::Kind::monthlyReport;
        case ReportCadence::annual:
            return Insight::Kind::annualReport;
    }
    // Weekly stands in for a value outside the enum, so the function returns a kind on every path.
    return Insight::Kind::weeklyReport;
}

}  // namespace orv
