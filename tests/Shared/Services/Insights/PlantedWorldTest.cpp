// The whole registry over one generated app of 400 days with one episode planted per detector: each
// planted card comes out once with its texts, nothing else is told, and a review a day later tells
// nothing new.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QSet>
#include <limits>
#include <typeinfo>

#include "Services/Insights/InsightReview.h"
#include "support/PlantedDetectorWorld.h"
#include "utils/WorkerPool.h"

using namespace orv;
using namespace orvtest;

namespace {

// The later-review test spells out the day before and the day after this date as literals, so
// moving it means moving "2025-11-10", "2025-11-11" and "2025-11-12" there too.
const QString kToday = "2025-11-11";  // a Tuesday

// Kind, day and title are enough to recognise a card in a failure message. Comparing these lines
// first gives a readable difference where comparing whole cards would not.
QStringList describe(const QList<Insight>& insights) {
    QStringList lines;
    for (const Insight& insight : insights)
        lines.append(insight.rawKind + " " + insight.day + " " + insight.title);
    return lines;
}

}  // namespace

TEST(PlantedWorld, EachPlantedEpisodeIsOneCard) {
    // The expected cards do not depend on this flag: plantedCards takes only the date and the
    // length, so both worlds must tell the same episodes.
    for (const bool withSales : {false, true}) {
        const InsightReviewInput world = plantedDetectorWorld(kToday, 400, withSales);
        const auto output = InsightReview::run(world, InsightReview::allDetectors(), true);
        const QStringList told = describe(output.insights);
        QSet<QString> expected;
        for (const PlantedCard& card : plantedCards(kToday, 400)) {
            expected.insert(card.kind);
            // Kind and title must both match, exactly once: 0 means the episode was missed, 2 that
            // it was told twice.
            const auto found = std::count_if(
                output.insights.begin(), output.insights.end(),
                [&](const Insight& i) { return i.rawKind == card.kind && i.title == card.title; });
            EXPECT_EQ(found, 1) << card.kind << "\n" << told.join("\n").toStdString();
        }
        // The reverse direction: a card whose kind was not planted fails here, which the loop over
        // planted cards cannot notice.
        for (const Insight& insight : output.insights)
            EXPECT_TRUE(expected.contains(insight.rawKind))
                << insight.rawKind.toStdString() << " " << insight.day.toStdString();
        EXPECT_EQ(output.downloadMilestoneHighWatermark, 250000);

        // A second thread running detectors meanwhile tells the same, in the same order.
        qsw::WorkerPool helpers;
        // The world is built anew, so the helped run does not start from an input that another run
        // has already used.
        const auto helped = InsightReview::run(plantedDetectorWorld(kToday, 400, withSales),
                                               InsightReview::allDetectors(), true, &helpers);
        // List equality goes position by position, so the same cards in another order fail too.
        EXPECT_EQ(helped.insights, output.insights);
        EXPECT_EQ(helped.downloadMilestoneHighWatermark, output.downloadMilestoneHighWatermark);
    }
}

TEST(PlantedWorld, AReviewADayLaterTellsNothingNew) {
    InsightReviewInput world = plantedDetectorWorld(kToday, 400, false);
    const auto first = InsightReview::run(world, InsightReview::allDetectors(), true);
    QSet<QString> ids;
    for (const Insight& insight : first.insights) ids.insert(insight.id());
    // The next day's review: the same data and one more day.
    InsightReviewInput next = plantedDetectorWorld(kToday, 400, false);
    // `today` and `now` have to move together, or the input would name one day and carry the clock
    // of another.
    next.today = "2025-11-12";
    next.now = next.now.addDays(1);
    // The added day copies its predecessor's metrics, so it continues the last level and brings no
    // episode of its own.
    next.daily["2025-11-11"] = next.daily.at("2025-11-10");
    // Cards may drop out overnight, but a card with an id the first review lacked is a failure.
    for (const Insight& insight : InsightReview::run(next, InsightReview::allDetectors(), true).insights)
        EXPECT_TRUE(ids.contains(insight.id()))
            << insight.rawKind.toStdString() << " " << insight.day.toStdString();
}

