/*
 * Hands a blocking load to a worker, which moves body and response into one FetchedData; `from` is
 * captured by value because the job can outlive the call.
 */
#include "Services/Storage/FetchData.h"

#include "utils/URLHelpers.h"

namespace orv {

void fetchData(const QUrl& from, QObject* context, const qsw::CancelToken& cancel,
               std::function<void(qsw::WorkerOutcome<FetchedData>)> done) {
    qsw::runOnWorker<FetchedData>(
        context, cancel,
        [from] {
            auto [body, response] = qsw::data(from);
            return FetchedData{std::move(body), std::move(response)};
        },
        std::move(done));
}

}  // namespace orv
