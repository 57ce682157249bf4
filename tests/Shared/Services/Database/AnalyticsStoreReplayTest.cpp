// Which covered days are stale under the catalogue's current rules, on a real file.
#include <gtest/gtest.h>

#include "Catalog/ReportSpec.h"
#include "Services/Database/AnalyticsStore.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

const QString kReport = QStringLiteral("App Crashes");

// Works with two scopes only, top above low. The spec is declared before the vocabulary built from
// it, since members are initialized in declaration order.
class AnalyticsReplayTargetsTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    AnalyticsStore store{orvtest::dataFile(dir.file(QStringLiteral("analytics.sqlite"))), false};
    AnalyticsStore::Scope top{"T", "ONGOING", "rt", kReport};
    AnalyticsStore::Scope low{"L", "ONE_TIME_SNAPSHOT", "rl", kReport};
    // The lookup is dereferenced at once, so kReport has to be a name the catalogue knows.
    const ReportSpec& spec = *ReportSpec::byName().value(kReport);
    // Taking the metric keys from the catalogue keeps this vocabulary current when the report's
    // metrics change; a list written out here would turn stale.
    const BreakdownSchema current = AnalyticsStore::vocabularyKey(spec.metricKeys, QStringList{"device"});

    void SetUp() override { store.arrangeLadder({top, low}, "T", {"L"}); }

    // Covers one day with a single figure. An empty proc leaves out the processing date, and an
    // absent vocabulary or version pair leaves that part of the fingerprint unset. The winner is
    // always "w-" plus the date.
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
    // Only the second version number differs, 2 against 3, and that alone makes the day stale.
    cover(low, "2024-05-01", "2024-05-03", current, std::pair<qint64, qint64>{spec.calculationVersion, 2});
    cover(top, "2024-05-02", "2024-05-03", current, now);       // current
    cover(top, "2024-05-03", "2024-05-04", std::nullopt, now);  // no vocabulary
    cover(top, "2024-05-01", "2024-05-04", BreakdownSchema{{"crashes"}, {"device"}},
          now);                                       // other metric set
    cover(low, "2024-05-04", "", std::nullopt, now);  // no source

    const auto stale = store.replayTargets();
    QStringList seen;
    for (const auto& target : stale.targets)
        seen.append(target.scope.requestID + " " + target.date + " " + target.procDate);
    // The days were covered in mixed order, but the targets list the top scope first and go by
    // date within a scope. The top scope's 2024-05-02 is absent because its vocabulary and
    // versions match.
    EXPECT_EQ(seen,
              (QStringList{"T 2024-05-01 2024-05-04", "T 2024-05-03 2024-05-04", "L 2024-05-01 2024-05-03"}));
    EXPECT_EQ(stale.targets.first().winner, QStringLiteral("w-2024-05-01"));
    // The day without a processing date is counted here and not listed, since no instance can be
    // named to replay it.
    EXPECT_EQ(stale.withoutSource, 1);

    // An empty set forces nothing and also lists nothing, unlike a call without an argument, which
    // lists the stale days.
    EXPECT_TRUE(store.replayTargets(QSet<QString>{}).targets.isEmpty());
    // The four are the three stale days plus the current 2024-05-02. The low scope's 2024-05-04
    // stays out even when forced.
    EXPECT_EQ(store.replayTargets(QSet<QString>{kReport}).targets.size(), 4);  // forced: every sourced day
}

