// The strict JSON codec on records read from the data folder: any bytes either decode or throw one of
// our errors, and a record that decodes writes out a document that reads back as the same record.
#include <QByteArray>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "Model/Accounts/Account.h"
#include "Model/Metrics/AppSyncState.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

namespace {

template <class Record>
void roundTrip(const QByteArray& bytes) {
    Record record;
    try {
        record = orv::json::decodeDocument<Record>(bytes);
    } catch (const orv::Error&) {
        return;  // refused input is the expected answer for most bytes
    }
    const QByteArray written = orv::json::encodeDocument(record);
    const Record reread = orv::json::decodeDocument<Record>(written);
    FUZZ_CHECK(reread == record);
    FUZZ_CHECK(orv::json::encodeDocument(reread) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    roundTrip<orv::Account>(bytes);
    roundTrip<orv::DailyMetrics>(bytes);
    roundTrip<orv::AppSyncState>(bytes);
    return 0;
}
