#pragma once
// Where the public App Store services are reached, and the one transport the outside readers of
// this folder use. Each base URL is a constant here; ORVENNA_APPSTORE_BASE_URL replaces both for
// tests and local stand-ins (https, or plain http only to a loopback host; anything else is ignored
// with a log line).
//
// The transport is a blocking GET for a worker thread (qsw::data: https only, redirects followed only
// while they stay https or loopback http); readers take it as a parameter so tests can count calls.
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

#include "utils/CancelToken.h"
#include "utils/HTTPURLResponse.h"

namespace orv {

class AppStoreEndpoint {
public:
    AppStoreEndpoint() = delete;

    // One GET: the body and the response, whatever the status. Throws qsw::TransportError.
    using Fetch = std::function<std::pair<QByteArray, qsw::HTTPURLResponse>(const QUrl&)>;

    static constexpr const char* overrideVariable = "ORVENNA_APPSTORE_BASE_URL";

    // The public lookup endpoint's base ("/lookup" is appended).
    static QUrl lookupBaseURL();
    // The public web catalogue's base ("/api/apps/v1/catalog/..." is appended).
    static QUrl catalogueBaseURL();

    // qsw::data, ended (qsw::TransportError, cancelled) once `cancel` is cancelled.
    static Fetch defaultFetch(const qsw::CancelToken& cancel = {});
};

}  // namespace orv
