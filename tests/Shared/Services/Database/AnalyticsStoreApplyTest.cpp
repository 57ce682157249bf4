// Admission, precedence, withdrawals, fallbacks and the reads of the analytics database, on a real
// file. Scopes: "top" (sequence 0), "mid" (1), "low" (2), all of one report.
#include <gtest/gtest.h>

#include "Services/Database/AnalyticsStore.h"
#include "support/DataFileSupport.h"
#include "support/TestSupport.h"

namespace orv {
namespace {

using Scope = AnalyticsStore::Scope;
using Withdrawal = AnalyticsStore::Withdrawal;

const QString kReport = QStringLiteral("App Store Discovery and Engagement Standard");
const QString kDay = QStringLiteral("2024-03-01");

// The members depend on their order: dir must exist before the store opens a file in it, and
// reverse destruction closes the database before the directory object goes away. Each test gets
// its own fixture and so starts from an empty file.
class AnalyticsApplyTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    AnalyticsStore store{orvtest::dataFile(dir.file(QStringLiteral("analytics.sqlite"))), false};
    Scope top{"T", "ONGOING", "rt", kReport};
    Scope mid{"M", "ONGOING", "rm", kReport};
    Scope low{"L", "ONE_TIME_SNAPSHOT", "rl", kReport};

    // The ranks are fixed before any figures arrive, because several tests apply the lowest scope
    // first and precedence must come from the ladder, not from the order of the calls.
    void SetUp() override { store.arrangeLadder({top, mid, low}, "T", {"L"}); }

