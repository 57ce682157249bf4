// The detector run, its registry, the review input with the sales reports merged in, the launch
// check plan and the report offers.
#include <gtest/gtest.h>

#include <QMap>
#include <QThread>
#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>
#include <typeinfo>

#include "Catalog/ReportSpec.h"
#include "Model/Listing/ListingAICheck.h"
#include "Services/Insights/DescriptionLengthDetector.h"
#include "Services/Insights/FieldLengthDetector.h"
#include "Services/Insights/InsightReview.h"
#include "Services/Insights/KeywordSpacingDetector.h"
#include "Services/Insights/LaunchCheckPlan.h"
#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/ReportOfferInsights.h"
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"
#include "Services/Insights/UntranslatedTextDetector.h"
#include "Services/Insights/WastedKeywordsDetector.h"
#include "support/DailyMetricsBuilders.h"
#include "support/InsightBuilders.h"
#include "support/ListingBuilders.h"
#include "utils/WorkerPool.h"

using namespace orv;
using namespace orvtest;

namespace {

// Fixed clock for these tests. Listing ages are subtracted from it, so the one-day boundary
// further down does not depend on when or in which time zone the tests run.
const QDateTime kNow(QDate(2025, 3, 10), QTime(12, 0), Qt::UTC);

// Two cards with the same kind, day and subject differ in nothing but severity, which lets a test
// see which of two duplicates the run kept.
Insight card(const QString& kind, const QString& day, Insight::Severity severity, const QString& subject) {
    return orvtest::InsightCard(kind, day)
        .severity(severity)
        .subject(subject)
        .texts(kind, QString())
        .created(kNow);
}

// A detector that returns fixed insights, notes the inputs it was given, and answers the bookkeeping
// questions it is told to.
class FakeDetector : public InsightDetector {
public:
    // By default the fake finds nothing and does not ask for the sales reports, so the run hands
    // it the plain input.
    explicit FakeDetector(QList<Insight> insights = {}, bool sales = false)
        : m_insights(std::move(insights)), m_sales(sales) {}
    bool usesSalesReports() const override { return m_sales; }
    // Notes the address of the input, not a copy, so a test can tell whether two detectors were
    // given the very same object. The address is meaningful only while that input lives.
    QList<Insight> detect(const InsightReviewInput& input) const override {
        seen.append(&input);
        return m_insights;
    }
    // Derived from the cards it was given, each kind once, because the run holds a detector to the
    // kinds it declares. A fake without cards declares none.
    QList<Insight::Kind> kinds() const override {
        QList<Insight::Kind> kinds;
        for (const Insight& insight : m_insights)
            if (!kinds.contains(insight.kind())) kinds.append(insight.kind());
        return kinds;
    }
    // This and the next three hand back the public fields below as they stand; an unset optional
    // means this detector has no answer and leaves the question to the others.
    std::optional<qint64> downloadMilestoneHighWatermark(const InsightReviewInput&) const override {
        return watermark;
    }
    std::optional<bool> readsReviewsRecently(const InsightReviewInput&) const override {
        return readsRecently;
    }
    std::optional<QStringList> settledLaunchPlatforms(const InsightReviewInput&) const override {
        return settled;
    }
    std::optional<std::set<QString>> recoveredRatingDrops(const InsightReviewInput&) const override {
        return recovered;
    }

