// The fast reader of sales-metrics files: the codec's record for every file it reads itself, and the
// codec's own verdict for every file it hands over.
#include <gtest/gtest.h>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

TEST(SalesMetricsFileDecoder, ReadsAsTheCodecDoes) {
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0), Qt::UTC);
    SalesReportDay day;
    day.metrics[*DailyMetric::fromRawValue("firstTimeDownloads")] = 3;
    day.metrics[*DailyMetric::fromRawValue("sales")] = 1.25;
    auto& split = day.breakdowns[*DailyMetric::fromRawValue("firstTimeDownloads")];
    split[BreakdownDimension::territory] = {{"DE", 2}, {"", 1}};
    split[BreakdownDimension::device] = {{"iPhone", 3}};
    day.subscriptionEvents = QList<SubscriptionEventCount>{{"Renew", std::nullopt, "Pro", "US", 2},
                                                           {"Start", QString("Free Trial"), "Pro", "DE", 1}};
    file.days["2024-05-04"] = day;
    file.days["2024-05-05"] = SalesReportDay();
    const QByteArray written = json::encodeDocument(file);
    EXPECT_EQ(SalesMetricsFileDecoder::decodeFast(written), file);
    EXPECT_EQ(SalesMetricsFileDecoder::decode(written), file);

    // Splits kept for chosen days only: the other days keep their figures and events.
    SalesMetricsFile figures = file;
    figures.days["2024-05-04"].breakdowns.clear();
    const auto none = [](const QString&) { return false; };
    EXPECT_EQ(SalesMetricsFileDecoder::decode(written, none), figures);
    EXPECT_EQ(
        SalesMetricsFileDecoder::decode(written, [](const QString& day) { return day == "2024-05-04"; }),
        file);
    // The codec's path keeps to the same choice.
    QByteArray duplicated = written;
    duplicated.replace("\"generatedAt\"", "\"generatedAt\":\"x\",\"generatedAt\"");
    ASSERT_FALSE(SalesMetricsFileDecoder::decodeFast(duplicated, none));
    EXPECT_EQ(SalesMetricsFileDecoder::decode(duplicated, none), figures);

    // Events dropped: every day answers none, on both paths, and a broken event still fails the file.
    SalesMetricsFile bare = figures;
    for (auto& [date, record] : bare.days) record.subscriptionEvents.reset();
    const auto drop = SalesMetricsFileDecoder::Events::drop;
    EXPECT_EQ(SalesMetricsFileDecoder::decodeFast(written, none, drop), bare);
    EXPECT_EQ(SalesMetricsFileDecoder::decode(duplicated, none, drop), bare);
    QByteArray broken = written;
    broken.replace("\"Pro\"", "7");
    ASSERT_NE(broken, written);
    EXPECT_THROW(SalesMetricsFileDecoder::decode(broken, none, drop), json::DecodingError);
}

TEST(SalesMetricsFileDecoder, HandsWhatItDoesNotReadToTheCodec) {
    const auto document = [](const char* dayBody, const char* generatedAt = "2026-01-31T08:00:00Z") {
        return QStringLiteral(R"({"generatedAt":"%1","days":{"2024-05-04":%2}})")
            .arg(QLatin1String(generatedAt), QLatin1String(dayBody))
            .toUtf8();
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;  // by the codec
    };
    const Case cases[] = {
        {"a duplicate key", document(R"({"metrics":{"sales":1,"sales":2},"breakdowns":{}})"), true},
        {"an offset and fractions in the date",
         document(R"({"metrics":{},"breakdowns":{}})", "2026-01-31T09:00:00.5+01:00"), true},
        {"an unknown metric", document(R"({"metrics":{"revenue":1},"breakdowns":{}})"), false},
        {"an unknown dimension", document(R"({"metrics":{},"breakdowns":{"sales":{"country":{}}}})"), false},
        {"no breakdowns", document(R"({"metrics":{"sales":1}})"), false},
        {"a null metrics object", document(R"({"metrics":null,"breakdowns":{}})"), false},
        {"a text for a number", document(R"({"metrics":{"sales":"1"},"breakdowns":{}})"), false},
        {"an event without a count",
         document(
             R"({"metrics":{},"breakdowns":{},"subscriptionEvents":[{"event":"a","subscription":"b","territory":"c"}]})"),
         false},
        {"not JSON", "{\"generatedAt\":", false},
    };
    for (const Case& c : cases) {
        std::optional<SalesMetricsFile> strict;
        try {
            strict = json::decodeDocument<SalesMetricsFile>(c.bytes);
        } catch (const json::DecodingError&) {
        }
        EXPECT_EQ(strict.has_value(), c.decodes) << c.name;
        if (const auto fast = SalesMetricsFileDecoder::decodeFast(c.bytes)) EXPECT_EQ(fast, strict) << c.name;
        if (strict)
            EXPECT_EQ(SalesMetricsFileDecoder::decode(c.bytes), *strict) << c.name;
        else
            EXPECT_THROW(SalesMetricsFileDecoder::decode(c.bytes), json::DecodingError) << c.name;
    }
    EXPECT_FALSE(SalesMetricsFileDecoder::decodeFast(cases[0].bytes)) << "duplicates go to the codec";
}

}  // namespace
