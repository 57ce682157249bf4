#pragma once
// The log categories of the HTTP client (also QSWServerInterface::LogOption). A line of category c
// is written when the client's log options hold `all` or c.
#include <QList>

namespace qsw {

enum class QSWServerInterfaceLogOption {
    endpoint,      // request and response lines
    responseBody,  // request and response bodies
    header,        // request headers (credential and cookie values are always masked)
    error,         // failures
    all,           // every category
    any,           // no line uses it: holding it logs nothing more
};

using QSWServerInterfaceLogOptions = QList<QSWServerInterfaceLogOption>;

}  // namespace qsw
