// The rating detectors: average-rating marks, velocity, drops after a version, first ratings and milestones.
#include <gtest/gtest.h>

#include <cmath>

#include "Services/Insights/AverageRatingThresholdDetector.h"
#include "Services/Insights/FirstRatingDetector.h"
#include "Services/Insights/LowStarReviewWaveDetector.h"
#include "Services/Insights/RatingDropAfterVersionDetector.h"
#include "Services/Insights/RatingVelocityDetector.h"
#include "Services/Insights/RatingsMilestoneDetector.h"
#include "Services/Insights/UnansweredReviewsDetector.h"
#include "support/DailyMetricsBuilders.h"
#include "support/DetectorInputs.h"

using namespace orv;
using namespace orvtest;

namespace {

// Offsets count from 0, so offset k is January k + 1: offset 10 is Jan 11. Dates written out in
// the expected texts depend on this day.
const QString kFirst = "2025-01-01";

// Daily averages from `first`, one a day, each day with 100 ratings counted.
void averages(InsightReviewInput& input, const QString& first, const QList<double>& values) {
    // Two calls with different first days join into one series. The whole daily row is replaced,
    // so changes to single fields, such as a lower rating count, have to come after the call.
    for (qsizetype k = 0; k < values.size(); ++k) {
        const QString day = dayPlus(first, k);
        input.ratingAverages[day] = values[k];
        input.daily[day] = dayMetrics({{"ratingCount", 100}});
    }
}

QList<double> repeated(double value, int count) {
    return QList<double>(count, value);
}

}  // namespace

TEST(AverageRatingThresholdDetector, SidesOfAMark) {
    using Side = AverageRatingThresholdDetector::Side;
    // For the mark 4.5, 4.45 already counts as above, while 4.44 is on neither side and 4.42 is
    // below. The band between the sides keeps an average that wobbles around the mark from
    // crossing it again and again.
    const std::pair<double, Side> sides[] = {{4.44, Side::neither},
                                             {4.45, Side::above},
                                             {4.42, Side::below},
                                             {4.5, Side::above},
                                             {3.93, Side::neither}};
    // The mark is chosen from the value: 3.93 is tested against 4.0, the others against 4.5.
    for (const auto& [average, side] : sides)
        EXPECT_EQ(AverageRatingThresholdDetector::side(average, average < 4 ? 4.0 : 4.5), side) << average;
}

TEST(AverageRatingThresholdDetector, AReachedMarkAfterASettledSide) {
    InsightReviewInput input = inputFor(dayPlus(kFirst, 20));
    input.appName = "Foo";
    // Jan 1 to 10 settle the side below 4.5, and Jan 11 to 17 are the seven days that confirm the
    // side above. The card carries the first day of that run, and its text also names the last.
    averages(input, kFirst, repeated(4.3, 10) + repeated(4.5, 7));
    auto cards = AverageRatingThresholdDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "averageRatingReached");
    EXPECT_EQ(card.severity, Insight::Severity::celebration);
    EXPECT_EQ(card.subject, "4.5");
    EXPECT_EQ(card.day, "2025-01-11");
    EXPECT_EQ(card.title, "Your average rating reached 4.5 stars");
    EXPECT_EQ(card.detail,
              "Foo\u2019s worldwide average rating reached 4.5 stars on Jan 11, 2025 and stayed there "
              "through Jan 17. Each country\u2019s App Store page shows its own average.");
    ASSERT_TRUE(card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->caption, "The line marks 4.5 stars.");
    EXPECT_TRUE(card.presentation->isWellFormed());

    // The first settled side is silent; a run one day short confirms nothing.
    InsightReviewInput always = inputFor(dayPlus(kFirst, 20));
    // With 4.7 from the start there is no earlier side to have crossed from, however long the run
    // is.
    averages(always, kFirst, repeated(4.7, 17));
    EXPECT_TRUE(AverageRatingThresholdDetector().detect(always).isEmpty());
    InsightReviewInput shortRun = inputFor(dayPlus(kFirst, 20));
    // The run now ends on Jan 16, the sixth day.
    averages(shortRun, kFirst, repeated(4.3, 10) + repeated(4.5, 6));
    EXPECT_TRUE(AverageRatingThresholdDetector().detect(shortRun).isEmpty());
}

