// Which covered days are stale under the catalogue's current rules, on a real file.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

const QString kReport = QStringLiteral("App Crashes");

class AnalyticsReplayTargetsTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    AnalyticsStore store{dir.file(QStringLiteral("analytics.sqlite")), false};
    AnalyticsStore::Scope top{"T", "ONGOING", "rt", kReport};
    AnalyticsStore::Scope low{"L", "ONE_TIME_SNAPSHOT", "rl", kReport};
    const ReportSpec& spec = *ReportSpec::byName().value(kReport);
    const BreakdownSchema current = AnalyticsStore::vocabularyKey(spec.metricKeys, QStringList{"device"});

    void SetUp() override { store.arrangeLadder({top, low}, "T", {"L"}); }

    void cover(const AnalyticsStore::Scope& scope, const QString& date, const QString& proc,
               std::optional<BreakdownSchema> vocabulary, std::optional<std::pair<qint64, qint64>> versions) {
        AnalyticsSelection selection;
        selection.metrics[date] = {{"crashes", 1}};
        if (!proc.isEmpty()) selection.owner[date] = proc;
        selection.winner[date] = QStringLiteral("w-") + date;
        AnalyticsStore::InstanceFacts facts;
        if (vocabulary) facts.vocabularies[date] = *vocabulary;
        facts.versions = versions;
        store.apply(selection, scope, facts);
    }
};

TEST_F(AnalyticsReplayTargetsTest, StaleFingerprintsInLadderThenDayOrder) {
    const std::pair<qint64, qint64> now{spec.calculationVersion, 3};
    cover(low, "2024-05-01", "2024-05-03", current, std::pair<qint64, qint64>{spec.calculationVersion, 2});
    cover(top, "2024-05-02", "2024-05-03", current, now);                                   // current
    cover(top, "2024-05-03", "2024-05-04", std::nullopt, now);                              // no vocabulary
    cover(top, "2024-05-01", "2024-05-04", BreakdownSchema{{"crashes"}, {"device"}}, now);  // other metric set
    cover(low, "2024-05-04", "", std::nullopt, now);                                        // no source

    const auto stale = store.replayTargets();
    QStringList seen;
    for (const auto& target : stale.targets) seen.append(target.scope.requestID + " " + target.date + " " + target.procDate);
    EXPECT_EQ(seen, (QStringList{"T 2024-05-01 2024-05-04", "T 2024-05-03 2024-05-04", "L 2024-05-01 2024-05-03"}));
    EXPECT_EQ(stale.targets.first().winner, QStringLiteral("w-2024-05-01"));
    EXPECT_EQ(stale.withoutSource, 1);

    EXPECT_TRUE(store.replayTargets(QSet<QString>{}).targets.isEmpty());
    EXPECT_EQ(store.replayTargets(QSet<QString>{kReport}).targets.size(), 4);  // forced: every sourced day
}

}  // namespace
}  // namespace orv
