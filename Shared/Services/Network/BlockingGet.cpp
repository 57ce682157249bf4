/*
 * Performs one GET on the calling thread, following redirects, and reports each outcome as a
 * Result instead of throwing. The redirect helper receives isFetchable as its address filter and a
 * deadline as its cancel test. Transport errors are translated by urlErrorCode and then sorted
 * into timed out, unreachable or failed.
 */
#include "Services/Network/BlockingGet.h"

#include <QDeadlineTimer>

#include "utils/CurlTransfer.h"
#include "utils/TransportError.h"
#include "utils/URLHelpers.h"
#include "utils/URLRequest.h"

namespace orv {

namespace {

constexpr int kMaximumRedirects = 10;

}  // namespace

// Of these codes urlErrorCode produces only cannotFindHost. Curl code 6 therefore ends as
// unreachable, while a refused connection, code 7, ends as failed.
const QSet<int>& BlockingGet::offlineCodes() {
    static const QSet<int> codes = {notConnectedToInternet, cannotFindHost, dnsLookupFailed,
                                    internationalRoamingOff, dataNotAllowed};
    return codes;
}

int BlockingGet::urlErrorCode(int curlCode) {
    switch (curlCode) {
        case 1:
            return unsupportedURL;  // unsupported protocol, also a refused redirect
        case 3:
            return badURL;  // malformed URL
        case 5:             // proxy name not resolved
        case 6:
            return cannotFindHost;  // host name not resolved
        case 7:
            return cannotConnectToHost;  // connection refused
        case 28:
            return timedOutCode;
        case 42:
            return cancelled;
        case 47:
            return httpTooManyRedirects;
        case 63:
            return dataLengthExceedsMaximum;  // the body passed the size limit
        case 52:                              // empty reply
        case 55:                              // send error
        case 56:
            return networkConnectionLost;  // receive error
        case 35:
        case 51:
        case 53:
        case 54:
        case 58:
        case 59:
        case 60:
        case 64:
        case 66:
        case 77:
        case 80:
        case 82:
        case 83:
        case 90:
        case 91:
            return secureConnectionFailed;  // TLS handshake, certificates, pinning
        default:
            return unknown;
    }
}

// Plain http passes only when the caller chose httpsOrLoopbackHTTP and the host is a loopback one.
// An address without a host is refused under either scheme.
bool BlockingGet::isFetchable(const QUrl& url, Schemes schemes) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return schemes == Schemes::httpsOrLoopbackHTTP && scheme == QLatin1String("http") &&
           qsw::isLoopbackHost(url.host());
}

BlockingGet::Result BlockingGet::get(const QUrl& url, bool ignoringLocalCache, Schemes schemes) {
    return get(url, ignoringLocalCache, schemes, Limits());
}

BlockingGet::Result BlockingGet::get(const QUrl& url, bool ignoringLocalCache, Schemes schemes,
                                     Limits limits) {
    // This limit spans the whole call, redirects included, while requestIdleSeconds is given to
    // each request. A wait of 0.25 seconds becomes 250 ms; zero has expired at once.
    const QDeadlineTimer deadline(static_cast<qint64>(limits.waitSeconds * 1000.0));
    const auto policy = ignoringLocalCache ? qsw::URLRequest::CachePolicy::reloadIgnoringLocalCacheData
                                           : qsw::URLRequest::CachePolicy::useProtocolCachePolicy;
    qsw::RedirectingGet how;
    how.isAllowed = [schemes](const QUrl& address) { return isFetchable(address, schemes); };
    how.maxRedirects = kMaximumRedirects;
    how.makeRequest = [&](const QUrl& address) {
        qsw::URLRequest request(address, policy, limits.requestIdleSeconds);
        request.setMaxBodyBytes(limits.maxBodyBytes);
        return request;
    };
    // Capturing the deadline by reference is sound because the transfer ends before this function
    // returns.
    how.isCancelled = [&deadline] { return deadline.hasExpired(); };
    qsw::CurlTransfer::Result answer;
    try {
        answer = qsw::getFollowingRedirects(url, how);
    } catch (const qsw::TransportError& e) {
        // The deadline is tested before the code is translated, since a transfer stopped by
        // isCancelled would otherwise be reported as cancelled rather than timed out.
        if (deadline.hasExpired() || e.isTimedOut()) return Result::timedOut();
        const int code = urlErrorCode(e.code());
        if (offlineCodes().contains(code)) return Result::unreachable();
        return Result::failed(code);
    } catch (...) {
        return Result::failed(unknown);
    }
    const int status = answer.response.statusCode();
    // Any status outside 200 to 299 drops the body and returns only the number.
    if (status < 200 || status > 299) return Result::httpStatus(status);
    return Result::ok(std::move(answer.body));
}

}  // namespace orv