TEST(AverageRatingThresholdDetector, GapsCountsAndSelection) {
    // Readings of 4.0 on d and d+1 and 4.1 on d+6 confirm 4.0 on d+6; low counts and odd values in
    // between change nothing.
    InsightReviewInput input = inputFor(dayPlus(kFirst, 20));
    // Eight days at 3.8 settle the side below 4.0, without which the later run would be a silent
    // first side.
    averages(input, kFirst, repeated(3.8, 8));
    const QString d = dayPlus(kFirst, 8);
    // If they counted, 3.0 and 3.9 would put the average back below or between the sides. NAN and
    // 7 are no possible star averages.
    averages(input, d, {4.0, 4.0, 3.0, NAN, 7, 3.9, 4.1});
    // Day d+2 gets 29 ratings, too few for its 3.0 to count. This has to follow averages(), which
    // writes 100 for each day.
    for (int k = 2; k <= 5; ++k) input.daily[dayPlus(d, k)].ratingCount = k == 2 ? 29 : 100;
    // Without d+5, the usable readings are d, d+1 and d+6. The run is therefore measured by the
    // days it spans, not by the number of its readings.
    input.ratingAverages.remove(dayPlus(d, 5));
    const auto cards = AverageRatingThresholdDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].day, d);
    EXPECT_EQ(cards[0].subject, "4.0");

    // A climb past 4.0 and 4.5 tells only 4.5; a fall through both only 4.0.
    InsightReviewInput climb = inputFor(dayPlus(kFirst, 30));
    // Both marks are crossed on the same day. The one farthest in the direction of travel is told,
    // as it implies the other.
    averages(climb, kFirst, repeated(3.8, 8) + repeated(4.6, 8));
    const auto up = AverageRatingThresholdDetector().detect(climb);
    ASSERT_EQ(up.size(), 1);
    EXPECT_EQ(up[0].subject, "4.5");
    InsightReviewInput fall = inputFor(dayPlus(kFirst, 30));
    averages(fall, kFirst, repeated(4.6, 8) + repeated(3.8, 8));
    const auto down = AverageRatingThresholdDetector().detect(fall);
    ASSERT_EQ(down.size(), 1);
    EXPECT_EQ(down[0].subject, "4.0");
    EXPECT_EQ(down[0].title, "Your average rating fell below 4.0 stars");

    // Confirmed 30 days ago it is told, 31 not.
    fall.today = dayPlus(kFirst, 14 + 30);
    EXPECT_EQ(AverageRatingThresholdDetector().detect(fall).size(), 1);
    fall.today = dayPlus(kFirst, 14 + 31);
    EXPECT_TRUE(AverageRatingThresholdDetector().detect(fall).isEmpty());
    EXPECT_TRUE(AverageRatingThresholdDetector().detect(inputFor("2025-01-01")).isEmpty());
}

TEST(AverageRatingThresholdDetector, ASecondCrossingWithinSixtyDaysNeedsAMonth) {
    using Reading = AverageRatingThresholdDetector::Reading;
    // `crossings` includes the first settled side, which the function does not return; hence the -
    // 1 in the comparison. A value of 2 means that only the rise was found.
    struct Case {
        int gap;  // days from the first crossing to the second run
        int runDays;
        qsizetype crossings;
    };
    // After the rise, a fall that begins 59 days later is not accepted after 7 days but is after
    // 30. From 60 days on, the usual 7 are enough again.
    for (const Case c : {Case{59, 7, 2}, Case{59, 30, 3}, Case{60, 7, 3}}) {
        QList<Reading> readings;
        // Seven readings at 3.8 settle the side below, so that the 4.2 that follows is a real
        // crossing at offset 7.
        for (int k = 0; k < 7; ++k) readings.append({dayPlus(kFirst, k), 3.8});
        const QString crossed = dayPlus(kFirst, 7);
        for (int k = 0; k < c.gap; ++k) readings.append({dayPlus(crossed, k), 4.2});
        for (int k = 0; k < c.runDays; ++k) readings.append({dayPlus(crossed, c.gap + k), 3.8});
        EXPECT_EQ(AverageRatingThresholdDetector::crossings(readings, 4.0).size(), c.crossings - 1)
            << c.gap << " " << c.runDays;
    }
}

namespace {

// Daily count readings and 1,000 first-time downloads a day: `perDay` new ratings a day for each stretch.
InsightReviewInput ratingPace(const QList<std::pair<int, double>>& stretches) {
    // The date here is a placeholder: the real one is known only when the stretches have been laid
    // out, and is then set to the day after the last reading.
    InsightReviewInput input = inputFor(kFirst);
    double count = 100;
    int k = 0;
    for (const auto& [days, perDay] : stretches)
        for (int i = 0; i < days; ++i, ++k) {
            // The reading is stored before the day's ratings are added, so a rise shows on the
            // following day. With {57, 5} and {28, 1}, day 56 reads 380, day 57 reads 385 and day
            // 58 reads 386: the first slow step is seen on day 58, not 57.
            input.daily[dayPlus(kFirst, k)] =
                dayMetrics({{"ratingCount", count}, {"firstTimeDownloads", 1000}});
            count += perDay;
        }
    input.today = dayPlus(kFirst, k);
    return input;
}

}  // namespace

