#pragma once
// One GET of a URL off the main thread: the body and the response, whatever the HTTP status; the
// caller checks the status. The application downloads app icons with it.
//
// The transfer runs on the shared pool through qsw::runOnWorker and never inline: `done` gets the
// result or the transfer's failure (qsw::TransportError, or qsw::DomainError for a file URL that
// cannot be read) unchanged, once, on the main thread, unless `context` is gone or `cancel` was
// cancelled by then. Only https URLs, plain http for a loopback host, and file URLs load; redirects
// are followed as qsw::data does.
#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <functional>

#include "utils/CancelToken.h"
#include "utils/HTTPURLResponse.h"
#include "utils/WorkerCall.h"

namespace orv {

struct FetchedData {
    QByteArray data;
    qsw::HTTPURLResponse response;
};

void fetchData(const QUrl& from, QObject* context, const qsw::CancelToken& cancel,
               std::function<void(qsw::WorkerOutcome<FetchedData>)> done);

}  // namespace orv
