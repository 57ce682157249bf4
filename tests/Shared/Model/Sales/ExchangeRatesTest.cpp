/*
 * Pins how a table of exchange rates grows and is read: which days are still to be fetched, how an
 * answer is merged in, which rate a day gets, and the JSON it is stored as. The covered span and
 * the rates are separate state, since a covered day may have no rate of its own. missingSpan()
 * turns a wanted span into the one to request, and merge() takes the answer with that same span
 * and moves the covered ends. Lookups take a date list made beforehand by sortedDates(), so that
 * list has to come from the current rates.
 */
#include <gtest/gtest.h>

#include "Model/Sales/ExchangeRates.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

using Span = std::optional<std::pair<QString, QString>>;

// Leaves byDate empty, so what missingSpan() answers for such a value comes from the two ends
// alone.
ExchangeRates covered(const QString& from, const QString& through) {
    ExchangeRates rates;
    rates.coveredFrom = from;
    rates.coveredThrough = through;
    return rates;
}

TEST(ExchangeRatesSpan, FetchesOnlyWhatTheCoveredSpanLacks) {
    struct Case {
        const char* name;
        ExchangeRates rates;
        QString from, through;
        Span expected;
    };
    // The result is one unbroken span, which keeps the covered days free of holes. With March to
    // June covered, a request for January 1 to February 1 is widened to February 28, the day
    // before the covered start; otherwise February 2 to 28 would lie unfetched inside the new
    // span. When both sides lack days, the whole wanted span is asked for again, covered middle
    // included.
    const Case cases[] = {
        {"inverted span", ExchangeRates(), "2025-02-01", "2025-01-31", std::nullopt},
        {"nothing covered", ExchangeRates(), "2025-01-01", "2025-12-31",
         std::pair<QString, QString>("2025-01-01", "2025-12-31")},
        {"inside", covered("2025-01-01", "2025-12-31"), "2025-03-01", "2025-12-31", std::nullopt},
        {"both sides: whole span", covered("2025-03-01", "2025-06-30"), "2025-01-01", "2025-12-31",
         std::pair<QString, QString>("2025-01-01", "2025-12-31")},
        {"early side closes the gap", covered("2025-03-01", "2025-06-30"), "2025-01-01", "2025-02-01",
         std::pair<QString, QString>("2025-01-01", "2025-02-28")},
        {"late side starts the day after", covered("2025-01-01", "2025-12-31"), "2025-01-02", "2026-01-01",
         std::pair<QString, QString>("2026-01-01", "2026-01-01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rates.missingSpan(c.from, c.through), c.expected);
    }
}

TEST(ExchangeRatesMerge, KeepsStoredRatesAndCoversOnlyDaysTheServiceHad) {
    ExchangeRates rates = covered("2025-03-01", "2025-03-05");
    // Stored as 0.9 while the answer below says 5 for the same day: the stored rate has to win.
    rates.byDate = {{"2025-03-03", {{"EUR", 0.9}}}};
    // The service has nothing yet for the last two wanted days.
    rates.merge(
        {{"2025-02-27", {{"EUR", 0.8}}}, {"2025-03-03", {{"EUR", 5}}}, {"2025-03-06", {{"EUR", 0.95}}}},
        "2025-02-27", "2025-03-08");
    EXPECT_EQ(rates.byDate.at("2025-03-03").at("EUR"), 0.9);
    EXPECT_EQ(rates.byDate.at("2025-02-27").at("EUR"), 0.8);
    EXPECT_EQ(rates.coveredFrom, "2025-02-27");
    // The answer's last day within the request is March 6, so coverage stops there although March
    // 8 was asked for; the two days left are wanted again next time.
    EXPECT_EQ(rates.coveredThrough, "2025-03-06");
    EXPECT_EQ(rates.missingSpan("2025-03-01", "2025-03-08"),
              Span(std::pair<QString, QString>("2025-03-07", "2025-03-08")));

    // An answer reaching past the request does not stretch the span; an empty one leaves it alone.
    rates.merge({{"2025-03-10", {{"EUR", 1}}}}, "2025-03-07", "2025-03-08");
    EXPECT_EQ(rates.coveredThrough, "2025-03-06");
    rates.merge({}, "2025-03-07", "2025-03-08");
    EXPECT_EQ(rates.coveredThrough, "2025-03-06");

    // The early side is known to end next to the covered span whatever the service had.
    rates.merge({}, "2025-02-01", "2025-02-26");
    // February 26 is the day before the covered start, so even an empty answer moves the start to
    // February 1. The late side differs: days without an answer there may still get rates.
    EXPECT_EQ(rates.coveredFrom, "2025-02-01");
    EXPECT_EQ(rates.coveredThrough, "2025-03-06");

    ExchangeRates fresh;
    fresh.merge({}, "2025-01-01", "2025-01-31");
    EXPECT_FALSE(fresh.coveredFrom.has_value()) << "nothing learned, nothing covered";
    fresh.merge({{"2025-01-30", {{"EUR", 1}}}}, "2025-01-01", "2025-01-31");
    // The start is the requested day, not the day of the first rate, while the end is the last day
    // that had one.
    EXPECT_EQ(fresh.coveredFrom, "2025-01-01");
    EXPECT_EQ(fresh.coveredThrough, "2025-01-30");
}

TEST(ExchangeRatesLookup, TakesTheLatestPositiveRateOnOrBeforeTheDayElseTheEarliestAfter) {
    ExchangeRates rates;
    // The base currency is 1 without a look at the dates: the list passed here is empty.
    EXPECT_EQ(rates.rate("USD", "2025-01-01", {}), 1.0);
    rates.byDate = {
        {"2025-01-02", {{"EUR", 0.9}, {"JPY", 150}}},
        {"2025-01-03", {{"EUR", 0.91}}},
        {"2025-01-06", {{"EUR", 0}, {"JPY", -1}}},
        {"2025-01-07", {{"EUR", 0.93}, {"JPY", 155}}},
    };
    const QStringList dates = rates.sortedDates();
    EXPECT_EQ(dates, (QStringList{"2025-01-02", "2025-01-03", "2025-01-06", "2025-01-07"}));
    struct Case {
        QString currency, day;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"EUR", "2024-12-31", 0.9},   // before the first date
        {"EUR", "2025-01-03", 0.91},  // on a date
        {"EUR", "2025-01-05", 0.91},  // weekend: the Friday before
        {"EUR", "2025-01-06", 0.91},  // a zero rate is passed over for an earlier one
        {"JPY", "2025-01-06", 150},   // missing and negative rates too
        {"EUR", "2025-02-01", 0.93},  // after the last date
        {"JPY", "2025-01-01", 150},  {"usd", "2025-01-03", std::nullopt}, {"GBP", "2025-01-03", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.currency + " " + c.day).toStdString());
        // For JPY on January 6 the lookup passes over -1 on that day, finds no JPY on the 3rd and
        // ends at 150 on the 2nd. Codes are matched by case, so "usd" has no rate although "USD"
        // is 1.
        EXPECT_EQ(rates.rate(c.currency, c.day, dates), c.expected);
    }
}

