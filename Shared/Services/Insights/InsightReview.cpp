/*
 * Holds one table with a row for each detector, hands out lists of pointers into it, and runs such
 * a list over one input. A run first lets detectAll fill one slot per detector, if possible with a
 * helper thread beside the calling one. Only when both have stopped does the calling thread walk
 * the slots in list order, drop repeated identities, sort, and gather the bookkeeping, so thread
 * timing does not decide which insight is kept. For a listing, conflictReading then runs the
 * listing detectors again over a stripped input, to learn which conflicts the listing holds
 * regardless of what was reviewed before.
 */
#include "Services/Insights/InsightReview.h"

#include <QFuture>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "Services/Insights/AppReferralDetector.h"
#include "Services/Insights/AppStoreLaunchDetector.h"
#include "Services/Insights/AverageRatingThresholdDetector.h"
#include "Services/Insights/BestDownloadDayDetector.h"
#include "Services/Insights/BestDownloadMonthDetector.h"
#include "Services/Insights/BestRevenueDayDetector.h"
#include "Services/Insights/BestRevenueMonthDetector.h"
#include "Services/Insights/CommissionRateDetector.h"
#include "Services/Insights/CrashingDevicesIncreaseDetector.h"
#include "Services/Insights/DeletionSurgeDetector.h"
#include "Services/Insights/DescriptionLengthDetector.h"
#include "Services/Insights/DeviceMixDetector.h"
#include "Services/Insights/DownloadGrowthDetector.h"
#include "Services/Insights/DownloadMilestoneDetector.h"
#include "Services/Insights/DownloadsDropDetector.h"
#include "Services/Insights/EngagementChangeDetector.h"
#include "Services/Insights/FeaturingDetector.h"
#include "Services/Insights/FieldLengthDetector.h"
#include "Services/Insights/FirstCountryDownloadDetector.h"
#include "Services/Insights/FirstRatingDetector.h"
#include "Services/Insights/FirstSaleDetector.h"
#include "Services/Insights/ImpressionsDropDetector.h"
#include "Services/Insights/KeywordSpacingDetector.h"
#include "Services/Insights/LowStarReviewWaveDetector.h"
#include "Services/Insights/PageConversionDeclineDetector.h"
#include "Services/Insights/PageConversionIncreaseDetector.h"
#include "Services/Insights/PressCoverageDetector.h"
#include "Services/Insights/ProceedsChangeDetector.h"
#include "Services/Insights/RatingDropAfterVersionDetector.h"
#include "Services/Insights/RatingVelocityDetector.h"
#include "Services/Insights/RatingsMilestoneDetector.h"
#include "Services/Insights/RefundSpikeDetector.h"
#include "Services/Insights/RepeatedListingKeywordsDetector.h"
#include "Services/Insights/SearchRankingDetector.h"
#include "Services/Insights/SubtitleRepeatsTitleDetector.h"
#include "Services/Insights/TapThroughDetector.h"
#include "Services/Insights/TerritoryConversionDeclineDetector.h"
#include "Services/Insights/TerritoryConversionDetector.h"
#include "Services/Insights/TerritoryDetector.h"
#include "Services/Insights/UnansweredReviewsDetector.h"
#include "Services/Insights/UntranslatedTextDetector.h"
#include "Services/Insights/WastedKeywordsDetector.h"
#include "utils/Check.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Selects which rows go into listingDetectors and reviewDetectors. Metric rows have no list of
// their own and are reached through allDetectors.
enum class DetectorFamily { metric, listing, review };

// Owns its detector on the heap, so the raw pointers handed out stay valid even when a row itself
// is moved, as happens while the table grows.
struct DetectorRow {
    DetectorFamily family;
    std::unique_ptr<const InsightDetector> detector;
};

// Takes the detector by value and keeps its concrete type, so one built with an argument, such as
// a FieldLengthDetector for one field, carries that setting into the table.
template <class Detector>
DetectorRow detectorRow(DetectorFamily family, Detector detector) {
    return DetectorRow{family, std::make_unique<const Detector>(std::move(detector))};
}