TEST(RatingVelocityDetector, BinomialTail) {
    // Arguments are recent ratings and downloads, then earlier ones. Of 12,000 downloads 4,000 are
    // recent, so each of the 45 ratings falls in the recent part with chance 1/3, and the chance
    // of 5 or fewer there is 5.8996e-4.
    const double p = RatingVelocityDetector::pValue(5, 4000, 40, 8000);
    // Dividing by the expected value makes the tolerance relative. An absolute 1e-4 would be a
    // sixth of the number being tested.
    EXPECT_NEAR(p / 5.8996e-4, 1, 1e-4);
    // Without downloads, or with a negative count, there is no evidence of a change, and 1 says
    // so.
    EXPECT_EQ(RatingVelocityDetector::pValue(5, 0, 40, 8000), 1);
    EXPECT_EQ(RatingVelocityDetector::pValue(-1, 10, 40, 8000), 1);
    // The test is one-sided: a pace that went up gives a value near 1 and can never look like a
    // slowdown.
    EXPECT_GT(RatingVelocityDetector::pValue(40, 4000, 5, 8000), 0.99);
}

TEST(RatingVelocityDetector, RatingsSlowedDown) {
    // There are 85 readings, at offsets 0 to 84. The slow steps run from offset 58, Feb 28, to
    // offset 84, Mar 26: 27 days with one rating and 1,000 downloads each, which are the 27 and
    // 27,000 in the text.
    InsightReviewInput input = ratingPace({{57, 5}, {28, 1}});
    const auto cards = RatingVelocityDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "ratingVelocityCollapsed");
    EXPECT_EQ(card.day, dayPlus(kFirst, 58));
    EXPECT_EQ(card.title, "Ratings are arriving more slowly");
    EXPECT_EQ(
        card.detail.toStdString(),
        "You got 27 ratings from 27,000 first-time downloads over Feb 28 \u2013 Mar 26, 2025: about 1.0 for "
        "every 1,000 downloads, down from 5.0 in the 8 weeks before. Check whether your rating prompt "
        "changed "
        "recently: when it appears, who sees it, or whether it still appears. The mix of people downloading "
        "and "
        "Apple\u2019s limits on how often the prompt can show also affect this.");
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->style, InsightChart::Style::ratingWeeks);

    // A release four days later is named with "around"; two equally near name none.
    AppEvent release;
    release.type = EventType::version;
    release.label = "Version 2.4";
    // The slowdown begins at offset 58. Naming a release also moves the card to the release's day,
    // as checked below.
    release.date = dayPlus(kFirst, 62);
    input.events = {release};
    auto named = RatingVelocityDetector().detect(input);
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(named[0].title, "Ratings slowed around version 2.4");
    EXPECT_EQ(named[0].subject, "2.4");
    EXPECT_EQ(named[0].day, dayPlus(kFirst, 62));
    // Offsets 55 and 61 both lie three days from 58, so neither release is the nearer one and the
    // card falls back to its plain title.
    release.date = dayPlus(kFirst, 55);
    input.events = {release};
    release.date = dayPlus(kFirst, 61);
    input.events.append(release);
    const auto slowed = RatingVelocityDetector().detect(input);
    ASSERT_EQ(slowed.size(), 1);
    EXPECT_EQ(slowed[0].title, "Ratings are arriving more slowly");

    // A count that went down leaves a gap but no crash; a pending downloads day removes its interval.
    EXPECT_TRUE(RatingVelocityDetector().detect(ratingPace({{57, 5}, {28, 5}})).isEmpty());
    // Here the count falls from 100 to 73 over ten readings, which is no pace of new ratings at
    // all.
    EXPECT_TRUE(RatingVelocityDetector().detect(ratingPace({{10, -3}})).isEmpty());
    EXPECT_TRUE(RatingVelocityDetector().detect(inputFor(kFirst)).isEmpty());
}

namespace {

// `count` reviews of one version and rating, one an hour from `day`.
QList<CustomerReview> reviews(int count, int rating, const QString& version, const QString& day,
                              const QString& platform = "IOS") {
    QList<CustomerReview> list;
    for (int k = 0; k < count; ++k) {
        CustomerReview review;
        // The id is built from platform, version, rating and position. Two calls that agree in the
        // first three therefore repeat ids, and a test that joins such lists has to set its own.
        review.id = QStringLiteral("%1-%2-%3-%4").arg(platform, version).arg(rating).arg(k);
        review.rating = rating;
        // The hour wraps after 23, so any number of reviews stays on the given day. The version
        // tests rely on this for their 200 reviews of one date.
        review.createdDate = QDateTime(QDate::fromString(day, Qt::ISODate), QTime(k % 24, 0), Qt::UTC);
        review.versionString = version;
        review.platform = platform;
        list.append(review);
    }
    return list;
}

InsightReviewInput reviewed(const QList<CustomerReview>& list, const QString& today = "2025-03-20") {
    InsightReviewInput input = inputFor(today);
    // The snapshot has to exist before its list can be filled. Its read times stay unset here;
    // tests of detectors that look at them set them afterwards.
    input.reviews = ReviewsSnapshot{};
    input.reviews->reviews = list;
    return input;
}

}  // namespace

