// The agent's insight review over a real data folder holding a generated app of 400 days with one
// episode planted per metric detector (its metrics file, its breakdowns in analytics.sqlite, its
// releases, a public App Store record on loopback): the insights file holds each planted card once,
// and a review a day later adds none.
#include <QJsonArray>
#include <QJsonDocument>

#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/ReviewsStore.h"
#include "agent/AgentFixture.h"
#include "agent/InsightReviewer.h"
#include "support/DataFileSupport.h"
#include "support/LocalHTTPServer.h"
#include "support/PlantedDetectorWorld.h"

namespace orvtest {
namespace {

const QString kToday = "2025-11-11";

class PlantedInsightReview : public DataStoreFixture {
protected:
    void SetUp() override {
        world = plantedDetectorWorld(kToday, 400, false);
        QJsonArray events;
        for (const orv::AppEvent& event : world.events) events.append(event.toJson());
        const QString account = accountID.toString(QUuid::WithoutBraces).toUpper();
        const QJsonObject app{{"id", world.appID},
                              {"name", world.appName},
                              {"accountID", account},
                              {"currency", "USD"},
                              {"events", events}};
        write("config.json",
              QJsonDocument(QJsonObject{{"accounts", QJsonArray{QJsonObject{
                                                         {"id", account},
                                                         {"name", "Main"},
                                                         {"issuerId", "69a6de7e-1234-47e3-e053-5b8c7c11a4d1"},
                                                         {"keyId", "KEY1234567"}}}},
                                        {"apps", QJsonArray{app}},
                                        {"settings", QJsonObject{{"launchAgentAtLogin", true}}}})
                  .toJson());
        // The history was asked for long ago, so the download history counts as complete.
        write("sync-state/" + world.appID + ".json",
              R"({"schemaVersion":1,"integrationErrors":{},"backfillRequestedAt":"2023-11-01T00:00:00Z"})");
        store = makeStore(orv::DataStore::Program::agent);
        store->storedInsights().setWriter(true, &center);

        orv::AppMetricsFile metrics;
        metrics.daily = world.daily;
        metrics.generatedAt = world.now;
        store->setMetrics(metrics, world.appID);
        writeBreakdowns();
        // The ratings sweep's averages and the reviews as read in full an hour before the review.
        QJsonObject averages;
        for (auto it = world.ratingAverages.begin(); it != world.ratingAverages.end(); ++it)
            averages.insert(it.key(), it.value());
        write("ratings/" + world.appID + "-average.json",
              QJsonDocument(averages).toJson(QJsonDocument::Compact));
        orv::ReviewsStore(store->paths()).save(*world.reviews, world.appID);

        // The public App Store record: the Mac app's version 1.0, out three days ago.
        lookup.server().Get("/lookup", [this](const httplib::Request&, httplib::Response& r) {
            const QJsonObject entry{{"wrapperType", "software"},
                                    {"kind", "mac-software"},
                                    {"trackId", world.appID.toLongLong()},
                                    {"version", "1.0"},
                                    {"releaseDate", world.now.addDays(-3).toString(Qt::ISODate)}};
            r.set_content(QJsonDocument(QJsonObject{{"results", QJsonArray{entry}}}).toJson().toStdString(),
                          "application/json");
        });
        lookup.start();
    }

    void writeBreakdowns() {
        orv::AnalyticsStore analytics(dataFile(path("cache/instances/" + world.appID + "/analytics.sqlite")),
                                      false);
        int index = 0;
        for (const auto& [report, file] : world.breakdowns) {
            const orv::ReportSpec& spec = *orv::ReportSpec::byName().value(report);
            const orv::AnalyticsStore::Scope scope{"planted-ongoing", orv::AnalyticsStore::ongoing,
                                                   QStringLiteral("r%1").arg(++index), spec.name};
            orv::AnalyticsSelection selection;
            for (const QString& dimension : file.dimensions)
                if (const auto d = orv::BreakdownDimension::fromRawValue(dimension))
                    selection.dimensions.insert(*d);
            orv::AnalyticsStore::InstanceFacts facts;
            facts.versions = std::pair<qint64, qint64>{spec.calculationVersion,
                                                       orv::AnalyticsStore::currentScannerVersion};
            const QString instance = QStringLiteral("planted-%1").arg(index);
            for (const auto& [day, byMetric] : file.rows) {
                for (const QString& key : spec.metricKeys) selection.metrics[day][key] = 0;
                selection.breakdown[day] = byMetric;
                selection.owner[day] = day;
                selection.winner[day] = instance;
                facts.vocabularies[day] = orv::AnalyticsStore::vocabularyKey(spec);
            }
            analytics.database().exec("BEGIN IMMEDIATE");
            analytics.apply(selection, scope, facts);
            analytics.database().exec("COMMIT");
        }
    }

    QList<orv::Insight> review(const QDateTime& now) {
        orv::InsightReviewer::Environment environment;
        environment.now = [now] { return now; };
        environment.reportInsights = [this](const orv::TrackedApp&, const QList<orv::Insight>& added) {
            reported += added.size();
        };
        orv::InsightReviewer reviewer(*store, std::move(environment));
        bool finished = false;
        QObject context;
        reviewer.review(*store->app(world.appID), &context, [&] { finished = true; });
        EXPECT_TRUE(waitUntil([&] { return finished; }, 60000));
        store->storedInsights().invalidate(world.appID);
        return store->storedInsights().file(world.appID).value_or(orv::InsightsFile()).insights;
    }

    QUuid accountID = QUuid::createUuid();
    orv::InsightReviewInput world;
    std::unique_ptr<orv::DataStore> store;
    LocalHTTPServer lookup;
    qsizetype reported = 0;
};

TEST_F(PlantedInsightReview, TheAgentRecordsEachPlantedCardOnceAndNothingADayLater) {
    ScopedEnv lookupBase{"ORVENNA_APPSTORE_BASE_URL", lookup.url().toString().toUtf8()};
    const QList<orv::Insight> first = review(world.now);
    QStringList told;
    for (const orv::Insight& insight : first)
        told << insight.rawKind + " " + insight.day + " " + insight.title;
    for (const PlantedCard& card : plantedCards(kToday, 400)) {
        const auto found = std::count_if(first.begin(), first.end(), [&](const orv::Insight& i) {
            return i.rawKind == card.kind && i.title == card.title;
        });
        EXPECT_EQ(found, 1) << card.kind << "\n" << told.join("\n").toStdString();
    }
    const qsizetype afterFirst = reported;
    EXPECT_GE(afterFirst, plantedCards(kToday, 400).size());

    const QList<orv::Insight> next = review(world.now.addDays(1));
    EXPECT_EQ(reported, afterFirst);
    EXPECT_EQ(next.size(), first.size());
}

}  // namespace
}  // namespace orvtest