// The cache pass: days the ledger cannot attribute are matched against the report's cached files.
TEST_F(AnalyticsReplayTargetsTest, CachePassRecoversOnlyAnUnambiguousUnclaimedFile) {
    const QString proc = QStringLiteral("2025-01-03");
    // The first case meets every condition and recovers both days; the others each break one
    // condition. An absent days value stands for a file that cannot be read, and recovered counts
    // out of the two days prepared below.
    const struct {
        const char* name;
        QList<AnalyticsStore::CachedFile> files;
        bool otherScopeClaims;
        std::optional<QSet<QString>> days;
        int recovered;
    } cases[] = {
        {"one matching file",
         {{proc, "w-2025-01-01", "a"}, {"2025-01-02", "x", "x"}},
         false,
         QSet<QString>{"2025-01-01", "2025-01-02"},
         2},
        {"two files of the date",
         {{proc, "w-2025-01-01", "a"}, {proc, "b", "b"}},
         false,
         QSet<QString>{"2025-01-01", "2025-01-02"},
         0},
        {"file is not the totals' winner", {{proc, "other", "a"}}, false, QSet<QString>{"2025-01-01"}, 0},
        {"another scope claims it", {{proc, "w-2025-01-01", "a"}}, true, QSet<QString>{"2025-01-01"}, 0},
        {"file does not cover the day", {{proc, "w-2025-01-01", "a"}}, false, QSet<QString>{"2025-01-09"}, 0},
        {"file cannot be read", {{proc, "w-2025-01-01", "a"}}, false, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        orvtest::TempDir folder;
        // A new database for each case keeps an attribution made in one from affecting the next.
        AnalyticsStore fresh{orvtest::dataFile(folder.file(QStringLiteral("analytics.sqlite"))), false};
        fresh.arrangeLadder({top, low}, "T", {"L"});
        for (const QString date : {"2025-01-01", "2025-01-02"}) {
            AnalyticsSelection selection;
            selection.metrics[date] = {{"crashes", 1}};
            selection.owner[date] = proc;
            // Both days' totals name the first day's instance, as one file covering both would.
            selection.winner[date] = QStringLiteral("w-2025-01-01");
            fresh.apply(selection, top, {});
        }
        if (c.otherScopeClaims) {
            // The low scope covers a different day with the same instance and processing date. The
            // update below does not touch that day, so the claim is still in place when the pass
            // runs.
            AnalyticsSelection selection;
            selection.metrics["2025-01-05"] = {{"crashes", 1}};
            selection.owner["2025-01-05"] = proc;
            selection.winner["2025-01-05"] = QStringLiteral("w-2025-01-01");
            fresh.apply(selection, low, {});
        }
        // Only the coverage rows lose their source. The totals keep their winner, and that is what
        // a cached file is compared with.
        fresh.database().exec(
            "UPDATE coverage SET proc_date = NULL, winner = NULL WHERE day IN "
            "(SELECT id FROM day WHERE date IN ('2025-01-01', '2025-01-02'))");
        // Counts how often a file's days are read. Both days lead to the same file, so one read
        // has to serve them; cases settled without reading leave it at 0.
        int scans = 0;
        AnalyticsStore::RawCache cache;
        // Both callbacks capture locals of this iteration by reference, so the cache must not be
        // used after the loop body ends.
        cache.files = [&](const QString& name) {
            EXPECT_EQ(name, kReport);
            return c.files;
        };
        cache.days = [&](const QString&, const QString&) {
            ++scans;
            return c.days;
        };
        const auto counts = fresh.attributeCoverage(cache);
        EXPECT_EQ(counts.recovered, c.recovered) << c.name;
        EXPECT_EQ(counts.unresolved, 2 - c.recovered) << c.name;
        EXPECT_LE(scans, 1) << c.name;
        // Recovery writes the processing date only; winner and calculation version stay NULL. The
        // other scope's row has the same date but still has its winner, so it is not counted.
        const auto sources = fresh.database().queryInt(
            "SELECT count(*) FROM coverage WHERE proc_date = '2025-01-03' AND winner IS NULL"
            " AND calculation_version IS NULL");
        EXPECT_EQ(sources.value_or(-1), c.recovered) << c.name;
    }
    // Without a cache the rows stay untouched and uncounted.
    cover(top, "2024-06-01", "", std::nullopt, std::nullopt);
    // The cases above worked on their own databases; this call is on the fixture's store, which
    // holds just the one row covered here.
    const auto counts = store.attributeCoverage();
    EXPECT_EQ(counts.recovered + counts.unresolved, 0);
}

}  // namespace
}  // namespace orv