TEST(RatingDropAfterVersionDetector, VersionOrder) {
    // Parts compare as numbers: as text, "2.10" would sort before "2.9".
    EXPECT_TRUE(RatingDropAfterVersionDetector::versionPrecedes("2.9", "2.10"));
    EXPECT_FALSE(RatingDropAfterVersionDetector::versionPrecedes("2.10", "2.9"));
    // When one version is the beginning of the other, the shorter comes first.
    EXPECT_TRUE(RatingDropAfterVersionDetector::versionPrecedes("2.1", "2.1.0"));
    // A version does not precede itself, as a strict ordering requires.
    EXPECT_FALSE(RatingDropAfterVersionDetector::versionPrecedes("2.1", "2.1"));
}

TEST(RatingDropAfterVersionDetector, ANewVersionRatedLower) {
    // "2.0" and "v2.0" count as one version, which makes 20 earlier reviews averaging (2 × 1 + 18
    // × 5) / 20 = 4.6.
    const auto before = reviews(2, 1, "2.0", "2025-01-10") + reviews(18, 5, "v2.0", "2025-01-12");
    const auto input = reviewed(before + reviews(6, 1, "2.1", "2025-03-01"));
    const auto drops = RatingDropAfterVersionDetector::drops(input.reviews->reviews, input.today);
    ASSERT_EQ(drops.size(), 1);
    // Of 26 reviews 8 are low. The chance that the six newest are all among them is C(8,6) /
    // C(26,6) = 28 / 230,230, about 1.2162e-4.
    EXPECT_NEAR(drops[0].pValue / 1.2162e-4, 1, 1e-4);
    const auto cards = RatingDropAfterVersionDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.title, "Version 2.1 is getting lower-rated reviews");
    EXPECT_EQ(card.subject, "2.1");
    EXPECT_EQ(card.day, "2025-03-01");
    EXPECT_EQ(
        card.detail.toStdString(),
        "Written reviews of version 2.1 average 1.0 stars across 6 reviews, down from 4.6 across 20 reviews "
        "of "
        "version 2.0. 6 of 6 gave 1 or 2 stars (100%), compared with 2 of 20 (10%) before. Read the low-star "
        "reviews of v2.1 on the Reviews tab for problems people mention.");
    ASSERT_TRUE(card.presentation && card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->caption, "1\u20132\u2605 reviews: 10% before, 100% for v2.1.");
    ASSERT_FALSE(card.presentation->chart->points.isEmpty());
    EXPECT_EQ(card.presentation->chart->points[0].label, "Version 2.0");
    EXPECT_TRUE(RatingDropAfterVersionDetector().recoveredRatingDrops(input)->count("2.0") == 0);

    // Mac reviews of their own; five recent reviews are not tested; 91 days is too old; later than today
    // ignored.
    const auto mac = reviewed(reviews(20, 5, "2.9", "2025-01-10", "MAC_OS") +
                              reviews(6, 1, "3.0", "2025-03-01", "MAC_OS"));
    const auto macCards = RatingDropAfterVersionDetector().detect(mac);
    ASSERT_EQ(macCards.size(), 1);
    // The subject of a Mac card begins with the platform, while the iOS card above has the bare
    // version. The same version number on both platforms thus gives two different subjects.
    EXPECT_EQ(macCards[0].subject, "MAC_OS 3.0");
    EXPECT_EQ(macCards[0].title, "Version 3.0 on Mac is getting lower-rated reviews");
    EXPECT_TRUE(RatingDropAfterVersionDetector()
                    .detect(reviewed(before + reviews(5, 1, "2.1", "2025-03-01")))
                    .isEmpty());
    // May 29 is 89 days after the first review of 2.1, still recent enough; May 31 below is 91.
    EXPECT_EQ(RatingDropAfterVersionDetector()
                  .detect(reviewed(before + reviews(6, 1, "2.1", "2025-03-01"), "2025-05-29"))
                  .size(),
              1);
    EXPECT_TRUE(RatingDropAfterVersionDetector()
                    .detect(reviewed(before + reviews(6, 1, "2.1", "2025-03-01"), "2025-05-31"))
                    .isEmpty());
    // These reviews are dated one day after `today`, so version 2.1 has none that count.
    EXPECT_TRUE(RatingDropAfterVersionDetector()
                    .detect(reviewed(before + reviews(6, 1, "2.1", "2025-03-21")))
                    .isEmpty());
    EXPECT_TRUE(RatingDropAfterVersionDetector().detect(inputFor("2025-03-20")).isEmpty());
    // Without a review snapshot the result has no value at all, which a caller can tell apart from
    // a set with nothing in it.
    EXPECT_FALSE(RatingDropAfterVersionDetector().recoveredRatingDrops(inputFor("2025-03-20")));

    // Against 200 five-star reviews every other test passes for two low reviews of six (p = 0.0007):
    // three are needed.
    const struct {
        int low;
        bool reported;
    } lows[] = {{3, true}, {2, false}};
    for (const auto& c : lows) {
        // The newest version keeps six reviews in both cases, so the minimum of six is met and
        // just the number of low ones decides. For two, the chance is C(6,2) / C(206,2) = 15 /
        // 21,115, or 0.0007.
        const auto newest =
            reviews(c.low, 1, "2.1", "2025-03-01") + reviews(6 - c.low, 5, "2.1", "2025-03-02");
        EXPECT_EQ(RatingDropAfterVersionDetector()
                      .detect(reviewed(reviews(200, 5, "2.0", "2025-01-10") + newest))
                      .size(),
                  c.reported ? 1 : 0)
            << c.low << " low of 6";
    }
}

