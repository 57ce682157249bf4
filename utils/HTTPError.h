#pragma once
// Reading the HTTP status back from any error. Every caller that tells statuses apart (401, 404,
// 409, 429, ...) uses these rather than looking at domains itself.
#include <exception>
#include <optional>

namespace qsw {

// The error's code when it is a DomainError in the domain "QSWServerInterfacHTTPErrorDomain"
// (compared exactly); absent for every other error.
std::optional<int> httpStatusCode(const std::exception& error);
std::optional<int> httpStatusCode(const std::exception_ptr& error);

// Whether the error is in the HTTP error domain.
bool isHTTPError(const std::exception& error);
bool isHTTPError(const std::exception_ptr& error);

}  // namespace qsw
