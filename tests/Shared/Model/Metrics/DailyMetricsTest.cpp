/*
 * Pins down the daily metrics record from the outside: its columns as reached by text key, its
 * JSON form and its equality. Expected columns come from looping over the metric catalogue or are
 * spelled out as literal keys, so a mismatch between record and catalogue shows up here. Reading
 * tests go through the small decode helper, and writing tests inspect the object from toJson
 * before decoding it again. The tests share no state; each builds its own records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Catalog/MetricDescriptor.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

DailyMetrics decode(const char* json) {
    return json::decodeDocument<DailyMetrics>(json);
}

TEST(DailyMetrics, ColumnsFollowTheCatalogue) {
    // The record's always-present columns are exactly the catalogue's reported-days metrics, in order.
    QStringList reportedDays;
    for (const MetricDescriptor& d : MetricDescriptor::all())
        if (d.availability == MetricAvailability::reportedDays) reportedDays.append(d.metric.rawValue());
    EXPECT_EQ(DailyMetrics::requiredKeys(), reportedDays);

    // Every column is reachable by its key and lands in its own field.
    for (int i = 0; i < DailyMetric::count; ++i) {
        const DailyMetric metric = DailyMetric::Value(i);
        DailyMetrics day;
        // The value is i + 1 and not i, so that the first metric gets 1 and cannot be mistaken for
        // the 0 that an untouched column reads as.
        day.setValue(i + 1, metric.rawValue());
        EXPECT_EQ(day.value(metric.rawValue()), i + 1) << metric.rawValue().toStdString();
        // Checks the other columns as well, because two keys mapped to one field would still pass
        // the read-back above.
        for (int j = 0; j < DailyMetric::count; ++j) {
            if (j != i) {
                ASSERT_EQ(day.value(DailyMetric(DailyMetric::Value(j))), 0);
            }
        }
    }
    // The loop above writes and reads by key, so it would not notice two keys with swapped fields.
    // Setting the named field directly ties this key to it.
    DailyMetrics day;
    day.installationsExcludingUpdates = 4;
    EXPECT_EQ(day.value("installationsExcludingUpdates"), 4);
}

TEST(DailyMetrics, OfferedOptionalColumns) {
    // The flag says whether the integration columns are part of the list.
    const QList<DailyMetric> withoutIntegrations = DailyMetrics::optionalMetrics(false);
    const QList<DailyMetric> withIntegrations = DailyMetrics::optionalMetrics(true);
    // No integration provider is available here, so the default list leaves their columns out.
    EXPECT_EQ(DailyMetrics::optionalMetrics(), withoutIntegrations);
    QStringList keys;
    for (DailyMetric metric : withoutIntegrations) keys << metric.rawValue();
    EXPECT_EQ(DailyMetrics::optionalKeys(), keys);

    // The integration columns follow every other offered column, in catalogue order.
    const qsizetype others = withoutIntegrations.size();
    EXPECT_EQ(withIntegrations.mid(0, others), withoutIntegrations);
    EXPECT_FALSE(withIntegrations.mid(others).isEmpty());
    // Only the tail is tested for sorting, since the columns ahead of it follow a display order of
    // their own.
    EXPECT_TRUE(std::is_sorted(withIntegrations.begin() + others, withIntegrations.end()));
    for (DailyMetric metric : withIntegrations) {
        SCOPED_TRACE(metric.rawValue().toStdString());
        EXPECT_EQ(withIntegrations.count(metric), 1);
        EXPECT_EQ(metric.descriptor().availability, MetricAvailability::optionalReading);
        // Compares two yes-or-no answers: a metric has an integration source exactly when the
        // shorter list lacks it. This fails both for an integration column offered without
        // integrations and for another column that appears only with them.
        EXPECT_EQ(metric.descriptor().source.kind() == MetricSource::Kind::integration,
                  !withoutIntegrations.contains(metric));
    }
    // The display order the product shows, where it is not catalogue order.
    EXPECT_EQ(withoutIntegrations.first(), DailyMetric(DailyMetric::installations));
    EXPECT_EQ(withoutIntegrations.last(), DailyMetric(DailyMetric::ratingCount));
    EXPECT_LT(withoutIntegrations.indexOf(DailyMetric::usersOptingIn),
              withoutIntegrations.indexOf(DailyMetric::activeSubscriptions));
    // This column can be read and set by key, as the first test shows, yet it is not offered even
    // with integrations included.
    EXPECT_FALSE(withIntegrations.contains(DailyMetric::installationsExcludingUpdates));

    EXPECT_EQ(DailyMetrics::additiveReportKeys().first(), "impressions");
    EXPECT_EQ(DailyMetrics::additiveReportKeys().last(), "refundedSales");
}

TEST(DailyMetrics, ReadingStartsFromTheDefaults) {
    const DailyMetrics empty = decode("{}");
    EXPECT_EQ(empty, DailyMetrics());
    EXPECT_TRUE(empty.hasReportData);
    EXPECT_FALSE(empty.activeSubscriptions.has_value());
    EXPECT_FALSE(empty.reportCoverage.has_value());

    // An empty error means the text must decode. Otherwise error and path give the kind of failure
    // and the place in the document where it has to be reported.
    struct Case {
        const char* name;
        const char* json;
        std::optional<json::DecodingError::Kind> error;
        const char* path;
    };
    // The cases separate a null field, which counts as missing, from a null list element, which is
    // an error. The path of the latter counts from zero, so the second element of reportCoverage
    // is reportCoverage[1].
    const Case cases[] = {
        {"null reads as missing", R"({"impressions":null,"activeSubscriptions":null,"reportCoverage":null})",
         std::nullopt, ""},
        {"unknown keys ignored", R"({"hasReportData":false,"salesReportMetrics":["units"],"future":1})",
         std::nullopt, ""},
        {"text for a number", R"({"units":"5"})", json::DecodingError::typeMismatch, "units"},
        {"text for an optional number", R"({"crashes":"5"})", json::DecodingError::typeMismatch, "crashes"},
        {"number for a list", R"({"pendingReports":3})", json::DecodingError::typeMismatch, "pendingReports"},
        {"null inside a list", R"({"reportCoverage":["a",null]})", json::DecodingError::valueNotFound,
         "reportCoverage[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const DailyMetrics day = decode(c.json);
            // Reached only when decoding succeeded, so it fails for a case that should have
            // thrown.
            EXPECT_FALSE(c.error.has_value());
            // Whatever the object says, the in-memory fields keep their defaults.
            EXPECT_EQ(day, DailyMetrics());
        } catch (const json::DecodingError& e) {
            // Stops here if no error was expected, because the next line dereferences the
            // optional.
            ASSERT_TRUE(c.error.has_value()) << e.detail().toStdString();
            EXPECT_EQ(e.kind(), *c.error);
            EXPECT_EQ(e.codingPath(), c.path);
        }
    }
}

TEST(DailyMetrics, RoundTripWritesPresentFieldsOnly) {
    // Mixes plain columns, a zero reading and lists, so the key count below notices a field that
    // is wrongly written or wrongly left out.
    DailyMetrics day;
    day.impressions = 120;
    day.proceeds = 3.5;
    day.activeSubscriptions = 0;  // a reported 0 is kept apart from no reading
    day.ratingCount = 42;
    day.reportCoverage = QStringList{"App Downloads Standard"};
    day.pendingReports = QStringList{};
    const QJsonObject object = day.toJson();
    // Every always-present column, the three present optionals and the one present list.
    EXPECT_EQ(object.size(), DailyMetrics::requiredKeys().size() + 4);
    EXPECT_EQ(object.value("activeSubscriptions"), QJsonValue(0));
    EXPECT_FALSE(object.contains("paidSubscriptions"));
    EXPECT_FALSE(object.contains("coreReportCoverage"));
    EXPECT_FALSE(object.contains("hasReportData"));
    // The record comes back equal only because its in-memory fields still have their defaults.
    // With hasReportData set to false, the flag would be lost in the JSON and read back as true.
    EXPECT_EQ(json::decodeDocument<DailyMetrics>(json::encodeDocument(day)), day);
}

TEST(DailyMetrics, NonFiniteValuesAreNeverWrittenAsNull) {
    DailyMetrics day;
    // Both fields are optional readings, so leaving them out is a valid way to write them. One
    // holds NaN and the other infinity, to cover both kinds of non-finite value.
    day.crashes = std::nan("");
    day.deletions = INFINITY;
    const QJsonObject object = day.toJson();
    EXPECT_FALSE(object.contains("crashes"));  // an optional reading that JSON cannot hold is absent
    EXPECT_FALSE(object.contains("deletions"));

    // A required column has to be present in the object, so it cannot be dropped like the two
    // above and encoding throws instead. Those two still hold non-finite values, yet the reported
    // path is units, which shows they do not raise the error.
    day.units = std::nan("");
    try {
        day.toJson();
        FAIL() << "a required column cannot be written as NaN";
    } catch (const json::EncodingError& e) {
        EXPECT_EQ(e.codingPath(), "units");
    }
}

TEST(DailyMetrics, ColumnsByKey) {
    DailyMetrics day;
    day.impressions = 7;
    // The two readers differ on an optional column without a reading: value gives 0, while
    // optionalValue gives nothing. A caller that must tell the two apart needs optionalValue.
    EXPECT_EQ(day.value("ratingCount"), 0);
    EXPECT_EQ(day.optionalValue("ratingCount"), std::nullopt);
    EXPECT_EQ(day.optionalValue("impressions"), 7.0);
    // The flag is true on this record, but it is not a metric column, so its key reads as 0 like
    // an unknown one and not as an empty optional.
    EXPECT_EQ(day.optionalValue("hasReportData"), 0.0);
    EXPECT_EQ(day.optionalValue("Impressions"), 0.0);  // keys are case-sensitive
    EXPECT_EQ(day.value("nonsense"), 0);

    day.setValue(3, "deletions");
    EXPECT_EQ(day.deletions, 3.0);
    const DailyMetrics before = day;
    // Writing to a key that names no numeric column changes nothing and does not throw, even where
    // the key is a real field of another type.
    for (const char* key : {"hasReportData", "reportCoverage", "salesReportMetrics", "unknown", ""})
        day.setValue(9, key);
    EXPECT_EQ(day, before);
}

TEST(DailyMetrics, EqualityCoversInMemoryFields) {
    DailyMetrics a;
    DailyMetrics b;
    b.salesReportMetrics = QSet<QString>{"units"};
    EXPECT_NE(a, b);
    // The set of sales metrics counts for equality but is not written, so two unequal records can
    // have the same JSON. Comparing the JSON is therefore no substitute for comparing records.
    EXPECT_EQ(a.toJson(), b.toJson());
    // Starts again from a copy, so that each comparison below differs in one field.
    b = a;
    b.hasReportData = false;
    EXPECT_NE(a, b);
    b = a;
    b.activeSubscriptions = 0;
    EXPECT_NE(a, b);  // absent is not a reported 0
    a.units = std::nan("");
    EXPECT_NE(a, a);  // numeric equality: NaN equals nothing
}

TEST(DailyMetrics, AnyActivityLooksAtEveryReportColumn) {
    DailyMetrics day;
    EXPECT_FALSE(day.hasAnyActivity());
    day.ratingCount = 10;  // no analytics report supplies the rating count
    day.activeUsers = 10;
    EXPECT_FALSE(day.hasAnyActivity());
    // A fresh record for each key makes that one column the sole reason for the answer.
    for (const char* key : {"impressions", "crashes", "usersOptingIn", "freeTrials", "payingUsers"}) {
        DailyMetrics active;
        active.setValue(1, key);
        EXPECT_TRUE(active.hasAnyActivity()) << key;
    }
    // NaN counts as activity. The rating count and active users set earlier were just shown not
    // to, so this column alone turns the answer.
    day.installationsExcludingUpdates = std::nan("");
    EXPECT_TRUE(day.hasAnyActivity());
}

}  // namespace
