#pragma once
// One HTTP GET that the calling thread waits for, with every outcome folded into five cases so each
// caller words its own failure messages without looking at transport errors. The MCP server's
// network tools fetch through it: the public App Store client and the screenshot image download.
//
// Only https is fetched, for the request and for every redirect (followed here, at most ten). A URL
// of any other scheme (file, plain http, ...) is never read: it answers `failed` with
// unsupportedURL. The public App Store client alone may allow plain http to a loopback host, for
// the local stand-in its base URL override names.
//
// The request's idle limit is 15 s and the caller waits at most 16 s in all; a transfer still
// running then is cancelled and the answer is `timedOut`. Never throws, never logs. Blocks the
// calling thread; calls from several threads are independent.
#include <QByteArray>
#include <QSet>
#include <QUrl>

namespace orv {

class BlockingGet {
public:
    BlockingGet() = delete;

    struct Result {
        enum class Kind {
            ok,           // a 2xx answer; `body` holds it (possibly empty)
            status,       // an HTTP answer outside 200...299; `code` holds the status
            failed,       // the transfer failed; `code` holds the URL-loading error code
            timedOut,     // no answer within the time limit
            unreachable,  // the machine looks offline
        };
        Kind kind = Kind::unreachable;
        int code = 0;
        QByteArray body;

        static Result ok(QByteArray body) { return {Kind::ok, 0, std::move(body)}; }
        static Result httpStatus(int code) { return {Kind::status, code, {}}; }
        static Result failed(int code) { return {Kind::failed, code, {}}; }
        static Result timedOut() { return {Kind::timedOut, 0, {}}; }
        static Result unreachable() { return {Kind::unreachable, 0, {}}; }
        bool operator==(const Result&) const = default;
    };

    // URL-loading error codes, carried and printed as their signed values.
    enum URLErrorCode {
        unknown = -1,
        cancelled = -999,
        badURL = -1000,
        timedOutCode = -1001,
        unsupportedURL = -1002,
        cannotFindHost = -1003,
        cannotConnectToHost = -1004,
        networkConnectionLost = -1005,
        dnsLookupFailed = -1006,
        httpTooManyRedirects = -1007,
        notConnectedToInternet = -1009,
        zeroByteResource = -1014,
        dataLengthExceedsMaximum = -1103,
        internationalRoamingOff = -1018,
        dataNotAllowed = -1020,
        secureConnectionFailed = -1200,
    };

    enum class Schemes { httpsOnly, httpsOrLoopbackHTTP };

    struct Limits {
        double requestIdleSeconds = 15.0;
        double waitSeconds = 16.0;
        // The answer's body as decoded; a larger one fails with dataLengthExceedsMaximum.
        qint64 maxBodyBytes = qint64(32) * 1024 * 1024;
    };

    // `ignoringLocalCache` asks for an answer from the origin; the HTTP layer keeps no cache of its
    // own, so both values fetch afresh.
    static Result get(const QUrl& url, bool ignoringLocalCache, Schemes schemes = Schemes::httpsOnly);
    static Result get(const QUrl& url, bool ignoringLocalCache, Schemes schemes, Limits limits);

    // The codes that mean "this machine looks offline": the answer is `unreachable`.
    static const QSet<int>& offlineCodes();
    // The URL-loading error code of a libcurl result code.
    static int urlErrorCode(int curlCode);
    static bool isFetchable(const QUrl& url, Schemes schemes);
};

}  // namespace orv
