// The dashboard's two-run selection and the frozen comparison it opens.
#include <gtest/gtest.h>

#include "app/Models/Dashboard/ComparisonSelection.h"
#include "app/Models/Dashboard/ComparisonSnapshot.h"
#include "platform/JsonCoding.h"

using namespace orv;
using Span = ComparisonSelection::Span;

namespace {

// Begins at the high row, so the anchor is hi and the run is made by extending down. Compare mode
// goes on last, because with it on a click outside set A goes to set B.
ComparisonSelection comparingWithA(int lo, int hi) {
    ComparisonSelection s;
    s.begin(hi);
    s.extend(lo);
    s.comparing = true;
    return s;
}

}  // namespace

TEST(ComparisonSelection, ClicksAndShiftClicksOnSetA) {
    ComparisonSelection s;
    s.extend(4);  // no anchor yet: a plain click
    EXPECT_EQ(s.setA, (Span{4, 4}));
    EXPECT_EQ(s.anchorA, 4);

    s.begin(5);
    s.extend(2);
    EXPECT_EQ(s.setA, (Span{2, 5}));
    EXPECT_EQ(s.anchorA, 5);
    // The anchor stays at 5 while the far end moves, so the run flips from 2–5 to 5–9 and does not
    // grow to 2–9.
    s.extend(9);
    EXPECT_EQ(s.setA, (Span{5, 9}));
    EXPECT_FALSE(s.setB);
    EXPECT_FALSE(s.comparing);
}

TEST(ComparisonSelection, SetBStopsShortOfSetA) {
    ComparisonSelection s = comparingWithA(10, 12);
    s.begin(3);
    EXPECT_EQ(s.setB, (Span{3, 3}));
    // Row 11 lies inside set A (10–12), so the run from 3 is cut at 9, the last row before it. Set
    // A itself must not change.
    s.extend(11);
    EXPECT_EQ(s.setB, (Span{3, 9}));
    EXPECT_EQ(s.setA, (Span{10, 12}));

    ComparisonSelection above = comparingWithA(10, 12);
    above.begin(15);
    above.extend(20);
    EXPECT_EQ(above.setB, (Span{15, 20}));
    // The same rule from the other side: anchored at 15 and pulled down to 11, the run stops at
    // 13, just above set A's last row.
    above.extend(11);
    EXPECT_EQ(above.setB, (Span{13, 15}));
    EXPECT_EQ(above.anchorB, 15);
}

TEST(ComparisonSelection, ClickInsideSetARestartsIt) {
    ComparisonSelection s = comparingWithA(10, 12);
    s.begin(3);
    // Row 11 belongs to set A, so this does not move set B. It starts a fresh one-row set A and
    // drops set B, its anchor and compare mode.
    s.begin(11);
    EXPECT_EQ(s.setA, (Span{11, 11}));
    EXPECT_FALSE(s.setB);
    EXPECT_FALSE(s.anchorB);
    EXPECT_FALSE(s.comparing);
}

TEST(ComparisonSelection, CommandClicks) {
    // Outside both runs: only compare mode ends when nothing is left.
    ComparisonSelection none;
    none.comparing = true;
    none.remove(7);
    EXPECT_EQ(none, ComparisonSelection{});

    ComparisonSelection kept = comparingWithA(10, 12);
    kept.remove(3);
    EXPECT_EQ(kept.setA, (Span{10, 12}));
    EXPECT_TRUE(kept.comparing);

    // Set A goes, set B stays set B and compare mode stays.
    ComparisonSelection both = comparingWithA(10, 12);
    both.begin(3);
    both.remove(11);
    EXPECT_FALSE(both.setA);
    EXPECT_FALSE(both.anchorA);
    EXPECT_EQ(both.setB, (Span{3, 3}));
    EXPECT_TRUE(both.comparing);
    // With set A already gone this removes the last run, so compare mode ends too and the whole
    // value equals a new selection.
    both.remove(3);
    EXPECT_EQ(both, ComparisonSelection{});

    ComparisonSelection onlyA = comparingWithA(10, 12);
    // Row 10 is only one row of the run 10–12, yet the run goes as a whole.
    onlyA.remove(10);
    EXPECT_FALSE(onlyA.comparing);
}

TEST(ComparisonSnapshot, RoundTripsAndRequiresEveryKey) {
    ComparisonSnapshot s;
    s.id = 2;
    s.mode = TimelineMode::daily;
    s.appID = "123";
    s.appName = "Fixture";
    s.before.start = "2025-01-01";
    s.before.end = "2025-01-07";
    s.before.daysWithData = 7;
    s.before.metrics.impressions = 40;
    s.after.start = "2025-01-08";
    s.after.end = "2025-01-14";
    s.after.partial = true;
    // Only the later set gets a rate, so the equality checks below cover a rate that is present
    // and one that is absent.
    s.after.metrics.conversionRate = 0.25;

    const QJsonObject json = s.toJson();
    // The mode is stored as its number, so renumbering the enum would change what saved
    // comparisons mean.
    EXPECT_EQ(json.value("mode"), QJsonValue(4));
    // QJsonObject gives its keys sorted. The false laterPickedFirst is not written, so it must not
    // appear here.
    EXPECT_EQ(json.keys(), QStringList({"after", "appID", "appName", "before", "id", "mode"}));
    const auto back = ComparisonSnapshot::fromJson(json::Object(json));
    EXPECT_EQ(back.id, 2);
    EXPECT_EQ(back.mode, TimelineMode::daily);
    EXPECT_EQ(back.appID, "123");
    EXPECT_EQ(back.appName, "Fixture");
    EXPECT_EQ(back.before, s.before);
    EXPECT_EQ(back.after, s.after);

    for (const char* key : {"appName", "mode", "before"}) {
        // Each pass edits its own copy, so exactly one key is absent when the decoder is expected
        // to throw.
        QJsonObject missing = json;
        missing.remove(key);
        EXPECT_THROW(ComparisonSnapshot::fromJson(json::Object(missing)), json::DecodingError) << key;
    }
    QJsonObject badMode = json;
    // A number that no mode has must fail to decode, not fall back to some default mode.
    badMode.insert("mode", 9);
    EXPECT_THROW(ComparisonSnapshot::fromJson(json::Object(badMode)), json::DecodingError);

    // Which run was picked first is kept only when it was the later one; tabs saved without it read
    // as the earlier one first.
    EXPECT_FALSE(back.laterPickedFirst);
    s.laterPickedFirst = true;
    EXPECT_EQ(s.toJson().value("laterPickedFirst"), QJsonValue(true));
    EXPECT_TRUE(ComparisonSnapshot::fromJson(json::Object(s.toJson())).laterPickedFirst);
}
