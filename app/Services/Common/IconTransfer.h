#pragma once
// The icon service's two kinds of GET, both bounded: the public App Store lookup and the download of
// the artwork it names. An artwork address comes from the lookup's answer, so it is outside input:
// only https is fetched (plain http only to a loopback host, and only while the lookup itself is
// pointed at a loopback stand-in), redirects are followed only while they keep to that rule. Every
// transfer has a body cap (5 MB), an idle limit and a deadline, and stops at once when its cancel
// token is set, so the service's owner never waits long for a transfer at shutdown.
//
// Blocking; for a worker thread. Stateless.
#include <QByteArray>
#include <QUrl>
#include <optional>

#include "Services/AppStore/AppStoreEndpoint.h"
#include "utils/CancelToken.h"
#include "utils/HTTPURLResponse.h"

namespace orv {

class IconTransfer {
public:
    IconTransfer() = delete;

    struct Limits {
        qsizetype maximumBytes = 5 * 1024 * 1024;
        double idleSeconds = 15;
        double totalSeconds = 30;
        int maximumRedirects = 5;
    };

    struct Response {
        int status = 0;
        QByteArray body;
    };

    // Whether an artwork address may be fetched (see above).
    static bool isAcceptableArtwork(const QUrl& url);

    // The artwork's final answer; nothing when the address (or a redirect's) is not acceptable, the
    // body passes the cap, the deadline passes, the transfer fails or `cancel` is set.
    static std::optional<Response> fetchArtwork(const QUrl& url, const qsw::CancelToken& cancel,
                                                const Limits& limits);
    static std::optional<Response> fetchArtwork(const QUrl& url, const qsw::CancelToken& cancel) {
        return fetchArtwork(url, cancel, Limits());
    }

    // The lookup's GET for AppIconLookup: the address is the lookup endpoint's (https, or the
    // loopback stand-in of its override). Throws qsw::TransportError on any failure below HTTP, a
    // body over the cap or a cancel; every HTTP status is an answer.
    static AppStoreEndpoint::Fetch lookupFetch(const qsw::CancelToken& cancel);
};

}  // namespace orv
