#include "utils/QSWServerInterfaceError.h"

namespace qsw {

std::optional<QSWServerInterfaceError::Codes> QSWServerInterfaceError::codeFromRawValue(int rawValue) {
    switch (rawValue) {
        case 0:
            return Codes::unknown;
        case 1:
            return Codes::invalidConfiguration;
        default:
            return std::nullopt;
    }
}

QString QSWServerInterfaceError::description(Codes code) {
    switch (code) {
        case Codes::unknown:
            return QStringLiteral("Unknown");
        case Codes::invalidConfiguration:
            return QStringLiteral("Invalid Configuration");
    }
    return QStringLiteral("Unknown");
}

QSWServerInterfaceError::QSWServerInterfaceError(Codes code)
    : DomainError(QString::fromLatin1(errorDomain), static_cast<int>(code),
                  {{QString::fromLatin1(localizedDescriptionKey), description(code)}}) {}

QSWServerInterfaceError::QSWServerInterfaceError(QString domain, int code, QVariantMap userInfo)
    : DomainError(std::move(domain), code, std::move(userInfo)) {}

bool QSWServerInterfaceError::isEqual(const DomainError& other) const {
    return dynamic_cast<const QSWServerInterfaceError*>(&other) && other.code() == code() &&
           other.domain() == domain();
}

HTTPError QSWServerInterfaceError::httpError(int statusCode, const std::optional<QVariantMap>& response) {
    return HTTPError(statusCode, response);
}

}  // namespace qsw
