#pragma once
// URL helpers of the package: query maps, appending a query item, and loading a URL's body through
// the shared URL cache (URLCache).
//
// Loading blocks the calling thread until the answer is complete: call it from a worker thread,
// never from the main thread. It reads file URLs from disk and fetches https URLs (plain http only
// for a loopback host) with a 10-second idle limit, following up to 10 redirects that stay on https
// (or on loopback http); credentials never follow a redirect to another origin. Any other URL
// fails with TransportError::unsupportedProtocol.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

#include "utils/CurlTransfer.h"
#include "utils/HTTPURLResponse.h"
#include "utils/URLRequest.h"

namespace qsw {

// "localhost", "::1" or an address in 127.0.0.0/8 (as QUrl normalises hosts).
bool isLoopbackHost(const QString& host);

// The query as a map from name to value, percent-escapes decoded. A piece without "=" is skipped,
// text after a second "=" is dropped, a piece whose name or value does not decode is skipped, and a
// later piece replaces an earlier one of the same name. Absent when the URL has no query at all;
// an empty query gives an empty map.
std::optional<QMap<QString, QString>> queryDictionary(const QUrl& url);

// The URL with one more query item after its existing ones; an absent value writes the name alone.
// The name and value are percent-encoded, so "&", "=", "+" or "#" in them stay data. Absent when
// the URL is not valid.
std::optional<QUrl> appendingQueryItem(const QUrl& url, const QString& name,
                                       const std::optional<QString>& value = std::nullopt);

// The body of a URL, loaded with `headers` set on the request.
//  - preferCache: answer the body the shared cache holds for the URL, if any, without loading.
//  - cachePolicy: either policy loads from the origin; a successful http(s) body is then stored in
//    the shared cache.
// An HTTP 403 answer throws DomainError("NSURLErrorDomain", -1013) whatever its body; every other
// status answers its body as it is. Transport failures throw TransportError; a missing file throws
// DomainError("NSURLErrorDomain", -1100) and an unreadable one DomainError("NSURLErrorDomain", -1102).
// A loaded body may hold 32 MB decoded and take two minutes (TransportError tooLarge or timedOut).
// `response`, when given, receives the answer the body came with: status 0 for a file or a body
// answered from the cache (which holds successful bodies only).
QByteArray loadData(const QUrl& from, const QMap<QString, QString>& headers = {}, bool preferCache = false,
                    URLRequest::CachePolicy cachePolicy = URLRequest::CachePolicy::useProtocolCachePolicy,
                    HTTPURLResponse* response = nullptr);

// The body the shared cache holds for a GET of the URL, or absent. The headers are accepted for the
// callers' sake; the cache is keyed by URL alone.
std::optional<QByteArray> cachedData(const QUrl& url, const QMap<QString, QString>& headers = {});

// One GET of the URL without the cache: its body and response, whatever the status. A file URL's
// response has status 0. Throws as loadData does, apart from the 403 error; TransportError
// (cancelled) once `isCancelled` answers true, which the transfer asks while it waits.
std::pair<QByteArray, HTTPURLResponse> data(const QUrl& fromURL,
                                            const std::function<bool()>& isCancelled = {});

// The one blocking GET that follows redirects itself, under every download of the programs (loadData
// and data here, the MCP server's fetches, the report segments). Each address, the first included,
// must pass `isAllowed`; a 301, 302, 303, 307 or 308 answer with a non-empty Location is followed,
// at most `maxRedirects` times; any other answer is the result. Throws TransportError: what the
// transfer throws, unsupportedProtocol with `refusal` for an address refused, tooManyRedirects with
// `tooManyRedirects` past the limit.
struct RedirectingGet {
    std::function<bool(const QUrl&)> isAllowed;
    QString refusal;
    // The request of one address (timeouts, cache policy, headers).
    std::function<URLRequest(const QUrl&)> makeRequest;
    int maxRedirects = 10;
    QString tooManyRedirects = QStringLiteral("Too many redirects.");
    // Called before each address is asked (the first included), e.g. to empty a download file.
    std::function<void()> beforeEachRequest;
    std::function<bool()> isCancelled;
    CurlTransfer::BodySink sink;
};
CurlTransfer::Result getFollowingRedirects(const QUrl& url, const RedirectingGet& how);

}  // namespace qsw
