#pragma once
// Whether a failure means "this computer has no usable network" — the failures worth retrying the
// moment the network comes back, as opposed to refusals, bad answers, timeouts and TLS failures,
// which a new attempt on the same network would only repeat. The refresh and the history requests
// ask it; the network recovery retries what it said yes to.
//
// The transfer layer reports libcurl's result codes (qsw::TransportError); one table maps those to
// the offline kinds below. An error wrapped with std::throw_with_nested is looked through, cause by
// cause. Pure; any thread.
#include <exception>
#include <optional>

namespace orv {

class OfflineError {
public:
    OfflineError() = delete;

    // The no-connection kinds the agent retries after reconnecting.
    enum class Kind {
        notConnectedToInternet,
        networkConnectionLost,
        cannotFindHost,
        cannotConnectToHost,
        dnsLookupFailed,
    };

    // The offline kind of a libcurl result code; none for every code that is not a lack of network.
    static std::optional<Kind> kindOfTransportCode(int curlCode);
    static bool isOfflineError(const std::exception_ptr& error);
    static bool isOfflineError(const std::exception& error);
};

}  // namespace orv
