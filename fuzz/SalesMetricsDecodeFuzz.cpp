// The fast reader of sales-metrics files against the strict JSON codec: whatever the fast path
// accepts, the codec accepts as the very same record (to the last bit), and the reader's answer is always the
// codec's. Both with everything kept and with the splits and subscription events dropped, whose verdict must
// not differ; the subscription event table read on the way is the one the codec's record gives; and the
// day-by-day comparison a writer makes answers as comparing the codec's record does.
#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "FuzzCheck.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

namespace {

using orv::SalesMetricsFile;
using orv::SalesMetricsFileDecoder;

bool same(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Equal to the last bit: == takes -0 for +0.
bool identical(const SalesMetricsFile& a, const SalesMetricsFile& b) {
    if (!(a == b)) return false;
    for (auto x = a.days.begin(), y = b.days.begin(); x != a.days.end(); ++x, ++y) {
        for (auto m = x->second.metrics.begin(), n = y->second.metrics.begin(); m != x->second.metrics.end();
             ++m, ++n)
            if (!same(m->second, n->second)) return false;
        for (auto m = x->second.breakdowns.begin(), n = y->second.breakdowns.begin();
             m != x->second.breakdowns.end(); ++m, ++n)
            for (auto d = m->second.begin(), e = n->second.begin(); d != m->second.end(); ++d, ++e)
                for (auto v = d->second.begin(), w = e->second.begin(); v != d->second.end(); ++v, ++w)
                    if (!same(v->second, w->second)) return false;
        if (x->second.subscriptionEvents)
            for (qsizetype i = 0; i < x->second.subscriptionEvents->size(); ++i)
                if (!same(x->second.subscriptionEvents->at(i).count,
                          y->second.subscriptionEvents->at(i).count))
                    return false;
    }
    return true;
}

void check(const QByteArray& bytes, const std::optional<SalesMetricsFile>& strict, bool keep) {
    const SalesMetricsFileDecoder::KeepSplits none = [](const QString&) { return false; };
    const SalesMetricsFileDecoder::KeepSplits splits = keep ? SalesMetricsFileDecoder::KeepSplits() : none;
    const auto events = keep ? SalesMetricsFileDecoder::Events::keep : SalesMetricsFileDecoder::Events::drop;
    std::optional<SalesMetricsFile> expected = strict;
    if (expected && !keep)
        for (auto& [date, day] : expected->days) {
            day.breakdowns.clear();
            day.subscriptionEvents.reset();
        }
    if (const auto fast = SalesMetricsFileDecoder::decodeFast(bytes, splits, events)) {
        FUZZ_CHECK(expected && identical(*expected, *fast));
    }
    std::optional<SalesMetricsFile> answer;
    try {
        answer = SalesMetricsFileDecoder::decode(bytes, splits, events);
    } catch (const orv::Error&) {
    }
    FUZZ_CHECK(answer == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<SalesMetricsFile> strict;
    try {
        strict = orv::json::decodeDocument<SalesMetricsFile>(bytes);
    } catch (const orv::Error&) {
    }
    check(bytes, strict, true);
    check(bytes, strict, false);
    // The event table read on the way equals the one built from the codec's record.
    const std::optional<orv::SubscriptionEventDays> expected =
        strict ? std::optional(orv::SubscriptionEventDays::of(strict->days)) : std::nullopt;
    if (const auto fast = SalesMetricsFileDecoder::decodeEventsFast(bytes)) {
        FUZZ_CHECK(expected && *fast == *expected);
    }
    std::optional<orv::SubscriptionEventDays> table;
    try {
        table = SalesMetricsFileDecoder::decodeEvents(bytes);
    } catch (const orv::Error&) {
    }
    FUZZ_CHECK(table == expected);
    // A writer's comparison, read a day at a time: the bytes hold exactly the codec's days, and
    // nothing for bytes the codec refuses.
    const SalesMetricsFile::Days noDays;
    if (strict) {
        FUZZ_CHECK(SalesMetricsFileDecoder::sameDays(bytes, strict->days));
        if (!strict->days.empty()) {
            SalesMetricsFile::Days fewer = strict->days;
            fewer.erase(std::prev(fewer.end()));
            FUZZ_CHECK(!SalesMetricsFileDecoder::sameDays(bytes, fewer));
        }
    } else {
        FUZZ_CHECK(!SalesMetricsFileDecoder::sameDays(bytes, noDays));
    }
    return 0;
}