// The detectorRegistry, in the order that decides which of two insights with one identity is kept. Adding a
// detector is one row here (and its class, which declares its kinds); the lists and the required reports
// follow from the table.
const std::vector<DetectorRow>& detectorRegistry() {
    // A function-local static is initialised once even when several threads arrive together. The
    // rows are pushed one by one because an initialiser list would have to copy them, and a row
    // holding a unique_ptr can only be moved.
    static const std::vector<DetectorRow> rows = [] {
        std::vector<DetectorRow> table;
        // Metric detectors.
        table.push_back(detectorRow(DetectorFamily::metric, AppStoreLaunchDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, FirstSaleDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, FirstRatingDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, DownloadMilestoneDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, RatingsMilestoneDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, DownloadGrowthDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, BestDownloadDayDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, BestDownloadMonthDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, BestRevenueDayDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, BestRevenueMonthDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, FeaturingDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, PressCoverageDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, AppReferralDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, SearchRankingDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, ImpressionsDropDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, DownloadsDropDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, TapThroughDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, PageConversionDeclineDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, PageConversionIncreaseDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, TerritoryDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, FirstCountryDownloadDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, TerritoryConversionDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, TerritoryConversionDeclineDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, RefundSpikeDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, ProceedsChangeDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, DeletionSurgeDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, CrashingDevicesIncreaseDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, CommissionRateDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, DeviceMixDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, RatingVelocityDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, AverageRatingThresholdDetector()));
        table.push_back(detectorRow(DetectorFamily::metric, EngagementChangeDetector()));

        // Listing detectors.
        table.push_back(detectorRow(DetectorFamily::listing, RepeatedListingKeywordsDetector()));
        table.push_back(detectorRow(DetectorFamily::listing, SubtitleRepeatsTitleDetector()));
        // One class serves two rows here, each object bound to its own field. They are separate
        // detectors to a run, with separate slots and separate places in the order.
        table.push_back(
            detectorRow(DetectorFamily::listing, FieldLengthDetector(FieldLengthDetector::Field::keywords)));
        table.push_back(detectorRow(DetectorFamily::listing, KeywordSpacingDetector()));
        table.push_back(detectorRow(DetectorFamily::listing, WastedKeywordsDetector()));
        table.push_back(
            detectorRow(DetectorFamily::listing, FieldLengthDetector(FieldLengthDetector::Field::subtitle)));
        table.push_back(detectorRow(DetectorFamily::listing, DescriptionLengthDetector()));
        // Again one object per field, the title's findings being taken before the subtitle's.
        table.push_back(detectorRow(DetectorFamily::listing,
                                    UntranslatedTextDetector(UntranslatedTextDetector::Field::title)));
        table.push_back(detectorRow(DetectorFamily::listing,
                                    UntranslatedTextDetector(UntranslatedTextDetector::Field::subtitle)));

        // Review detectors.
        table.push_back(detectorRow(DetectorFamily::review, UnansweredReviewsDetector()));
        table.push_back(detectorRow(DetectorFamily::review, RatingDropAfterVersionDetector()));
        table.push_back(detectorRow(DetectorFamily::review, LowStarReviewWaveDetector()));
        return table;
    }();
    return rows;
}

// Without a family each row matches; with one, the matching rows keep their relative order from
// the table. The pointers do not own anything: the table does, and it is never changed after it is
// built.
InsightReview::Detectors registryDetectorsOf(std::optional<DetectorFamily> family) {
    InsightReview::Detectors detectors;
    for (const DetectorRow& row : detectorRegistry())
        if (!family || row.family == *family) detectors.append(row.detector.get());
    return detectors;
}

// The first answer of the detectors, in list order, to one of the bookkeeping questions.
template <class Answer>
auto firstBookkeepingAnswer(const InsightReview::Detectors& detectors, Answer answer)
    -> decltype(answer(nullptr)) {
    // What counts is whether an answer was given, not what it says: an optional holding false, 0
    // or an empty list ends the search just as true would. The call with nullptr in the return
    // type is never evaluated; it only names the type.
    for (const InsightDetector* detector : detectors)
        if (auto given = answer(detector)) return given;
    // Reached when no detector in the list answers, for instance when the list lacks the family
    // that tracks the question.
    return std::nullopt;
}

}  // namespace

const InsightReview::Detectors& InsightReview::allDetectors() {
    // Collected on first use and then returned by reference, so callers may keep the reference for
    // the life of the process.
    static const Detectors detectors = registryDetectorsOf(std::nullopt);
    return detectors;
}

const InsightReview::Detectors& InsightReview::listingDetectors() {
    static const Detectors detectors = registryDetectorsOf(DetectorFamily::listing);
    return detectors;
}

const InsightReview::Detectors& InsightReview::reviewDetectors() {
    static const Detectors detectors = registryDetectorsOf(DetectorFamily::review);
    return detectors;
}

