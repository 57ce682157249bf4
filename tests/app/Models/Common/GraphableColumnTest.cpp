/*
 * Pins the JSON form of graph columns by decoding literal text and by sending each column from
 * allCases() out through toJson() and back. A column is either a metric with a key or a derived
 * case without one, and the tag tells the reader which. Malformed or unknown input must throw
 * DecodingError.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>

#include "app/Models/Common/GraphableColumn.h"
#include "platform/JsonCoding.h"

namespace {

using orv::GraphableColumn;
using orv::MetricKey;

GraphableColumn decode(const char* json) {
    return orv::json::decodeDocument<GraphableColumn>(QByteArray(json));
}

TEST(GraphableColumnTest, ReadsTagsIncludingTheOldSalesTag) {
    EXPECT_EQ(decode(R"({"tag":"metric","metric":"proceeds"})"), GraphableColumn(MetricKey::proceeds));
    EXPECT_EQ(decode(R"({"tag":"salesPerWeek"})"), GraphableColumn(MetricKey::revenue));
    EXPECT_EQ(decode(R"({"tag":"payingUsers"})"),
              GraphableColumn::derived(GraphableColumn::Case::payingUsersPerDay));
    // The tag on disk is "payingUsers", so the name of the enumerator is refused like an unknown
    // tag.
    EXPECT_THROW(decode(R"({"tag":"payingUsersPerDay"})"), orv::json::DecodingError);
    EXPECT_THROW(decode(R"({"tag":"metric"})"), orv::json::DecodingError);
    EXPECT_THROW(decode(R"({"tag":"metric","metric":"downloads"})"), orv::json::DecodingError);
}

TEST(GraphableColumnTest, EveryColumnRoundTripsAndOnlyMetricsCarryAKey) {
    EXPECT_EQ(GraphableColumn::allCases().size(), MetricKey::count + GraphableColumn::derivedCount);
    for (const GraphableColumn& column : GraphableColumn::allCases()) {
        const QJsonObject json = column.toJson();
        EXPECT_EQ(json.contains(QStringLiteral("metric")), column.metric().has_value());
        // The old tag is an input form only: it decodes to the revenue metric, which must be
        // written with the current tag.
        EXPECT_NE(json.value(QStringLiteral("tag")).toString(), QStringLiteral("salesPerWeek"));
        EXPECT_EQ(orv::json::decodeDocument<GraphableColumn>(QJsonDocument(json).toJson()), column)
            << column.description().toStdString();
    }
    EXPECT_NE(GraphableColumn(MetricKey::revenue), GraphableColumn(MetricKey::proceeds));
    EXPECT_EQ(GraphableColumn(MetricKey::revenue).description(), QStringLiteral("metric(revenue)"));
    EXPECT_EQ(GraphableColumn::derived(GraphableColumn::Case::arpu).description(), QStringLiteral("arpu"));
}

}  // namespace