namespace {

// Count readings on the given days after `first` (day offset, count), each day with 40 first-time downloads.
InsightReviewInput counted(const QList<std::pair<int, double>>& readings, const QString& today) {
    // Days not listed get no row at all, so a jump in the offsets is a real gap in the readings.
    // The complete history flag is on because FirstRatingDetector stays silent without it.
    InsightReviewInput input = inputFor(today);
    input.appName = "Foo";
    input.hasCompleteDownloadHistory = true;
    for (const auto& [offset, count] : readings)
        input.daily[dayPlus(kFirst, offset)] =
            dayMetrics({{"ratingCount", count}, {"firstTimeDownloads", 40}});
    return input;
}

}  // namespace

TEST(FirstRatingDetector, FirstRatingsAfterAZeroReading) {
    // The last zero is on Jan 2 and the first ratings on Jan 3, so the text can say "the day
    // before".
    auto cards = FirstRatingDetector().detect(counted({{0, 0}, {1, 0}, {2, 3}}, "2025-01-10"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].title, "Your app got its first ratings!");
    EXPECT_EQ(cards[0].day, "2025-01-03");
    EXPECT_EQ(cards[0].detail,
              "The App Store showed 3 ratings for Foo on Jan 3, 2025, up from none the day before. "
              "This counts ratings in every country.");
    ASSERT_TRUE(cards[0].presentation);
    EXPECT_EQ(cards[0].presentation->summary,
              "A big moment! People have started rating Foo on the App Store.");

    // With five days between the readings, the text names the date of the last zero instead, as
    // the rating may have come on any day in between. One rating also switches title and text to
    // the singular.
    cards = FirstRatingDetector().detect(counted({{0, 0}, {5, 1}}, "2025-01-10"));
    ASSERT_EQ(cards.size(), 1);
    EXPECT_EQ(cards[0].title, "Your app got its first rating!");
    EXPECT_TRUE(cards[0].detail.contains("showed 1 rating for Foo on Jan 6, 2025, up from none on Jan 1."));

    struct Case {
        const char* name;
        InsightReviewInput input;
    };
    InsightReviewInput incomplete = counted({{0, 0}, {1, 3}}, "2025-01-10");
    incomplete.hasCompleteDownloadHistory = false;
    InsightReviewInput established = counted({{0, 0}, {1, 3}}, "2025-01-10");
    // The extra downloads sit on the day of the zero reading itself, so that day is part of the
    // total that marks an app as established.
    established.daily[kFirst].firstTimeDownloads = 1001;  // through the zero reading
    // Each input misses one condition. Five days between readings were accepted above, eight are
    // too many; a first reading of 2 leaves no zero to rise from; and Jan 2 to Feb 2 is 31 days.
    Case silent[] = {{"eight days", counted({{0, 0}, {8, 1}}, "2025-01-10")},
                     {"rated from the start", counted({{0, 2}, {1, 3}}, "2025-01-10")},
                     {"incomplete history", incomplete},
                     {"established app", established},
                     {"31 days ago", counted({{0, 0}, {1, 3}}, "2025-02-02")}};
    for (const Case& c : silent) EXPECT_TRUE(FirstRatingDetector().detect(c.input).isEmpty()) << c.name;
}

