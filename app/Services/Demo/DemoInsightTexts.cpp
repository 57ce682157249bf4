// The wording of the demo cards whose details are the demo's own (the detector-built kinds take the
// detectors' texts), and the reviews behind the low-star wave card.
#include <QTimeZone>
#include <cmath>
#include <functional>
#include <utility>

#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoDays.h"

namespace orv {

namespace {

using Kind = Insight::Kind;

using demo::range;
using demo::shifted;
QString medium(const QString& day) {
    return mediumDayLabel(day);
}
// Builds a period label from two day offsets counted from `r`. Offsets may be negative, and `a`
// should not be larger than `b`. The texts name periods by their first and last day, so three
// weeks starting on `r` is 0 to 20, not 0 to 21.
QString rangeFrom(const QString& r, qint64 a, qint64 b) {
    return range(shifted(r, a), shifted(r, b));
}

}  // namespace

// Looks up the text for `kind` and builds it around `r`, the day the card's periods are counted
// from. `daily` and `launchDay` matter to the first-sale text alone. An empty optional means the
// table has no wording for that kind, which is different from an empty string.
std::optional<QString> DemoData::generatedDetail(Insight::Kind kind, const QString& day, const QString& r,
                                                 const DailyMetricsByDay& daily, const QString& launchDay) {
    Q_UNUSED(day);
    // The table pairs kinds with functions rather than finished strings, so building it formats no
    // dates or amounts. The lambdas capture the parameters by reference, which is why the table is
    // local and must not become static or outlive the call. Dates move with `r`, but most figures
    // are fixed text that has to agree within its sentence, so changing one usually means
    // recomputing another.
    const std::pair<Kind::Value, std::function<std::optional<QString>()>> details[] = {
        {Kind::firstSale,
         [&] {
             const auto it = daily.find(launchDay);
             // A launch day without metrics counts as zero sales, so the card still gets a
             // sentence instead of failing on the lookup.
             const double sales = it == daily.end() ? 0 : it->second.sales;
             // The minus sign is put in front of the currency symbol and the number is formatted
             // from its absolute value. Sales of -12.5 therefore read as minus, symbol, 12.50, and
             // the sign is not repeated after the symbol.
             const QString amount = QString(sales < 0 ? "-" : "") + currencySymbol(QString(currency)) +
                                    formatNumber(std::fabs(sales), 2);
             return demo::appWord() + " recorded " + amount + " in sales. Congratulations!";
         }},
        {Kind::weeklyDownloadGrowth,
         [&] {
             // Both week labels are counted from one Monday, and 42 and 7 are multiples of seven,
             // so they stay on Mondays whatever weekday `r` is.
             const QString monday = demo::mondayOf(r);
             // The two weeks start 35 days apart. The growth follows from the totals: 5,126 /
             // 3,840 is 1.335, hence 33.5%. It goes through formatNumber, while the totals are
             // typed with their separators.
             return "Weekly total downloads grew from 3,840 in the week of " +
                    shortDayLabel(shifted(monday, -42)) + " to 5,126 in the week of " +
                    shortDayLabel(shifted(monday, -7)) + ", up " + formatNumber(33.5, 1) + "%" +
                    " overall. Includes first-time downloads and redownloads.";
         }},
        {Kind::territoryWentQuiet,
         [&] {
             // The silence starts six days before `r`, which makes seven days without downloads
             // when `r` itself is counted.
             return "Canada was getting about 41 first-time downloads a day, then none since " +
                    medium(shifted(r, -6)) +
                    ". When one country drops to zero, it\u2019s usually because the app was removed from "
                    "sale there. "
                    "Check Pricing and Availability in App Store Connect, and look for any messages from "
                    "Apple about "
                    "that country.";
         }},
        {Kind::newTerritory,
         [&] {
             // Here `r` is the first day with downloads: the 214 empty days lie before it and the
             // 46 downloads come from it onward.
             return "Nobody in Japan had downloaded " + demo::appWord() + " in the 214 days before " +
                    medium(r) +
                    ". There have been 46 first-time downloads since, across 9 days. If your app just went "
                    "on "
                    "sale "
                    "there, check your listing and price for Japan.";
         }},
        {Kind::ratingVelocityCollapsed,
         [&] {
             // The period is 21 days, from `r` to `r` + 20. The rate is 14 / 11,200 = 1.25 per
             // 1,000, shown as 1.3, so the ratings, downloads and rate have to change together.
             return "You got 14 ratings from 11,200 first-time downloads over " + rangeFrom(r, 0, 20) +
                    ": about 1.3 for every 1,000 downloads, down from 3.0 in the 8 weeks before. Check "
                    "whether your "
                    "rating prompt changed in this release: when it appears, who sees it, or whether it "
                    "still "
                    "appears. "
                    "The mix of people downloading and Apple\u2019s limits on how often the prompt can show "
                    "also affect "
                    "this.";
         }},
        {Kind::ratingVelocityRose,
         [&] {
             // This period is 28 days, a week longer than in the collapsed case above. The rate is
             // 39 / 12,500 = 3.12 per 1,000, shown as 3.1.
             return "You got 39 ratings from 12,500 first-time downloads over " + rangeFrom(r, 0, 27) +
                    ": about 3.1 for every 1,000 downloads, up from 1.6 in the 8 weeks before. If this "
                    "release changed "
                    "when or how your app asks for a rating, that change may be paying off.";
         }},
        {Kind::engagementChangedAfterVersion,
         [&] {
             // The period starts at offset 7 because the text says the first week after release is
             // skipped; 7 to 20 leaves 14 days. The three percentages are linked: 18% fewer opens
             // and 22% shorter sessions give 0.82 × 0.78 = 0.64 of the earlier time, which is 36%
             // lower.
             return "Time spent in the app per device each day was 36% lower from " + rangeFrom(r, 7, 20) +
                    " than in the four weeks before the release. People opened it 18% less often, and each "
                    "session was "
                    "22% shorter. The first week after release is skipped to allow for rollout. This "
                    "includes "
                    "people "
                    "still on older versions. Apple only counts people who share analytics with developers.";
         }},
        {Kind::appFeatured,
         [&] {
             // `r` is the last day of the chart and the rise begins seven days earlier. Of the 30
             // charted days, 22 show the usual level and 8 the raised one, so the step is visible
             // in the window the text describes.
             return "App Store browse impressions rose from about 310 a day starting " +
                    medium(shifted(r, -7)) +
                    ", peaking at 9,480, and they\u2019re still up, mostly in Italy. Browse is where the "
                    "Today tab, "
                    "editorial collections and the charts send people. The chart shows 30 days ending on " +
                    medium(r) + "; its highlighted peak is the highest reading in that window.";
         }},
        {Kind::featuringEnded,
         [&] {
             // In this text `r` is the day the fall begins, not the day the feature began. The
             // usual level of 310 a day is the same figure the featured card gives, so the two
             // cards tell one consistent story.
             return "Browse impressions have fallen back toward their usual 310 a day since " + medium(r) +
                    ". The feature ran 10 days and was worth about 58,400 extra impressions and about 2,740 "
                    "extra "
                    "downloads.";
         }},
        {Kind::pressCoverage,
         [&] {
             // Uses the same window as the featured card: the rise starts at `r` - 7 and the chart
             // ends on `r`. The app word is placed inside the quotes because it is the search term
             // the reader is told to use.
             return "Web-referrer impressions rose from about 4/day starting " + medium(shifted(r, -7)) +
                    ", peaking at 286/day. Press coverage, a social post or a shared link is the likely "
                    "cause. Search "
                    "the web and social posts for \u201c" +
                    demo::appWord() +
                    "\u201d or its App Store link around that date. The chart shows 30 days ending on " +
                    medium(r) + "; the highlighted point is the highest reading in that window.";
         }},
        {Kind::deviceDownloadsDropped,
         [&] {
             // The 14 days end on `r`, while the surge and visibility texts below start theirs on
             // it. An expected 96 downloads at an 11% share implies roughly 870 downloads across
             // all devices in the period.
             return "Between " + rangeFrom(r, -13, 0) +
                    ", iPad had no downloads. About 96 were expected at its recent 11% share of downloads. "
                    "Downloads on "
                    "the app\u2019s other devices didn\u2019t drop the same way, so an overall slowdown "
                    "doesn\u2019t "
                    "explain this. iPad impressions fell too, so the App Store appears to have stopped "
                    "showing the app "
                    "there. Check that the current build still supports iPad, and that a raised minimum OS "
                    "version "
                    "hasn\u2019t cut off older devices.";
         }},
        {Kind::deviceDownloadsSurged,
         [&] {
             // The 14 days start on `r`. An expected 40 downloads at a 3% share implies about
             // 1,330 downloads in total, against which 186 for one device stands out.
             return "Between " + rangeFrom(r, 0, 13) +
                    ", Apple Vision accounted for 186 downloads. About 40 were expected at its recent 3% "
                    "share of "
                    "downloads. Downloads on the app\u2019s other devices didn\u2019t rise the same way, so "
                    "something "
                    "changed for Apple Vision alone. A new build, a placement on that platform\u2019s store, "
                    "or coverage "
                    "aimed at it may explain the increase.";
         }},
        {Kind::deviceVisibilityDropped,
         [&] {
             // This one is about impressions, not downloads. An expected 3,900 at an 8% share
             // implies about 48,750 impressions in the 14 days, and 1,120 is about 71% below the
             // expected figure.
             return "Between " + rangeFrom(r, 0, 13) + ", the App Store showed " + demo::appWord() +
                    " on Desktop about 1,120 times. Around 3,900 were expected at its recent 8% share of "
                    "impressions, "
                    "and impressions on the app\u2019s other devices didn\u2019t drop the same way. When one "
                    "device sees "
                    "the app far less often, the cause is usually availability: check that the current build "
                    "still "
                    "supports Desktop, and that a raised minimum OS version hasn\u2019t cut off older "
                    "devices.";
         }},
        {Kind::refundsSpiked,
         [&] {
             // The seven days start on `r`. 3 of 14 is 21.4%, shown as 21%, and $29.97 is three
             // refunds of $9.99. The dollar sign is part of the text here, unlike the first-sale
             // amount, which takes its symbol from the demo currency.
             return "3 of the 14 purchases from " + rangeFrom(r, 0, 6) +
                    " were refunded (21%), compared with none at all in the four weeks before, for a total "
                    "of "
                    "$29.97. "
                    "Refund increases usually follow a release, a price change or a subscription people "
                    "didn\u2019t "
                    "expect, so start with what shipped that week.";
         }},
        {Kind::deletionsSurged,
         [&] {
             // Daily deletions and the rate per 100 installs must fit together: 18 a day at 25 per
             // 100 means 72 installs a day, and 6 a day at 9 per 100 means about 67. Installs stay
             // nearly level, so the rise comes from deletions.
             return "About 18 deletions a day from " + rangeFrom(r, 0, 13) +
                    ", up from about 6 a day in the four weeks before. That\u2019s 25 deletions for every "
                    "100 "
                    "installs, "
                    "not counting updates, up from 9. Apple only counts people who share analytics with "
                    "developers, so "
                    "this isn\u2019t the share of people who deleted the app. Check recent releases, "
                    "onboarding and "
                    "storage use.";
         }},
        {Kind::crashingDevicesIncreased,
         [&] {
             // Both figures are daily device counts over 14 days from `r` and over the four weeks
             // before. No percentage is given, because the text itself says this is not a crash
             // rate.
             return "About 10 devices a day crashed from " + rangeFrom(r, 0, 13) +
                    ", up from about 3 a day in the four weeks before. Apple only counts people who share "
                    "analytics with "
                    "developers, so this isn\u2019t a crash rate, and quiet days may be undercounted. Check "
                    "Xcode "
                    "Organizer or your crash-reporting service, starting with recent releases.";
         }},
        {Kind::tapThroughDroppedFromMix,
         [&] {
             // The figures must show a change in mix, not in any one source. Browse grows from 38%
             // of 1,600 (about 610) to 61% of 1,650 (about 1,010) impressions a day, while the
             // rest shrinks from about 990 to 640. Total impressions barely move, yet the overall
             // rate falls.
             return "From " + rangeFrom(r, 0, 13) +
                    ", 3.8% of people who saw your app tapped through to its page, down from 4.7% in the "
                    "four "
                    "weeks "
                    "before. The shift in where your impressions came from explains about 85% of that "
                    "change: "
                    "Browse "
                    "went from 38% to 61% of them. Each source\u2019s own rate stayed close to where it was. "
                    "Per day, "
                    "impressions went from about 1,600 to 1,650, and downloads from 52 to 44.";
         }},
        {Kind::sourceTapThroughDropped,
         [&] {
             // Here the source's own rate falls, so the figures are for Search alone. Page views
             // over impressions give the rates: 83 / 1,300 is 6.4% and 53 / 1,290 is 4.1%.
             // Impressions stay almost level, which leaves the tap-through as the cause.
             return "From " + rangeFrom(r, 0, 13) +
                    ", 4.1% of people who saw your app in Search tapped through to its page, down from 6.4% "
                    "in the four "
                    "weeks before. Per day, Search impressions went from about 1,300 to 1,290, page views "
                    "from 83 to 53, "
                    "and Search downloads from 30 to 19. The mix of traffic sources wasn\u2019t the main "
                    "cause. Check "
                    "Search Ads changes, then your listing.";
         }},
        {Kind::tapThroughRoseFromMix,
         [&] {
             // The rate rises because other traffic shrinks, not because Search grows much. Search
             // goes from 38% of 1,920 (about 730) to 64% of 1,240 (about 790) impressions a day,
             // while the rest falls from about 1,190 to 450. That is why downloads hardly change
             // even though the rate is higher.
             return "From " + rangeFrom(r, 0, 13) +
                    ", 4.8% of people who saw your app tapped through to its page, up from 3.1% in the four "
                    "weeks "
                    "before. The shift in where your impressions came from explains about 85% of that "
                    "change: "
                    "Search "
                    "went from 38% to 64% of them. Each source\u2019s own rate stayed close to where it was. "
                    "Per day, "
                    "impressions went from about 1,920 to 1,240, and downloads from 61 to 58.";
         }},
        {Kind::sourceTapThroughRose,
         [&] {
             // Shares its starting point with the dropped case, 83 / 1,300 or 6.4%, and ends at
             // 128 / 1,320, which is 9.7%. Impressions are nearly flat again, so the rise belongs
             // to the tap-through.
             return "From " + rangeFrom(r, 0, 13) +
                    ", 9.7% of people who saw your app in Search tapped through to its page, up from 6.4% in "
                    "the four "
                    "weeks before. Per day, Search impressions went from about 1,300 to 1,320, page views "
                    "from 83 to "
                    "128, and Search downloads from 28 to 42. The mix of traffic sources wasn\u2019t the "
                    "main "
                    "cause. "
                    "Check Search Ads changes to see what drove it.";
         }},
        {Kind::searchImpressionsDropped,
         [&] {
             // The fall from 1,240 to 610 is 50.8%, shown as 51%. A 30-day chart ending at `r` +
             // 13 begins at `r` - 16, giving 16 days before the drop and 14 from it onward.
             return "Search impressions fell 51% from about 1,240/day to 610/day starting " + medium(r) +
                    ", while browse stayed near normal. Search includes Apple Search Ads, so check campaign "
                    "changes "
                    "first. If ads are steady, review your keywords, title and subtitle. The chart shows 30 "
                    "calendar "
                    "days ending on " +
                    medium(shifted(r, 13)) + ".";
         }},
        {Kind::impressionsDropped,
         [&] {
             // The comparison weeks end at `r` - 1, so they touch the new period without
             // overlapping it. 2,650 / 4,200 is 0.63, hence 37% down. Search and Browse together
             // make 4,050 before and 2,520 after, each a little under the total, which leaves room
             // for smaller sources.
             return "From " + rangeFrom(r, 0, 13) + ", " + demo::appWord() +
                    " got about 2,650 unique impressions a day, down 37% from about 4,200 a day in the four "
                    "weeks "
                    "ending " +
                    medium(shifted(r, -1)) +
                    ". Search and Browse both fell: Search from about 2,900 to 1,900 a day and Browse from "
                    "about 1,150 "
                    "to 620 a day. When several sources fall together, check that the app is still available "
                    "everywhere you expect it, and whether a quieter season is usual for it. The chart shows "
                    "30 "
                    "calendar days ending on " +
                    medium(shifted(r, 13)) + ".";
         }},
        {Kind::downloadsDropped,
         [&] {
             // The two kinds of download add up to the totals: 640 + 110 = 750 before and 445 + 75
             // = 520 after, which is 31% down. The compared period is seven days, but the chart
             // runs on to `r` + 11, so it covers `r` - 18 to `r` + 11.
             return "From " + rangeFrom(r, 0, 6) + ", " + demo::appWord() +
                    " got about 520 downloads a day, down 31% from about 750 a day in the four weeks "
                    "ending " +
                    medium(shifted(r, -1)) +
                    ". First-time downloads went from about 640 to 445 a day and redownloads went from about "
                    "110 to 75 "
                    "a day. Check what changed around " +
                    medium(r) +
                    ", such as a release, a price change or a campaign that ended. The chart shows 30 "
                    "calendar days "
                    "ending on " +
                    medium(shifted(r, 11)) + ".";
         }},
        {Kind::commissionRateChanged,
         [&] {
             // The kept share drops by 15 points, so $2,180 less corresponds to about $14,533 of
             // sales since `r`. A new amount changes that implied sales total and nothing else in
             // the sentence.
             return "You kept about 85% of sales before " + medium(r) +
                    " and about 70% since. That is $2,180.00 less on everything sold since then. This can "
                    "happen when "
                    "you leave the App Store Small Business Program, such as when proceeds pass $1M or "
                    "enrollment "
                    "lapses. Check Business \u203a App Store Small Business Program in App Store Connect.";
         }},
        {Kind::territoryConversionDropped,
         [&] {
             // The 14 days end on `r`. The rates are downloads over impressions for one country:
             // 42 / 1,000 is 4.2% and 21 / 980 is 2.1%. With impressions almost unchanged, the
             // halved downloads explain the whole drop.
             return "From " + rangeFrom(r, -13, 0) +
                    ", 2.1% of people in Germany who saw your app downloaded it, down from 4.2% in the four "
                    "weeks "
                    "before. Per day, impressions went from about 1,000 to 980 and downloads from 42 to 21. "
                    "About 12% of "
                    "your impressions came from Germany. This rate is estimated from Apple\u2019s country "
                    "data, so it "
                    "may be slightly lower than what App Store Connect shows.";
         }},
        {Kind::territoryConvertsAboveAverage,
         [&] {
             // Covers 28 days ending on `r`. 140 / 1,400 gives the 10%, and 1,400 being 2.4% of
             // impressions implies about 58,300 in total. The share has to stay small, since the
             // text argues from a good rate on a small audience.
             return "From " + rangeFrom(r, -27, 0) +
                    ", 10% of people in Brazil who saw your app downloaded it, compared with 2% everywhere "
                    "else. But "
                    "Brazil brought in only 1,400 impressions (2.4% of yours), which led to 140 downloads. A "
                    "small test "
                    "there could show whether this continues with a larger audience. This rate is estimated "
                    "from "
                    "Apple\u2019s country data, so it may be slightly lower than what App Store Connect "
                    "shows.";
         }},
    };
    // A plain scan in table order; the matching function is the one that runs. If a kind were
    // listed twice, the first entry would win.
    for (const auto& [each, part] : details)
        if (each == kind) return part();
    return std::nullopt;
}

// Returns 43 reviews: 34 spread over the half year before `around`, then nine low ones on `around`
// and the three days after it. The list is not in date order, because the history runs backward in
// time and the late ones run forward, so sort it before relying on order.
QList<CustomerReview> DemoData::waveReviews(const QString& around) {
    QList<CustomerReview> reviews;
    const auto add = [&](qint64 offset, int rating, const char* territory, const char* version) {
        CustomerReview review;
        // The id is the list size before the append, so ids run from demo-wave-0 to demo-wave-42
        // and are the same on each call. Adding a review in the middle renumbers those after it.
        review.id = QStringLiteral("demo-wave-%1").arg(reviews.size());
        review.rating = rating;
        const QDate date = QDate::fromString(shifted(around, offset), Qt::ISODate);
        // Noon UTC keeps the review on the intended calendar day in most time zones, where
        // midnight would slip to the previous day anywhere west of UTC.
        review.createdDate = QDateTime(date, QTime(12, 0), Qt::UTC);
        review.territory = QString::fromLatin1(territory);
        review.versionString = QString::fromLatin1(version);
        review.platform = QStringLiteral("IOS");
        reviews.append(review);
    };
    for (int i = 1; i <= 26; ++i) {
        add(-7 * i, i % 4 == 0 ? 2 : 5, "USA", i < 8 ? "4.2" : "4.1");
        // Adds a 4-star British review two days after each third US one, eight in all: `i` = 3
        // gives day -19 and `i` = 24 gives day -166. They stay on 4.1 even in the weeks when the
        // US reviews are on 4.2.
        if (i % 3 == 0) add(-7 * i + 2, 4, "GBR", "4.1");
    }
    struct Late {
        int offset;
        int rating;
        const char* territory;
        const char* version;
    };
    // The wave itself: nine reviews in four days, seven with 1 star and two with 2. Seven come
    // from Germany, so the country stands out, while the versions split five to four between 4.2
    // and 4.1, so neither release does. Changing a row can shift either balance.
    static constexpr Late late[] = {{0, 1, "DEU", "4.2"}, {0, 1, "DEU", "4.1"}, {1, 2, "DEU", "4.2"},
                                    {1, 1, "USA", "4.2"}, {2, 1, "DEU", "4.1"}, {2, 1, "DEU", "4.2"},
                                    {3, 2, "CAN", "4.1"}, {3, 1, "DEU", "4.1"}, {3, 1, "DEU", "4.2"}};
    for (const Late& review : late) add(review.offset, review.rating, review.territory, review.version);
    return reviews;
}

}  // namespace orv
