// The fast reader of sales-metrics files against the strict JSON codec: whatever the fast path
// accepts, the codec accepts as the very same record, and the reader's answer is always the codec's.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<orv::SalesMetricsFile> fast = orv::SalesMetricsFileDecoder::decodeFast(bytes);
    std::optional<orv::SalesMetricsFile> strict;
    try {
        strict = orv::json::decodeDocument<orv::SalesMetricsFile>(bytes);
    } catch (const orv::Error&) {
    }
    if (fast) FUZZ_CHECK(strict && *strict == *fast);
    std::optional<orv::SalesMetricsFile> answer;
    try {
        answer = orv::SalesMetricsFileDecoder::decode(bytes);
    } catch (const orv::Error&) {
    }
    FUZZ_CHECK(answer == strict);
    return 0;
}
