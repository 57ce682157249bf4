#include "utils/HTTPError.h"

#include "utils/DomainError.h"
#include "utils/QSWServerInterfaceError.h"

namespace qsw {

std::optional<int> httpStatusCode(const std::exception& error) {
    const auto* domainError = dynamic_cast<const DomainError*>(&error);
    if (!domainError || domainError->domain() != QLatin1String(QSWServerInterfaceError::httpErrorDomain)) {
        return std::nullopt;
    }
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
