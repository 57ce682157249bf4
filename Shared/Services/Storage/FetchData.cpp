#include "Services/Storage/FetchData.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "utils/URLHelpers.h"

namespace orv {

QFuture<FetchedData> fetchData(const QUrl& from) {
    return QtConcurrent::run(
        [](QPromise<FetchedData>& promise, const QUrl& url) {
            try {
                auto [body, response] = qsw::data(url);
                promise.addResult(FetchedData{std::move(body), std::move(response)});
            } catch (...) {
                // Kept as it was thrown: a plain throw out of a pool task would reach the caller
                // as an anonymous QUnhandledException.
                promise.setException(std::current_exception());
            }
        },
        from);
}

}  // namespace orv
