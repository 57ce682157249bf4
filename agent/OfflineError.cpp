#include "agent/OfflineError.h"

#include <curl/curl.h>

#include <utility>

#include "utils/TransportError.h"

namespace orv {

namespace {

// libcurl's codes for "no usable network". Timeouts (28), TLS failures (35, 60) and refused
// redirects are deliberately absent: the network is there, the exchange failed.
constexpr std::pair<int, OfflineError::Kind> kOfflineTransportCodes[] = {
    {CURLE_COULDNT_RESOLVE_PROXY, OfflineError::Kind::dnsLookupFailed},
    {CURLE_COULDNT_RESOLVE_HOST, OfflineError::Kind::cannotFindHost},
    {CURLE_COULDNT_CONNECT, OfflineError::Kind::cannotConnectToHost},
    {CURLE_INTERFACE_FAILED, OfflineError::Kind::notConnectedToInternet},
    {CURLE_GOT_NOTHING, OfflineError::Kind::networkConnectionLost},
    {CURLE_SEND_ERROR, OfflineError::Kind::networkConnectionLost},
    {CURLE_RECV_ERROR, OfflineError::Kind::networkConnectionLost},
};

// Nested causes are a chain that cannot loop, but a bound keeps a pathological chain cheap.
constexpr int kMaxCauseDepth = 32;

bool isOfflineCause(const std::exception& error, int depth) {
    if (const auto* transport = dynamic_cast<const qsw::TransportError*>(&error))
        if (OfflineError::kindOfTransportCode(transport->code())) return true;
    if (depth >= kMaxCauseDepth) return false;
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        return isOfflineCause(cause, depth + 1);
    } catch (...) {
        return false;
    }
    return false;
}

}  // namespace

std::optional<OfflineError::Kind> OfflineError::kindOfTransportCode(int curlCode) {
    for (const auto& [code, kind] : kOfflineTransportCodes)
        if (code == curlCode) return kind;
    return std::nullopt;
}

bool OfflineError::isOfflineError(const std::exception& error) {
    return isOfflineCause(error, 0);
}

bool OfflineError::isOfflineError(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return isOfflineError(e);
    } catch (...) {
        return false;
    }
}

}  // namespace orv
