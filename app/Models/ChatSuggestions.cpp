/*
 * Chooses the ready-made questions offered in the chat, from what the user is looking at.
 * forContext narrows step by step, from no app to an app without data, an app without a particular
 * screen and finally the screen itself, and hands timelines and graphs to overview and graph,
 * which fit their wording to the unit, the column and the selection. forInsight is a separate
 * entry for a single insight: it looks the kind up in a fixed table, except for two kinds whose
 * questions depend on the insight's title or severity. Apart from that table, built once on first
 * use, nothing is kept between calls.
 */
#include "app/Models/ChatSuggestions.h"

#include <QHash>
#include <QLocale>

namespace orv {

namespace {

// The cap is applied at the end of forContext. The longest lists built here have exactly five
// entries, so it acts as a backstop: a sixth question added to one of them would be cut from the
// end without notice. Put the questions that matter most first. forInsight does not pass through
// the cap and returns at most three.
constexpr int kLimit = 5;

// Shared by two branches of forContext: the listing screen, and an app that has no data yet, since
// these questions ask about the store listing and not about measured figures. A change here shows
// in both places.
QStringList listingQuestions() {
    return {QStringLiteral("Evaluate my App Store listing"),
            QStringLiteral("Are there any keyword overlaps?"),
            QStringLiteral("How could I improve my title and subtitle?"),
            QStringLiteral("Does my description make a strong case for downloading?"),
            QStringLiteral("How does my listing compare with my competitors\u2019?")};
}

// Returns the singular. overview uses it as it stands ("Which week brought the most downloads?")
// and also adds a plain "s" for the plural, so a word added here must form its plural that way.
QString unitWord(TimelineMode mode) {
    switch (mode) {
        case TimelineMode::weekly:
            return QStringLiteral("week");
        case TimelineMode::monthly:
            return QStringLiteral("month");
        case TimelineMode::yearly:
            return QStringLiteral("year");
        // Spans between events have no fixed length, so a neutral word takes the place of a
        // calendar unit.
        case TimelineMode::byEvent:
            return QStringLiteral("period");
        case TimelineMode::daily:
            return QStringLiteral("day");
    }
    // The switch has no default, which lets a compiler that checks enum switches report a mode
    // added later without a word. This return serves a value outside the listed ones and keeps the
    // function from running off its end.
    return QStringLiteral("period");
}

// Kept apart from unitWord because graphs have their own enum, with no daily or event mode to
// translate. The word goes into graph's question about the previous day, week, month or year, so
// it has to be singular.
QString granularityWord(GraphGranularity granularity) {
    switch (granularity) {
        case GraphGranularity::day:
            return QStringLiteral("day");
        case GraphGranularity::week:
            return QStringLiteral("week");
        case GraphGranularity::month:
            return QStringLiteral("month");
        case GraphGranularity::year:
            return QStringLiteral("year");
    }
    // The fallback is the same granularity that forContext assumes when the screen names none.
    return QStringLiteral("week");
}

// The second and third question of a graph of the column.
std::pair<QString, QString> columnQuestions(const GraphableColumn& column) {
    // Shared by the three rate metrics below (tap-through, page conversion and conversion), so
    // their third question stays identical.
    const QString healthy = QStringLiteral("Is this rate healthy for an app like mine?");
    // Columns that stand for a plain metric are settled here by their metric key. The others have
    // no key and go on to the switch over the column's own case. Both switches return the pair
    // directly, so the order of the questions in each pair is the order in which graph lists them.
    if (const std::optional<MetricKey> key = column.metric()) {
        // The key is converted to its enum value first, because a switch needs an integral or
        // enumeration value.
        switch (MetricKey::Value(*key)) {
            case MetricKey::impressions:
            case MetricKey::uniqueImpressions:
            case MetricKey::pageViews:
                // The title lands in the middle of a sentence, so it is lowercased: a card titled
                // "Page Views" would give "What’s driving the trend in page views?". An
                // abbreviation in a title would lose its capitals too, which matters when another
                // metric is added to this group.
                return {QStringLiteral("What\u2019s driving the trend in ") + column.cardTitle().toLower() +
                            QStringLiteral("?"),
                        QStringLiteral("Was there a sharp increase, and where did it come from?")};
            case MetricKey::imprToPageView:
                return {QStringLiteral("Why did Tap-Through Rate change?"), healthy};
            case MetricKey::totalDownloads:
            case MetricKey::firstTimeDownloads:
            case MetricKey::redownloads:
                // The three download counts share one pair that speaks of downloads in general, so
                // the wording must stay true for first-time downloads and redownloads as well.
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
    switch (column.columnCase()) {
        // Plain metrics have returned above when their key has a case there. This label keeps the
        // switch complete over the enum, and breaking out leads to the empty pair at the end.
        case C::metric:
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
            // Both rating columns describe how many new ratings arrive, as a count or relative to
            // a thousand, so one pair covers them. The running total, ratingCount, has its own
            // pair about growth.
            return {QStringLiteral("Is my rating prompt still working?"),
                    QStringLiteral("Did a release change how many ratings I earn?")};
        case C::crashes:
        case C::crashRate:
        case C::crashingDevicesPerDay:
            // Used for the count, the rate and the devices affected, so the second question turns
            // to how the crashes are spread, which can be asked of each of the three.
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
            // Installations and deletions are asked about together, whichever of the two is
            // plotted, because one explains little about the size of the user base without the
            // other.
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
    // Reached by a column without a case above. The pair then holds two empty strings, and graph
    // adds both to its list as they are, so give a new column or metric its own case here.
    return {};
}

using Pair = std::pair<const char16_t*, const char16_t*>;

// The two questions after "Explain this insight to me." per insight kind; kinds with a variant are
// handled in forInsight.
const QHash<QString, Pair>& insightTable() {
    // Keys are the raw values of the insight kinds and must match them letter for letter, since
    // forInsight finds a row by exact comparison. The table is built on the first call, and C++
    // guarantees that this happens once even when several threads arrive together. Rows hold
    // pointers to string literals, which live as long as the program, so a QString is made just
    // for the two questions that are shown. Pointers to text with a shorter life must not be
    // stored here.
    static const QHash<QString, Pair> table = {
        {QStringLiteral("appStoreLaunch"),
         {u"What should I pay attention to after launch?", u"Where are my first downloads coming from?"}},
        {QStringLiteral("firstSale"),
         {u"How did sales change after this day?", u"Did downloads change around this sale?"}},
        {QStringLiteral("firstRating"),
         {u"How can I get more ratings?", u"When should my app ask people to rate it?"}},
        {QStringLiteral("lowStarReviewsUnanswered"),
         {u"Help me reply to these.", u"What are these reviewers unhappy about?"}},
        {QStringLiteral("downloadsMilestone"),
         {u"Where did most of these downloads come from?", u"How can I keep this momentum going?"}},
        {QStringLiteral("ratingsMilestone"),
         {u"How fast are my ratings coming in now?", u"Which countries give me the most ratings?"}},
        {QStringLiteral("weeklyDownloadGrowth"),
         {u"What\u2019s driving this growth?",
          u"Is growth spread across countries or coming from just a few?"}},
        {QStringLiteral("bestDownloadDayInMonths"),
         {u"What made this day stand out?", u"Did downloads stay higher afterward?"}},
        {QStringLiteral("bestDownloadMonth"),
         {u"What made this month stand out?", u"Where did the extra downloads come from?"}},
        {QStringLiteral("bestRevenueDayInMonths"),
         {u"What made this day earn so much?", u"Was this from new purchases or renewals?"}},
        {QStringLiteral("bestRevenueMonth"),
         {u"What drove this month\u2019s revenue?", u"How can I keep revenue at this level?"}},
        {QStringLiteral("territoryWentQuiet"),
         {u"How do I bring downloads back in this country?", u"Did visibility drop too, or just downloads?"}},
        {QStringLiteral("newTerritory"),
         {u"Where are these new downloads coming from?",
          u"Is this a good time to localize for this country?"}},
        {QStringLiteral("firstCountryDownload"),
         {u"How did people in this country find my app?", u"Should I localize for this country?"}},
        {QStringLiteral("ratingVelocityCollapsed"),
         {u"How do I get ratings moving again?", u"What could explain the slowdown in ratings?"}},
        {QStringLiteral("ratingVelocityRose"),
         {u"What could explain the faster ratings?", u"How can I keep ratings coming at this pace?"}},
        {QStringLiteral("ratingsDroppedAfterVersion"),
         {u"What should I look for in this version\u2019s low-star reviews?",
          u"How should I reply to unhappy reviewers?"}},
        {QStringLiteral("lowStarReviewWave"),
         {u"What should I check first after a wave of bad reviews?",
          u"Did downloads or sales change during this wave?"}},
        {QStringLiteral("averageRatingReached"),
         {u"What are people praising in recent reviews?", u"How can I keep my rating this high?"}},
        {QStringLiteral("averageRatingFell"),
         {u"What are recent low-star reviews complaining about?", u"How can I bring my rating back up?"}},
        {QStringLiteral("conversionRateDropped"),
         {u"How do I bring conversion back up?", u"Where in the download funnel did things change?"}},
        {QStringLiteral("conversionRateRose"),
         {u"What might be driving this improvement?", u"Did the higher rate also bring more downloads?"}},
        {QStringLiteral("appFeatured"),
         {u"How strong is the evidence that I was featured?",
          u"How can I make the most of this extra attention?"}},
        {QStringLiteral("featuringEnded"),
         {u"Are downloads still above their usual level?",
          u"How can I keep momentum after the extra exposure ends?"}},
        {QStringLiteral("pressCoverage"),
         {u"Can you help me find what drove this web traffic?",
          u"Did the extra traffic lead to more downloads?"}},
        {QStringLiteral("appReferralSurge"),
         {u"Can we tell which app sent this traffic?", u"Did these referrals turn into downloads?"}},
        {QStringLiteral("deviceDownloadsDropped"),
         {u"How do I bring downloads back up on this device?",
          u"Did visibility or conversion change on this device?"}},
        {QStringLiteral("deviceDownloadsSurged"),
         {u"What\u2019s driving growth on this device?",
          u"Is this growth adding downloads or shifting them between devices?"}},
        {QStringLiteral("deviceVisibilityDropped"),
         {u"How do I bring visibility back up on this device?", u"Are other devices seeing the same drop?"}},
        {QStringLiteral("refundsSpiked"),
         {u"How do I bring refunds back down?", u"Are the refunds concentrated in a country or product?"}},
        {QStringLiteral("deletionsSurged"),
         {u"What could be driving these deletions?", u"Did a recent release line up with the increase?"}},
        {QStringLiteral("crashingDevicesIncreased"),
         {u"How should I investigate the crash increase?", u"Did a recent release line up with it?"}},
        {QStringLiteral("tapThroughDroppedFromMix"),
         {u"How do I bring TTR back up?", u"Why can TTR fall when individual sources are doing fine?"}},
        {QStringLiteral("sourceTapThroughDropped"),
         {u"How do I bring TTR back up?", u"What changed within this traffic source?"}},
        {QStringLiteral("tapThroughRoseFromMix"),
         {u"Which traffic sources are lifting TTR?",
          u"Does higher TTR mean I\u2019m getting more downloads?"}},
        {QStringLiteral("sourceTapThroughRose"),
         {u"What might explain the improvement in this source?",
          u"Did better TTR also bring more downloads?"}},
        {QStringLiteral("searchImpressionsDropped"),
         {u"How do I bring search impressions back up?",
          u"How can I narrow down what caused this search drop?"}},
        {QStringLiteral("impressionsDropped"),
         {u"How do I bring impressions back up?",
          u"Which traffic source lost the most, and why might that be?"}},
        {QStringLiteral("downloadsDropped"),
         {u"How do I bring downloads back up?", u"Did impressions or page views fall at the same time?"}},
        {QStringLiteral("repeatedListingKeywords"),
         {u"Which words should I change first?", u"How do I pick words my listing doesn\u2019t use yet?"}},
        {QStringLiteral("subtitleRepeatsTitle"),
         {u"What should my subtitle say instead?", u"How much does the subtitle affect App Store search?"}},
        {QStringLiteral("keywordFieldHasRoom"),
         {u"What keywords could fill the rest?", u"How do I pick keywords worth adding?"}},
        {QStringLiteral("keywordsMissing"),
         {u"What keywords should I start with?", u"Do I need keywords in every language?"}},
        {QStringLiteral("keywordSpaces"),
         {u"How should my keyword field be formatted?", u"What could I add with the space I free up?"}},
        {QStringLiteral("wastedKeywords"),
         {u"What should I use instead?", u"Why don\u2019t these words help?"}},
        {QStringLiteral("subtitleHasRoom"),
         {u"What could my subtitle add?", u"How much does the subtitle affect App Store search?"}},
        {QStringLiteral("subtitleMissing"),
         {u"What should my subtitle say?", u"How much does the subtitle affect App Store search?"}},
        {QStringLiteral("descriptionShort"),
         {u"What should my description cover?", u"How much does the description affect downloads?"}},
        {QStringLiteral("subtitleUntranslated"),
         {u"What should my translated subtitle say?", u"Should I translate my keywords too?"}},
        {QStringLiteral("titleUntranslated"),
         {u"How should I translate my title?",
          u"Should my app\u2019s name stay the same in every language?"}},
        {QStringLiteral("descriptionTypos"),
         {u"Does a typo in my description hurt downloads?", u"What else could my description improve?"}},
        {QStringLiteral("titleCouldBeStronger"),
         {u"What else could my title say?", u"How much does the title affect App Store search?"}},
        {QStringLiteral("subtitleCouldBeStronger"),
         {u"What else could my subtitle say?", u"How much does the subtitle affect App Store search?"}},
        {QStringLiteral("proceedsDropped"),
         {u"How do I bring proceeds back up?", u"Which products or countries earned less?"}},
        {QStringLiteral("proceedsRose"),
         {u"What drove the rise in proceeds?", u"How can I keep proceeds at this level?"}},
        {QStringLiteral("territoryConversionDropped"),
         {u"How do I bring conversion back up in this country?",
          u"Is this country seeing a different traffic mix?"}},
        {QStringLiteral("territoryConvertsAboveAverage"),
         {u"What might be working well in this country?", u"How could I reach more people there?"}},
    };
    // Returned by reference, so repeated calls give the same table object. forInsight relies on
    // that when it compares an iterator from one call with the end from another.
    return table;
}

// These two kinds stay out of the table because one fixed pair of questions would not fit them:
// the first depends on the direction in the insight's title, the second on its severity. They are
// named here because forInsight compares against them and insightKinds has to add them by hand.
const QString kEngagementKind = QStringLiteral("engagementChangedAfterVersion");
const QString kCommissionKind = QStringLiteral("commissionRateChanged");

}  // namespace

// The order of the tests matters. The first one settles the case without an app, so the later
// branches may dereference context.app; the surface is looked at last, so an app without data gets
// listing questions even when a graph or timeline is open.
QStringList ChatSuggestions::forContext(const AIContext& context) {
    QStringList questions;
    if (!context.app) {
        questions = {QStringLiteral("Which of my apps is growing fastest?"),
                     QStringLiteral("Compare my apps\u2019 downloads over the last 90 days"),
                     QStringLiteral("Which app earns the most per download?"),
                     QStringLiteral("Summarize how my apps did last month")};
    } else if (!context.hasData) {
        // Questions about trends would have nothing to work with here, so the listing takes their
        // place, whatever screen is open.
        questions = listingQuestions();
    } else if (!context.surface) {
        // The app is known and has data, but no screen is named, so the questions mention the app
        // by name.
        questions = general(*context.app);
    } else {
        const AISurface& surface = *context.surface;
        // Each kind fills the list in its own case. There is no default, so a kind added without a
        // case leaves the list empty and the caller receives no suggestions.
        switch (surface.kind) {
            case AISurface::Kind::overview:
                // A timeline that does not state its section or mode is treated as the App Store
                // section by week, so the questions still read as full sentences.
                questions = overview(surface.section.value_or(TimelineSection::appStore),
                                     surface.mode.value_or(TimelineMode::weekly), surface.selectedSets);
                break;
            case AISurface::Kind::graph:
                // The same idea for graphs: without a column or granularity the questions are
                // those for impressions by week.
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
    // mid returns the whole list when it has fewer than five entries, so short and empty lists
    // pass through unchanged.
    return questions.mid(0, kLimit);
}

// A selection takes precedence over the section: with one or more selected sets the questions are
// about the selection, and the section is not consulted. Without a selection, two general
// questions come first and the section adds two more, so each path gives four.
QStringList ChatSuggestions::overview(TimelineSection section, TimelineMode mode, int selectedSets) {
    const QString unit = unitWord(mode);
    // In monthly mode with one selected set, the third question reads "What stands out about the
    // selected months?".
    if (selectedSets == 1)
        return {QStringLiteral("Summarize the selected rows"),
                QStringLiteral("How does the selection compare with the period before it?"),
                QStringLiteral("What stands out about the selected ") + unit + QStringLiteral("s?"),
                QStringLiteral("Explain this timeline to me")};
    // From two sets on, the questions turn from describing a selection to comparing, and the unit
    // word is no longer needed.
    if (selectedSets >= 2)
        return {QStringLiteral("Compare the two selected periods"),
                QStringLiteral("Which metric moved the most between them?"),
                QStringLiteral("Is the difference between them meaningful?"),
                QStringLiteral("What could explain the change?")};
    // In byEvent mode the second question reads "Any unusual periods in this data?".
    QStringList questions{QStringLiteral("Explain this timeline to me"),
                          QStringLiteral("Any unusual ") + unit + QStringLiteral("s in this data?")};
    switch (section) {
        case TimelineSection::appStore:
            // The plus operator binds tighter than the stream operator, so the three pieces are
            // joined first and added as one question, for example "Which month brought the most
            // downloads?".
            questions << QStringLiteral("Which ") + unit + QStringLiteral(" brought the most downloads?")
                      << QStringLiteral("How healthy is my conversion funnel?");
            break;
        case TimelineSection::sales:
            questions << QStringLiteral("Which ") + unit + QStringLiteral(" was the best for sales?")
                      << QStringLiteral("How steady is my revenue?");
            break;
        case TimelineSection::usage:
            // These two name their measures directly and need no unit word, so they read the same
            // in each mode.
            questions << QStringLiteral("Is my crash rate improving?")
                      << QStringLiteral("How are sessions and unique devices trending?");
            break;
    }
    return questions;
}

// Starts with three questions and adds up to two. A daily graph of a column with a territory
// breakdown gets five, which is exactly the limit in forContext. The two strings from
// columnQuestions are placed second and third, after the general request to explain.
QStringList ChatSuggestions::graph(const GraphableColumn& column, GraphGranularity granularity) {
    const auto [second, third] = columnQuestions(column);
    QStringList questions{QStringLiteral("Explain this graph to me"), second, third};
    // Weekday effects show up just in daily points; wider buckets blend the weekdays together.
    if (granularity == GraphGranularity::day) questions << QStringLiteral("Is there a day-of-week pattern?");
    // The comparison with the previous bucket is a filler for a list that still has three entries.
    // A weekly graph without territories gets "How does this compare with the previous week?"; a
    // daily one already has its fourth question from the line above and gets no filler. This size
    // test therefore depends on the day check coming first, and on the list starting with three
    // entries.
    if (column.breakdownDimensions().contains(BreakdownDimension::territory))
        questions << QStringLiteral("Which countries contribute most here?");
    else if (questions.size() == 3)
        questions << QStringLiteral("How does this compare with the previous ") +
                         granularityWord(granularity) + QStringLiteral("?");
    return questions;
}

// The name goes into the sentence exactly as stored, without quotes or shortening, so a long name
// makes a long suggestion.
QStringList ChatSuggestions::general(const TrackedApp& app) {
    return {QStringLiteral("How is ") + app.name + QStringLiteral(" trending lately?"),
            QStringLiteral("Summarize the last 30 days"), QStringLiteral("Are there any unusual changes?")};
}

// Gives three questions for a known insight and an empty list otherwise. The first is the same for
// each kind; the other two come from a special branch or from the table. The two special kinds are
// tested before the lookup because they have no row there.
QStringList ChatSuggestions::forInsight(const Insight& insight) {
    const std::optional<Insight::Kind> kind = Insight::Kind::fromRawValue(insight.rawKind);
    // The raw kind is a string that may name no known kind. Such an insight gets no suggestions,
    // not even the general request to explain it.
    if (!kind) return {};
    const QString raw = kind->rawValue();
    const QString explain = QStringLiteral("Explain this insight to me.");
    if (raw == kEngagementKind) {
        // The direction of the change is read from the title's wording: a title with "lower" in it
        // gets the question about bringing engagement back, and other titles the neutral one. Both
        // sides are lowercased with the same locale, so capitals make no difference. Rewording or
        // translating these titles changes which question appears, so check this test along with
        // them.
        const bool lower =
            QLocale().toLower(insight.title).contains(QLocale().toLower(QStringLiteral("lower")));
        return {explain,
                lower ? QStringLiteral("How do I bring engagement back up?")
                      : QStringLiteral("How did engagement change after this release?"),
                QStringLiteral("What should I check before linking this to the update?")};
    }
    if (raw == kCommissionKind) {
        // A problem means the rate has moved against the user, so the first follow-up asks how to
        // bring it down. With other severities that would make no sense, and the question about
        // the effect on proceeds is offered instead; the question about the cause appears in both
        // lists.
        if (insight.severity == Insight::Severity::problem)
            return {explain, QStringLiteral("How do I bring my commission rate back down?"),
                    QStringLiteral("What could explain this change in Apple\u2019s share?")};
        return {explain, QStringLiteral("What could explain this change in Apple\u2019s share?"),
                QStringLiteral("How much did this affect my proceeds?")};
    }
    const auto found = insightTable().constFind(raw);
    // A kind can be known and still have no row. It is handled like an unknown one, so adding an
    // insight kind without a row here leaves it without suggestions.
    if (found == insightTable().constEnd()) return {};
    // fromUtf16 without a length reads up to the terminating zero, which the u"" literals carry,
    // and copies the text into the new string.
    return {explain, QString::fromUtf16(found->first), QString::fromUtf16(found->second)};
}

// Lists the kinds that forInsight can answer: the table's keys plus the two with their own
// branches. QHash returns its keys in no particular order, so a caller that needs a stable order
// has to sort them.
QStringList ChatSuggestions::insightKinds() {
    QStringList kinds = insightTable().keys();
    // A kind that gets its own branch in forInsight must be added here as well, since it has no
    // table row to bring it in.
    kinds << kEngagementKind << kCommissionKind;
    return kinds;
}

}  // namespace orv
