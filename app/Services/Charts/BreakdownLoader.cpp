#include "app/Services/Charts/BreakdownLoader.h"

#include "platform/ProcessMemory.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

BreakdownLoader::BreakdownLoader(QObject* parent)
    : QObject(parent), m_read([](const Request& r) {
          return loadDimensionalDaily(r.cacheDir, r.report, r.metrics, r.key, r.daily,
                                      r.salesDays ? r.salesDays(r.daily) : SalesMetricsFile::Days());
      }) {}

BreakdownLoader::~BreakdownLoader() {
    m_cancel.cancel();
    for (auto& read : m_reads) read.waitForFinished();
}

void BreakdownLoader::load(Request request) {
    ++m_running;
    m_reads.removeIf([](const auto& f) { return f.isFinished(); });
    const BreakdownLoadKey key = request.key;
    m_reads.append(qsw::runOnWorker<DimensionalDaily>(
        this, m_cancel,
        [read = m_read, request = std::move(request)] {
            // A read that fails gives empty data: the tab still hears back for its key.
            DimensionalDaily data;
            qsw::runCallback("breakdown read", [&] { data = read(request); });
            // The read decoded the report's cells and the sales days with their splits, and let them
            // go: given back, or this worker's heap keeps the pages.
            ProcessMemory::releaseFreeHeap();
            return data;
        },
        [this, key](qsw::WorkerOutcome<DimensionalDaily> outcome) {
            --m_running;
            Q_EMIT loaded(key, outcome.value ? *outcome.value : DimensionalDaily());
        }));
}

}  // namespace orv
