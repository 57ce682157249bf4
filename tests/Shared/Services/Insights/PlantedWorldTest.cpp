// The whole registry over one generated app of 400 days with one episode planted per detector: each
// planted card comes out once with its texts, nothing else is told, and a review a day later tells
// nothing new.
#include <gtest/gtest.h>

#include <QSet>

#include "Services/Insights/InsightReview.h"
#include "support/PlantedDetectorWorld.h"

using namespace orv;
using namespace orvtest;

namespace {

const QString kToday = "2025-11-11";  // a Tuesday

QStringList describe(const QList<Insight>& insights) {
    QStringList lines;
    for (const Insight& insight : insights)
        lines.append(insight.rawKind + " " + insight.day + " " + insight.title);
    return lines;
}

}  // namespace

TEST(PlantedWorld, EachPlantedEpisodeIsOneCard) {
    for (const bool withSales : {false, true}) {
        const InsightReviewInput world = plantedDetectorWorld(kToday, 400, withSales);
        const auto output = InsightReview::run(world, InsightReview::allDetectors(), true);
        const QStringList told = describe(output.insights);
        QSet<QString> expected;
        for (const PlantedCard& card : plantedCards(kToday, 400)) {
            expected.insert(card.kind);
            const auto found = std::count_if(
                output.insights.begin(), output.insights.end(),
                [&](const Insight& i) { return i.rawKind == card.kind && i.title == card.title; });
            EXPECT_EQ(found, 1) << card.kind << "\n" << told.join("\n").toStdString();
        }
        for (const Insight& insight : output.insights)
            EXPECT_TRUE(expected.contains(insight.rawKind))
                << insight.rawKind.toStdString() << " " << insight.day.toStdString();
        EXPECT_EQ(output.downloadMilestoneHighWatermark, 250000);
    }
}

TEST(PlantedWorld, AReviewADayLaterTellsNothingNew) {
    InsightReviewInput world = plantedDetectorWorld(kToday, 400, false);
    const auto first = InsightReview::run(world, InsightReview::allDetectors(), true);
    QSet<QString> ids;
    for (const Insight& insight : first.insights) ids.insert(insight.id());
    // The next day's review: the same data and one more day.
    InsightReviewInput next = plantedDetectorWorld(kToday, 400, false);
    next.today = "2025-11-12";
    next.now = next.now.addDays(1);
    next.daily["2025-11-11"] = next.daily.at("2025-11-10");
    for (const Insight& insight : InsightReview::run(next, InsightReview::allDetectors(), true).insights)
        EXPECT_TRUE(ids.contains(insight.id()))
            << insight.rawKind.toStdString() << " " << insight.day.toStdString();
}