// Needs are compared whole: two detectors reading one report by different dimensions yield two
// entries here but a single name in requiredReports.
QList<BreakdownNeed> InsightReview::breakdownNeeds() {
    QList<BreakdownNeed> needs;
    for (const DetectorRow& row : detectorRegistry())
        for (const BreakdownNeed& need : row.detector->breakdownNeeds())
            if (!needs.contains(need)) needs.append(need);
    std::sort(needs.begin(), needs.end());
    return needs;
}

// Each detector already returns its names without repeats; the check here removes those shared
// between detectors.
QStringList InsightReview::requiredReports() {
    QStringList reports;
    for (const DetectorRow& row : detectorRegistry())
        for (const QString& report : row.detector->requiredReports())
            if (!reports.contains(report)) reports.append(report);
    std::sort(reports.begin(), reports.end());
    return reports;
}

namespace {

// Each detector's findings, in the list's order. Both threads take the next detector no one has
// taken; the first failure in the list's order is thrown once both have stopped.
std::vector<QList<Insight>> detectAll(const InsightReviewInput& input,
                                      const InsightReview::Detectors& detectors, qsw::WorkerPool* helpers) {
    const std::size_t count = std::size_t(detectors.size());
    // Both vectors get their full size before a second thread exists. Each thread then writes only
    // to the slots it has drawn, and nothing reallocates, so the slots need no lock.
    std::vector<QList<Insight>> found(count);
    std::vector<std::exception_ptr> failed(count);
    // The atomic increment gives each index to exactly one thread. With three detectors, one
    // thread may draw 0 and 2 and the other 1; their next draws are 3 and 4, which end both loops.
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};
    // Captures this function's locals by reference, so the function must not return or throw while
    // a helper may still be running it.
    const auto take = [&] {
        // The stop flag is read after an index has been drawn, so an index can be drawn and
        // skipped. Its empty slot is never mistaken for a result, since stop is set only together
        // with a failure that is thrown below.
        for (std::size_t index = next++; index < count && !stop; index = next++) {
            const InsightDetector* detector = detectors[qsizetype(index)];
            try {
                // Both branches are references to a const input, so choosing between them copies
                // nothing. The first detector that asks for the sales reports triggers the merge
                // and later ones get the cached result.
                found[index] =
                    detector->detect(detector->usesSalesReports() ? input.withSalesReports() : input);
            } catch (...) {
                // Kept rather than thrown on the spot: leaving the function here would destroy
                // locals the other thread is still using.
                failed[index] = std::current_exception();
                stop = true;
            }
        }
    };
    // Cancelled once this thread has taken the last detector: a helper not begun by then has none left.
    const qsw::CancelToken allTaken;
    std::optional<QFuture<void>> helper;
    // With a single detector a helper would find nothing to take, so none is started.
    if (helpers && count > 1) helper = qsw::runOnWorkerWithoutAnswer(allTaken, take, helpers);
    // The calling thread runs the same loop, so all the work gets done even if the pool never
    // starts the helper.
    take();
    allTaken.cancel();
    // Run (or skipped) here when the pool has not started it.
    if (helper) helper->waitForFinished();
    // If detectors 7 and 3 both failed, the failure of 3 is thrown, whichever happened first. The
    // findings of the others are dropped with it.
    for (const std::exception_ptr& failure : failed)
        if (failure) std::rethrow_exception(failure);
    return found;
}

}  // namespace

