// The fast reader of sales-metrics files: the codec's record for every file it reads itself, and the
// codec's own verdict for every file it hands over.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "platform/JsonCoding.h"

using namespace orv;

namespace {

// Takes one hand-built file through the codec's writer and back through both readers, then repeats
// it with splits and events left out. decodeFast() answers an empty optional when it declines a
// file, so comparing it with the record also proves that the fast path took it.
TEST(SalesMetricsFileDecoder, ReadsAsTheCodecDoes) {
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0), Qt::UTC);
    SalesReportDay day;
    day.metrics[*DailyMetric::fromRawValue("firstTimeDownloads")] = 3;
    day.metrics[*DailyMetric::fromRawValue("sales")] = 1.25;
    // A reference into the day being built, so both splits below have to be filled in before the
    // day is copied into the file.
    auto& split = day.breakdowns[*DailyMetric::fromRawValue("firstTimeDownloads")];
    // The empty category name is a real key with its own figure and must survive the round trip.
    split[BreakdownDimension::territory] = {{"DE", 2}, {"", 1}};
    split[BreakdownDimension::device] = {{"iPhone", 3}};
    // One event without an offer type and one with it, so both the null and the text form are
    // read.
    day.subscriptionEvents = QList<SubscriptionEventCount>{{"Renew", std::nullopt, "Pro", "US", 2},
                                                           {"Start", QString("Free Trial"), "Pro", "DE", 1}};
    file.days["2024-05-04"] = day;
    file.days["2024-05-05"] = SalesReportDay();
    const QByteArray written = json::encodeDocument(file);
    EXPECT_EQ(SalesMetricsFileDecoder::decodeFast(written), file);
    EXPECT_EQ(SalesMetricsFileDecoder::decode(written), file);

    // Splits kept for chosen days only: the other days keep their figures and events.
    SalesMetricsFile figures = file;
    // Clears the splits alone; metrics and events stay, which is what a day that is not chosen has
    // to keep.
    figures.days["2024-05-04"].breakdowns.clear();
    const auto none = [](const QString&) { return false; };
    EXPECT_EQ(SalesMetricsFileDecoder::decode(written, none), figures);
    EXPECT_EQ(
        SalesMetricsFileDecoder::decode(written, [](const QString& day) { return day == "2024-05-04"; }),
        file);
    // The codec's path keeps to the same choice.
    QByteArray duplicated = written;
    // Puts a second generatedAt with an unusable value ahead of the real one. The codec still
    // gives the real time, as the comparison with the same record shows, while the repeated key is
    // what the fast path declines.
    duplicated.replace("\"generatedAt\"", "\"generatedAt\":\"x\",\"generatedAt\"");
    // Without this check the next comparison could pass by way of the fast path and say nothing
    // about the codec's.
    ASSERT_FALSE(SalesMetricsFileDecoder::decodeFast(duplicated, none));
    EXPECT_EQ(SalesMetricsFileDecoder::decode(duplicated, none), figures);

    // Events dropped: every day answers none, on both paths, and a broken event still fails the file.
    SalesMetricsFile bare = figures;
    // Dropped events read as no list at all, which is a different value from an empty list.
    for (auto& [date, record] : bare.days) record.subscriptionEvents.reset();
    const auto drop = SalesMetricsFileDecoder::Events::drop;
    EXPECT_EQ(SalesMetricsFileDecoder::decodeFast(written, none, drop), bare);
    EXPECT_EQ(SalesMetricsFileDecoder::decode(duplicated, none, drop), bare);
    QByteArray broken = written;
    broken.replace("\"Pro\"", "7");
    // Makes sure the replacement hit something; an unchanged text would decode and the check below
    // would fail for the wrong reason.
    ASSERT_NE(broken, written);
    EXPECT_THROW(SalesMetricsFileDecoder::decode(broken, none, drop), json::DecodingError);
}