    // Mutable because detect() is const and still has to record its calls.
    mutable QList<const InsightReviewInput*> seen;
    // Unset is different from an answer of 0, false or an empty list: only an unset field makes
    // the run look at the next detector.
    std::optional<qint64> watermark;
    std::optional<bool> readsRecently;
    std::optional<QStringList> settled;
    std::optional<std::set<QString>> recovered;

private:
    QList<Insight> m_insights;
    bool m_sales;
};

// The total and its one territory carry the same number, so the breakdown adds up to the day. With
// 0 the day is present in the history but has no activity.
SalesReportDay salesDay(double firstTimeDownloads) {
    SalesReportDay day;
    day.metrics[DailyMetric::firstTimeDownloads] = firstTimeDownloads;
    day.breakdowns[DailyMetric::firstTimeDownloads][BreakdownDimension::territory] = {
        {"US", firstTimeDownloads}};
    return day;
}

TEST(InsightReview, RunKeepsTheFirstOfEachIdentityAndSorts) {
    using S = Insight::Severity;
    // All three newTerritory cards of this test share kind, day and subject; severity is not part
    // of the identity, so the problem card of the second detector still counts as a duplicate.
    FakeDetector first({card("newTerritory", "2025-03-01", S::celebration, "DE"),
                        card("newTerritory", "2025-03-01", S::celebration, "DE")});  // its own duplicate
    FakeDetector second({card("newTerritory", "2025-03-01", S::problem, "DE"),       // same identity: dropped
                         card("firstCountryDownload", "2025-03-05", S::info, "FR"),
                         card("territoryWentQuiet", "2025-03-05", S::problem, "IT"),
                         card("appReferralSurge", "2025-03-05", S::opportunity, "b"),
                         card("appReferralSurge", "2025-03-05", S::opportunity, "a")});
    // An empty input is enough, since the fakes never look inside it.
    InsightReviewInput input;
    const auto output = InsightReview::run(input, {&first, &second}, true);
    // Kind and subject together make ties visible: the two appReferralSurge cards go in as b, a
    // and must come out as a, b, which shows that the identity breaks the tie and not the order of
    // arrival.
    QStringList order;
    for (const Insight& i : output.insights) order.append(i.rawKind + ' ' + i.subject.value_or(""));
    // Later day first; then problem, opportunity, info, celebration; then the identity.
    EXPECT_EQ(order, (QStringList{"territoryWentQuiet IT", "appReferralSurge a", "appReferralSurge b",
                                  "firstCountryDownload FR", "newTerritory DE"}));
    // The order alone cannot show which duplicate survived, as the card of 1 March comes last by
    // its day with either severity. Celebration proves it was the one from the first detector.
    EXPECT_EQ(output.insights.last().severity, S::celebration);
}

// With a helper thread the detectors finish in any order; what is kept is still the first of each
// identity in the list's order, and a detector's failure still ends the run.
TEST(InsightReview, AHelperThreadKeepsTheListsOrderAndItsFailures) {
    using S = Insight::Severity;
    // Written on one thread and read on another, hence atomic. It is declared before the two
    // detectors because both keep a reference to it.
    std::atomic<bool> secondRan{false};
    // Holds the first detector until the second has run on the other thread.
    class Waiting : public FakeDetector {
    public:
        Waiting(QList<Insight> insights, const std::atomic<bool>& until)
            : FakeDetector(std::move(insights)), m_until(until) {}
        // Returns only after the other detector has set the flag. Run one after the other in list
        // order this would wait forever, so the test passes only if the second detector really
        // runs on another thread.
        QList<Insight> detect(const InsightReviewInput& input) const override {
            while (!m_until) QThread::yieldCurrentThread();
            return FakeDetector::detect(input);
        }

    private:
        const std::atomic<bool>& m_until;
    };
    class Noting : public FakeDetector {
    public:
        Noting(QList<Insight> insights, std::atomic<bool>& ran)
            : FakeDetector(std::move(insights)), m_ran(ran) {}
        // The cards are fetched before the flag is set, so the second detector already holds its
        // result when the first one is released.
        QList<Insight> detect(const InsightReviewInput& input) const override {
            QList<Insight> found = FakeDetector::detect(input);
            m_ran = true;
            return found;
        }

    private:
        std::atomic<bool>& m_ran;
    };
    const Waiting first({card("newTerritory", "2025-03-01", S::celebration, "DE")}, secondRan);
    const Noting second({card("newTerritory", "2025-03-01", S::problem, "DE")}, secondRan);
    // Passing a pool as the last argument of run() is what lets detectors run beside each other;
    // the calls without it leave that argument at its default.
    qsw::WorkerPool helpers;
    InsightReviewInput input;
    const auto output = InsightReview::run(input, {&first, &second}, true, &helpers);
    // Both detectors raised the same identity. The second had its card first in time, but the
    // first in the list wins, so the celebration stays and the problem is dropped.
    ASSERT_EQ(output.insights.size(), 1);
    EXPECT_EQ(output.insights.first().severity, S::celebration);

    // Declares no kinds and throws before returning a result, so the exception is the one thing
    // the run can get from it.
    class Failing : public FakeDetector {
    public:
        QList<Insight> detect(const InsightReviewInput&) const override { throw std::runtime_error("odd"); }
    };
    const Failing failing;
    const FakeDetector fine({card("firstCountryDownload", "2025-03-05", S::info, "FR")});
    // An exception thrown in a detector has to reach the caller of run(), even if it was raised on
    // a helper thread, instead of being lost or turned into a shorter list.
    EXPECT_THROW(InsightReview::run(input, {&fine, &failing, &fine}, true, &helpers), std::runtime_error);
    // The same without a pool, with the failing detector at the head of the list.
    EXPECT_THROW(InsightReview::run(input, {&failing, &fine}, true), std::runtime_error);
}

TEST(InsightReview, BookkeepingComesFromTheFirstDetectorThatAnswers) {
    // Leaves each optional unset, so the run must pass over it and ask the next detector.
    FakeDetector silent;
    FakeDetector answering;
    answering.watermark = 5000;
    answering.readsRecently = true;
    answering.settled = QStringList{"IOS"};
    // Written out of order on purpose: the set sorts its strings, and the output list below is
    // expected in that sorted order, 1.9 before 2.1.
    answering.recovered = std::set<QString>{"2.1|IOS", "1.9|IOS"};
    // Answers two questions that were already answered. Its values must be ignored, not merged:
    // the settled platforms stay IOS alone, without MAC_OS.
    FakeDetector later;
    later.watermark = 1;
    later.settled = QStringList{"MAC_OS"};

    InsightReviewInput input;
    // Without this flag the run would drop the milestone watermark, as the end of this test shows.
    input.hasCompleteDownloadHistory = true;
    auto output = InsightReview::run(input, {&silent, &answering, &later}, true);
    EXPECT_EQ(output.downloadMilestoneHighWatermark, 5000);
    EXPECT_EQ(output.settledLaunchPlatforms, QStringList{"IOS"});
    EXPECT_EQ(output.recoveredRatingDrops, (QStringList{"1.9|IOS", "2.1|IOS"}));
    // Judged recently, but the input has no reviews: no read time.
    EXPECT_FALSE(output.unansweredReviewsReadAt);
    // Without a listing the listing bookkeeping is empty.
    EXPECT_TRUE(output.reviewedListingVersionIDs.isEmpty());
    EXPECT_TRUE(output.listingMeasurements.isEmpty());
    // Unset, not merely empty: the listing test below expects a present but empty value once a
    // listing was there to examine.
    EXPECT_FALSE(output.listingDrafts);
    EXPECT_FALSE(output.listingConflictReading);

    // The read time needs two things, a detector that judged the reviews and a snapshot that says
    // when they were fetched. The input's own clock is not set here, so kNow can come only from
    // fetchedAt.
    input.reviews = ReviewsSnapshot{};
    input.reviews->fetchedAt = kNow;
    EXPECT_EQ(InsightReview::run(input, {&answering}, true).unansweredReviewsReadAt, kNow);
    // Milestones are kept only when asked for and when the download history is complete.
    EXPECT_FALSE(InsightReview::run(input, {&answering}, false).downloadMilestoneHighWatermark);
    // The third argument still asks for milestones, so this shows that the incomplete history
    // alone is enough to withhold the watermark.
    input.hasCompleteDownloadHistory = false;
    EXPECT_FALSE(InsightReview::run(input, {&answering}, true).downloadMilestoneHighWatermark);
    // A run over detectors that answer nothing.
    const auto bare = InsightReview::run(input, {&silent}, false);
    // With no answer from any detector these fall back to empty lists, so callers need not tell
    // "no answer" from "nothing found" here.
    EXPECT_TRUE(bare.settledLaunchPlatforms.isEmpty());
    EXPECT_TRUE(bare.recoveredRatingDrops.isEmpty());
}

TEST(InsightReview, ListingBookkeeping) {
    InsightReviewInput input;
    input.today = "2025-03-10";
    input.now = kNow;
    // Version v2 has its texts, while v1 is known but its texts were not read (nullopt). That
    // difference decides what the bookkeeping below may claim.
    input.listing =
        ListingBuilder()
            .appInfo("en-US", "Photo Lab", "Edit photos")
            .appInfo("EN-US", "Photo Lab", "Edit")  // differs only in case: one key, the later value
            .version("v2", "2.0", "IOS", QList<ListingLocalization>{texts("en-US", "photo,photos")})
            .version("v1", "1.0", "MAC_OS", std::nullopt)
            .snapshot;
    const auto output = InsightReview::run(input, InsightReview::listingDetectors(), false);
    // Only versions whose texts were read count as reviewed, so v1 is left out.
    EXPECT_EQ(output.reviewedListingVersionIDs, QStringList{"v2"});
    // The key is platform, lower-cased locale and measure; app info belongs to no platform, so the
    // first part is empty. The later value "Edit" gives 4, where "Edit photos" would have given
    // 11.
    EXPECT_EQ(output.listingMeasurements.value("|en-us|subtitleLength"), 4);
    // "photo,photos" is 5 + 1 + 6 = 12 characters: the comma counts towards the length.
    EXPECT_EQ(output.listingMeasurements.value("IOS|en-us|keywordLength"), 12);
    // Title and subtitle are lower-cased and joined with a bar, so a change of case alone leaves
    // this text the same.
    EXPECT_EQ(output.reviewedAppInfoTexts.value("en-us"), "photo lab|edit");
    ASSERT_TRUE(output.listingConflictReading);
    // The Mac version's texts were never read: keyword conflicts cannot be judged gone.
    EXPECT_FALSE(output.listingConflictReading->keywordsRead);
    EXPECT_TRUE(output.listingConflictReading->appInfoRead);
    // A conflict is keyed by locale, field and word. "photo" is held because the keyword field
    // repeats a word of the title "Photo Lab".
    EXPECT_TRUE(output.listingConflictReading->holding.count("en-us|keywords|photo"));
    // Present but empty: a listing was looked at and gave no drafts, unlike the run without a
    // listing, where the value is unset.
    EXPECT_TRUE(output.listingDrafts && output.listingDrafts->isEmpty());
}

TEST(InsightReview, TheRegistryRunsTheListingChecksInItsOrder) {
    const auto& listing = InsightReview::listingDetectors();
    // The order matters as well as the content. Two types appear twice, so the type alone does not
    // identify a position; the field() checks below tell those entries apart.
    const std::type_info* expected[] = {
        &typeid(RepeatedListingKeywordsDetector),
        &typeid(SubtitleRepeatsTitleDetector),
        &typeid(FieldLengthDetector),
        &typeid(KeywordSpacingDetector),
        &typeid(WastedKeywordsDetector),
        &typeid(FieldLengthDetector),
        &typeid(DescriptionLengthDetector),
        &typeid(UntranslatedTextDetector),
        &typeid(UntranslatedTextDetector),
    };
    // Must stop the test on failure, as the loop and the fixed positions below index both lists.
    ASSERT_EQ(listing.size(), std::size(expected));
    // Dereferencing the pointer makes typeid report the detector's actual class and not the
    // InsightDetector base.
    for (qsizetype i = 0; i < listing.size(); ++i) EXPECT_EQ(typeid(*listing[i]), *expected[i]) << i;
    EXPECT_EQ(dynamic_cast<const FieldLengthDetector*>(listing[2])->field(),
              FieldLengthDetector::Field::keywords);
    EXPECT_EQ(dynamic_cast<const FieldLengthDetector*>(listing[5])->field(),
              FieldLengthDetector::Field::subtitle);
    EXPECT_EQ(dynamic_cast<const UntranslatedTextDetector*>(listing[7])->field(),
              UntranslatedTextDetector::Field::title);
    EXPECT_EQ(dynamic_cast<const UntranslatedTextDetector*>(listing[8])->field(),
              UntranslatedTextDetector::Field::subtitle);
    // The whole registry is the metric, listing and review detectors in that order; the reports it
    // needs are those its detectors name.
    const auto& all = InsightReview::allDetectors();
    const auto& reviews = InsightReview::reviewDetectors();
    // The slices below are counted from the end of the list, so a shorter registry would give them
    // a negative start.
    ASSERT_GE(all.size(), listing.size() + reviews.size());
    // Counting from the end leaves the number of metric detectors open: adding one at the front
    // does not break this test, but placing one between or after the other two groups does.
    EXPECT_EQ(all.mid(all.size() - reviews.size() - listing.size(), listing.size()), listing);
    EXPECT_EQ(all.mid(all.size() - reviews.size()), reviews);
    QStringList named;
    for (const InsightDetector* d : all) named.append(d->requiredReports());
    // Several detectors may need the same report, so the registry's list has to be free of
    // duplicates and sorted to match.
    named.removeDuplicates();
    std::sort(named.begin(), named.end());
    EXPECT_EQ(InsightReview::requiredReports(), named);
}

// A detector kind (one with a title) is raised by exactly one detector of the registry, or by the AI
// wording check, which stands beside them for its three kinds; the report, notice and error kinds by
// none. The run holds each detector to the kinds it declares.
TEST(InsightReview, EveryDetectorKindHasExactlyOneDetector) {
    // Maps the number of a kind to the names of those that raise it. Names are kept instead of a
    // count so that a failure shows who raises a kind twice.
    QMap<int, QStringList> raisers;
    for (const InsightDetector* detector : InsightReview::allDetectors())
        for (const Insight::Kind kind : detector->kinds())
            raisers[int(kind)].append(QString::fromLatin1(typeid(*detector).name()));
    for (const QString& raw : ListingAICheck::cardKinds()) {
        const auto kind = Insight::Kind::fromRawValue(raw);
        // A raw name that is no known kind ends the test here, before the empty optional is
        // dereferenced below.
        ASSERT_TRUE(kind) << raw.toStdString();
        raisers[int(*kind)].append(QStringLiteral("ListingAICheck"));
    }
    // Walks the whole range of kinds and not just the map's keys, so a titled kind that nobody
    // raises is found too: value() gives an empty list for it, and 0 differs from the expected 1.
    for (int value = 0; value < Insight::Kind::count; ++value) {
        const Insight::Kind kind = Insight::Kind::Value(value);
        EXPECT_EQ(raisers.value(value).size(), kind.title() ? 1 : 0)
            << kind.rawValue().toStdString() << ": " << raisers.value(value).join(", ").toStdString();
    }
}

TEST(InsightReviewInput, WithoutSalesDaysTheInputIsItsOwnMergedInput) {
    InsightReviewInput input;
    input.daily["2025-03-01"] = dayMetrics({{"impressions", 4}});
    // Compares addresses: with nothing to merge, the call must return the input itself and make no
    // copy.
    EXPECT_EQ(&input.withSalesReports(), &input);
    EXPECT_EQ(input.withSalesReports().shared, input.shared);
}

TEST(InsightReviewInput, SalesHistoryCountsAsCompleteWith30DaysOfLead) {
    struct Case {
        const char* name;
        const char* firstActive;  // nullptr: every value 0
        bool importComplete;
        bool complete;
    };
    // The history starts on 1 January, so a first active day of 30 January leaves 29 days of lead
    // and 31 January leaves 30, the least that counts. The third row has far more lead but an
    // unfinished import; the fourth has no active day to measure the lead to.
    const Case cases[] = {
        {"29 days of lead", "2024-01-30", true, false},
        {"30 days of lead", "2024-01-31", true, true},
        {"import never completed", "2024-06-01", false, false},
        {"nothing but zeros", nullptr, true, false},
    };
    for (const Case& c : cases) {
        InsightReviewInput input;
        input.salesReportsComplete = c.importComplete;
        // The zero day opens the history without being active, so it is the start from which the
        // lead is counted.
        SalesMetricsFile::Days days{{"2024-01-01", salesDay(0)}};
        if (c.firstActive) days[c.firstActive] = salesDay(3);
        input.salesReportDays = std::make_shared<const SalesMetricsFile::Days>(days);
        const InsightReviewInput& merged = input.withSalesReports();
        EXPECT_EQ(merged.hasCompleteDownloadHistory, c.complete) << c.name;
        EXPECT_EQ(merged.hasCompleteSalesHistory, c.complete) << c.name;
        // A merged input has a shared store of its own, in contrast to the case without sales days
        // above, where both are the same.
        EXPECT_NE(merged.shared, input.shared) << c.name;
    }
    // The flags are never cleared.
    InsightReviewInput flagged;
    flagged.hasCompleteDownloadHistory = true;
    flagged.salesReportDays =
        std::make_shared<const SalesMetricsFile::Days>(SalesMetricsFile::Days{{"2024-01-01", salesDay(1)}});
    EXPECT_TRUE(flagged.withSalesReports().hasCompleteDownloadHistory);
}

TEST(InsightReviewInput, TheMergeCompletesBreakdownsAndRunsOnceForEveryCaller) {
    const QString downloads = ReportSpec::reportNameByMetricKey().value("firstTimeDownloads");
    // An empty name would turn the breakdown counts below into checks of an empty key.
    ASSERT_FALSE(downloads.isEmpty());
    InsightReviewInput input;
    input.daily["2024-03-01"] = dayMetrics({{"impressions", 10}});
    input.salesReportDays =
        std::make_shared<const SalesMetricsFile::Days>(SalesMetricsFile::Days{{"2024-03-02", salesDay(4)}});
    // Belongs to a report the sales merge has nothing to do with, so it must come through
    // unchanged.
    BreakdownFile unrelated;
    unrelated.dimensions = {"source"};
    input.breakdowns["Some Other Report"] = unrelated;
    // A value of another type under the key counts as missing.
    input.shared->set("withSalesReports", QString("left by mistake"));

    // Serves as a starting gate: each thread adds itself and waits until all eight have arrived,
    // so that the calls to withSalesReports() overlap as far as possible.
    std::atomic<int> started{0};
    // Sized in advance so that each thread writes its own element and the vector never grows
    // meanwhile; no lock is needed.
    std::vector<const InsightReviewInput*> seen(8);
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&, i] {
            ++started;
            while (started < 8) std::this_thread::yield();
            seen[i] = &input.withSalesReports();
        });
    // The results may be read only after every thread has been joined.
    for (auto& caller : callers) caller.join();
    // One address for all eight callers means that one merge was made and shared, not eight equal
    // ones.
    for (const InsightReviewInput* merged : seen) EXPECT_EQ(merged, seen[0]);
    const InsightReviewInput& merged = *seen[0];
    EXPECT_NE(&merged, &input);
    // The input had only 1 March; the sales history brings 2 March into the merged days.
    EXPECT_EQ(merged.daily.count("2024-03-02"), 1u);
    EXPECT_EQ(merged.breakdowns.count(downloads), 1u);
    EXPECT_EQ(merged.breakdowns.at("Some Other Report"), unrelated);
    // The merge works on its copy: the input it started from still has no downloads breakdown.
    EXPECT_EQ(input.breakdowns.count(downloads), 0u);

    // The run hands the merged input to the detectors that ask for it, and only to them.
    FakeDetector plain;
    FakeDetector sales({}, true);
    FakeDetector moreSales({}, true);
    InsightReview::run(input, {&plain, &sales, &moreSales}, false);
    EXPECT_EQ(plain.seen, QList<const InsightReviewInput*>{&input});
    // The run gets the very object the threads received, so it reuses the stored merge and does
    // not build another.
    EXPECT_EQ(sales.seen, QList<const InsightReviewInput*>{&merged});
    EXPECT_EQ(moreSales.seen, QList<const InsightReviewInput*>{&merged});
}

