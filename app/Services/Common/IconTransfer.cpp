/*
 * Performs the icon service's GETs, following redirects itself so that each new address is checked
 * before it is requested. Artwork and lookup requests share one loop, boundedGet, and differ in
 * the address rule they pass in and in how they report failure: fetchArtwork turns a transport
 * error into an empty result, while the function from lookupFetch lets it through to its caller.
 * No state outlives a call.
 */
#include "app/Services/Common/IconTransfer.h"

#include <QElapsedTimer>
#include <functional>

#include "utils/CurlTransfer.h"
#include "utils/TransportError.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

bool isHTTPSOrLoopback(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host()));
}

struct Answer {
    qsw::HTTPURLResponse response;
    QByteArray body;
};

// One GET with its redirects, each hop checked by `acceptable`. Throws qsw::TransportError.
Answer boundedGet(const QUrl& url, const qsw::CancelToken& cancel, const IconTransfer::Limits& limits,
                  const std::function<bool(const QUrl&)>& acceptable) {
    QElapsedTimer elapsed;
    // Started once, before the first hop, so totalSeconds covers the whole chain: if the first hop
    // takes 20 of 30 seconds, all later ones share the remaining 10.
    elapsed.start();
    // Remembers why `stop` ended the transfer, so the handler below can tell a timeout from a
    // cancel.
    bool pastDeadline = false;
    const auto stop = [&] {
        pastDeadline = elapsed.elapsed() > static_cast<qint64>(limits.totalSeconds * 1000);
        return cancel.isCancelled() || pastDeadline;
    };
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        if (!acceptable(current))
            throw qsw::TransportError(qsw::TransportError::unsupportedProtocol,
                                      QStringLiteral("The address is not one the icon service fetches."));
        qsw::URLRequest request(current, qsw::URLRequest::CachePolicy::reloadIgnoringLocalCacheData,
                                limits.idleSeconds);
        // Fresh for each hop, so a redirect's own body neither counts towards the cap of the next
        // answer nor ends up in it.
        Answer answer;
        bool tooLarge = false;
        qsw::CurlTransfer::Result result;
        try {
            result = qsw::CurlTransfer::perform(request, stop, [&](const char* data, qsizetype size) {
                // Checked before appending, so the body never grows past the cap. With a cap of
                // 5242880 bytes and 5242000 held, a chunk of 880 still fits and one of 1000 is
                // refused.
                if (answer.body.size() + size > limits.maximumBytes) {
                    tooLarge = true;
                    return false;
                }
                answer.body.append(data, size);
                return true;
            });
        } catch (const qsw::TransportError& error) {
            // A refused chunk and a stopped transfer both surface as an exception from perform;
            // the flags replace it with the actual cause. Anything else, a plain cancel included,
            // is passed on unchanged.
            if (tooLarge)
                throw qsw::TransportError(
                    qsw::TransportError::cancelled,
                    QStringLiteral("The answer is larger than the icon service accepts."));
            if (pastDeadline)
                throw qsw::TransportError(qsw::TransportError::timedOut,
                                          QStringLiteral("The transfer took too long."));
            throw;
        }
        answer.response = result.response;
        const int status = result.response.statusCode();
        const auto location = result.response.value(QStringLiteral("Location"));
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        // A redirect status without a usable Location is returned as the final answer, and the
        // caller judges it by its status.
        if (!redirect || !location || location->isEmpty()) return answer;
        // `hop` counts from 0, so a limit of 5 allows six requests: five redirects are followed
        // and a sixth throws.
        if (hop == limits.maximumRedirects)
            throw qsw::TransportError(qsw::TransportError::tooManyRedirects,
                                      QStringLiteral("Too many redirects."));
        // Location may be relative, so it is resolved against the address that sent it, not
        // against the first one.
        current = current.resolved(QUrl(*location));
    }
}

}  // namespace

bool IconTransfer::isAcceptableArtwork(const QUrl& url) {
    if (!isHTTPSOrLoopback(url)) return false;
    if (url.scheme().toLower() == QLatin1String("https")) return true;
    // Plain http only where the lookup itself runs against a local stand-in (tests and demos).
    const QUrl lookup = AppStoreEndpoint::lookupBaseURL();
    return lookup.scheme() == QLatin1String("http") && qsw::isLoopbackHost(lookup.host());
}

std::optional<IconTransfer::Response> IconTransfer::fetchArtwork(const QUrl& url,
                                                                 const qsw::CancelToken& cancel,
                                                                 const Limits& limits) {
    try {
        Answer answer = boundedGet(url, cancel, limits, &IconTransfer::isAcceptableArtwork);
        return Response{answer.response.statusCode(), std::move(answer.body)};
    } catch (const qsw::TransportError&) {
        return std::nullopt;
    }
}

AppStoreEndpoint::Fetch IconTransfer::lookupFetch(const qsw::CancelToken& cancel) {
    // The returned function holds its own copy of the token because it is called after lookupFetch
    // has returned.
    return [cancel](const QUrl& url) {
        // The lookup endpoint's address was checked when its base was resolved; redirects keep to
        // https (or a loopback stand-in).
        Answer answer = boundedGet(url, cancel, Limits(), isHTTPSOrLoopback);
        return std::make_pair(std::move(answer.body), answer.response);
    };
}

}  // namespace orv
