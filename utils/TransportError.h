#pragma once
// A failure below HTTP: no connection, a TLS failure, no data for longer than the idle limit, a
// transfer past its deadline or its size limit, a cancelled transfer, a refused redirect. The code is
// libcurl's result code (CURLcode); the causes the client detects itself reuse the nearest curl code so that
// one number space covers all. The detail (detail(), also under "detail" in the user info) is curl's own
// message; it names hosts at most, never credentials.
#include <QString>

#include "utils/DomainError.h"

namespace qsw {

class TransportError : public DomainError {
public:
    static constexpr const char* errorDomain = "QSWTransportErrorDomain";
    // The user-info key holding curl's detailed message, when it gave one.
    static constexpr const char* detailKey = "detail";

    enum Code {
        unsupportedProtocol = 1,  // CURLE_UNSUPPORTED_PROTOCOL; also an https -> http redirect
        couldNotResolveHost = 6,  // CURLE_COULDNT_RESOLVE_HOST
        couldNotConnect = 7,      // CURLE_COULDNT_CONNECT
        timedOut = 28,            // CURLE_OPERATION_TIMEDOUT: the idle limit passed without data
        cancelled = 42,           // CURLE_ABORTED_BY_CALLBACK: the cancel token was set
        tooManyRedirects = 47,    // CURLE_TOO_MANY_REDIRECTS
        tooLarge = 63,            // CURLE_FILESIZE_EXCEEDED: the body passed the request's size limit
    };

    TransportError(int code, QString description, QString detail = {});

    bool isCancelled() const { return code() == cancelled; }
    // The idle limit or the request's deadline passed.
    bool isTimedOut() const { return code() == timedOut; }
    bool isTooLarge() const { return code() == tooLarge; }

    // "8 MB", "512 KB", "300 bytes": a size limit as error texts give it.
    static QString sizeText(qint64 bytes);
};

}  // namespace qsw