TEST(LaunchCheckPlan, DecidesTheListingRefreshAndTheLookup) {
    // Builds a snapshot read the given number of seconds before kNow. A null platform becomes an
    // unset one, and the version texts are left unread, since the plan is decided from version,
    // platform, state and age.
    const auto listing = [](std::initializer_list<std::tuple<const char*, const char*, const char*>> versions,
                            qint64 ageSeconds) {
        ListingBuilder b("111", "en-US", kNow.addSecs(-ageSeconds));
        int n = 0;
        for (const auto& [versionString, platform, state] : versions)
            b.version(QString::number(++n), versionString,
                      platform ? std::optional<QString>(platform) : std::nullopt, std::nullopt, state);
        return std::optional<ListingSnapshot>(b.snapshot);
    };
    InsightsFile unknown;  // nothing on record, nothing derivable: launchedPlatforms gives nothing
    // Reset on purpose: an unset list means nothing is on record, while an untouched InsightsFile
    // records that no platform has launched. The first two cases differ in just this, and only the
    // second asks for the lookup.
    unknown.appStoreLaunchReportedPlatforms.reset();
    InsightsFile noneLaunched;  // on record: no platform launched yet
    InsightsFile macLaunched;
    macLaunched.appStoreLaunchReportedPlatforms = QStringList{"MAC_OS"};
    using P = LaunchCheckPlan;
    struct Case {
        const char* name;
        std::optional<ListingSnapshot> listing;
        const InsightsFile* file;
        // The first flag is the listing refresh, the second the lookup.
        P expected;
    };
    // Age alone does not ask for a refresh: the 1.2 listing is over eleven days old and needs
    // neither step. Where a launch is still open, the limit is one day inclusive, so 86,399
    // seconds is fresh and 86,400 is not. The two Mac cases use the same listing; the recorded Mac
    // launch is what turns the refresh off.
    const Case cases[] = {
        {"no listing, nothing on record", std::nullopt, &unknown, P{false, false}},
        {"no listing, a record", std::nullopt, &noneLaunched, P{false, true}},
        {"iPhone 1.2 live on its only platform", listing({{"1.2", "IOS", "READY_FOR_SALE"}}, 999999),
         &noneLaunched, P{false, false}},
        {"only 1.0 live, 25 hours old", listing({{"1.0", "IOS", "READY_FOR_SALE"}}, 90000), &noneLaunched,
         P{true, true}},
        // A version without platform: no launched platforms can be derived from the listing.
        {"2.0 live, Mac in preparation",
         listing({{"2.0", "IOS", "READY_FOR_SALE"},
                  {"1.0", "MAC_OS", "PREPARE_FOR_SUBMISSION"},
                  {"0.1", nullptr, "PREPARE_FOR_SUBMISSION"}},
                 2 * 86400),
         &unknown, P{true, false}},
        {"the same, the Mac launched",
         listing({{"2.0", "IOS", "READY_FOR_SALE"},
                  {"1.0", "MAC_OS", "PREPARE_FOR_SUBMISSION"},
                  {"0.1", nullptr, "PREPARE_FOR_SUBMISSION"}},
                 2 * 86400),
         &macLaunched, P{false, false}},
        {"86,399 seconds old", listing({{"1.0", "IOS", "READY_FOR_SALE"}}, 86399), &noneLaunched,
         P{false, true}},
        {"86,400 seconds old", listing({{"1.0", "IOS", "READY_FOR_SALE"}}, 86400), &noneLaunched,
         P{true, true}},
        {"no version names a platform", listing({{"3.0", nullptr, "READY_FOR_SALE"}}, 10), &noneLaunched,
         P{false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LaunchCheckPlan::make(c.listing, *c.file, kNow), c.expected) << c.name;

    // Without a version-list time the listing's own read time decides.
    auto listed = listing({{"1.0", "IOS", "READY_FOR_SALE"}}, 10);
    // The listing itself was read 10 seconds ago, which would count as fresh. The version list is
    // exactly a day old, so a refresh shows that its time takes precedence.
    listed->versionListFetchedAt = kNow.addSecs(-86400);
    EXPECT_TRUE(LaunchCheckPlan::make(listed, noneLaunched, kNow).refreshListing);
}

TEST(ReportOffers, OfferedOnceAPeriodIsCoveredAndNeverAfterAReport) {
    DailyMetricsByDay daily;
    // Each day below names all the gating reports as covered, which is what lets its period be
    // offered.
    const QStringList core(ReportSpec::backfillGatingNames().begin(),
                           ReportSpec::backfillGatingNames().end());
    // Takes in the whole of February and the seven days before Monday 10 March, so both the last
    // month and the last week are complete.
    for (const QString& day : DayMath::days("2025-02-01", "2025-03-09")) {
        DailyMetrics metrics = dayMetrics({{"impressions", 1}});
        metrics.coreReportCoverage = core;
        daily[day] = metrics;
    }
    InsightsFile file;
    QList<Insight> offers = reportOfferInsights("2025-03-10", kNow, daily, file);
    // The weekly offer comes first and the monthly second; the checks below index by that order.
    ASSERT_EQ(offers.size(), 2);
    EXPECT_EQ(offers[0].subject, "weekly");
    EXPECT_EQ(offers[0].title, "Your first weekly report");
    EXPECT_EQ(offers[1].detail,
              "See how your app performed over the last complete month, with a summary of the trends in your "
              "data.");

    // The two offers are withheld in different ways: the weekly one by a recorded generation time,
    // the monthly one by a report card already in the file. That card counts although it was
    // dismissed and has an unrelated subject.
    file.reportGeneratedAt["weekly"] = kNow;
    Insight dismissed = card("monthlyReport", "2025-02-28", Insight::Severity::info, "x");
    dismissed.dismissedAt = kNow;
    file.insights = {dismissed};
    EXPECT_TRUE(reportOfferInsights("2025-03-10", kNow, daily, file).isEmpty());
    // One day without core coverage withholds the offer of its period.
    daily["2025-03-05"].coreReportCoverage = QStringList{};
    // A new InsightsFile removes both reasons from above, so coverage alone decides. 5 March lies
    // in the last week but not in February, so the weekly offer goes and the monthly one stays.
    EXPECT_TRUE(reportOfferInsights("2025-03-10", kNow, daily, InsightsFile()).size() == 1);
}

}  // namespace
