#include "utils/HTTPError.h"

namespace qsw {

namespace {

QVariantMap makeInfo(int statusCode, const std::optional<QVariantMap>& response) {
    QVariantMap info{{QString::fromLatin1(DomainError::localizedDescriptionKey),
                      QStringLiteral("HTTP status %1").arg(statusCode)}};
    if (response) info.insert(QString::fromLatin1(HTTPError::responseKey), *response);
    return info;
}

}  // namespace

HTTPError::HTTPError(int statusCode, std::optional<QVariantMap> response)
    : DomainError(QString::fromLatin1(errorDomain), statusCode, makeInfo(statusCode, response)),
      m_response(std::move(response)) {}

std::optional<int> httpStatusCode(const std::exception& error) {
    if (const auto* http = dynamic_cast<const HTTPError*>(&error)) return http->statusCode();
    const auto* domainError = dynamic_cast<const DomainError*>(&error);
    if (!domainError || domainError->domain() != QLatin1String(HTTPError::errorDomain)) return std::nullopt;
    return domainError->code();
}

std::optional<int> httpStatusCode(const std::exception_ptr& error) {
    if (!error) return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return httpStatusCode(e);
    } catch (...) {
        return std::nullopt;
    }
}

bool isHTTPError(const std::exception& error) {
    return httpStatusCode(error).has_value();
}

bool isHTTPError(const std::exception_ptr& error) {
    return httpStatusCode(error).has_value();
}

}  // namespace qsw