TEST(RatingsMilestoneDetector, LadderLabelsAndCrossings) {
    // The result is the highest step not above the count. 2,499 still gives 1,000, one short of
    // the step at 2,500, and 9 lies below the first step and gives no value, shown here as 0.
    const std::pair<double, qint64> steps[] = {
        {9, 0}, {10, 10}, {2499, 1000}, {150000, 100000}, {310000, 300000}};
    for (const auto& [count, step] : steps)
        EXPECT_EQ(RatingsMilestoneDetector::milestone(count).value_or(0), step);
    // From a million on, the label uses words and drops a decimal that would be zero; below that,
    // it groups the digits.
    EXPECT_EQ(RatingsMilestoneDetector::label(1500000), "1.5 million");
    EXPECT_EQ(RatingsMilestoneDetector::label(12000000), "12 million");
    EXPECT_EQ(RatingsMilestoneDetector::label(1000000), "1 million");
    EXPECT_EQ(RatingsMilestoneDetector::label(2500), "2,500");

    struct Case {
        QList<std::pair<int, double>> readings;
        qint64 milestone;  // 0: none
        int day;
    };
    // The dip to 51 stays above 50, so that step holds, while 998 falls back under 1,000 and
    // cancels it. A jump from 8 to 120 tells the highest step reached, but one from a reading of 0
    // tells nothing. In the last case 240,000 and 310,000 come on different days, and still there
    // is one card, for 300,000.
    const Case cases[] = {
        {{{0, 40}, {1, 45}, {2, 52}, {3, 51}, {4, 60}}, 50, 2},
        {{{0, 5}, {1, 8}, {2, 120}, {3, 130}}, 100, 2},
        {{{0, 0}, {1, 0}, {2, 120}, {3, 130}}, 0, 0},
        {{{0, 990}, {1, 995}, {2, 1000}, {3, 998}}, 0, 0},
        {{{0, 190000}, {1, 195000}, {2, 240000}, {3, 241000}, {4, 310000}, {5, 311000}}, 300000, 4},
    };
    for (const Case& c : cases) {
        const auto cards = RatingsMilestoneDetector().detect(counted(c.readings, "2025-01-20"));
        ASSERT_EQ(cards.size(), c.milestone ? 1 : 0) << c.milestone;
        if (!c.milestone) continue;
        EXPECT_EQ(cards[0].subject, QString::number(c.milestone));
        EXPECT_EQ(cards[0].day, dayPlus(kFirst, c.day));
    }
    // The title takes the step, 2,500, and the text the count actually read, 2,503.
    const auto card = RatingsMilestoneDetector::insight({2500, "2025-03-05", 2503}, "Foo", kNow);
    EXPECT_EQ(card.title, "You passed 2,500 ratings");
    EXPECT_EQ(card.detail, "Foo has 2,503 ratings worldwide on Mar 5, 2025. Congratulations!");
    EXPECT_FALSE(card.presentation);
}

TEST(LowStarReviewWaveDetector, PoissonTails) {
    // The function gives the chance of at least k events for a given mean. 7 / 182 is what one
    // review in 26 weeks amounts to per week; four in a week are then very unlikely.
    EXPECT_NEAR(LowStarReviewWaveDetector::poissonUpperTail(4, 7.0 / 182) / 8.84e-8, 1, 2e-3);
    EXPECT_NEAR(LowStarReviewWaveDetector::poissonUpperTail(260, 200) / 2.7626e-5, 1, 1e-4);
    // An exact check by hand: the chances of 0, 1 and 2 events with mean 3 add up to (1 + 3 + 4.5)
    // × e^-3.
    EXPECT_NEAR(LowStarReviewWaveDetector::poissonUpperTail(3, 3), 1 - 8.5 * std::exp(-3.0), 1e-12);
    // At least zero events is certain, whatever the mean.
    EXPECT_EQ(LowStarReviewWaveDetector::poissonUpperTail(0, 2), 1);
    // e to the power of -1e7 is too small for a double and becomes 0. The result must still come
    // out as 1.
    EXPECT_EQ(LowStarReviewWaveDetector::poissonUpperTail(5, 1e7), 1);
    // 0.35 is stored slightly below its written value, so plain formatting to one decimal would
    // give 0.3; the expected text is 0.4. Large paces lose the decimal and gain a thousands
    // separator.
    const std::pair<double, QString> paces[] = {
        {0.35, "0.4"}, {12, "12.0"}, {150.26, "150"}, {1250.2, "1,250"}};
    for (const auto& [pace, text] : paces) EXPECT_EQ(LowStarReviewWaveDetector::paceText(pace), text);
}

