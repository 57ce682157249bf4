// The demo app's insight cards: a fixed plan of one card of nearly every kind, dated over the last
// year from today, the report offers and the report cards. The kinds a detector knows how to word are
// made by that detector's own card-building step from demo figures.
#include <unicode/calendar.h>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "Model/Notices/HelpCard.h"
#include "Services/Insights/AverageRatingThresholdDetector.h"
#include "Services/Insights/BestDownloadDayDetector.h"
#include "Services/Insights/BestDownloadMonthDetector.h"
#include "Services/Insights/BestRevenueDayDetector.h"
#include "Services/Insights/BestRevenueMonthDetector.h"
#include "Services/Insights/DownloadMilestoneDetector.h"
#include "Services/Insights/FirstCountryDownloadDetector.h"
#include "Services/Insights/FirstRatingDetector.h"
#include "Services/Insights/InsightReviewInput.h"
#include "Services/Insights/LowStarReviewWaveDetector.h"
#include "Services/Insights/PageConversionDeclineDetector.h"
#include "Services/Insights/PageConversionIncreaseDetector.h"
#include "Services/Insights/ProceedsChangeDetector.h"
#include "Services/Insights/RatingDropAfterVersionDetector.h"
#include "Services/Insights/RatingsMilestoneDetector.h"
#include "Services/Insights/UnansweredReviewsDetector.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoDays.h"
#include "app/Services/Demo/DemoListing.h"
#include "app/Services/Demo/DemoReviews.h"
#include "platform/DayMath.h"

