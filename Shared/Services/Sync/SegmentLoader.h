#pragma once
// Downloads one report segment into a file, streaming (memory stays one curl buffer whatever the
// segment's size). The segment addresses come from App Store Connect's answers, so the loader sends
// nothing of ours with them: a plain GET without the bearer token, without cookies, redirects
// followed by our own code, each hop https only (plain http only to a loopback host, and only while
// ORVENNA_ASC_BASE_URL's test override points the client at one).
//
// An interface so that tests and the engine can swap the transport; the real one is curl. Calls are
// blocking, for the sync engine's worker thread; an instance holds no state between calls.
#include <QString>
#include <QUrl>

#include "utils/CancelToken.h"

namespace orv {

class SegmentLoader {
public:
    virtual ~SegmentLoader() = default;

    // Writes the answer's body into the already open descriptor `fd` (from its current offset) and
    // returns the final HTTP status. A failure below HTTP, a refused address or redirect, an idle
    // transfer and a cancel throw qsw::TransportError; any HTTP status is a result.
    virtual int download(const QUrl& url, int fd, const qsw::CancelToken& cancel) = 0;

    // Whether a segment or redirect address may be fetched (see above).
    static bool isAllowed(const QUrl& url);
};

class CurlSegmentLoader : public SegmentLoader {
public:
    // What one segment download may take. A segment is a compressed piece of one day's report: far
    // below the size limit, and done long before the deadline even on a slow line. Past either
    // the download fails with qsw::TransportError (tooLarge or timedOut), the file holding at most
    // the limit.
    struct Limits {
        // A transfer with no byte moving for that long fails.
        double idleSeconds = 60;
        // The whole download, each redirect hop afresh.
        double deadlineSeconds = 30 * 60;
        // The body as decoded.
        qint64 maxBytes = qint64(512) * 1024 * 1024;
    };

    explicit CurlSegmentLoader(double idleSeconds = 60) { m_limits.idleSeconds = idleSeconds; }
    explicit CurlSegmentLoader(Limits limits) : m_limits(limits) {}
    int download(const QUrl& url, int fd, const qsw::CancelToken& cancel) override;

    static constexpr int maxRedirects = 10;

private:
    Limits m_limits;
};

}  // namespace orv