TEST(ExchangeRatesJson, WritesSortedCompactKeysAndNeedsByDate) {
    ExchangeRates rates = covered("2025-01-01", "2025-01-02");
    rates.byDate = {{"2025-01-02", {{"JPY", 150.5}, {"EUR", 0.9}}}};
    rates.lastAttemptAt = QDateTime(QDate(2025, 1, 3), QTime(8, 0), Qt::UTC);
    const QByteArray bytes = json::writeDocument(rates.toJson(), false);
    // JPY was put in before EUR, yet EUR comes first in the text: the order is by key, not by
    // insertion.
    EXPECT_EQ(bytes, R"({"byDate":{"2025-01-02":{"EUR":0.9,"JPY":150.5}},"coveredFrom":"2025-01-01",)"
                     R"("coveredThrough":"2025-01-02","lastAttemptAt":"2025-01-03T08:00:00Z"})");
    EXPECT_EQ(json::decodeDocument<ExchangeRates>(bytes), rates);
    EXPECT_EQ(json::decodeDocument<ExchangeRates>(R"({"byDate":{}})"), ExchangeRates());
    // The first text has no byDate, the second has a rate written as text; neither may pass as an
    // empty or partial table.
    for (const char* flawed :
         {R"({"coveredFrom":"2025-01-01"})", R"({"byDate":{"2025-01-02":{"EUR":"0.9"}}})"})
        EXPECT_THROW(json::decodeDocument<ExchangeRates>(flawed), Error) << flawed;
}

}  // namespace