namespace orv {

namespace {

using Kind = Insight::Kind;
using Severity = Insight::Severity;

using demo::shifted;

// The plan, in order. Empty title or detail: generated, or taken from the help table.
QList<DemoData::PlannedInsight> makePlans() {
    using P = DemoData::PlannedInsight;
    // Title and detail default to empty so that a row can leave its wording to a later step.
    // `daysBack` counts back from today, so 0 means today, and hour and minute are clock time in
    // the calendar that `wallClock` receives, not UTC.
    const auto row = [](Kind kind, Severity severity, std::optional<QString> subject, int daysBack, int hour,
                        int minute, const QString& title = {}, const QString& detail = {}) {
        return P{kind, severity, std::move(subject), daysBack, hour, minute, title, detail};
    };
    // An empty subject, for cards that aren't about one country, version, device or source. It is
    // a different thing from `demo::none`, which marks a gap in a series of numbers.
    const std::optional<QString> none;
    // The text is decoded as UTF-8 and wrapped in the optional that `row` expects, so a row can
    // name its subject with a plain literal.
    const auto S = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
    // `insights()` appends the cards in this order and does not sort them by date. For a kind that
    // `detectorCard` handles, the detector's card replaces the whole row, so the severity and
    // title given here count only when no such card comes back. That is why the two milestone rows
    // have a title as well. The hour and minute still apply in both cases.
    return {
        row(Kind::helpDataTiming, Severity::info, none, 2, 8, 0),
        row(Kind::helpInsightsTiming, Severity::info, none, 2, 8, 0),
        row(Kind::helpReportsTiming, Severity::info, none, 2, 8, 0),
        row(Kind::helpCrashData, Severity::info, none, 2, 8, 5),
        row(Kind::appStoreLaunch, Severity::celebration, S("platform:IOS"), 364, 10, 0,
            "Your app is live on the App Store!",
            demo::appWord() + " 1.0 is available on the App Store for iPhone and iPad. Congratulations on "
                              "shipping your app!"),
        row(Kind::firstSale, Severity::celebration, none, 364, 10, 30, "You made your first sale!"),
        row(Kind::firstRating, Severity::celebration, none, 360, 18, 12),
        row(Kind::lowStarReviewsUnanswered, Severity::opportunity, none, 1, 9, 30),
        row(Kind::territoryWentQuiet, Severity::problem, S("CA"), 0, 9, 14,
            "Downloads in Canada went to zero"),
        row(Kind::newTerritory, Severity::opportunity, S("JP"), 9, 12, 15,
            "Your app is catching on in Japan"),
        row(Kind::firstCountryDownload, Severity::celebration, S("IS"), 3, 9, 40),
        row(Kind::ratingVelocityCollapsed, Severity::problem, S("4.2"), 0, 11, 2,
            "Ratings slowed after version 4.2"),
        row(Kind::ratingVelocityRose, Severity::celebration, S("4.0"), 53, 10, 18,
            "Ratings sped up after version 4.0"),
        row(Kind::ratingsDroppedAfterVersion, Severity::problem, S("4.2"), 1, 10, 15),
        row(Kind::averageRatingReached, Severity::celebration, S("4.5"), 3, 10, 24),
        row(Kind::averageRatingFell, Severity::problem, S("4.5"), 150, 9, 51),
        row(Kind::bestDownloadDayInMonths, Severity::celebration, none, 0, 7, 45),
        row(Kind::bestDownloadMonth, Severity::celebration, none, 0, 8, 5),
        row(Kind::bestRevenueDayInMonths, Severity::celebration, none, 4, 8, 20),
        row(Kind::bestRevenueMonth, Severity::celebration, none, 0, 8, 10),
        row(Kind::commissionRateChanged, Severity::problem, none, 2, 16, 20, "Revenue share dropped"),
        row(Kind::territoryConvertsAboveAverage, Severity::opportunity, S("BR"), 6, 14, 48,
            "Brazil converts strongly on a small audience"),
        row(Kind::sourceTapThroughDropped, Severity::opportunity, S("app store search"), 8, 8, 12,
            "Search TTR fell"),
        row(Kind::tapThroughDroppedFromMix, Severity::info, none, 10, 15, 36,
            "TTR fell because the traffic mix changed"),
        row(Kind::appFeatured, Severity::celebration, S("IT"), 1, 6, 30, "Your app is being featured!"),
        row(Kind::pressCoverage, Severity::opportunity, none, 4, 13, 20,
            "Something published about Levenry took off"),
        row(Kind::appReferralSurge, Severity::opportunity, none, 7, 10, 42,
            "Instagram is sending Levenry more traffic",
            "App-referrer impressions rose from about 3/day last Wednesday and remain elevated, peaking at "
            "94/day so "
            "far. Apple attributes most of the increase to Instagram."),
        row(Kind::deviceDownloadsDropped, Severity::problem, S("iPad"), 9, 8, 55,
            "iPad downloads have stopped"),
        row(Kind::downloadsMilestone, Severity::celebration, S("100000"), 10, 12, 0,
            "You passed 100,000 downloads"),
        row(Kind::ratingsMilestone, Severity::celebration, S("1000"), 60, 17, 25, "You passed 1,000 ratings"),
        row(Kind::weeklyDownloadGrowth, Severity::celebration, none, 13, 9, 10,
            "Downloads grew for 5 straight weeks"),
        row(Kind::territoryConversionDropped, Severity::problem, S("DE"), 14, 10, 20,
            "Conversion rate dropped in Germany"),
        row(Kind::deviceDownloadsSurged, Severity::info, S("Apple Vision"), 15, 11, 30,
            "Apple Vision downloads increased"),
        row(Kind::deviceVisibilityDropped, Severity::problem, S("Desktop"), 16, 12, 40,
            "Levenry is being shown less on Desktop"),
        row(Kind::featuringEnded, Severity::info, none, 17, 13, 50, "Your App Store feature has ended"),
        row(Kind::lowStarReviewWave, Severity::problem, none, 5, 10, 35),
        row(Kind::refundsSpiked, Severity::problem, none, 18, 14, 5, "Refunds increased"),
        row(Kind::engagementChangedAfterVersion, Severity::problem, S("4.2"), 0, 15, 15,
            "Time in app fell after version 4.2"),
        row(Kind::conversionRateDropped, Severity::problem, none, 20, 16, 25),
        row(Kind::conversionRateRose, Severity::opportunity, none, 21, 7, 25),
        row(Kind::tapThroughRoseFromMix, Severity::info, none, 23, 9, 45,
            "TTR rose because the traffic mix changed"),
        row(Kind::sourceTapThroughRose, Severity::celebration, S("app store search"), 24, 10, 55,
            "Search TTR improved"),
        row(Kind::searchImpressionsDropped, Severity::problem, none, 25, 11, 5,
            "App Store search visibility dropped"),
        row(Kind::impressionsDropped, Severity::problem, none, 19, 9, 35, "Fewer people are seeing your app"),
        row(Kind::downloadsDropped, Severity::problem, none, 12, 9, 50, "Downloads dropped"),
        row(Kind::proceedsDropped, Severity::problem, none, 5, 9, 55),
        row(Kind::proceedsRose, Severity::celebration, none, 40, 8, 25),
        row(Kind::repeatedListingKeywords, Severity::problem, none, 0, 11, 35,
            "Your App Store listing repeats keywords",
            "- English (United States): \u201csourdough\u201d is already in the subtitle.\n- French "
            "(France): "
            "\u201clevain\u201d is already in the subtitle.\n\nReplace them with words your listing "
            "doesn\u2019t use "
            "yet."),
        row(Kind::subtitleRepeatsTitle, Severity::problem, S("recette"), 0, 11, 40,
            "Your subtitle overlaps with the title",
            "The French (France) subtitle repeats \u201cRecettes\u201d from the title. Use that space for a "
            "benefit "
            "or search term the title doesn\u2019t cover."),
        row(Kind::keywordFieldHasRoom, Severity::opportunity, none, 0, 11, 45, "Your keyword field is short",
            "- English (United States): 47 of 100 characters used.\n- French (France): 43 of 100 characters "
            "used.\n- German (Germany): 29 of 100 characters used.\n\nFill the rest of each with search "
            "terms your "
            "listing doesn\u2019t use yet."),
        row(Kind::keywordsMissing, Severity::problem, none, 0, 11, 50, "Your listing is missing keywords",
            "The Spanish (Mexico) listing has no keywords. Add some so more searches can find the app."),
        row(Kind::keywordSpaces, Severity::problem, none, 0, 11, 55, "Your keywords include extra spaces",
            "The German (Germany) keyword field has 4 spaces next to commas. Removing them frees space for "
            "more "
            "keywords."),
        row(Kind::wastedKeywords, Severity::problem, none, 0, 12, 0,
            "Your keywords include words that don\u2019t help",
            "The German (Germany) keyword field includes \u201capp\u201d. It takes up room that a word "
            "describing "
            "the app could use."),
        row(Kind::subtitleHasRoom, Severity::opportunity, none, 0, 12, 5, "Your subtitle is short",
            "The German (Germany) subtitle uses 16 of its 30 characters. Use the rest for a benefit or "
            "search term "
            "the title doesn\u2019t cover."),
        row(Kind::subtitleMissing, Severity::problem, none, 0, 12, 10, "Your listing is missing a subtitle",
            "The Spanish (Mexico) listing has no subtitle. Add a short line about what the app does. Its "
            "words "
            "count in App Store search too."),
        row(Kind::descriptionShort, Severity::opportunity, none, 0, 12, 15, "Your description is short",
            "- French (France) on iPhone & iPad: 200 characters.\n- English (United States) on Mac: 109 "
            "characters.\n- English (United States) on Apple TV: 111 characters.\n- English (United States) "
            "on "
            "Vision Pro: 86 characters.\n\nUse each description to explain what the app does and why "
            "it\u2019s "
            "worth downloading."),
        row(Kind::subtitleUntranslated, Severity::problem, none, 0, 12, 17,
            "Your subtitle isn\u2019t translated",
            "The Italian subtitle, \u201cMaster sourdough at home\u201d, is the same as the English (United "
            "States) "
            "one. Translate it with your next update so people searching in Italian can find the app."),
        row(Kind::titleUntranslated, Severity::problem, none, 0, 12, 18, "Your title isn\u2019t translated",
            "The Italian title uses \u201cBread Baking Guide\u201d, the same as the English (United Kingdom) "
            "one. "
            "Keep your app\u2019s name, but translate the rest with your next update so people searching in "
            "Italian can find the app."),
        row(Kind::descriptionTypos, Severity::problem, none, 0, 12, 20, "Your description has a typo",
            "The English (United States) description has a typo: \u201crecipies\u201d should be "
            "\u201crecipes\u201d. "
            "Fix it when you submit your next update."),
        row(Kind::titleCouldBeStronger, Severity::opportunity, none, 0, 12, 25,
            "Your title could be stronger",
            "The Spanish (Mexico) title, \u201cLevenry\u201d, doesn\u2019t say what the app does. Try "
            "\u201cLevenry: "
            "Pan de masa madre\u201d with your next update."),
        row(Kind::subtitleCouldBeStronger, Severity::opportunity, none, 0, 12, 30,
            "Your subtitle could be stronger",
            "The German (Germany) subtitle, \u201cSauerteig daheim\u201d, doesn\u2019t say anything specific "
            "about the "
            "app. Try \u201cSauerteigbrot einfach backen\u201d with your next update."),
        row(Kind::deletionsSurged, Severity::problem, none, 26, 12, 15, "Deletions increased"),
        row(Kind::crashingDevicesIncreased, Severity::problem, none, 27, 13, 25, "More devices are crashing"),
    };
}

// The figures the detector-built cards are made from, for one build.
struct Inputs {
    // Days are handled as year-month-day text such as 2025-03-15. `lastMonthStart` relies on that
    // fixed width when it cuts the text after eight characters.
    QString today;
    // The app's first day on the store. The launch, first sale and first rating cards are dated
    // from it instead of from today, and it also marks where the history begins for the monthly
    // fallback.
    QString launchDay;
    // Borrowed, not owned: the metrics must outlive this struct. The null default is only a
    // placeholder, because `planCard` and `lastMonthRecord` dereference the pointer without a
    // check, so set it before building a card.
    const DailyMetricsByDay* daily = nullptr;
    // Stays empty when the metrics hold no crossing of 100,000 downloads. The milestone card then
    // falls back to the wording in its plan row.
    std::optional<DownloadMilestoneDetector::Crossing> downloadMilestone;
    // The same for 1,000 ratings: empty means that the card is built from its plan row.
    std::optional<RatingsMilestoneDetector::Crossing> ratingsMilestone;
    // Borrowed like `daily`, and needed for every card, since `wallClock` takes its time zone from
    // here. It is const and shared between cards, so it is cloned before any date is set on it.
    const icu::Calendar* calendar = nullptr;
};

// A daily map holding one series of values from `first` on; NaN entries leave their day out.
DailyMetricsByDay seriesDays(const QString& first, const QList<double>& values, bool proceeds) {
    // The day-by-day chart data for the two best-day cards. One flag picks the field that gets the
    // value, and the other fields of each day keep their defaults.
    DailyMetricsByDay daily;
    qint64 offset = 0;
    for (double value : values) {
        // The offset advances before the NaN test, so a gap uses up its day and later values keep
        // their place. With values 5, NaN, 7 from 2025-03-01, the map holds 5 on the 1st and 7 on
        // the 3rd, and nothing on the 2nd. Counting after the test would pull the 7 back to the
        // 2nd.
        const QString day = shifted(first, offset++);
        if (std::isnan(value)) continue;
        DailyMetrics metrics;
        if (proceeds)
            metrics.proceeds = value;
        else
            metrics.firstTimeDownloads = value;
        daily[day] = metrics;
    }
    return daily;
}

// The first day of last month.
QString lastMonthStart(const QString& today) {
    // The first eight characters are the year and month with their dashes, so the day that comes
    // out of the month step doesn't matter. 2025-03-15 goes to 2025-02-15, is cut to "2025-02-"
    // and becomes 2025-02-01.
    return DayMath::addingMonths(-1, today).left(8) + "01";
}

// Last month's record of a monthly figure in the demo's metrics, or, when they hold none, a made-up
// one: `fallback` total, previous best and how many months before that best came.
struct MonthFallback {
    double total;
    double previousBest;
    // A signed offset from last month, passed to `addingMonths` as it is, so it has to be negative
    // to land in the past. With last month at 2025-05-01, -3 gives 2025-02-01.
    int previousBestMonthsBack;
};
// Shared by the download and the revenue month cards. The detector's own search runs over the demo
// metrics first, so the card agrees with the rest of the demo data whenever that search finds a
// record, and the fixed figures only step in when it finds none. `in.daily` must be set.
BestDownloadMonthDetector::Record lastMonthRecord(const Inputs& in,
                                                  const BestDownloadDayDetector::DayValue& value,
                                                  const std::optional<QString>& metric, double minimum,
                                                  double salesReportMargin, MonthFallback fallback) {
    const QString lastMonth = lastMonthStart(in.today);
    const auto records = BestDownloadMonthDetector::monthlyRecords(*in.daily, lastMonth, value, metric,
                                                                   minimum, salesReportMargin);
    // The search can return several records. The last one in the list is the one used.
    if (!records.isEmpty()) return records.last();
    BestDownloadMonthDetector::Record record;
    record.month = lastMonth;
    record.total = fallback.total;
    record.previousBest = fallback.previousBest;
    record.previousBestMonth = DayMath::addingMonths(fallback.previousBestMonthsBack, lastMonth);
    // The history starts on the first of the launch month, in the same month-start form as
    // `month`. A launch on 2024-06-12 gives 2024-06-01.
    record.historyBegins = in.launchDay.left(8) + "01";
    return record;
}

// The card a detector builds for a plan row, or nothing when the row is not a detector's or its
// record is missing.
std::optional<Insight> detectorCard(const DemoData::PlannedInsight& plan, const QString& d,
                                    const Inputs& in) {
    // Puts the plan row's clock time on whichever day it is given. Most cards pass their own day
    // `d`, but the first rating and the milestones pass a day worked out from the event itself.
    const auto at = [&](const QString& day) {
        return DemoData::wallClock(day, plan.hour, plan.minute, *in.calendar);
    };
    // Two days are in play from here on: `d` is the day the card is dated, and `r` is the earlier
    // day the card is about. Mixing them up would make a card report on figures from the day it
    // appears.
    const QString r = DemoData::referenceDay(plan.kind, d);
    // Serves both average-rating kinds, which differ only in direction and readings. Like the
    // other lambdas here it captures locals by reference, so it must run before this method
    // returns.
    const std::function<std::optional<Insight>()> shared1 = [&]() -> std::optional<Insight> {
        const bool reached = plan.kind == Kind::averageRatingReached;
        // Fifteen readings, two days apart, matching the count in the loop below. Rounded to one
        // decimal, the tenth (4.44) still gives 4.4 and the eleventh (4.46) gives 4.5, so the
        // change falls on the eleventh.
        static constexpr double up[] = {4.36, 4.37, 4.37, 4.38, 4.39, 4.4,  4.4, 4.41,
                                        4.42, 4.44, 4.46, 4.46, 4.47, 4.47, 4.48};
        // The mirror case: the tenth reading is 4.45 and the eleventh drops to 4.42, which rounds
        // to 4.4. Keep fifteen entries in both arrays, since the loop indexes them with the same
        // counter.
        static constexpr double down[] = {4.53, 4.52, 4.52, 4.51, 4.5,  4.49, 4.48, 4.47,
                                          4.46, 4.45, 4.42, 4.42, 4.41, 4.4,  4.4};
        AverageRatingThresholdDetector::Crossing crossing;
        crossing.threshold = 4.5;
        crossing.direction = reached ? AverageRatingThresholdDetector::Direction::reached
                                     : AverageRatingThresholdDetector::Direction::fell;
        crossing.day = r;
        // The readings run from 20 days before `r` to 8 days after it. Index 10 gives -20 + 2 * 10
        // = 0, so the eleventh reading falls on `r`, the crossing day. The card is dated 9 days
        // after `r` by `referenceDay`, so the last reading is from the day before the card.
        // Changing the step, the start or that offset alone breaks this match.
        for (int i = 0; i < 15; ++i)
            crossing.readings.append({shifted(r, -20 + 2 * i), reached ? up[i] : down[i]});
        // The crossing is confirmed by the newest reading, 4.48 when rising and 4.4 when falling.
        // The loop must run first, because `last()` needs a list that isn't empty.
        crossing.confirmed = crossing.readings.last();
        return AverageRatingThresholdDetector::insight(crossing, demo::appWord(), at(d));
    };
    // Serves both conversion kinds. They share the dates and the shape of the episode, while the
    // totals and the detector that words the card depend on the direction.
    const std::function<std::optional<Insight>()> shared2 = [&]() -> std::optional<Insight> {
        const bool rising = plan.kind == Kind::conversionRateRose;
        PageConversionScan::Episode episode;
        episode.day = r;
        // Both ends count, so `r` - 13 to `r` is 14 days. `span`, `start` and `days` state the
        // same stretch in three ways and have to be changed together.
        episode.span = {shifted(r, -13), r};
        episode.start = shifted(r, -13);
        episode.days = 14;
        // The rates come from dividing the first number by the second. Rising goes from 4800 /
        // 40000 = 12% to 3600 / 20000 = 18%, and falling goes from 9600 / 40000 = 24% to 3400 /
        // 20000 = 17%. The counts before and after differ in size, so only the ratios can be
        // compared.
        episode.before =
            rising ? PageConversionScan::Totals{4800, 40000} : PageConversionScan::Totals{9600, 40000};
        episode.after =
            rising ? PageConversionScan::Totals{3600, 20000} : PageConversionScan::Totals{3400, 20000};
        InsightReviewInput input;
        input.appID = QString(DemoData::appID);
        input.appName = demo::appWord();
        // This is the real current day, while `now` is the moment the card is dated, which lies
        // `daysBack` days earlier.
        input.today = in.today;
        input.now = at(d);
        return rising ? PageConversionIncreaseDetector::insight(episode, input)
                      : PageConversionDeclineDetector::insight(episode, input);
    };
    // Serves both proceeds kinds. The two directions need different windows as well as different
    // figures, so nearly every field depends on `rising`.
    const std::function<std::optional<Insight>()> shared3 = [&]() -> std::optional<Insight> {
        const bool rising = plan.kind == Kind::proceedsRose;
        DropScan::Episode episode;
        episode.start = r;
        // `r` is the first day of the episode here, not the last. Rising covers `r` to `r` + 13,
        // which is 14 days, and falling covers `r` to `r` + 6, which is 7. With the card 15 or 8
        // days after `r`, both episodes end two days before the card. `days` must stay in step
        // with `end`.
        episode.end = shifted(r, rising ? 13 : 6);
        episode.days = rising ? 14 : 7;
        // Both reference windows are 28 days long. The falling one, `r` - 28 to `r` - 1, ends
        // right before the episode. The rising one, `r` - 56 to `r` - 29, leaves a gap of 28 days
        // before it, which goes with `referenceIsLatest` being false for a rise.
        episode.referenceStart = shifted(r, rising ? -56 : -28);
        episode.referenceEnd = shifted(r, rising ? -29 : -1);
        // Rising goes from 78.4 to 106.1, about 35% up, and falling from 77.8 to 55.2, about 29%
        // down.
        episode.reference = rising ? 78.4 : 77.8;
        episode.level = rising ? 106.1 : 55.2;
        episode.referenceIsLatest = !rising;
        ProceedsChangeDetector::Explanation explanation;
        // The first figure of each set repeats `reference` above, and the first figure of `after`
        // repeats `level`. Change them together, or the explanation would contradict the change
        // that the card reports.
        explanation.before = rising ? ProceedsChangeDetector::Means{78.4, 27, 0.2, 560}
                                    : ProceedsChangeDetector::Means{77.8, 27, 0.2, 750};
        explanation.after = rising ? ProceedsChangeDetector::Means{106.1, 36.5, 0.2, 760}
                                   : ProceedsChangeDetector::Means{55.2, 19.2, 0.1, 520};
        return ProceedsChangeDetector::insight(episode, rising, explanation, demo::appWord(), at(d));
    };
    // The table pairs each kind with the code that builds its card. It is set up anew on each
    // call, but only the matching entry runs, so the review and wave searches cost nothing for
    // other kinds. A kind without an entry gets its card from the plan row in `planCard`.
    const std::pair<Kind::Value, std::function<std::optional<Insight>()>> cards[] = {
        {Kind::firstRating,
         [&]() -> std::optional<Insight> {
             // Tied to the launch, not to `d`: the rating comes on launch day + 3 and the card on
             // launch day + 4. The row's `daysBack` therefore has no effect on the moment passed
             // to the detector.
             FirstRatingDetector::FirstRating first{shifted(in.launchDay, 3), 1, shifted(in.launchDay, 2)};
             return FirstRatingDetector::insight(first, demo::appWord(), at(shifted(in.launchDay, 4)));
         }},
        {Kind::lowStarReviewsUnanswered,
         [&]() -> std::optional<Insight> {
             // One moment serves as the fetch time, the base for generating the reviews and the
             // time of the check, so the ages of the reviews stay the same relative to the card
             // whatever today is.
             const QDateTime now = at(d);
             ReviewsSnapshot snapshot;
             snapshot.appID = QString(DemoData::appID);
             snapshot.fetchedAt = now;
             snapshot.reviews = DemoReviews::reviews(now);
             const auto waiting = UnansweredReviewsDetector::unansweredLowStarReviews(snapshot, now);
             // The test has to come before `first()` and `last()`, which require a list that isn't
             // empty. With nothing waiting, the caller builds the card from its plan row.
             if (waiting.isEmpty()) return std::nullopt;
             return UnansweredReviewsDetector::insight(waiting, waiting.first(), waiting.last(), now);
         }},
        {Kind::downloadsMilestone,
         [&]() -> std::optional<Insight> {
             // Without a crossing there is no day to date the card from, so the row's own title
             // and `daysBack` take over. With one, the card is dated the morning after it, or
             // whatever clock time the row gives, and `daysBack` is ignored.
             if (!in.downloadMilestone) return std::nullopt;
             return DownloadMilestoneDetector::insight(*in.downloadMilestone, in.launchDay,
                                                       at(shifted(in.downloadMilestone->day, 1)));
         }},
        {Kind::ratingsMilestone,
         [&]() -> std::optional<Insight> {
             if (!in.ratingsMilestone) return std::nullopt;
             return RatingsMilestoneDetector::insight(*in.ratingsMilestone, demo::appWord(),
                                                      at(shifted(in.ratingsMilestone->day, 1)));
         }},
        {Kind::bestDownloadDayInMonths,
         [&]() -> std::optional<Insight> {
             // Thirty entries starting at `r` - 29, so the last value, 1214, falls on `r`. Adding
             // or removing an entry shifts the record off its day unless the start moves too. The
             // two gaps are the 13th and 14th days.
             const DailyMetricsByDay series = seriesDays(
                 shifted(r, -29),
                 {410, 460, 395, 520, 480, 610, 540, 490, 570, 630, 580, 510, demo::none, demo::none, 650,
                  590, 710, 680, 620, 750, 690, 810, 720, 780, 850, 740, 890, 820,        930,        1214},
                 false);
             // The 1214 must equal the last value in the series. The previous best of 980 is
             // higher than every other day shown, whose top is 930, and is dated seven months
             // back, so the chart doesn't contradict the claim of a record.
             BestDownloadDayDetector::Run run{r, r, 1214, 980, DayMath::addingMonths(-7, r), 0};
             return BestDownloadDayDetector::insight(run, series, at(d));
         }},
        {Kind::bestRevenueDayInMonths,
         [&]() -> std::optional<Insight> {
             // Built like the download series but filling `proceeds`: thirty values with the
             // record, 268.40, on `r`.
             const DailyMetricsByDay series =
                 seriesDays(shifted(r, -29),
                            {118.40, 131.25, 109.80, 142.60, 127.15, 155.90, 138.45, 121.70, 149.30, 160.85,
                             144.20, 133.60, 152.75, 171.40, 158.05, 139.90, 166.35, 181.20, 162.45, 175.80,
                             190.15, 168.70, 184.25, 199.60, 178.95, 193.40, 207.85, 188.30, 214.65, 268.40},
                            true);
             // The previous best, 231.15 five months earlier, again lies above the other days in
             // the series, which reach 214.65 at most.
             BestDownloadDayDetector::Run run{r, r, 268.40, 231.15, DayMath::addingMonths(-5, r), 0};
             return BestRevenueDayDetector::insight(run, at(d), series);
         }},
        {Kind::bestDownloadMonth,
         [&]() -> std::optional<Insight> {
             // Downloads are searched with no metric name, no minimum and no margin. If the demo
             // metrics give no record, the card shows 10480 against a best of 9215 from three
             // months before last month.
             return BestDownloadMonthDetector::insight(
                 lastMonthRecord(in, BestDownloadDayDetector::totalDownloads, std::nullopt, 0, 0,
                                 {10480, 9215, -3}),
                 at(d));
         }},
        {Kind::bestRevenueMonth,
         [&]() -> std::optional<Insight> {
             // Revenue passes a metric name, a minimum of 30 and a margin of 0.05 to the search.
             // The fallback is 3912.40 against 3604.75 from two months before last month.
             return BestRevenueMonthDetector::insight(
                 lastMonthRecord(in, BestRevenueMonthDetector::reportedProceeds, QStringLiteral("proceeds"),
                                 30, 0.05, {3912.40, 3604.75, -2}),
                 at(d));
         }},
        {Kind::firstCountryDownload,
         [&]() -> std::optional<Insight> {
             // The subject is dereferenced without a check, so the plan row of this kind must
             // always name a country.
             FirstCountryDownloadDetector::Arrival arrival{*plan.subject, r, 2, 38, in.launchDay, true};
             return FirstCountryDownloadDetector::insight(arrival, demo::appWord(), at(d));
         }},
        {Kind::ratingsDroppedAfterVersion,
         [&]() -> std::optional<Insight> {
             RatingDropAfterVersionDetector::Drop drop;
             drop.platform = QStringLiteral("IOS");
             // The version has to match the subject of the plan row, which is also 4.2. It is
             // typed in both places.
             drop.version = drop.versionString = QStringLiteral("4.2");
             drop.firstReviewDay = r;
             drop.recent = {14, 48, 6};
             drop.baseline = {25, 110, 2};
             drop.baselineVersions = {QStringLiteral("4.1")};
             return RatingDropAfterVersionDetector::insight(drop, at(d));
         }},
        {Kind::lowStarReviewWave,
         [&]() -> std::optional<Insight> {
             const QList<CustomerReview> reviews = DemoData::waveReviews(r);
             // The search runs up to `r` + 6. The card is dated one day after `r` and its row is 5
             // days back, so that end is today: with today the 20th, the card is on the 15th, `r`
             // is the 14th and the search ends on the 20th.
             const auto waves = LowStarReviewWaveDetector::waves(reviews, shifted(r, 6));
             // Guards `last()` below, which needs at least one wave.
             if (waves.isEmpty()) return std::nullopt;
             return LowStarReviewWaveDetector::insight(waves.last(), reviews, at(d));
         }},
        {Kind::averageRatingReached, shared1},
        {Kind::averageRatingFell, shared1},
        {Kind::conversionRateDropped, shared2},
        {Kind::conversionRateRose, shared2},
        {Kind::proceedsDropped, shared3},
        {Kind::proceedsRose, shared3},
    };
    // Runs the first entry whose kind matches. An empty result from that entry and a kind that
    // isn't in the table look the same to the caller.
    for (const auto& [each, part] : cards)
        if (each == plan.kind) return part();
    return std::nullopt;
}

// Builds the finished card for one row. A detector's card wins outright. Otherwise the text is
// settled in steps, each overriding the one before: the row's wording, then the help table, then a
// generated detail. Keep that order, because a later source is meant to win.
Insight planCard(const DemoData::PlannedInsight& plan, const Inputs& in) {
    QString day = shifted(in.today, -plan.daysBack);
    // These two follow the launch day, so the 364 in their rows has no effect. If the metrics
    // start 365 days back, they land 364 days back, and they move along when the launch day
    // differs.
    if (plan.kind == Kind::appStoreLaunch || plan.kind == Kind::firstSale) day = shifted(in.launchDay, 1);
    // The detector's card is returned as it is, with nothing from the row copied over it.
    if (auto card = detectorCard(plan, day, in)) return *card;

    const QString r = DemoData::referenceDay(plan.kind, day);
    Insight card;
    card.rawKind = Kind(plan.kind).rawValue();
    card.severity = plan.severity;
    card.day = day;
    card.subject = plan.subject;
    card.title = plan.title;
    card.detail = plan.detail;
    // The help cards read as the real ones do.
    for (const HelpCard& help : HelpCard::all())
        if (help.insightKind == plan.kind) {
            card.title = help.title;
            card.detail = help.detail;
        }
    // Only the detail is replaced, never the title. When no detail is generated, the text chosen
    // above stays.
    if (auto detail = DemoData::generatedDetail(plan.kind, day, r, *in.daily, in.launchDay))
        card.detail = *detail;
    card.createdAt = DemoData::wallClock(day, plan.hour, plan.minute, *in.calendar);
    card.presentation = DemoData::presentation(plan.kind, r);
    // This kind also carries a structured finding next to its text, built from the demo listing's
    // English description.
    if (plan.kind == Kind::descriptionTypos) {
        const QString text = DemoListing::englishDescription();
        ListingAICheck::Finding finding;
        finding.field = ListingAICheck::Field::description;
        finding.locale = QStringLiteral("en-US");
        // The key is made from the same field, locale and text that the finding holds. Set the
        // field and locale before this line, and keep `text` identical in both, or the key would
        // belong to a different finding.
        finding.key = ListingAICheck::key(finding.field, finding.locale, text);
        finding.platforms = QStringList{QStringLiteral("IOS")};
        finding.text = text;
        // The context is copied from the listing's own sentence that holds the misspelling.
        finding.typos = QList<ListingAICheck::Typo>{{QStringLiteral("recipies"), QStringLiteral("recipes"),
                                                     QStringLiteral("Import recipies from any website")}};
        card.listingJudgments = QList<ListingAICheck::Finding>{finding};
    }
    return card;
}

// Returns string literals, so the caller has nothing to free. The figures are fixed wording and
// aren't read from the generated metrics, so they don't follow a change in the demo data.
const char* reportDetail(ReportCadence cadence) {
    switch (cadence) {
        case ReportCadence::weekly:
            return "Downloads rose 2.1% and sales climbed 8.0% this week, while page conversion held at "
                   "22.45%. "
                   "Ratings also strengthened, with 31 new ratings versus 24 the week before.";
        case ReportCadence::monthly:
            return "Downloads rose 4.6% and sales climbed 6.3% this month, led by steady search and strong "
                   "weekends. "
                   "Page conversion held at 22.42%.";
        // Annual leaves the switch and gets the text below it, which also gives the function a
        // return value on every path.
        case ReportCadence::annual:
            break;
    }
    return "Levenry\u2019s first year on the App Store brought 38,460 downloads and $24,315.80 in sales, "
           "with "
           "subscriptions building steadily.";
}

}  // namespace

// The table is built on the first call and kept for the rest of the program, so the returned
// reference stays valid. It holds only day offsets, not dates, which is why one copy works for any
// value of today.
const QList<DemoData::PlannedInsight>& DemoData::plans() {
    static const QList<PlannedInsight> table = makePlans();
    return table;
}

// The link between the date on a card and the day its figures are about, used by both
// `detectorCard` and `planCard`. The windows in `detectorCard` are laid out around these offsets,
// so a change here moves them relative to the card. For `averageRatingReached` 3 days back, the
// card is about the day 12 days back.
QString DemoData::referenceDay(Insight::Kind kind, const QString& day) {
    // The kinds about an earlier day; every other kind is about the day before its card's.
    static constexpr std::pair<Kind::Value, qint64> offsets[] = {
        {Kind::ratingVelocityCollapsed, -22},
        {Kind::ratingVelocityRose, -22},
        {Kind::ratingsDroppedAfterVersion, -21},
        {Kind::averageRatingReached, -9},
        {Kind::averageRatingFell, -9},
        {Kind::engagementChangedAfterVersion, -26},
        {Kind::tapThroughDroppedFromMix, -15},
        {Kind::sourceTapThroughDropped, -15},
        {Kind::proceedsRose, -15},
        {Kind::proceedsDropped, -8},
    };
    for (const auto& [each, offset] : offsets)
        if (each == kind) return shifted(day, offset);
    // A card dated 2025-03-10 whose kind isn't listed is about 2025-03-09.
    return shifted(day, -1);
}

// Turns a day and a clock time in the calendar's zone into a UTC moment. In a zone two hours ahead
// of UTC, 9:30 comes out as 07:30 UTC. A day that can't be parsed, a failed clone or a calendar
// error gives the start of 1970, never an invalid date.
QDateTime DemoData::wallClock(const QString& day, int hour, int minute, const icu::Calendar& calendar) {
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    const auto parts = DayMath::components(day);
    if (!parts) return epoch;
    // The clone keeps the caller's zone and settings while leaving the shared calendar untouched.
    std::unique_ptr<icu::Calendar> local(calendar.clone());
    if (!local) return epoch;
    // A clone also carries the time the original was set to. Without clearing it, fields not set
    // below, such as the milliseconds, would leak into the result.
    local->clear();
    // ICU counts months from 0, so March, 3 in the parsed day, is passed as 2.
    local->set(static_cast<int32_t>(parts->year), static_cast<int32_t>(parts->month - 1),
               static_cast<int32_t>(parts->day), hour, minute, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate millis = local->getTime(status);
    if (U_FAILURE(status)) return epoch;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(millis), Qt::UTC);
}

// Builds a single card from metrics and a launch day that the caller supplies, where `insights()`
// generates its own. The pointers stored in `in` refer to the arguments and aren't used after the
// call returns.
Insight DemoData::makeInsight(const PlannedInsight& plan, const QString& today, const icu::Calendar& calendar,
                              const QString& launchDay, const DailyMetricsByDay& daily) {
    Inputs in;
    in.today = today;
    in.launchDay = launchDay;
    in.daily = &daily;
    in.calendar = &calendar;
    // The loop keeps only the crossing that belongs to the plan's milestone row. It doesn't stop
    // at a match, so if the same milestone came up twice, the later one would be kept.
    for (const auto& crossing : DownloadMilestoneDetector::crossings(daily))
        if (crossing.milestone == 100000) in.downloadMilestone = crossing;
    for (const auto& crossing : RatingsMilestoneDetector::crossings(daily))
        if (crossing.milestone == 1000) in.ratingsMilestone = crossing;
    return planCard(plan, in);
}

// Produces the whole list in three blocks: the report offers, the planned cards, then the report
// cards. The metrics are generated once and shared by all planned cards, so their figures agree
// with one another.
QList<Insight> DemoData::insights(const QString& today, const icu::Calendar& calendar) {
    const Generated generated = makeDemoApp(QUuid::createUuid(), today, seed);
    Inputs in;
    in.today = today;
    // Points into the local `generated`, which has to stay alive until the planned cards are
    // built.
    in.daily = &generated.daily;
    in.calendar = &calendar;
    // The first day in the metrics counts as launch day. The fallback to 365 days ago avoids
    // reading the first entry of an empty map.
    in.launchDay = generated.daily.empty() ? shifted(today, -365) : generated.daily.begin()->first;
    for (const auto& crossing : DownloadMilestoneDetector::crossings(generated.daily))
        if (crossing.milestone == 100000) in.downloadMilestone = crossing;
    for (const auto& crossing : RatingsMilestoneDetector::crossings(generated.daily))
        if (crossing.milestone == 1000) in.ratingsMilestone = crossing;

    // Each cadence is later cast to an index into `spans` and `reportKinds`, so those arrays must
    // follow the enum's numeric order: weekly, monthly, annual.
    static constexpr ReportCadence cadences[] = {ReportCadence::weekly, ReportCadence::monthly,
                                                 ReportCadence::annual};
    QList<Insight> list;
    for (ReportCadence cadence : cadences) {
        Insight offer;
        offer.rawKind = Kind(Kind::reportOffer).rawValue();
        offer.severity = Severity::info;
        offer.day = today;
        // The three offers share their kind, day and time, so the subject is the field that
        // records which cadence each one stands for.
        offer.subject = cadence.rawValue();
        offer.title = "Your first " + cadence.title().toLower() + " report";
        static const char* const spans[] = {"week", "month", "year"};
        offer.detail = QStringLiteral("See how your app performed over the last complete ") +
                       spans[static_cast<int>(cadence)] + ", with a summary of the trends in your data.";
        offer.createdAt = wallClock(today, 8, 0, calendar);
        list.append(offer);
    }
    for (const PlannedInsight& plan : plans()) list.append(planCard(plan, in));
    // Indexed by the cadence's numeric value, like `spans`: index 0 must be the weekly kind.
    static constexpr Kind::Value reportKinds[] = {Kind::weeklyReport, Kind::monthlyReport,
                                                  Kind::annualReport};
    for (ReportCadence cadence : cadences) {
        // Only a finished period is reported, so the end date depends on the cadence and usually
        // isn't yesterday.
        const ReportPeriod period = ReportPeriod::lastComplete(cadence, today);
        Insight card;
        card.rawKind = Kind(reportKinds[static_cast<int>(cadence)]).rawValue();
        card.severity = Severity::info;
        card.title = period.title();
        card.detail = QString::fromUtf8(reportDetail(cadence));
        // The day names the period's last day, as every report card's identifier does (opening the
        // card reads the period from it); the card is dated the morning after.
        card.day = period.end;
        // For a period that ends on 2025-03-31, `day` stays 2025-03-31 while the card is dated
        // 2025-04-01 at 7:10.
        card.createdAt = wallClock(shifted(period.end, 1), 7, 10, calendar);
        list.append(card);
    }
    return list;
}

}  // namespace orv