// The subscription event table read on the way: the one the codec's record gives, for a file read in
// place and for one the codec reads (days out of order, a duplicate key), and the codec's error for
// a broken event.
TEST(SalesMetricsFileDecoder, ReadsTheEventTableAsTheCodecsRecordGivesIt) {
    // The three days cover the three states of an event list: filled, absent and empty.
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0), Qt::UTC);
    SalesReportDay renewing;
    renewing.metrics[DailyMetric::subscriptionRenewals] = 2;
    renewing.metrics[DailyMetric::subscriptionRenewalsDue] = 4;
    renewing.subscriptionEvents = QList<SubscriptionEventCount>{
        {"Renew", std::nullopt, "Pro", "US", 2}, {"Start", QString("Free Trial"), "Pro", "DE", 1}};
    file.days["2024-05-04"] = renewing;
    file.days["2024-05-05"] = SalesReportDay();  // no event list
    SalesReportDay quiet;
    quiet.subscriptionEvents = QList<SubscriptionEventCount>{};
    file.days["2024-05-06"] = quiet;
    const QByteArray written = json::encodeDocument(file);

    // The expected table is built from the record, so its shape is checked first and then serves
    // as the measure for both readers.
    const SubscriptionEventDays expected = SubscriptionEventDays::of(file.days);
    // Two of three days: the one without an event list is left out, the one with an empty list
    // stays in.
    ASSERT_EQ(expected.days.size(), 2u);
    EXPECT_EQ(expected.days[0].renewalsDue, 4);
    // Each text is held once, in the order first met. The first event adds "Renew", "Pro" and
    // "US"; the second adds "Start", "Free Trial" and "DE" and shares the "Pro" that is already
    // there.
    EXPECT_EQ(expected.texts, (QStringList{"Renew", "Pro", "US", "Start", "Free Trial", "DE"}));
    // A null offer type has no entry in the texts, so it is marked by a value of its own.
    EXPECT_EQ(expected.events[0].offerType, SubscriptionEventDays::noText);
    // A day's events are the range from first up to but not including end, so equal bounds mean an
    // empty list.
    EXPECT_EQ(expected.days[1].first, expected.days[1].end);

    EXPECT_EQ(SalesMetricsFileDecoder::decodeEventsFast(written), expected);
    EXPECT_EQ(SalesMetricsFileDecoder::decodeEvents(written), expected);
    QByteArray duplicated = written;
    duplicated.replace("\"generatedAt\"", "\"generatedAt\":\"x\",\"generatedAt\"");
    EXPECT_FALSE(SalesMetricsFileDecoder::decodeEventsFast(duplicated));
    EXPECT_EQ(SalesMetricsFileDecoder::decodeEvents(duplicated), expected);
    QByteArray reversed = written;
    // The first day in the text now carries the latest date. The table has to come out by date all
    // the same: May 6, then May 9.
    reversed.replace("2024-05-04", "2024-05-09");
    const auto outOfOrder = SalesMetricsFileDecoder::decodeEvents(reversed);
    ASSERT_EQ(outOfOrder.days.size(), 2u);
    EXPECT_EQ(outOfOrder.days[0].date, "2024-05-06");
    EXPECT_EQ(outOfOrder, SubscriptionEventDays::of(json::decodeDocument<SalesMetricsFile>(reversed).days));
    QByteArray broken = written;
    broken.replace("\"Pro\"", "7");
    EXPECT_THROW(SalesMetricsFileDecoder::decodeEvents(broken), json::DecodingError);
}

