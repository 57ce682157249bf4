/*
 * Streams one segment over plain GETs into a descriptor the caller has opened, and returns the
 * final HTTP status. download hands getFollowingRedirects a set of callbacks: isAllowed judges
 * addresses, makeRequest applies the limits, rewind empties the file before each request and
 * writeAll stores the body. A failed write is remembered in a local flag and thrown once the
 * transfer has returned.
 */
#include "Services/Sync/SegmentLoader.h"

#include <unistd.h>

#include <cerrno>

#include "Services/ASC/ASCServerInterface.h"
#include "utils/CurlTransfer.h"
#include "utils/TransportError.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

constexpr int kWriteError = 23;  // CURLE_WRITE_ERROR

// The variable being set is not enough: the resulting base must itself be plain http on a loopback
// host, so an https override leaves http segments refused.
bool isTestOverrideOnLoopback() {
    if (!qEnvironmentVariableIsSet("ORVENNA_ASC_BASE_URL")) return false;
    const QUrl base = ASCServerInterface::apiBaseURL();
    return base.scheme() == QLatin1String("http") && qsw::isLoopbackHost(base.host());
}

// ftruncate does not move the offset, so without the lseek the next body would start behind a gap
// of zero bytes.
void rewind(int fd) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw qsw::TransportError(kWriteError, QStringLiteral("The download file could not be reset."));
}

// write may take fewer bytes than offered: if 4 of 10 are written, the loop goes on with the last
// 6.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size_t(size));
        if (wrote < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += wrote;
        size -= wrote;
    }
    return true;
}

}  // namespace

bool SegmentLoader::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host()) && isTestOverrideOnLoopback();
}

int CurlSegmentLoader::download(const QUrl& start, int fd, const qsw::CancelToken& cancel) {
    bool writeFailed = false;
    qsw::RedirectingGet how;
    how.isAllowed = isAllowed;
    how.refusal = QStringLiteral("Segment addresses must be https.");
    how.maxRedirects = maxRedirects;
    how.tooManyRedirects = QStringLiteral("The segment address redirected too often.");
    how.makeRequest = [this](const QUrl& url) {
        qsw::URLRequest request(url);
        request.setHTTPMethod(QStringLiteral("GET"));
        request.setTimeoutInterval(m_limits.idleSeconds);
        request.setDeadlineInterval(m_limits.deadlineSeconds);
        request.setMaxBodyBytes(m_limits.maxBytes);
        return request;
    };
    // Only the final answer's body stays in the file.
    how.beforeEachRequest = [fd] { rewind(fd); };
    how.isCancelled = [&cancel] { return cancel.isCancelled(); };
    // The inner assignment keeps the failure for the check after the transfer, while the sink
    // returns false.
    how.sink = [&](const char* data, qsizetype size) { return !(writeFailed = !writeAll(fd, data, size)); };
    const auto result = qsw::getFollowingRedirects(start, how);
    if (writeFailed)
        throw qsw::TransportError(kWriteError, QStringLiteral("The download could not be stored."));
    return result.response.statusCode();
}

}  // namespace orv
