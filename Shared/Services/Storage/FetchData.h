#pragma once
// One GET of a URL off the main thread: the body and the response, whatever the HTTP status; the
// caller checks the status. The application downloads app icons with it.
//
// The transfer runs on the global thread pool and never inline; the future finishes exactly once,
// with the result or with the transfer's failure (qsw::TransportError, or qsw::DomainError for a
// file URL that cannot be read) handed on unchanged. Continue on your own thread with
// QFuture::then(context, ...). Only https URLs, plain http for a loopback host, and file URLs load;
// redirects are followed as qsw::data does.
#include <QByteArray>
#include <QFuture>
#include <QUrl>

#include "utils/HTTPURLResponse.h"

namespace orv {

struct FetchedData {
    QByteArray data;
    qsw::HTTPURLResponse response;
};

QFuture<FetchedData> fetchData(const QUrl& from);

}  // namespace orv