TEST(SalesMetricsFileDecoder, HandsWhatItDoesNotReadToTheCodec) {
    // Both texts go into one arg() call, which fills the two places in a single pass, so a percent
    // sign within the day's body could not be taken for a placeholder.
    const auto document = [](const char* dayBody, const char* generatedAt = "2026-01-31T08:00:00Z") {
        return QStringLiteral(R"({"generatedAt":"%1","days":{"2024-05-04":%2}})")
            .arg(QLatin1String(generatedAt), QString::fromUtf8(dayBody))
            .toUtf8();
    };
    // Wraps a territory split in an otherwise valid day. The text is pasted in as it stands, so a
    // case can close the object and open a second "territory" after it. The temporary behind
    // constData() lives until the call to document() has returned.
    const auto split = [&](const char* categories) {
        return document(QStringLiteral(R"({"metrics":{"sales":1},"breakdowns":{"sales":{"territory":%1}}})")
                            .arg(QString::fromUtf8(categories))
                            .toUtf8()
                            .constData());
    };
    QByteArray deep = document(R"({"metrics":{},"breakdowns":{},"note":)");
    // Takes off the two braces that document() put after the unfinished day, adds arrays nested
    // 1,100 deep as the value of "note", and then closes the day, the days and the file.
    deep.chop(2);
    deep += QByteArray(1100, '[') + QByteArray(1100, ']') + "}}}";
    QByteArray badUtf8 = split(R"({"DE":1})");
    // The byte C3 opens a two-byte UTF-8 sequence, and the closing quote after it cannot complete
    // one.
    badUtf8.replace("DE", "D\xC3");
    // The value either leaves open which path reads a file: such a case pins the result and not
    // the choice, so the fast path may take on more or fewer of them without a change here.
    enum Fast { reads, handsOver, either };
    struct Case {
        const char* name;
        QByteArray bytes;
        bool decodes;  // by the codec
        Fast fast = either;
    };
    const Case cases[] = {
        {"a duplicate key", document(R"({"metrics":{"sales":1,"sales":2},"breakdowns":{}})"), true,
         handsOver},
        {"a duplicate category", split(R"({"DE":1,"US":2,"DE":3})"), true, handsOver},
        {"a duplicate category next to it", split(R"({"AT":1,"DE":2,"DE":3})"), true, handsOver},
        {"categories out of order", split(R"({"US":1,"DE":2,"AT":3})"), true, reads},
        {"a duplicate dimension", split(R"({"DE":1},"territory":{"DE":2})"), true, handsOver},
        {"a duplicate day",
         R"({"generatedAt":"2026-01-31T08:00:00Z","days":{"2024-05-04":{"metrics":{},"breakdowns":{}},"2024-05-04":{"metrics":{},"breakdowns":{}}}})",
         true, handsOver},
        {"an escaped key equal to another",
         document(R"({"metrics":{"sales":1,"s\u0061les":2},"breakdowns":{}})"), true, handsOver},
        {"an escaped category equal to another", split(R"({"DE":1,"\u0044E":3})"), true, handsOver},
        {"escaped keys and texts",
         document(
             R"({"m\u0065trics":{"s\u0061les":2},"breakdowns":{"sales":{"territory":{"D\u00e9 \"x\"":1}}},"subscriptionEvents":[{"event":"R\u00e9new \\ \"1\"","offerType":null,"subscription":"Pro","territory":"US","count":1}]})"),
         true, reads},
        {"a lone surrogate escape", split(R"({"\ud800":1})"), true},
        {"an offset and fractions in the date",
         document(R"({"metrics":{},"breakdowns":{}})", "2026-01-31T09:00:00.5+01:00"), true},
        {"zeros, signed and not",
         document(R"({"metrics":{"sales":-0,"firstTimeDownloads":-0.0e5},"breakdowns":{}})"), true, reads},
        {"integers beyond 64 bits",
         split(R"({"DE":12345678901234567890123,"US":-9223372036854775809,"FR":9007199254740993})"), true,
         reads},
        {"an out-of-range number", split(R"({"DE":1e999})"), false},
        {"an underflowing number", split(R"({"DE":1e-400})"), false},
        {"an unknown member", document(R"({"metrics":{},"breakdowns":{},"note":[1]})"), true},
        {"a nesting deeper than the codec reads", deep, false},
        {"an unknown metric", document(R"({"metrics":{"revenue":1},"breakdowns":{}})"), false},
        {"an unknown dimension", document(R"({"metrics":{},"breakdowns":{"sales":{"country":{}}}})"), false},
        {"no breakdowns", document(R"({"metrics":{"sales":1}})"), false},
        {"a null metrics object", document(R"({"metrics":null,"breakdowns":{}})"), false},
        {"a text for a number", document(R"({"metrics":{"sales":"1"},"breakdowns":{}})"), false},
        {"a text for a category's number", split(R"({"DE":"1"})"), false},
        {"an event without a count",
         document(
             R"({"metrics":{},"breakdowns":{},"subscriptionEvents":[{"event":"a","subscription":"b","territory":"c"}]})"),
         false},
        {"a null event", document(R"({"metrics":{},"breakdowns":{},"subscriptionEvents":[null]})"), false},
        {"invalid UTF-8 in a category", badUtf8, false},
        {"trailing garbage", document(R"({"metrics":{},"breakdowns":{}})") + " x", false},
        {"a second document", document(R"({"metrics":{},"breakdowns":{}})") + "{}", false},
        {"trailing white space", document(R"({"metrics":{},"breakdowns":{}})") + " \n\t\r", true, reads},
        {"not JSON", "{\"generatedAt\":", false},
    };
    // Every case, with everything kept and with the splits and events dropped: a dropped part is still
    // read whole, so the verdict never changes with what is kept.
    const auto none = [](const QString&) { return false; };
    for (const bool keep : {true, false}) {
        // An empty function keeps every day's splits, so it stands for the default choice.
        const SalesMetricsFileDecoder::KeepSplits splits =
            keep ? SalesMetricsFileDecoder::KeepSplits() : none;
        const auto events =
            keep ? SalesMetricsFileDecoder::Events::keep : SalesMetricsFileDecoder::Events::drop;
        for (const Case& c : cases) {
            const QString name = QString::fromUtf8(c.name) + (keep ? " (all kept)" : " (splits dropped)");
            // Stays empty when the codec refuses the bytes, and so holds both its verdict and its
            // record for the checks below.
            std::optional<SalesMetricsFile> strict;
            try {
                strict = json::decodeDocument<SalesMetricsFile>(c.bytes);
            } catch (const json::DecodingError&) {
            }
            // Checks the table itself against the codec, so that a wrong entry shows here and not
            // as a fault of the fast path.
            EXPECT_EQ(strict.has_value(), c.decodes) << qPrintable(name);
            // The codec's record is whole; the same parts are taken out of it as the readers were
            // told to drop, or the two could not be compared.
            if (strict && !keep)
                for (auto& [date, day] : strict->days) {
                    day.breakdowns.clear();
                    day.subscriptionEvents.reset();
                }
            const auto fast = SalesMetricsFileDecoder::decodeFast(c.bytes, splits, events);
            if (c.fast != either) {
                EXPECT_EQ(fast.has_value(), c.fast == reads) << qPrintable(name);
            }
            if (fast) {
                // If the codec refused the file, strict is empty and this comparison fails: the
                // fast path may decline what the codec reads, but may not read what the codec
                // refuses.
                EXPECT_EQ(fast, strict) << qPrintable(name);
                // To the bit: a zero's sign shows in the text written back.
                if (strict) {
                    // The comparison of doubles takes -0 and 0 as equal, so the written text is
                    // compared too.
                    EXPECT_EQ(json::encodeDocument(*fast), json::encodeDocument(*strict)) << qPrintable(name);
                }
            }
            // decode() has to match the codec whichever path it took, in its record and in its
            // error.
            if (strict)
                EXPECT_EQ(SalesMetricsFileDecoder::decode(c.bytes, splits, events), *strict)
                    << qPrintable(name);
            else
                EXPECT_THROW(SalesMetricsFileDecoder::decode(c.bytes, splits, events), json::DecodingError)
                    << qPrintable(name);
        }
    }
    // A zero of either sign is the codec's +0 (its tree keeps an integral value as an integer).
    const auto zeros = SalesMetricsFileDecoder::decodeFast(
        document(R"({"metrics":{"sales":-0,"firstTimeDownloads":-0.0e5},"breakdowns":{}})"));
    // The loop below reaches into the record, so a declined file has to end the test here.
    ASSERT_TRUE(zeros);
    for (const auto& [metric, value] : zeros->days.begin()->second.metrics)
        EXPECT_FALSE(std::signbit(value)) << qPrintable(metric.rawValue());
}