TEST(LowStarReviewWaveDetector, AWaveAfterQuietMonths) {
    QList<CustomerReview> list;
    // One five-star review every three days, from Jun 1 to Dec 31, 2024. They cover the 26 weeks
    // before Jan 10, so the lack of low reviews in that time is a real finding.
    for (int k = 0; k < 72; ++k) {
        auto five = reviews(1, 5, "2.0", dayPlus("2024-06-01", 3 * k), "MAC_OS");
        // Calls for a single review produce the same id again and again, so the loop's counter
        // makes them distinct.
        five[0].id = QStringLiteral("five-%1").arg(k);
        five[0].territory = "US";
        list += five;
    }
    for (int k = 0; k < 4; ++k) {
        // The low reviews arrive at midnight on Jan 10, 11, 12 and 13. They share one version and
        // one territory, which is what lets the text name both.
        auto low = reviews(1, 1, "2.1", dayPlus("2025-01-10", k), "MAC_OS");
        low[0].id = QStringLiteral("low-%1").arg(k);
        low[0].territory = "DE";
        list += low;
    }
    InsightReviewInput input = reviewed(list, "2025-01-20");
    input.reviews->fetchedAt = QDateTime(QDate(2025, 1, 20), QTime(6, 0), Qt::UTC);
    const auto cards = LowStarReviewWaveDetector().detect(input);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.rawKind, "lowStarReviewWave");
    EXPECT_EQ(card.day, "2025-01-10");
    EXPECT_EQ(card.subject, "MAC_OS 2.1");
    EXPECT_EQ(card.title, "A wave of 1\u20132\u2605 reviews");
    EXPECT_EQ(
        card.detail.toStdString(),
        "4 one- and two-star reviews arrived between Jan 10 \u2013 13, 2025. Before this, the app had none "
        "in "
        "26 weeks. 4 of the 4 are from Germany. 4 of the 4 are on the Mac app\u2019s version 2.1. A sudden "
        "wave like this often means something changed outside a release: a server problem, a price change, a "
        "purchase that fails, or a feature changed on your backend. Read these reviews for what they have in "
        "common.");
    ASSERT_TRUE(card.presentation);
    EXPECT_EQ(card.presentation->summary,
              "4 one- and two-star reviews since Jan 10, well above the app\u2019s usual "
              "pace. Read them for a common cause.");
    ASSERT_TRUE(card.presentation->chart);
    EXPECT_EQ(card.presentation->chart->points.size(), 12);
    EXPECT_FALSE(card.reviewIDs);

    // Fetched before the last low review: three in the scanned week open nothing.
    input.reviews->fetchedAt = QDateTime(QDate(2025, 1, 12), QTime(6, 0), Qt::UTC);
    // The read at 06:00 on Jan 12 comes after three of the four low reviews.
    EXPECT_TRUE(LowStarReviewWaveDetector().detect(input).isEmpty());
    // Begun 31 days ago: not told.
    input.reviews->fetchedAt = QDateTime(QDate(2025, 2, 10), QTime(6, 0), Qt::UTC);
    // Feb 9 is 30 days after the wave began on Jan 10. The read time stays the same for both
    // checks, so `today` alone decides.
    input.today = "2025-02-09";
    EXPECT_EQ(LowStarReviewWaveDetector().detect(input).size(), 1);
    input.today = "2025-02-10";
    EXPECT_TRUE(LowStarReviewWaveDetector().detect(input).isEmpty());
}

TEST(LowStarReviewWaveDetector, DominanceNeedsTwoThirds) {
    QList<std::optional<QString>> values = {QString("2.1"), QString("2.1"), QString("2.1"),
                                            QString("2.1"), std::nullopt,   std::nullopt};
    // Missing values count in the total: 4 of 6 is exactly two thirds and passes, 3 of 6 does not.
    EXPECT_EQ(LowStarReviewWaveDetector::dominantValue(values, 6), (std::make_pair(QString("2.1"), 4)));
    values[3] = std::nullopt;
    EXPECT_FALSE(LowStarReviewWaveDetector::dominantValue(values, 6));
    // A tie goes to the value that sorts first, so the order of the counts does not affect the
    // text.
    EXPECT_EQ(LowStarReviewWaveDetector::mostCommon({{"b", 2}, {"a", 2}})->first, "a");
}

namespace {

// A 1- or 2-star review created `secondsAgo` before kNow.
CustomerReview waitingReview(const QString& id, int rating, qint64 secondsAgo) {
    CustomerReview review;
    review.id = id;
    review.rating = rating;
    // A negative `secondsAgo` puts the review after kNow, which one of the cases below uses.
    review.createdDate = kNow.addSecs(-secondsAgo);
    return review;
}

InsightReviewInput unanswered(const QList<CustomerReview>& list, qint64 readSecondsAgo = 3600) {
    // The date has to be the day of kNow, as review ages are taken from the clock and the card's
    // day from here.
    InsightReviewInput input = reviewed(list, "2025-06-01");
    input.reviews->fetchedAt = kNow.addSecs(-readSecondsAgo);
    input.reviews->fullReadAt = kNow.addSecs(-readSecondsAgo);
    return input;
}

}  // namespace

