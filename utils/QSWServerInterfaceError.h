#pragma once
// The HTTP client's own error (a request that could not be built, a client set up wrongly) and the
// maker of the HTTP error (HTTPError, in the fixed domain "QSWServerInterfacHTTPErrorDomain", whose
// code is the HTTP status). All three programs share that domain text, so it never changes.
#include <QVariantMap>
#include <optional>

#include "utils/DomainError.h"
#include "utils/HTTPError.h"

namespace qsw {

class QSWServerInterfaceError : public DomainError {
public:
    static constexpr const char* errorDomain = "QSWServerInterfaceError";
    static constexpr const char* httpErrorDomain = HTTPError::errorDomain;
    static constexpr const char* responseKey = HTTPError::responseKey;

    enum class Codes {
        unknown = 0,
        invalidConfiguration = 1,
    };
    static std::optional<Codes> codeFromRawValue(int rawValue);
    static QString description(Codes code);

    // Domain "QSWServerInterfaceError", the code's number and its description.
    explicit QSWServerInterfaceError(Codes code);
    QSWServerInterfaceError(QString domain, int code, QVariantMap userInfo);

    // Equal to another QSWServerInterfaceError with the same code and domain; the user info is not
    // compared, and a plain DomainError is never equal.
    bool isEqual(const DomainError& other) const override;

    // The error every status of 300 or more becomes: code = status, description "HTTP status <n>",
    // and `response` as HTTPError::response() when given.
    static HTTPError httpError(int statusCode, const std::optional<QVariantMap>& response = std::nullopt);
};

}  // namespace qsw
