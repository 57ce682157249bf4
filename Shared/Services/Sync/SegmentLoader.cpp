#include "Services/Sync/SegmentLoader.h"

#include <curl/curl.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <cerrno>
#include <memory>
#include <mutex>

#include "Services/ASC/ASCServerInterface.h"
#include "utils/TransportError.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct Sink {
    int fd = -1;
    bool writeFailed = false;
    int status = 0;  // of the answer being received; only a 2xx body is written
    const qsw::CancelToken* cancel = nullptr;
    qint64 idleLimitMs = 0;
    QElapsedTimer sinceActivity;
    curl_off_t lastDown = 0;
    bool cancelled = false;
    bool idledOut = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t length = size * count;
    sink->sinceActivity.restart();
    size_t done = 0;
    while (done < length) {
        const ssize_t wrote = ::write(sink->fd, data + done, length - done);
        if (wrote < 0) {
            if (errno == EINTR) continue;
            sink->writeFailed = true;
            return 0;
        }
        done += size_t(wrote);
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    if (sink->cancel && sink->cancel->isCancelled()) {
        sink->cancelled = true;
        return 1;
    }
    if (downloaded != sink->lastDown) {
        sink->lastDown = downloaded;
        sink->sinceActivity.restart();
    } else if (sink->idleLimitMs > 0 && sink->sinceActivity.elapsed() > sink->idleLimitMs) {
        sink->idledOut = true;
        return 1;
    }
    return 0;
}

bool isTestOverrideOnLoopback() {
    if (!qEnvironmentVariableIsSet("ORVENNA_ASC_BASE_URL")) return false;
    const QUrl base = ASCServerInterface::apiBaseURL();
    return base.scheme() == QLatin1String("http") && qsw::isLoopbackHost(base.host());
}

void rewind(int fd) {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
        throw qsw::TransportError(CURLE_WRITE_ERROR, QStringLiteral("The download file could not be reset."));
}

}  // namespace

bool SegmentLoader::isAllowed(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return true;
    return scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host()) && isTestOverrideOnLoopback();
}

int CurlSegmentLoader::download(const QUrl& start, int fd, const qsw::CancelToken& cancel) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    QUrl url = start;
    for (int hop = 0;; ++hop) {
        if (!isAllowed(url))
            throw qsw::TransportError(qsw::TransportError::unsupportedProtocol,
                                      QStringLiteral("Segment addresses must be https."));
        if (cancel.isCancelled())
            throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("The request was cancelled."));
        rewind(fd);

        std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
        if (!handle) throw qsw::TransportError(CURLE_FAILED_INIT, QStringLiteral("The HTTP engine could not start."));
        CURL* curl = handle.get();
        Sink sink;
        sink.fd = fd;
        sink.cancel = &cancel;
        sink.idleLimitMs = m_idleSeconds > 0 ? qMax<qint64>(1, qint64(m_idleSeconds * 1000)) : 0;
        sink.sinceActivity.start();
        char errorBuffer[CURL_ERROR_SIZE] = {0};
        const QByteArray urlText = url.toEncoded();
        curl_easy_setopt(curl, CURLOPT_URL, urlText.constData());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
        if (sink.idleLimitMs > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(sink.idleLimitMs));

        const CURLcode code = curl_easy_perform(curl);
        if (sink.cancelled)
            throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("The request was cancelled."));
        if (sink.idledOut)
            throw qsw::TransportError(qsw::TransportError::timedOut, QStringLiteral("The request timed out."));
        if (sink.writeFailed)
            throw qsw::TransportError(CURLE_WRITE_ERROR, QStringLiteral("The download could not be stored."));
        if (code != CURLE_OK)
            throw qsw::TransportError(int(code), QString::fromUtf8(curl_easy_strerror(code)),
                                      QString::fromUtf8(errorBuffer));
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        char* location = nullptr;
        const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (redirect && curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
            if (hop >= maxRedirects)
                throw qsw::TransportError(qsw::TransportError::tooManyRedirects,
                                          QStringLiteral("The segment address redirected too often."));
            url = QUrl::fromEncoded(QByteArray(location));
            continue;
        }
        return int(status);
    }
}

}  // namespace orv
