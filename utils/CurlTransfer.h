#pragma once
// One HTTP exchange over libcurl, run to its end on the calling thread: one easy handle, no
// redirect following (the caller decides about redirects), the request's encodedURL() sent as it is
// (no dot segments resolved), http and https only, compressed
// answers accepted and decoded. The request's timeoutInterval is an idle limit: the transfer
// fails when no byte has moved either way for that long. Its deadlineInterval, when set, limits the
// whole exchange however steadily bytes trickle in. Its maxBodyBytes, when set, limits the body as
// decoded: the transfer stops at the first byte past it (an announced length past it stops it
// before the body), so a small compressed answer cannot inflate without bound in memory or on disk.
// `isCancelled` is polled while the transfer runs (ten times a second when idle, more often while
// data moves) and may be called from the calling thread only.
#include <QByteArray>
#include <functional>

#include "utils/HTTPURLResponse.h"
#include "utils/URLRequest.h"

namespace qsw {

class CurlTransfer {
public:
    struct Result {
        HTTPURLResponse response;
        QByteArray body;
    };

    // Takes the body's bytes as they arrive instead of keeping them (a download to a file);
    // answering false stops the transfer with CURLE_WRITE_ERROR.
    using BodySink = std::function<bool(const char* data, qsizetype size)>;

    // Blocks until the answer is complete. Throws TransportError on a failure below HTTP, when
    // `isCancelled` answers true, when the idle limit or the deadline passes (timedOut) or the body
    // passes its size limit (tooLarge); any HTTP status is a result.
    // With `sink`, the result's body stays empty.
    static Result perform(const URLRequest& request, const std::function<bool()>& isCancelled = {},
                          const BodySink& sink = {});
};

}  // namespace qsw
