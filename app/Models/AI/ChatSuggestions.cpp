/*
 * Chooses the chat's ready-made questions through a chain of tests and returns them as a plain
 * list. forContext() looks first for an app, then for data, then at the surface, and passes an
 * overview, a graph or a missing surface on to the matching builder before it cuts the list to
 * kLimit. A graph takes its second and third question from the column. forInsight() is a separate
 * path: it reads the row of the insight's kind and picks one of two wordings. Nothing is kept
 * between calls, so the same input and locale give the same questions.
 */
#include "app/Models/AI/ChatSuggestions.h"

#include <QLocale>

namespace orv {

namespace {

// Applied by forContext() alone; the builders return their lists uncut when called directly. The
// longest lists here hold exactly five, so a sixth question put at the end of one of them would
// never reach the empty chat.
constexpr int kLimit = 5;

// Used twice by forContext(): for the listing surface, and for an app without data on whatever
// surface. The questions must therefore make sense without a single day of figures.
QStringList listingQuestions() {
    return {QStringLiteral("Evaluate my App Store listing"),
            QStringLiteral("Are there any keyword overlaps?"),
            QStringLiteral("How could I improve my title and subtitle?"),
            QStringLiteral("Does my description make a strong case for downloading?"),
            QStringLiteral("How does my listing compare with my competitors\u2019?")};
}

// Gives the singular. overview() makes the plural by adding "s", so a word added here has to form
// its plural that way: "week" becomes "weeks".
QString unitWord(TimelineMode mode) {
    switch (mode) {
        case TimelineMode::weekly:
            return QStringLiteral("week");
        case TimelineMode::monthly:
            return QStringLiteral("month");
        case TimelineMode::yearly:
            return QStringLiteral("year");
        case TimelineMode::byEvent:
            return QStringLiteral("period");
        case TimelineMode::daily:
            return QStringLiteral("day");
    }
    // Reached only by a value outside the cases above. The switch has no default label, so a
    // compiler can warn when a new mode has no word of its own.
    return QStringLiteral("period");
}

// The second and third question of a graph of the column.
std::pair<QString, QString> columnQuestions(const GraphableColumn& column) {
    // Shared by the three rate metrics below: tap-through, page conversion and conversion rate.
    const QString healthy = QStringLiteral("Is this rate healthy for an app like mine?");
    // A column that carries a metric is answered by its key; the switch on the column's case
    // further down serves the others.
    if (const std::optional<MetricKey> key = column.metric()) {
        switch (MetricKey::Value(*key)) {
            case MetricKey::impressions:
            case MetricKey::uniqueImpressions:
            case MetricKey::pageViews:
                // The title stands in the middle of a sentence, so it is lowercased whole: a title
                // "Page Views" would give "What's driving the trend in page views?".
                // QString::toLower() doesn't depend on the user's locale, which suits the fixed
                // English text.
                return {QStringLiteral("What\u2019s driving the trend in ") + column.cardTitle().toLower() +
                            QStringLiteral("?"),
                        QStringLiteral("Was there a sharp increase, and where did it come from?")};
            case MetricKey::imprToPageView:
                return {QStringLiteral("Why did Tap-Through Rate change?"), healthy};
            case MetricKey::totalDownloads:
            case MetricKey::firstTimeDownloads:
            case MetricKey::redownloads:
                return {QStringLiteral("Why did downloads fall?"),
                        QStringLiteral("What\u2019s driving download growth here?")};
            case MetricKey::pageViewToDownload:
                return {QStringLiteral("Why did page conversion rate change?"), healthy};
            case MetricKey::conversionRate:
                return {QStringLiteral("Why did conversion rate change?"), healthy};
            case MetricKey::revenue:
                return {QStringLiteral("Why was there a sales dip?"),
                        QStringLiteral("Which products bring in the most revenue?")};
            case MetricKey::proceeds:
                return {QStringLiteral("Why did proceeds change?"),
                        QStringLiteral("Is Apple\u2019s share of my sales changing?")};
            case MetricKey::refunds:
            case MetricKey::refundedSales:
                return {QStringLiteral("Why did refunds change?"),
                        QStringLiteral("Did a release or price change bring more refunds?")};
        }
    }
    using C = GraphableColumn::Case;
    // Also without a default label. A column case added to the enum needs a pair here, because
    // graph() puts both strings into its list without testing whether they are empty.
    switch (column.columnCase()) {
        case C::metric:
            // Metric columns with a known key have already returned above, so this case only
            // completes the switch and leads to the empty pair at the end.
            break;
        case C::revenuePerDownload:
            return {QStringLiteral("What has an install been worth over time?"),
                    QStringLiteral("Is this changing because of sales or download volume?")};
        case C::activeSubs:
            return {QStringLiteral("Is subscriber growth accelerating or slowing?"),
                    QStringLiteral("When did subscriptions start to flatten?")};
        case C::paidSubs:
            return {QStringLiteral("Is the paid base growing, or just the trials?"),
                    QStringLiteral("When did paid subscriptions start to flatten?")};
        case C::freeTrials:
            return {QStringLiteral("How many trials are converting to paid?"),
                    QStringLiteral("Did a group of free trials start or end here?")};
        case C::retentionRate:
            return {QStringLiteral("Why did retention change?"),
                    QStringLiteral("Which subscription keeps its subscribers best?")};
        case C::introConversionRate:
            return {QStringLiteral("Why did trial conversion change?"),
                    QStringLiteral("Which countries convert trials best?")};
        case C::payingUsersPerDay:
            return {QStringLiteral("Why did paying users change?"),
                    QStringLiteral("How does this track with sales?")};
        case C::ratingCount:
            return {QStringLiteral("How fast is my rating count growing?"),
                    QStringLiteral("Did any release move the ratings?")};
        case C::newRatings:
        case C::ratingsPerThousand:
            return {QStringLiteral("Is my rating prompt still working?"),
                    QStringLiteral("Did a release change how many ratings I earn?")};
        case C::crashes:
        case C::crashRate:
        case C::crashingDevicesPerDay:
            return {QStringLiteral("Did any release change my crash rate?"),
                    QStringLiteral("Are crashes concentrated on a smaller set of devices?")};
        case C::appStoreSessions:
        case C::appStoreTimePerSession:
        case C::appStoreSessionsPerActiveDevice:
        case C::uniqueDevicesPerDay:
            return {QStringLiteral("Is app usage growing or shrinking?"),
                    QStringLiteral("Did any release change how often people use the app?")};
        case C::newUserOptInRate:
            return {QStringLiteral("Has the share of users Apple can see changed over time?"),
                    QStringLiteral("Could opt-in changes explain a usage trend?")};
        case C::installations:
        case C::deletions:
            return {QStringLiteral("How are installations and deletions changing?"),
                    QStringLiteral("Did any release change this trend?")};
        case C::activeUsers:
        case C::activeUsers7Day:
        case C::activeUsers28Day:
            return {QStringLiteral("Is my active user base growing or shrinking?"),
                    QStringLiteral("How does this track with downloads?")};
        case C::stickiness:
            return {QStringLiteral("Are my users getting more or less engaged?"),
                    QStringLiteral("Did any release change how often people return?")};
        case C::activationRate:
            return {QStringLiteral("Why aren\u2019t my downloads turning into opens?"),
                    QStringLiteral("Did activation change after any release?")};
        case C::sessionsPerUser:
        case C::timePerSession:
            return {QStringLiteral("Are sessions getting longer or shorter?"),
                    QStringLiteral("Did any release change how people use the app?")};
        case C::arpu:
            return {QStringLiteral("Is revenue per user improving?"),
                    QStringLiteral("Is ARPU moving with my user base, or against it?")};
    }
    return {};
}

}  // namespace

// The order of the tests decides the result: the surface counts only once there is an app with
// data. An app without data whose surface is a graph gets the listing questions, not questions
// about an empty graph.
QStringList ChatSuggestions::forContext(const AIContext& context) {
    QStringList questions;
    if (!context.app) {
        questions = {QStringLiteral("Which of my apps is growing fastest?"),
                     QStringLiteral("Compare my apps\u2019 downloads over the last 90 days"),
                     QStringLiteral("Which app earns the most per download?"),
                     QStringLiteral("Summarize how my apps did last month")};
    } else if (!context.hasData) {
        questions = listingQuestions();
    } else if (!context.surface) {
        // The first test has shown that the app is set, so it can be dereferenced here.
        questions = general(*context.app);
    } else {
        const AISurface& surface = *context.surface;
        // A kind without a case would leave the list empty, and the chat would then get no
        // suggestions from here.
        switch (surface.kind) {
            case AISurface::Kind::overview:
                // The surface's fields are optional whatever its kind, so each one gets a
                // fallback. With neither section nor mode set and nothing selected, the list is
                // that of the App Store section by week, with "Any unusual weeks in this data?" as
                // its second question.
                questions = overview(surface.section.value_or(TimelineSection::appStore),
                                     surface.mode.value_or(TimelineMode::weekly), surface.selectedSets);
                break;
            case AISurface::Kind::graph:
                // A graph surface without a column is treated as impressions, and one without a
                // granularity as weekly, which leaves out the day-of-week question.
                questions = graph(surface.column.value_or(GraphableColumn(MetricKey::impressions)),
                                  surface.granularity.value_or(GraphGranularity::week));
                break;
            case AISurface::Kind::insights:
                questions = {QStringLiteral("Which of these insights should I act on first?"),
                             QStringLiteral("Explain the most urgent insight to me"),
                             QStringLiteral("What\u2019s changed for this app recently?")};
                break;
            case AISurface::Kind::listing:
                questions = listingQuestions();
                break;
            case AISurface::Kind::reviews:
                questions = {QStringLiteral("What are people complaining about lately?"),
                             QStringLiteral("What do people love most about my app?"),
                             QStringLiteral("Which reviews still need a reply?"),
                             QStringLiteral("How did my latest version go over with reviewers?"),
                             QStringLiteral("How do my ratings compare with similar apps?")};
                break;
            case AISurface::Kind::territories:
                questions = {QStringLiteral("Which countries are growing fastest?"),
                             QStringLiteral("Where do people convert best?"),
                             QStringLiteral("Which countries bring in the most sales per download?"),
                             QStringLiteral("Is there a country I should localize for?")};
                break;
            case AISurface::Kind::comparison:
                questions = {QStringLiteral("Explain this comparison"),
                             QStringLiteral("Which metric changed the most?"),
                             QStringLiteral("Is this seasonal, or real growth?"),
                             QStringLiteral("What should I focus on based on this?")};
                break;
        }
    }
    // Keeps the front of the list, so the order in which questions are added is also their
    // priority. A list shorter than the limit comes back whole.
    return questions.mid(0, kLimit);
}

// A selection outranks the section: the section is read only when nothing is selected. The mode
// still words the text for one selected set, but plays no part from two sets on.
QStringList ChatSuggestions::overview(TimelineSection section, TimelineMode mode, int selectedSets) {
    const QString unit = unitWord(mode);
    // One set can hold several rows, hence the plural: in monthly mode the third question is "What
    // stands out about the selected months?".
    if (selectedSets == 1)
        return {QStringLiteral("Summarize the selected rows"),
                QStringLiteral("How does the selection compare with the period before it?"),
                QStringLiteral("What stands out about the selected ") + unit + QStringLiteral("s?"),
                QStringLiteral("Explain this timeline to me")};
    if (selectedSets >= 2)
        return {QStringLiteral("Compare the two selected periods"),
                QStringLiteral("Which metric moved the most between them?"),
                QStringLiteral("Is the difference between them meaningful?"),
                QStringLiteral("What could explain the change?")};
    // Two questions that fit whatever section is shown, followed by two of the section's own, four
    // in all. Usage in daily mode gives "Any unusual days in this data?" and then the crash rate
    // and sessions questions.
    QStringList questions{QStringLiteral("Explain this timeline to me"),
                          QStringLiteral("Any unusual ") + unit + QStringLiteral("s in this data?")};
    switch (section) {
        case TimelineSection::appStore:
            // The + binds tighter than <<, so the three pieces become one entry and the next <<
            // adds a second one.
            questions << QStringLiteral("Which ") + unit + QStringLiteral(" brought the most downloads?")
                      << QStringLiteral("How healthy is my conversion funnel?");
            break;
        case TimelineSection::sales:
            questions << QStringLiteral("Which ") + unit + QStringLiteral(" was the best for sales?")
                      << QStringLiteral("How steady is my revenue?");
            break;
        case TimelineSection::usage:
            questions << QStringLiteral("Is my crash rate improving?")
                      << QStringLiteral("How are sessions and unique devices trending?");
            break;
    }
    return questions;
}

// Starts from three questions and ends with four or five. By day with a territory breakdown there
// are 3 + 1 + 1 = 5, which just fits kLimit; by day without one there are 4; with another
// granularity there are 4 either way.
QStringList ChatSuggestions::graph(const GraphableColumn& column, GraphGranularity granularity) {
    const auto [second, third] = columnQuestions(column);
    QStringList questions{QStringLiteral("Explain this graph to me"), second, third};
    // Has to come before the size test below, which uses the count to see whether this question
    // was added.
    if (granularity == GraphGranularity::day) questions << QStringLiteral("Is there a day-of-week pattern?");
    if (column.breakdownDimensions().contains(BreakdownDimension::territory))
        questions << QStringLiteral("Which countries contribute most here?");
    else if (questions.size() == 3)
        questions << QStringLiteral("How does this compare with the previous ") + granularity.word() +
                         QStringLiteral("?");
    return questions;
}

// Used by forContext() when an app has data but the context names no surface, so the questions
// mention only the app itself.
QStringList ChatSuggestions::general(const TrackedApp& app) {
    return {QStringLiteral("How is ") + app.name + QStringLiteral(" trending lately?"),
            QStringLiteral("Summarize the last 30 days"), QStringLiteral("Are there any unusual changes?")};
}

// An empty list means there is nothing to offer: either the raw kind matches no known kind, or the
// kind's row has no chat questions. Otherwise the list has three entries.
QStringList ChatSuggestions::forInsight(const Insight& insight) {
    const std::optional<Insight::Kind> kind = Insight::Kind::fromRawValue(insight.rawKind);
    if (!kind) return {};
    const std::optional<Insight::Kind::ChatQuestions> questions = kind->chatQuestions();
    if (!questions) return {};
    // Stays false for When::never, which selects the row's first wording.
    bool other = false;
    switch (questions->when) {
        case Insight::Kind::ChatQuestions::When::never:
            break;
        case Insight::Kind::ChatQuestions::When::titleSaysLower:
            // Both sides are lowercased by the same locale's rules, so capitals in the title don't
            // matter: "Downloads Lower Than Usual" selects the other wording. The test relies on
            // the word "lower" in the title, so rewording such titles changes which questions are
            // shown.
            other = QLocale().toLower(insight.title).contains(QLocale().toLower(QStringLiteral("lower")));
            break;
        case Insight::Kind::ChatQuestions::When::problem:
            other = insight.severity == Insight::Severity::problem;
            break;
    }
    // The row's texts are views, which carry a length and need not end in a null, so the size is
    // passed along. fromUtf16() copies the characters, and the returned list doesn't depend on the
    // row.
    const auto text = [](std::u16string_view question) {
        return QString::fromUtf16(question.data(), qsizetype(question.size()));
    };
    // The first question is the same for each kind that has questions. The other two switch
    // together, so a second question is never paired with a third from the other wording.
    return {QStringLiteral("Explain this insight to me."),
            text(other ? questions->otherSecond : questions->second),
            text(other ? questions->otherThird : questions->third)};
}

}  // namespace orv