TEST(UnansweredReviewsDetector, ThreeWaitingReviews) {
    const QList<CustomerReview> three = {waitingReview("b", 1, 3600), waitingReview("c", 1, 7200),
                                         waitingReview("a", 1, 6 * 86400)};
    // The flag tells whether the read was recent enough to judge by. An empty list alone would not
    // say whether nothing waits or nothing is known.
    const auto [fresh, cards] = UnansweredReviewsDetector::evaluate(unanswered(three));
    EXPECT_TRUE(fresh);
    ASSERT_EQ(cards.size(), 1);
    const Insight& card = cards[0];
    EXPECT_EQ(card.title, "3 low-star reviews are waiting for a reply");
    EXPECT_EQ(card.detail,
              "3 reviews with 1 star from the last 30 days have no reply yet. The oldest arrived on "
              "May 26. Your reply shows under the review on the App Store, and a reviewer who hears "
              "back may update their rating.");
    // The ids come out sorted, not in the order b, c, a of the input, so the same waiting reviews
    // always give the same list.
    EXPECT_EQ(card.reviewIDs, (QStringList{"a", "b", "c"}));
    // "b" is the newest of the three, one hour old, while the date in the text belongs to "a", the
    // oldest.
    EXPECT_EQ(card.subject, "b");
    EXPECT_EQ(card.day, "2025-06-01");
    EXPECT_EQ(card.severity, Insight::Severity::opportunity);

    // A full read 86,399 seconds old is trusted, 86,400 not.
    EXPECT_TRUE(UnansweredReviewsDetector::evaluate(unanswered(three, 86399)).first);
    EXPECT_EQ(UnansweredReviewsDetector::evaluate(unanswered(three, 86400)),
              (std::pair<bool, QList<Insight>>{false, {}}));
    // Trusted with nothing waiting still counts as read.
    EXPECT_EQ(UnansweredReviewsDetector::evaluate(unanswered({})),
              (std::pair<bool, QList<Insight>>{true, {}}));
    // The run passes on the time of the full read and not the time of the review, so its output
    // shows how current the answer is.
    const auto output = InsightReview::run(unanswered(three), InsightReview::reviewDetectors(), false);
    EXPECT_EQ(output.unansweredReviewsReadAt, kNow.addSecs(-3600));
}

TEST(UnansweredReviewsDetector, WhichReviewsWaitAndWhenTwoAreEnough) {
    struct Case {
        const char* name;
        QList<CustomerReview> reviews;
        bool card;
    };
    CustomerReview answered = waitingReview("r", 1, 3600);
    // Any response takes the review off the list, even one that is not published yet.
    answered.response = CustomerReview::Response{"x", "Thanks", std::nullopt, QString("PENDING_PUBLISH")};
    // Three waiting reviews are enough at any age; two need the older one to have waited longer,
    // with one day too short and 259,200 seconds, three days, enough. The window is 30 × 86,400 =
    // 2,592,000 seconds inclusive: one second more drops "b" and leaves two fresh reviews, too few
    // for a card.
    const Case cases[] = {
        {"two yesterday", {waitingReview("a", 1, 86400), waitingReview("b", 2, 3600)}, false},
        {"two, the older three days", {waitingReview("a", 1, 259200), waitingReview("b", 2, 3600)}, true},
        {"a response in any state",
         {waitingReview("a", 1, 3600), waitingReview("b", 2, 3600), answered},
         false},
        {"30 days and a second",
         {waitingReview("a", 1, 3600), waitingReview("b", 1, 2592001), waitingReview("c", 1, 60)},
         false},
        {"exactly 30 days",
         {waitingReview("a", 1, 3600), waitingReview("b", 1, 2592000), waitingReview("c", 1, 60)},
         true},
        {"from the future",
         {waitingReview("a", 1, 3600), waitingReview("b", 1, -60), waitingReview("c", 1, 60)},
         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnansweredReviewsDetector().detect(unanswered(c.reviews)).size(), c.card ? 1 : 0) << c.name;

    // A single review is enough once it has waited four days, and the texts switch to the
    // singular.
    const auto one = UnansweredReviewsDetector().detect(unanswered({waitingReview("a", 2, 4 * 86400)}));
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].title, "A low-star review is waiting for a reply");
    EXPECT_EQ(one[0].detail,
              "A review with 2 stars from the last 30 days has no reply yet. It arrived on May 28. Your "
              "reply shows under the review on the App Store, and a reviewer who hears back may update "
              "their rating.");
    ASSERT_TRUE(one[0].presentation);
    EXPECT_EQ(
        one[0].presentation->summary,
        "A recent review with 2 stars has no reply yet. Answering it shows shoppers you\u2019re listening.");
    // All three are at most three minutes old, so here the number alone brings the card. With both
    // ratings present the text says "1 or 2 stars".
    const auto mixed = UnansweredReviewsDetector().detect(
        unanswered({waitingReview("a", 1, 60), waitingReview("b", 2, 120), waitingReview("c", 2, 180)}));
    ASSERT_EQ(mixed.size(), 1);
    EXPECT_TRUE(mixed[0].detail.startsWith("3 reviews with 1 or 2 stars from"));
}