// A writer's question, whether the stored bytes hold its days: the codec's answer (decode, then
// compare), read a day at a time where the fast path reads the file, from the codec's whole reading
// where it would not, and "no" for bytes that do not decode.
TEST(SalesMetricsFileDecoder, TellsWhetherTheBytesHoldTheseDays) {
    // sameDays() gives the final answer, and sameDaysFast() an optional that is empty where the
    // file has to be read by the codec. Each case pins both, so a right answer by the wrong path
    // also fails.
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0), Qt::UTC);
    SalesReportDay day;
    day.metrics[DailyMetric::sales] = 1.25;
    day.metrics[DailyMetric::units] = 2;
    day.breakdowns[DailyMetric::sales][BreakdownDimension::territory] = {{"DE", 1}, {"US", 0.25}};
    day.breakdowns[DailyMetric::sales][BreakdownDimension::device] = {{"iPad", 1.25}};
    day.subscriptionEvents = QList<SubscriptionEventCount>{{"Renew", std::nullopt, "Pro", "US", 2}};
    file.days["2024-05-04"] = day;
    file.days["2024-05-05"] = SalesReportDay();
    // The last day repeats the first one's figures and splits and differs in its empty event list,
    // so a change to its splits can only be noticed after the earlier days were found equal.
    day.subscriptionEvents = QList<SubscriptionEventCount>{};
    file.days["2024-05-06"] = day;
    // Written compactly, because the replacements below look for exact text without spaces.
    const QByteArray written = json::encodeDocument(file, false);
    // Changes a copy, so each case starts from the full set of days.
    const auto withDays = [&](const std::function<void(SalesMetricsFile::Days&)>& change) {
        SalesMetricsFile::Days days = file.days;
        change(days);
        return days;
    };
    // Replaces in a copy of the stored text and reports a pattern that was not found, since a case
    // built on unchanged bytes would test nothing.
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray bytes = written;
        bytes.replace(from, to);
        EXPECT_NE(bytes, written) << from;
        return bytes;
    };
    QByteArray brokenAtTheEnd = written;
    // The pattern is nine bytes long, and its last occurrence belongs to the last day. The number
    // becomes a text there, so the days before it still read well.
    brokenAtTheEnd.replace(written.lastIndexOf(R"("units":2)"), 9, R"("units":"2")");
    // There is no third value for either way here: every case says which path has to answer.
    enum Fast { reads, handsOver };
    struct Case {
        const char* name;
        QByteArray bytes;
        SalesMetricsFile::Days days;
        bool same;
        Fast fast;
    };
    // The time of writing does not count, so another valid time is still the same; an absent or
    // malformed one makes the file undecodable and the answer no. A difference settles the matter
    // at once, even ahead of broken text. Equality needs the file read to its end, so equal days
    // in a file without its last brace go to the codec, which refuses them.
    const Case cases[] = {
        {"as written", written, file.days, true, reads},
        {"laid out otherwise", json::encodeDocument(file, true), file.days, true, reads},
        {"another time", replaced("2026-01-31T08:00:00Z", "2020-02-02T10:00:00Z"), file.days, true, reads},
        {"a figure of the first day", written,
         withDays([](auto& days) { days["2024-05-04"].metrics[DailyMetric::units] = 3; }), false, reads},
        {"a split of the last day", written, withDays([](auto& days) {
             days["2024-05-06"].breakdowns[DailyMetric::sales][BreakdownDimension::device]["iPad"] = 1;
         }),
         false, reads},
        {"an event list", written,
         withDays([](auto& days) { days["2024-05-06"].subscriptionEvents.reset(); }), false, reads},
        {"a day more", written, withDays([](auto& days) { days["2024-05-07"] = SalesReportDay(); }), false,
         reads},
        {"a day less", written, withDays([](auto& days) { days.erase("2024-05-05"); }), false, reads},
        {"no days against some", R"({"days":{},"generatedAt":"2026-01-31T08:00:00Z"})", file.days, false,
         reads},
        // Differs at once: what follows is never read.
        {"differs before the text breaks", brokenAtTheEnd,
         withDays([](auto& days) { days.begin()->second.metrics.clear(); }), false, reads},
        {"equal days in a broken file", written.left(written.size() - 1), file.days, false, handsOver},
        {"no time", replaced(R"(,"generatedAt":"2026-01-31T08:00:00Z")", ""), file.days, false, handsOver},
        {"a bad time", replaced("2026-01-31T08:00:00Z", "yesterday"), file.days, false, handsOver},
        {"days out of order", replaced(R"("2024-05-04":)", R"("2024-05-09":)"), withDays([](auto& days) {
             days["2024-05-09"] = days["2024-05-04"];
             days.erase("2024-05-04");
         }),
         true, handsOver},
        {"a key the codec passes over", replaced(R"({"days":)", R"({"note":1,"days":)"), file.days, true,
         handsOver},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SalesMetricsFileDecoder::sameDays(c.bytes, c.days), c.same) << c.name;
        // An empty optional means handed over, which is not the same as false: the codec may still
        // find the days equal, as it does for days out of order.
        const std::optional<bool> fast = SalesMetricsFileDecoder::sameDaysFast(c.bytes, c.days);
        if (c.fast == reads)
            EXPECT_EQ(fast, std::optional<bool>(c.same)) << c.name;
        else
            EXPECT_FALSE(fast.has_value()) << c.name;
    }
}

