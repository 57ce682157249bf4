/*
 * Checks the file that splits daily metrics by dimension, and the table built from it. Rows nest
 * day, metric, dimension and category, and a day may point to a schema saying which metrics and
 * dimensions it was written with. From these the file decides whether a day is covered, and
 * totals, uncovered days and the latest covered day follow from that decision. Merging lays new
 * days over an earlier file and renumbers the schemas. The last test holds the table against the
 * file's own totals, so both have to change together.
 */
#include <gtest/gtest.h>

#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/DailySplits.h"
#include "support/RecordTestSupport.h"

using namespace orv;
using namespace orvtest;

namespace {

using D = BreakdownDimension;
using Rows = BreakdownFile::Rows;

const QDateTime kGenerated(QDate(2025, 3, 7), QTime(13, 5, 9), Qt::UTC);

// Three days: the 1st with a schema holding territory for a and b, the 2nd without a schema but
// with territory rows, the 3rd without a schema and with device rows only.
BreakdownFile sampleFile() {
    BreakdownFile file;
    file.generatedAt = kGenerated;
    file.dimensions = {"device", "territory"};
    file.rows["2025-03-01"]["a"]["territory"] = {{"US", 3}, {"DE", 1}};
    file.rows["2025-03-01"]["b"]["territory"] = {{"US", 2}};
    file.rows["2025-03-02"]["a"]["territory"] = {{"FR", 5}};
    file.rows["2025-03-03"]["a"]["device"] = {{"iPhone", 7}};
    // A schema lists its metrics first and its dimensions second. The map below refers to it by
    // its position in this list, so the two have to be kept in step.
    file.schemas = {{{"a", "b"}, {"territory"}}};
    file.dateSchema = {{"2025-03-01", 0}};
    return file;
}

TEST(BreakdownFile, JsonForm) {
    const BreakdownFile file = sampleFile();
    EXPECT_EQ(roundTrip(file), file);
    // Empty schemas and dateSchema are written out, although reading also accepts a file without
    // them.
    const QJsonObject empty = BreakdownFile{1, kGenerated, {}, {}, {}, {}}.toJson();
    EXPECT_EQ(empty.keys(),
              (QStringList{"dateSchema", "dimensions", "generatedAt", "rows", "schemas", "version"}));
    EXPECT_EQ(empty.value("schemas"), QJsonArray());
    EXPECT_EQ(empty.value("dateSchema"), QJsonObject());

    expectDecoding<BreakdownFile>(
        {
            {"without schemas and dateSchema",
             R"({"version":1,"generatedAt":"2025-03-07T13:05:09Z","dimensions":["territory"],"rows":{"2025-03-01":{}},"x":1})",
             decodes},
            {"missing rows", R"({"version":1,"generatedAt":"2025-03-07T13:05:09Z","dimensions":[]})",
             keyNotFound, "rows"},
            {"missing version", R"({"generatedAt":"2025-03-07T13:05:09Z","dimensions":[],"rows":{}})",
             keyNotFound, "version"},
            {"value as text",
             R"({"version":1,"generatedAt":"2025-03-07T13:05:09Z","dimensions":[],"rows":{"d":{"m":{"t":{"US":"1"}}}}})",
             typeMismatch, "rows.d.m.t.US"},
            {"schema without dimensions",
             R"({"version":1,"generatedAt":"2025-03-07T13:05:09Z","dimensions":[],"rows":{},"schemas":[{"metrics":[]}]})",
             keyNotFound, "schemas[0].dimensions"},
            {"fractional index",
             R"({"version":1,"generatedAt":"2025-03-07T13:05:09Z","dimensions":[],"rows":{},"dateSchema":{"d":0.5}})",
             dataCorrupted, "dateSchema.d"},
        },
        [](const BreakdownFile& f) {
            EXPECT_TRUE(f.schemas.isEmpty());
            EXPECT_TRUE(f.dateSchema.empty());
            // Without dateSchema no day may claim a schema, not even one that has an entry in
            // rows.
            for (const auto& [day, entry] : f.rows) EXPECT_FALSE(f.schema(day));
        });
}

TEST(BreakdownFile, SchemasAndCoverage) {
    BreakdownFile file = sampleFile();
    EXPECT_EQ(file.dimensionSet(), (QSet<BreakdownDimension>{D::device, D::territory}));
    // A name that is no known dimension stays in the list but is skipped in the set.
    file.dimensions.append("colour");
    EXPECT_EQ(file.dimensionSet().size(), 2);

    // The sample has one schema, so 0 is its only valid index. One step to either side has to read
    // as having no schema, not reach outside the list.
    for (qint64 index : {qint64(-1), qint64(1)}) {
        BreakdownFile outside = file;
        outside.dateSchema["2025-03-01"] = index;
        EXPECT_FALSE(outside.schema("2025-03-01").has_value()) << index;
    }

    // If the day has a schema, that alone decides: it must hold the dimension and every metric
    // asked for. Without one the rows decide, and the metrics are not looked at, which is why
    // "zzz" is covered. A day that has rows but none for the dimension is not covered, while a day
    // without any rows is.
    const struct {
        const char* name;
        D dimension;
        const char* day;
        QSet<QString> metrics;
        bool covered;
    } cases[] = {
        {"schema holds dimension and metrics", D::territory, "2025-03-01", {"a", "b"}, true},
        {"schema lacks a requested metric", D::territory, "2025-03-01", {"a", "c"}, false},
        {"schema with no metrics asked", D::territory, "2025-03-01", {}, true},
        {"schema lacks the dimension", D::device, "2025-03-01", {}, false},
        {"no schema, rows hold the dimension", D::territory, "2025-03-02", {"zzz"}, true},
        {"no schema, rows lack the dimension", D::territory, "2025-03-03", {"a"}, false},
        {"no schema, no rows", D::territory, "2025-03-09", {"a"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(file.covers(c.dimension, c.day, c.metrics), c.covered) << c.name;
}

TEST(BreakdownFile, TotalsAndCoveredDays) {
    BreakdownFile file = sampleFile();
    file.rows["2025-03-04"]["a"]["device"] = {};  // empty category map still counts as an entry

    // Metric a listed twice counts once; day 2 (no schema, has territory) is covered; day 3 is not.
    const auto totals = file.dailyTotals(D::territory, {"b", "a", "a"});
    // On the first day the US has 3 from a and 2 from b, together 5; DE comes from a alone. Adding
    // a twice would give 8.
    EXPECT_EQ(totals, (std::map<QString, BreakdownFile::Categories>{
                          {"2025-03-01", {{"US", 5}, {"DE", 1}}},
                          {"2025-03-02", {{"FR", 5}}},
                      }));
    // A covered day with no data for the metrics is listed with an empty map.
    const auto onlyB = file.dailyTotals(D::territory, {"b"});
    EXPECT_EQ(onlyB.at("2025-03-02"), BreakdownFile::Categories());
    EXPECT_TRUE(file.dailyTotals(D::source, {"a"}).empty());
    BreakdownFile withoutDimension = file;
    // The file's own list of dimensions comes first: without territory in it nothing is returned,
    // although the territory rows are still there.
    withoutDimension.dimensions = {"device"};
    EXPECT_TRUE(withoutDimension.dailyTotals(D::territory, {"a"}).empty());

    // Both ends of the range are included. Day 4 has device rows only, so it is uncovered for
    // territory just as day 3 is.
    EXPECT_EQ(file.uncoveredDates(D::territory, {"a"}, "2025-03-01", "2025-03-04"),
              (QStringList{"2025-03-03", "2025-03-04"}));
    EXPECT_EQ(file.uncoveredDates(D::territory, {"a"}, "2025-03-03", "2025-03-03"),
              QStringList{"2025-03-03"});
    // The days in this range have no entry in rows and are not reported as uncovered.
    EXPECT_TRUE(file.uncoveredDates(D::territory, {"a"}, "2025-03-05", "2025-03-09").isEmpty());

    EXPECT_EQ(file.latestCoveredDate(D::territory, {"a"}, "2025-03-01", "2025-03-09"), "2025-03-02");
    // Being covered is not enough here: the day must also have an entry for one of the metrics.
    // Day 2 covers territory but has nothing for b, so the answer falls back to day 1.
    EXPECT_EQ(file.latestCoveredDate(D::territory, {"b"}, "2025-03-01", "2025-03-09"), "2025-03-01");
    // The empty category map of day 4 counts as an entry, so it beats day 3 with its 7 for iPhone.
    EXPECT_EQ(file.latestCoveredDate(D::device, {"a"}, "2025-03-01", "2025-03-09"), "2025-03-04");
    EXPECT_EQ(file.latestCoveredDate(D::device, {"a"}, "2025-03-01", "2025-03-02"), std::nullopt);
    EXPECT_EQ(file.latestCoveredDate(D::territory, {"c"}, "2025-03-01", "2025-03-09"), std::nullopt);
    EXPECT_EQ(file.latestCoveredDate(D::source, {"a"}, "2025-03-01", "2025-03-09"), std::nullopt);
}

TEST(BreakdownFile, Merging) {
    Rows rows;
    rows["2025-03-02"]["a"]["territory"] = {{"US", 1}};
    rows["2025-03-01"]["a"]["territory"] = {{"US", 2}};
    // After the earlier file, the new rows and their dimensions come the fallback schema, the
    // schemas given for single days and the days whose old schema is preserved.
    const BreakdownFile bare =
        BreakdownFile::merging(std::nullopt, rows, {D::territory}, std::nullopt, {}, {}, kGenerated);
    EXPECT_EQ(bare.version, 1);
    EXPECT_EQ(bare.generatedAt, kGenerated);
    EXPECT_EQ(bare.rows, rows);
    EXPECT_TRUE(bare.schemas.isEmpty());
    EXPECT_TRUE(bare.dateSchema.empty());

    // Equal schemas share one index; indexes follow the day order.
    const BreakdownSchema s1{{"a"}, {"territory"}};
    const BreakdownSchema s2{{"a", "b"}, {"territory"}};
    rows["2025-03-03"]["a"]["territory"] = {{"US", 3}};
    // Day 2 has its own schema and the others take the fallback. Going through the days in order,
    // s1 gets index 0, s2 gets 1, and day 3 finds s1 again at 0.
    const BreakdownFile shared =
        BreakdownFile::merging(std::nullopt, rows, {D::territory}, s1, {{"2025-03-02", s2}}, {}, kGenerated);
    EXPECT_EQ(shared.schemas, (QList<BreakdownSchema>{s1, s2}));
    EXPECT_EQ(shared.dateSchema,
              (std::map<QString, qint64>{{"2025-03-01", 0}, {"2025-03-02", 1}, {"2025-03-03", 0}}));

    // On top of a previous file: untouched days keep rows and schema; a preserved day keeps its
    // schema; a day with neither a given nor a fallback schema loses it; dimensions unite, sorted.
    BreakdownFile previous = sampleFile();
    // The unknown name is not carried over: the merged list below holds known dimensions only.
    previous.dimensions.append("colour");
    // Day 2 needs a schema in the earlier file, or there would be nothing for the preservation to
    // keep.
    previous.dateSchema["2025-03-02"] = 0;
    Rows update;
    update["2025-03-02"]["a"]["device"] = {{"iPad", 1}};
    // Day 5 is new and gets no schema from anywhere, so it has to come out without one.
    update["2025-03-05"]["a"]["device"] = {{"iPad", 2}};
    const BreakdownFile merged = BreakdownFile::merging(previous, update, {D::device, D::source},
                                                        std::nullopt, {}, {"2025-03-02"}, kGenerated);
    EXPECT_EQ(merged.dimensions, (QStringList{"device", "source", "territory"}));
    EXPECT_EQ(merged.rows.at("2025-03-01"), previous.rows.at("2025-03-01"));
    EXPECT_EQ(merged.rows.at("2025-03-02"), update.at("2025-03-02"));  // replaced whole
    // Compared by content and not by index, since merging may number the schemas afresh.
    EXPECT_EQ(merged.schema("2025-03-01"), previous.schemas[0]);
    EXPECT_EQ(merged.schema("2025-03-02"), previous.schemas[0]);
    EXPECT_FALSE(merged.schema("2025-03-05").has_value());

    // Without the preservation the day's schema goes.
    const BreakdownFile dropped =
        BreakdownFile::merging(previous, update, {D::device}, std::nullopt, {}, {}, kGenerated);
    EXPECT_FALSE(dropped.schema("2025-03-02").has_value());
    // Day 1 is not part of the update, so its schema stays without being preserved by name.
    EXPECT_EQ(dropped.schema("2025-03-01"), previous.schemas[0]);
}

TEST(BreakdownDimension, DisplayValue) {
    // An empty category reads the same in every dimension listed here.
    for (D d : {D::source, D::territory, D::device, D::appVersion}) EXPECT_EQ(d.displayValue(""), "Unknown");
    EXPECT_EQ(D(D::territory).displayValue("US"), "United States");
    // A territory code without a country name is shown as it is. On the next line "US" stays a
    // plain value, because names are looked up for territories and not for devices.
    EXPECT_EQ(D(D::territory).displayValue("XQ"), "XQ");
    EXPECT_EQ(D(D::device).displayValue("US"), "US");
}

}  // namespace

// A table of one dimension answers what dailyTotals answers, for days with and without a schema,
// several metrics and a dimension the file does not hold.
TEST(DailySplits, HoldsWhatDailyTotalsGives) {
    BreakdownFile file;
    file.dimensions = {"territory", "device"};
    file.schemas = {BreakdownSchema{{"firstTimeDownloads", "redownloads"}, {"territory"}},
                    BreakdownSchema{{"firstTimeDownloads"}, {"device"}}};
    file.rows["2025-01-01"]["firstTimeDownloads"]["territory"] = {{"US", 0.1}, {"DE", 2}};
    file.rows["2025-01-01"]["redownloads"]["territory"] = {{"US", 0.2}, {"FR", 1}};
    file.dateSchema["2025-01-01"] = 0;
    file.rows["2025-01-02"]["firstTimeDownloads"]["device"] = {{"iPad", 1}};
    file.dateSchema["2025-01-02"] = 1;  // no territory: not covered
    // Indexing alone creates the day with an empty entry, and that entry is the point of the line.
    file.rows["2025-01-03"];            // no schema and no rows: covered, empty
    file.rows["2025-01-04"]["redownloads"]["territory"] = {{"JP", 3}};  // no schema: its rows say
    file.rows["2025-01-05"]["redownloads"]["device"] = {{"iPad", 3}};   // no schema, no territory
    // Two metric lists and three dimensions give six comparisons. Source is not among the file's
    // dimensions, so both sides have to be empty there.
    for (const QStringList& metrics :
         {QStringList{"firstTimeDownloads"}, QStringList{"redownloads", "firstTimeDownloads"}})
        for (const BreakdownDimension dimension :
             {BreakdownDimension::territory, BreakdownDimension::device, BreakdownDimension::source}) {
            const DailySplits table = DailySplits::of(file, dimension, metrics);
            EXPECT_EQ(table.byDay(), file.dailyTotals(dimension, metrics)) << qPrintable(metrics.join(","));
            // A table built from its own day map must give that map back, including covered days
            // that have no categories.
            EXPECT_EQ(DailySplits::of(table.byDay()).byDay(), table.byDay());
        }
    const DailySplits table =
        DailySplits::of(file, BreakdownDimension::territory, {"firstTimeDownloads", "redownloads"});
    // Days 2 and 5 are not covered for territory and are left out, while day 3 stays in although
    // it is empty.
    EXPECT_EQ(table.days, (QStringList{"2025-01-01", "2025-01-03", "2025-01-04"}));
    EXPECT_EQ(table.categories, (QStringList{"DE", "FR", "JP", "US"}));
    // Of the three days kept, the first is the only one with a schema, and it is the only one
    // marked.
    EXPECT_EQ(table.stamped, (std::vector<char>{1, 0, 0}));
    EXPECT_EQ(table.dayIndex("2025-01-04"), 2);
    // A day that is not in the table gives -1, so the result must be checked before it is used as
    // an index.
    EXPECT_EQ(table.dayIndex("2025-01-02"), -1);
    // The sum is written as 0.1 + 0.2 because in double arithmetic that is not exactly 0.3, and
    // the values are compared exactly.
    EXPECT_EQ(table.entriesOn(0), (BreakdownFile::Categories{{"DE", 2}, {"FR", 1}, {"US", 0.1 + 0.2}}));
    // The range starts on day 2, which the table lacks, so day 3 is the one day returned.
    EXPECT_EQ(table.byDay("2025-01-02", "2025-01-03").size(), 1u);
    // Not holding the dimension, it answers nothing, as dailyTotals does.
    file.dimensions = {"device"};
    EXPECT_TRUE(DailySplits::of(file, BreakdownDimension::territory, {"firstTimeDownloads"}).isEmpty());
    EXPECT_TRUE(DailySplits::of(file, BreakdownDimension::territory, {"firstTimeDownloads"}).byDay().empty());
}
