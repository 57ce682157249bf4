// gunzip on downloaded report bytes: corrupt or cut-short input throws GzipError and nothing else,
// and what gzipped() writes always reads back whole.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Services/Formats/Gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)orv::gunzipped(bytes);
    } catch (const orv::GzipError&) {
    }
    FUZZ_CHECK(orv::gunzipped(orv::gzipped(bytes)) == bytes);
    return 0;
}