InsightReview::Output InsightReview::run(const InsightReviewInput& input, const Detectors& detectors,
                                         bool tracksMilestones, qsw::WorkerPool* helpers) {
    Output output;
    QSet<QString> seen;
    std::vector<QList<Insight>> found = detectAll(input, detectors, helpers);
    // Slot and detector share an index. If detectors 0 and 4 raise the same identity, the insight
    // from 0 stays even when 4 finished earlier.
    for (std::size_t index = 0; index < found.size(); ++index) {
        const QList<Insight::Kind> declared = detectors[qsizetype(index)]->kinds();
        for (Insight& insight : found[index]) {
            // An undeclared kind would slip past the tests that tie each kind to its one detector.
            QSW_CHECK(declared.contains(insight.kind()));
            // Comes after the kind check, so a repeated insight of an undeclared kind is still
            // noticed. The identity must also be read before the insight is moved from below.
            if (seen.contains(insight.id())) continue;
            seen.insert(insight.id());
            output.insights.append(std::move(insight));
        }
    }
    // Stable, so insights that neither sort before the other stay in the detectors' order.
    std::stable_sort(output.insights.begin(), output.insights.end(),
                     [](const Insight& a, const Insight& b) { return a.sortsBefore(b); });

    // Both the flag and the question use the input as handed in, not the one with sales reports
    // merged. When either condition fails the mark stays absent.
    if (tracksMilestones && input.hasCompleteDownloadHistory)
        output.downloadMilestoneHighWatermark = firstBookkeepingAnswer(
            detectors, [&](const InsightDetector* d) { return d->downloadMilestoneHighWatermark(input); });

    if (input.listing) {
        const ListingSnapshot& listing = *input.listing;
        for (const ListingVersion& version :
             RepeatedListingKeywordsDetector::versionsToCheck(listing, input.reviewedListingVersionIDs))
            output.reviewedListingVersionIDs.append(version.id);
        output.reviewedAppInfoTexts = SubtitleRepeatsTitleDetector::reviewedTexts(listing);
        for (const ListingCheck::Measurement& measurement : ListingCheck::measurements(listing))
            output.listingMeasurements.insert(measurement.key(), measurement.value);
        output.listingDrafts = ListingCheck::drafts(listing);
        // Takes only the app's identity and the clock from the input, so its reading does not
        // depend on what earlier reviews remembered.
        output.listingConflictReading = conflictReading(listing, input);
    }

    const auto readsRecently = firstBookkeepingAnswer(
        detectors, [&](const InsightDetector* d) { return d->readsReviewsRecently(input); });
    // Both tests are needed, because an optional holding false is itself true. The time stored is
    // when the reviews were fetched, not when this run started.
    if (readsRecently && *readsRecently && input.reviews)
        output.unansweredReviewsReadAt = input.reviews->fetchedAt;

    // No answer and an empty answer both leave the list empty.
    if (const auto settled = firstBookkeepingAnswer(
            detectors, [&](const InsightDetector* d) { return d->settledLaunchPlatforms(input); }))
        output.settledLaunchPlatforms = *settled;

    // A std::set iterates in ascending order, which gives the list its order.
    if (const auto recovered = firstBookkeepingAnswer(
            detectors, [&](const InsightDetector* d) { return d->recoveredRatingDrops(input); }))
        output.recoveredRatingDrops = QStringList(recovered->begin(), recovered->end());
    return output;
}

ListingCheck::ConflictReading InsightReview::conflictReading(const ListingSnapshot& listing,
                                                             const InsightReviewInput& input) {
    // Built fresh instead of copied, because a copy would share the input's cache. The lists of
    // reviewed versions and texts start empty, so nothing is passed over as already seen.
    InsightReviewInput bare;
    bare.appID = input.appID;
    bare.appName = input.appName;
    bare.today = input.today;
    bare.now = input.now;
    bare.listing = listing;
    // Set so that a detector that waits for complete history does not hold back here.
    bare.hasCompleteDownloadHistory = true;
    bare.hasCompleteSalesHistory = true;

    ListingCheck::ConflictReading reading;
    // usesSalesReports need not be asked: this input has no sales days, so withSalesReports would
    // return the same object.
    for (const InsightDetector* detector : listingDetectors())
        for (const Insight& insight : detector->detect(bare))
            if (insight.listingConflicts)
                for (const ListingCheck::Conflict& conflict : *insight.listingConflicts)
                    reading.holding.insert(conflict.key());

    const QSet<QString> live = ListingVersion::newestByPlatform(listing.versions);
    const qsizetype liveVersions =
        std::count_if(listing.versions.begin(), listing.versions.end(),
                      [&](const ListingVersion& v) { return live.contains(v.id); });
    const ListingCheck::VersionTexts texts = ListingCheck::liveVersionTexts(listing);
    // Two live versions with texts for only one give 1 against 2, so keywords count as unread. The
    // lower bound matters when there are no live versions, where 0 would equal 0.
    reading.keywordsRead = liveVersions >= 1 && texts.size() == liveVersions;
    reading.appInfoRead = !listing.appInfo.isEmpty();
    // The latest of all the read times. A missing version-list time falls back to the listing's
    // own and so changes nothing; read at 10:00, 10:05 and 10:07, the parts give 10:07.
    reading.readAt = std::max(listing.fetchedAt, listing.versionListFetchedAt.value_or(listing.fetchedAt));
    for (const auto& [version, text] : texts) reading.readAt = std::max(reading.readAt, text.fetchedAt);
    return reading;
}

}  // namespace orv
