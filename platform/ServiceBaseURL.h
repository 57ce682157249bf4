#pragma once
// The base URL of an outside service: its constant, or the test override in an environment
// variable when that is an https URL or an http URL of a loopback host. Anything else is ignored
// with the log line "<prefix>: ignoring <variable>, only https or loopback http is accepted".
#include <QString>
#include <QUrl>

namespace orv {

class ServiceBaseURL {
public:
    ServiceBaseURL() = delete;

    // The accepted override without query or fragment; the path is left as given.
    static QUrl resolve(const QUrl& standard, const char* variable, const QString& logPrefix);
};

}  // namespace orv