    // One day of figures from the instance `winner` processed on `proc`.
    static AnalyticsSelection day(std::map<QString, double> metrics, const QString& proc,
                                  const QString& winner, const QString& date = kDay) {
        AnalyticsSelection s;
        // An empty map still creates the entry for the date. The selection then says that the day
        // was seen and held no figures, which differs from not naming the day; the withdrawal
        // tests depend on this.
        s.metrics[date] = std::move(metrics);
        s.owner[date] = proc;
        s.winner[date] = winner;
        return s;
    }
    // The default facts carry no vocabulary and no unstamped days, only the version pair 1 and 3.
    // Tests that care about those facts call store.apply directly.
    QList<Withdrawal> apply(const AnalyticsSelection& s, const Scope& scope,
                            AnalyticsStore::InstanceFacts facts = {{}, {}, std::pair<qint64, qint64>{1, 3}}) {
        return store.apply(s, scope, facts);
    }
    // Reads back through storedState. An absent day and an absent metric both give nullopt, so a
    // caller that must tell a covered day without figures from an unknown one has to look at
    // covered as well.
    std::optional<AnalyticsStore::Winner> total(const QString& metric, const QString& date = kDay) {
        const auto state = store.storedState(kReport, {date});
        auto d = state.totals.find(date);
        if (d == state.totals.end()) return std::nullopt;
        auto m = d->second.find(metric);
        if (m == d->second.end()) return std::nullopt;
        return m->second;
    }
};

TEST_F(AnalyticsApplyTest, AdmissionByProcessingDateAndWinner) {
    EXPECT_TRUE(apply(day({{"a", 1}}, "2024-03-05", "i1"), mid).isEmpty());
    // The same instance again changes nothing and withdraws nothing.
    EXPECT_TRUE(apply(day({{"a", 1}}, "2024-03-05", "i1"), mid).isEmpty());
    // The winner carries the value, the instance and its processing date, so this also shows that
    // the repeated call left the provenance as it was.
    EXPECT_EQ(total("a"), (AnalyticsStore::Winner{1, QStringLiteral("i1"), QStringLiteral("2024-03-05")}));

    // The cases run in order on one store, each against the state the one before left behind, so
    // they cannot be reordered freely.
    const struct {
        const char* proc;
        const char* winner;
        double expected;
    } cases[] = {
        {"2024-03-04", "i0", 1},  // older instance: refused, coverage included
        {"2024-03-05", "i2", 1},  // same date, another known winner: the first keeps the day
        {"2024-03-06", "i3", 4},  // later instance: admitted (the fourth value)
    };
    // The value rises on every call, admitted or not: 2 and 3 are refused and leave the 1, then 4
    // is admitted. The number in the total therefore tells which call wrote it.
    double value = 2;
    for (const auto& c : cases) {
        apply(day({{"a", value++}}, c.proc, c.winner), mid);
        EXPECT_EQ(total("a")->value, c.expected) << c.proc;
    }
}

TEST_F(AnalyticsApplyTest, PrecedenceDecidesBetweenScopesAndCellsFollowTheirTotal) {
    // With nothing above it on this day yet, the low scope takes the total of 5, and its cells 3
    // and 2 add up to it.
    AnalyticsSelection lowDay = day({{"a", 5}}, "2024-03-09", "l1");
    lowDay.breakdown[kDay]["a"]["territory"] = {{"US", 3}, {"DE", 2}};
    lowDay.dimensions = {BreakdownDimension::territory};
    apply(lowDay, low);

    // This processing date, 2024-03-02, is earlier than the low scope's 2024-03-09, yet the middle
    // scope takes over. Processing dates are compared within one scope; between scopes the rank
    // decides.
    AnalyticsSelection midDay = day({{"a", 4}}, "2024-03-02", "m1");
    midDay.breakdown[kDay]["a"]["territory"] = {{"US", 4}};
    apply(midDay, mid);
    EXPECT_EQ(total("a")->value, 4);
    // The DE cell has to disappear with the total it belonged to. If it stayed, the day would show
    // US 4 and DE 2 beside a total of 4.
    EXPECT_EQ(store.storedCells(kReport, {kDay})[kDay]["a"]["territory"],
              (BreakdownFile::Categories{{"US", 4}}));

    // A lower scope never replaces, but its coverage and dimensions are still recorded.
    AnalyticsSelection again = lowDay;
    // The later date makes this a newer instance within the low scope itself, so what keeps the
    // total at 4 is the rank and not an outdated processing date.
    again.owner[kDay] = "2024-03-10";
    again.dimensions = {BreakdownDimension::device};
    apply(again, low);
    EXPECT_EQ(total("a")->value, 4);
    // The result is the union of what the low scope declared in its two calls: territory first,
    // device second. The second call adds to the first and does not replace it.
    EXPECT_EQ(store.breakdown(kReport, {}, {}, {}, {}).dimensions,
              (QSet<BreakdownDimension>{BreakdownDimension::territory, BreakdownDimension::device}));
}

TEST_F(AnalyticsApplyTest, OmittedMetricIsWithdrawnOnlyFromTheScopesOwnTotal) {
    // Ownership is held per metric, not per day: after the next two calls the middle scope owns a
    // and b while the top scope owns c on the same date.
    apply(day({{"a", 1}, {"b", 2}}, "2024-03-05", "m1"), mid);
    apply(day({{"c", 7}}, "2024-03-05", "t1"), top);
    // An empty day of a newer instance is a real zero: it withdraws what this scope won.
    const auto withdrawn = apply(day({}, "2024-03-06", "m2"), mid);
    EXPECT_EQ(withdrawn, (QList<Withdrawal>{{kDay, "a"}, {kDay, "b"}}));
    EXPECT_FALSE(total("a"));
    EXPECT_EQ(total("c")->value, 7);
    // Losing its totals does not uncover the day. The coverage row is what later separates a day
    // known to be zero from a day nobody has reported.
    EXPECT_TRUE(store.storedState(kReport, {kDay}).covered.contains(kDay));
    // An older instance cannot withdraw.
    apply(day({{"a", 1}}, "2024-03-07", "m3"), mid);
    // The call just before gives the scope a total dated 2024-03-07 again, so there is something
    // to lose; without it the list would be empty whatever the rule. The empty day of 2024-03-01
    // is older and takes nothing.
    EXPECT_TRUE(apply(day({}, "2024-03-01", "m0"), mid).isEmpty());
}

TEST_F(AnalyticsApplyTest, CoverageRecordsVocabularyAndVersions) {
    AnalyticsStore::InstanceFacts facts;
    facts.vocabularies[kDay] = BreakdownSchema{{"a"}, {"territory"}};
    facts.vocabularies["2024-03-02"] = BreakdownSchema{{"a"}, {"territory"}};
    // This day has a vocabulary in the facts and is also marked unstamped. The mark wins: the
    // expected row has stamped 0 and no vocabulary.
    facts.unstamped = {"2024-03-02"};
    AnalyticsSelection s = day({{"a", 1}}, "2024-03-05", "m1");
    s.metrics["2024-03-02"] = {{"a", 2}};
    // The facts leave the version pair unset, which is why the calculation version is NULL for
    // both days.
    store.apply(s, mid, facts);
    // Asking for IS NULL instead of the stored vocabulary id keeps the expectation independent of
    // the ids that interning hands out.
    auto select =
        store.database().prepare(QStringLiteral("SELECT d.date, c.stamped, c.vocabulary IS NULL, "
                                                "c.calculation_version IS NULL, c.proc_date FROM coverage c "
                                                "JOIN day d ON d.id = c.day ORDER BY d.date"));
    // Each row becomes one string, with a dash for a NULL processing date. "2024-03-01 1 0 1
    // 2024-03-05" reads as stamped, vocabulary present, no calculation version, processed on
    // 2024-03-05.
    QStringList rows;
    while (select.step())
        rows.append(QStringLiteral("%1 %2 %3 %4 %5")
                        .arg(*select.text(0))
                        .arg(*select.integer(1))
                        .arg(*select.integer(2))
                        .arg(*select.integer(3))
                        .arg(select.text(4).value_or("-")));
    // Two distinct days: the owner map names only kDay, so 2024-03-02 records no processing date.
    EXPECT_EQ(rows, QStringList({"2024-03-01 1 0 1 2024-03-05", "2024-03-02 0 1 1 -"}));
}

TEST_F(AnalyticsApplyTest, FallbacksNameLowerScopesInLadderOrder) {
    // Applying from the bottom up lets each scope take the total of a in turn, so all three leave
    // coverage with a processing date and an instance that a fallback can name.
    apply(day({{"a", 3}}, "2024-03-03", "l1"), low);
    apply(day({{"a", 2}, {"b", 2}}, "2024-03-02", "m1"), mid);
    apply(day({{"a", 1}, {"b", 1}}, "2024-03-05", "t1"), top);
    const auto withdrawn = apply(day({}, "2024-03-06", "t2"), top);
    ASSERT_EQ(withdrawn.size(), 2);
    const auto result = store.withdrawalFallbacks(top, withdrawn);
    EXPECT_TRUE(result.reasons.empty());
    ASSERT_EQ(result.fallbacks.size(), 2);  // two withdrawn metrics of one date: one set
    // The middle scope comes first although the low scope's instance was processed a day later, so
    // the list follows rank and not date.
    EXPECT_EQ(result.fallbacks[0], (AnalyticsStore::Fallback{mid, kDay, "2024-03-02", QStringLiteral("m1")}));
    EXPECT_EQ(result.fallbacks[1], (AnalyticsStore::Fallback{low, kDay, "2024-03-03", QStringLiteral("l1")}));

    // Once the middle scope holds the metric again, nothing above it is left to ask.
    apply(day({{"a", 2}, {"b", 2}}, "2024-03-02", "m1"), mid);
    // The same withdrawn list is passed again; only the stored totals have changed. The repeated
    // m1 could fill them because the top scope's withdrawal had left both metrics of the day
    // empty.
    EXPECT_TRUE(store.withdrawalFallbacks(top, withdrawn).fallbacks.isEmpty());
}

TEST_F(AnalyticsApplyTest, FallbackWithoutProvenanceIsNamedByReasonOrByTheLedger) {
    // Imported history: no processing date on the middle scope's coverage.
    AnalyticsSelection imported;
    // Neither owner nor winner is set, so the coverage row gets figures but no trace of the
    // instance they came from.
    imported.metrics[kDay] = {{"a", 2}};
    store.apply(imported, mid, {});
    apply(day({{"a", 3}}, "2024-03-03", "l1"), low);
    apply(day({{"a", 1}}, "2024-03-05", "t1"), top);
    const auto withdrawn = apply(day({}, "2024-03-06", "t2"), top);
    auto result = store.withdrawalFallbacks(top, withdrawn);
    // The low scope could name l1, yet nothing is returned: a better scope that cannot be named
    // holds back the whole date. Offering l1 alone would put the low figure where the middle
    // scope's belongs.
    EXPECT_TRUE(result.fallbacks.isEmpty());
    EXPECT_EQ(result.reasons[kDay],
              QStringLiteral("its fallback was collected before the cutover, so no instance "
                             "row names the file that supplied it"));

    // Two ledger instances of the middle scope cover the date: the later processing date names it.
    for (const auto& [id, proc] : {std::pair{"m1", "2024-03-02"}, std::pair{"m2", "2024-03-04"}}) {
        // The entry only needs the instance, its processing date and the dates it covers. The
        // middle scope's coverage row still has no processing date; the ledger supplies the
        // answer.
        AnalyticsStore::LedgerEntry entry;
        entry.instanceID = id;
        entry.procDate = proc;
        entry.dates = {kDay};
        store.recordLedgerEntry(entry, mid);
    }
    result = store.withdrawalFallbacks(top, withdrawn);
    ASSERT_EQ(result.fallbacks.size(), 2);
    // Both m1 and m2 list the day, and 2024-03-04 is later than 2024-03-02, so m2 is named.
    EXPECT_EQ(result.fallbacks[0], (AnalyticsStore::Fallback{mid, kDay, "2024-03-04", QStringLiteral("m2")}));
    EXPECT_EQ(result.fallbacks[1].scope, low);
}

TEST_F(AnalyticsApplyTest, StoredStateBatchesManyDates) {
    AnalyticsSelection many;
    QSet<QString> dates;
    // The loop makes 1200 consecutive dates, from 2020-01-01 to 2023-04-14. That is more than the
    // 999 bound parameters older SQLite builds accept in one statement by default, so a query
    // binding one parameter per date would fail there.
    for (qint64 i = 0; i < 1200; ++i) {
        const QString date = QStringLiteral("2020-01-01");
        const QString d = QDate(2020, 1, 1).addDays(i).toString(Qt::ISODate);
        many.metrics[d] = {{"a", double(i)}};
        dates.insert(d);
    }
    store.apply(many, mid, {});
    const auto state = store.storedState(kReport, dates);
    EXPECT_EQ(state.totals.size(), 1200u);
    EXPECT_EQ(state.covered.size(), 1200);
    EXPECT_EQ(store.claimedDates(kReport).size(), 1200);
    // A report name the database does not hold gives an empty state and no error, even with a full
    // set of dates.
    EXPECT_TRUE(store.storedState("Unknown", dates).totals.empty());
}

// ---- reads ----

TEST_F(AnalyticsApplyTest, DailyTotalsTakeTheBaselineOnlyForUncoveredDays) {
    // On an empty store the latest day is an empty optional rather than an empty string.
    EXPECT_FALSE(store.dailyTotals(kReport).latestDay);
    apply(day({{"a", 1}}, "2024-03-05", "m1"), mid);
    // This covers 2024-03-02 without figures, so the day must appear in the result with an empty
    // map instead of being left out.
    apply(day({}, "2024-03-05", "m1", "2024-03-02"), mid);
    AnalyticsStore::Baseline baseline;
    baseline.metrics[kDay] = {{"a", 9}};
    baseline.metrics["2024-03-03"] = {{"a", 8}};
    baseline.metrics["2024-04-01"] = {{"a", 7}};
    store.storeBaseline(baseline, kReport);
    const auto totals = store.dailyTotals(kReport);
    // Coverage wins day by day: 2024-03-01 shows the applied 1 and not the baseline's 9, while
    // 2024-03-03 and 2024-04-01 have no coverage and take 8 and 7.
    EXPECT_EQ(totals.days, (AnalyticsStore::DayTotals{{"2024-03-01", {{"a", 1}}},
                                                      {"2024-03-02", {}},
                                                      {"2024-03-03", {{"a", 8}}},
                                                      {"2024-04-01", {{"a", 7}}}}));
    // The latest day may come from the baseline; the last covered day here is 2024-03-02.
    EXPECT_EQ(totals.latestDay, QStringLiteral("2024-04-01"));
    EXPECT_TRUE(store.hasRecords(kReport));
}

TEST_F(AnalyticsApplyTest, CoveredDatesByRequest) {
    EXPECT_TRUE(store.coveredDatesByRequest({}, {}).empty());
    // This scope shares request M with the middle scope but belongs to another report.
    const Scope other{"M", "ONGOING", "rb", QStringLiteral("App Crashes")};
    apply(day({{"a", 1}}, "2024-03-05", "m1", "2024-01-01"), mid);
    apply(day({{"b", 1}}, "2024-03-05", "m1", "2024-01-02"), other);
    const auto covered = store.coveredDatesByRequest({kReport}, {kReport, QStringLiteral("App Crashes")});
    // 2024-01-02 was applied for App Crashes only, yet it counts for kReport because both scopes
    // belong to request M. App Crashes gets no key of its own, as it appears only in the second
    // argument.
    EXPECT_EQ(covered, (std::map<QString, QSet<QString>>{{kReport, {"2024-01-01", "2024-01-02"}}}));
}

TEST_F(AnalyticsApplyTest, BreakdownVocabularyFollowsTheContributingScopes) {
    AnalyticsStore::InstanceFacts midFacts, lowFacts;
    midFacts.vocabularies[kDay] = BreakdownSchema{{"a", "b"}, {"territory"}};
    lowFacts.vocabularies[kDay] = BreakdownSchema{{"b", "c"}, {"territory"}};
    store.apply(day({{"a", 1}}, "2024-03-05", "m1"), mid, midFacts);
    // The low scope's 5 for a loses to the middle scope's 1, but its c has no rival. Both scopes
    // thus hold a total of the day, and the schema is what their vocabularies share: {a, b} and
    // {b, c} leave b.
    store.apply(day({{"a", 5}, {"c", 2}}, "2024-03-05", "l1"), low, lowFacts);
    EXPECT_EQ(store.breakdown(kReport, {}, {}, {}, {}).schemas[kDay],
              (BreakdownSchema{{"b"}, {"territory"}}));

    // Only the lower scope holds totals now: its vocabulary replaces the top covering scope's.
    apply(day({}, "2024-03-06", "m2"), mid);
    auto result = store.breakdown(kReport, {}, {}, {}, {});
    EXPECT_EQ(result.schemas[kDay], (BreakdownSchema{{"b", "c"}, {"territory"}}));

    // A day covered only by an unstamped scope.
    store.apply(day({{"a", 1}}, "2024-03-05", "l1", "2024-03-09"), low, {});
    // The lower bound leaves out 2024-03-01, which is why a single day of totals comes back.
    result = store.breakdown(kReport, QStringLiteral("2024-03-09"), {}, {}, {});
    EXPECT_EQ(result.unstamped, QSet<QString>({"2024-03-09"}));
    EXPECT_EQ(result.totals.size(), 1u);
}

TEST_F(AnalyticsApplyTest, BreakdownFiltersRangesAndBaseline) {
    AnalyticsSelection s = day({{"a", 5}, {"b", 1}}, "2024-03-05", "m1");
    s.breakdown[kDay]["a"]["territory"] = {{"US", 5}};
    s.breakdown[kDay]["b"]["device"] = {{"iPad", 1}};
    apply(s, mid);
    AnalyticsStore::Baseline baseline;
    // The day is covered by the middle scope, so this 99 must not show up anywhere in the results.
    baseline.metrics[kDay] = {{"a", 99}};
    baseline.metrics["2024-02-01"] = {{"a", 4}};
    baseline.metrics["2024-02-02"] = {{"a", 3}};
    baseline.rows["2024-02-01"]["a"]["territory"] = {{"FR", 4}};
    baseline.schemas["2024-02-01"] = BreakdownSchema{{"a"}, {"territory"}};
    baseline.dimensions = {BreakdownDimension::source};
    store.storeBaseline(baseline, kReport);

    auto all = store.breakdown(kReport, {}, {}, {}, {});
    EXPECT_EQ(all.totals[kDay], (std::map<QString, double>{{"a", 5}, {"b", 1}}));
    EXPECT_EQ(all.totals["2024-02-02"], (std::map<QString, double>{{"a", 3}}));
    EXPECT_EQ(all.rows["2024-02-01"]["a"]["territory"], (BreakdownFile::Categories{{"FR", 4}}));
    // A baseline day without rows gives totals but no rows, schema or unstamped mark.
    EXPECT_FALSE(all.rows.count("2024-02-02"));
    EXPECT_FALSE(all.schemas.count("2024-02-02"));
    EXPECT_FALSE(all.unstamped.contains("2024-02-02"));
    // Dimensions come from what was declared, not from the rows: territory and device cells are
    // stored, but only the baseline declares a dimension, source.
    EXPECT_EQ(all.dimensions, (QSet<BreakdownDimension>{BreakdownDimension::source}));

    // The range starts at kDay, which drops the February baseline days. The metric and dimension
    // filters then remove the device cell of b.
    auto filtered = store.breakdown(kReport, kDay, {}, QSet<QString>{"a"}, BreakdownDimension::territory);
    EXPECT_EQ(filtered.totals.size(), 1u);
    EXPECT_EQ(filtered.rows[kDay], (std::map<QString, std::map<QString, BreakdownFile::Categories>>{
                                       {"a", {{"territory", {{"US", 5}}}}}}));
    // An empty metric set is not the same as no set: it selects no rows at all, whereas an absent
    // one selects every metric. Totals ignore this filter, so both a and b are still there.
    auto none = store.breakdown(kReport, {}, {}, QSet<QString>{}, {});
    EXPECT_TRUE(none.rows[kDay].empty());
    EXPECT_EQ(none.totals[kDay].size(), 2u);

    // The extent spans both sources: its start comes from the baseline and its end from the
    // covered day.
    EXPECT_EQ(store.extent(kReport), (AnalyticsStore::Extent{"2024-02-01", kDay}));
    EXPECT_FALSE(store.extent(QStringLiteral("Unknown")));
}

}  // namespace
}  // namespace orv