// The parser reads past the end of its text: in place only where the buffer says it has the room
// after the bytes, and never anything past the bytes themselves.
TEST(SalesMetricsFileDecoder, ReadsAnyBufferTheSame) {
    // One text is laid out in four kinds of buffer, with different bytes or no room behind it. The
    // result must depend on the text's own length and not on what follows it.
    SalesMetricsFile file;
    file.generatedAt = QDateTime(QDate(2026, 1, 31), QTime(8, 0), Qt::UTC);
    SalesReportDay day;
    day.metrics[*DailyMetric::fromRawValue("sales")] = 12.5;
    day.breakdowns[*DailyMetric::fromRawValue("sales")][BreakdownDimension::territory] = {{"DE", 12.5}};
    file.days["2024-05-04"] = day;
    const QByteArray written = json::encodeDocument(file, false);

    // Followed by more text that is not part of it, and by no room at all.
    const QByteArray longer = written + R"(,"x":1})" + QByteArray(100, ' ');
    // The view owns nothing and has no terminator at its end: the next byte is the comma of the
    // longer text, which has to outlive it.
    const QByteArray view = QByteArray::fromRawData(longer.constData(), written.size());
    // With spare room that holds leftovers.
    QByteArray roomy(written.size() + 200, '}');
    // Shrinking keeps the allocation, so braces left from the filling lie beyond the text, where a
    // reader going too far would take them for closing ones.
    roomy.resize(written.size());
    std::memcpy(roomy.data(), written.constData(), size_t(written.size()));
    // Its first bytes taken off in place, so the room ahead of the text is not room after it.
    QByteArray shifted(64, ' ');
    shifted += written;
    shifted.remove(0, 64);
    QByteArray exact;
    // Reserves the text's size before appending, so that little or no spare room follows it.
    exact.reserve(written.size());
    exact.append(written);
    for (const QByteArray& bytes : {view, roomy, shifted, exact}) {
        EXPECT_EQ(SalesMetricsFileDecoder::decodeFast(bytes), file);
        QByteArray broken = bytes;
        // The byte taken off is the file's closing brace. Without it the document is incomplete in
        // every buffer, whatever lies behind the end.
        broken.chop(1);
        EXPECT_FALSE(SalesMetricsFileDecoder::decodeFast(broken));
    }
}

}  // namespace