TEST(PlantedWorld, OddValuesAnywhereAreSafeAndTheSameInputGivesTheSameCards) {
    InsightReviewInput world = plantedDetectorWorld(kToday, 400, false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int k = 0;
    for (auto& [day, metrics] : world.daily) {
        // Each odd value returns every 37 days: case 3 hits the entries 3, 40, 77 and so on. As 37
        // is not a multiple of 7, it also wanders through the weekdays.
        switch (k++ % 37) {
            case 3:
                metrics.firstTimeDownloads = nan;
                break;
            case 7:
                metrics.redownloads = -20;
                break;
            case 11:
                metrics.uniqueDevices = nan;
                break;
            case 13:
                metrics.crashingDevices = inf;
                break;
            case 17:
                metrics.deletions = -1;
                break;
            case 19:
                metrics.installationsExcludingUpdates.reset();
                break;
            case 23:
                metrics.totalSessionDuration = -5;
                break;
            case 29:
                metrics.uniqueImpressions = nan;
                break;
            default:
                break;
        }
    }
    // The counter runs on across all reports. Cell 101 is odd and becomes NaN, cell 202 is even
    // and changes its sign, and so on in turn.
    k = 0;
    for (auto& [report, file] : world.breakdowns)
        for (auto& [day, byMetric] : file.rows)
            for (auto& [metric, byDimension] : byMetric)
                for (auto& [dimension, categories] : byDimension)
                    for (auto& [category, value] : categories)
                        if (++k % 101 == 0) value = k % 2 ? nan : -value;
    // Detectors are called directly here. The cards are compared as JSON text because NaN never
    // equals itself, while Qt writes it as null.
    for (const InsightDetector* detector : InsightReview::allDetectors()) {
        const auto once = detector->detect(world);
        QByteArray first;
        QByteArray second;
        for (const Insight& insight : once)
            first += QJsonDocument(insight.toJson()).toJson(QJsonDocument::Compact);
        // The first pass may find what earlier detectors left in the shared object; the second
        // starts from a new one. A result that depends on such leftovers shows up as a difference.
        world.shared = std::make_shared<InsightReviewShared>();
        for (const Insight& insight : detector->detect(world))
            second += QJsonDocument(insight.toJson()).toJson(QJsonDocument::Compact);
        EXPECT_EQ(first, second) << typeid(*detector).name();
    }
}

// The full review hands its detectors tables of the breakdowns they declare and no breakdown file:
// the same cards and bookkeeping as the whole files give.
TEST(PlantedWorld, TheBreakdownsTheDetectorsDeclareGiveWhatTheWholeFilesGive) {
    for (const bool withSales : {false, true}) {
        const InsightReviewInput whole = plantedDetectorWorld(kToday, 400, withSales);
        InsightReviewInput declared = plantedDetectorWorld(kToday, 400, withSales);
        // A need whose report has no file gets no entry in `splits`.
        for (const BreakdownNeed& need : InsightReview::breakdownNeeds())
            if (const auto file = declared.breakdowns.find(need.report); file != declared.breakdowns.end())
                declared.splits[need] = std::make_shared<const DailySplits>(
                    DailySplits::of(file->second, need.dimension, need.metrics));
        // This must follow the loop, which reads the files. With them gone, a detector that reads
        // a breakdown it did not declare finds nothing, and its cards can differ from the expected
        // ones.
        declared.breakdowns.clear();
        const auto expected = InsightReview::run(whole, InsightReview::allDetectors(), true);
        const auto given = InsightReview::run(declared, InsightReview::allDetectors(), true);
        EXPECT_EQ(describe(given.insights), describe(expected.insights));
        EXPECT_EQ(given.insights, expected.insights);
        EXPECT_EQ(given.downloadMilestoneHighWatermark, expected.downloadMilestoneHighWatermark);
        EXPECT_EQ(given.settledLaunchPlatforms, expected.settledLaunchPlatforms);
        EXPECT_EQ(given.recoveredRatingDrops, expected.recoveredRatingDrops);
    }
}
