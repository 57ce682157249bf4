#pragma once
// The error every HTTP answer with a status of 300 or more becomes, and reading the status back from
// any error. Callers that tell statuses apart (401, 404, 409, 429, ...) catch HTTPError and read
// statusCode() and response(), or use httpStatusCode() on an error of unknown type.
#include <QVariantMap>
#include <exception>
#include <optional>

#include "utils/DomainError.h"

namespace qsw {

class HTTPError : public DomainError {
public:
    // Spelt "Interfac" on purpose: programs and stored errors compare this exact text.
    static constexpr const char* errorDomain = "QSWServerInterfacHTTPErrorDomain";
    // The user-info key that also holds the parsed error body, for readers of the user info.
    static constexpr const char* responseKey = "response";

    // Code = status, description "HTTP status <n>", and `response` kept when given.
    explicit HTTPError(int statusCode, std::optional<QVariantMap> response = std::nullopt);

    int statusCode() const { return code(); }
    // The answer's body as the client parsed it (see QSWServerInterface), when there was one.
    const std::optional<QVariantMap>& response() const { return m_response; }

private:
    std::optional<QVariantMap> m_response;
};

// The status when the error is an HTTPError, or another DomainError in the domain
// "QSWServerInterfacHTTPErrorDomain" (compared exactly); absent for every other error.
std::optional<int> httpStatusCode(const std::exception& error);
std::optional<int> httpStatusCode(const std::exception_ptr& error);

// Whether the error is in the HTTP error domain.
bool isHTTPError(const std::exception& error);
bool isHTTPError(const std::exception_ptr& error);

}  // namespace qsw
