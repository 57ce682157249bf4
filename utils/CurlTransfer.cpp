#include "utils/CurlTransfer.h"

#include <curl/curl.h>

#include <QElapsedTimer>
#include <memory>

#include "utils/CurlLibrary.h"
#include "utils/TransportError.h"

namespace qsw {

namespace {

// The library, opened by the first transfer (which runs CurlLibrary::get() before any of these).
const CurlLibrary& lib() {
    return CurlLibrary::get();
}

// How often a transfer that waits on the network looks at its cancel flag: a stop of the program
// ends its requests within this, not only when curl's own progress call comes (once a second).
constexpr int kCancelPollMs = 100;

struct EasyDeleter {
    void operator()(CURL* handle) const { lib().easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { lib().multi_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { lib().slist_free_all(list); }
};

struct TransferState {
    QByteArray body;
    CurlTransfer::BodySink sink;
    QList<QPair<QString, QString>> headers;
    std::function<bool()> isCancelled;
    qint64 idleLimitMs = 0;   // 0: no limit
    qint64 maxBodyBytes = 0;  // 0: no limit
    qint64 received = 0;      // decoded body bytes so far
    bool tooLarge = false;
    QElapsedTimer sinceActivity;
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    bool cancelled = false;
    bool idledOut = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    state->sinceActivity.restart();
    state->received += qint64(size * count);
    if (state->maxBodyBytes > 0 && state->received > state->maxBodyBytes) {
        state->tooLarge = true;
        return 0;
    }
    if (state->sink) return state->sink(data, qsizetype(size * count)) ? size * count : 0;
    state->body.append(data, qsizetype(size * count));
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<TransferState*>(user);
    const size_t length = size * count;
    state->sinceActivity.restart();
    const QByteArray line = QByteArray(data, qsizetype(length)).trimmed();
    // A new status line starts a new head (after "100 Continue", for instance): only the last counts.
    if (line.startsWith("HTTP/")) {
        state->headers.clear();
        return length;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) {
        state->headers.append({QString::fromLatin1(line.left(colon).trimmed()),
                               QString::fromUtf8(line.mid(colon + 1).trimmed())});
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* state = static_cast<TransferState*>(user);
    if (state->isCancelled && state->isCancelled()) {
        state->cancelled = true;
        return 1;
    }
    if (downloaded != state->lastDown || uploaded != state->lastUp) {
        state->lastDown = downloaded;
        state->lastUp = uploaded;
        state->sinceActivity.restart();
    } else if (state->idleLimitMs > 0 && state->sinceActivity.elapsed() > state->idleLimitMs) {
        state->idledOut = true;
        return 1;
    }
    return 0;
}

// curl_easy_perform, with the cancel flag looked at every kCancelPollMs while nothing happens.
CURLcode performWatchingCancel(CURL* curl, TransferState& state) {
    std::unique_ptr<CURLM, MultiDeleter> multi(lib().multi_init());
    if (!multi || lib().multi_add_handle(multi.get(), curl) != CURLM_OK) return lib().easy_perform(curl);
    CURLcode code = CURLE_OK;
    for (;;) {
        int running = 0;
        if (lib().multi_perform(multi.get(), &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = lib().multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE) code = message->data.result;
            break;
        }
        if (state.isCancelled && state.isCancelled()) {
            state.cancelled = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (lib().multi_poll(multi.get(), nullptr, 0, kCancelPollMs, nullptr) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
    }
    lib().multi_remove_handle(multi.get(), curl);
    return code;
}

}  // namespace

CurlTransfer::Result CurlTransfer::perform(const URLRequest& request,
                                           const std::function<bool()>& isCancelled, const BodySink& sink) {
    const QUrl url = request.url().parsed();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        throw TransportError(TransportError::unsupportedProtocol, QStringLiteral("Unsupported URL."));
    }
    if (isCancelled && isCancelled()) {
        throw TransportError(TransportError::cancelled, QStringLiteral("The request was cancelled."));
    }
    std::unique_ptr<CURL, EasyDeleter> handle(CurlLibrary::get().easy_init());
    if (!handle) throw TransportError(CURLE_FAILED_INIT, QStringLiteral("The HTTP engine could not start."));
    CURL* curl = handle.get();

    TransferState state;
    state.isCancelled = isCancelled;
    state.sink = sink;
    const double idleSeconds = request.timeoutInterval();
    state.idleLimitMs = idleSeconds > 0 ? qMax<qint64>(1, qint64(idleSeconds * 1000.0)) : 0;
    state.maxBodyBytes = qMax<qint64>(0, request.maxBodyBytes());
    const double deadlineSeconds = request.deadlineInterval();
    const qint64 deadlineMs = deadlineSeconds > 0 ? qMax<qint64>(1, qint64(deadlineSeconds * 1000.0)) : 0;
    state.sinceActivity.start();
    QElapsedTimer sinceStart;
    sinceStart.start();

    char errorBuffer[CURL_ERROR_SIZE] = {0};
    const QByteArray urlText = request.encodedURL();
    const QByteArray method = request.httpMethod().toUtf8();
    lib().easy_setopt(curl, CURLOPT_URL, urlText.constData());
    lib().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    lib().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // The path goes out exactly as built: curl would otherwise resolve "." and ".." segments.
    lib().easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    lib().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    lib().easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    lib().easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    lib().easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    lib().easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    lib().easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    lib().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib().easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    if (state.idleLimitMs > 0) lib().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(state.idleLimitMs));
    if (deadlineMs > 0) lib().easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(deadlineMs));
    // An announced length past the limit ends the transfer before the body; the count in onBody
    // covers answers without one and compressed ones.
    if (state.maxBodyBytes > 0)
        lib().easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(state.maxBodyBytes));

    const std::optional<QByteArray>& body = request.httpBody();
    if (body) {
        lib().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body->size()));
        lib().easy_setopt(curl, CURLOPT_POSTFIELDS, body->constData());
        if (method != "POST") lib().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    } else if (method == "GET") {
        lib().easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (method == "POST") {
        lib().easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(0));
        lib().easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    } else {
        lib().easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    }

    curl_slist* rawList = nullptr;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        // "Name;" is curl's way of sending a header with an empty value.
        const QByteArray line = value.isEmpty() ? name.toUtf8() + ';' : name.toUtf8() + ": " + value.toUtf8();
        rawList = lib().slist_append(rawList, line.constData());
    }
    // curl would otherwise add headers of its own that the request did not ask for.
    if (!request.value(QStringLiteral("Expect"))) rawList = lib().slist_append(rawList, "Expect:");
    if (!request.value(QStringLiteral("Content-Type")))
        rawList = lib().slist_append(rawList, "Content-Type:");
    std::unique_ptr<curl_slist, ListDeleter> headerList(rawList);
    lib().easy_setopt(curl, CURLOPT_HTTPHEADER, headerList.get());

    const CURLcode code = performWatchingCancel(curl, state);
    if (state.cancelled)
        throw TransportError(TransportError::cancelled, QStringLiteral("The request was cancelled."));
    if (state.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
        throw TransportError(TransportError::tooLarge,
                             QStringLiteral("The answer was larger than %1.")
                                 .arg(TransportError::sizeText(state.maxBodyBytes)));
    }
    // curl reports both of its limits the same way: once connected only the deadline is left, and
    // before that the connect limit (the idle limit) fires first unless the deadline is shorter.
    // curl's clock may end the transfer a millisecond before ours reads the deadline.
    curl_off_t connectMicros = 0;
    lib().easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectMicros);
    const bool connected = connectMicros > 0;
    if (!state.idledOut && code == CURLE_OPERATION_TIMEDOUT && deadlineMs > 0 &&
        (connected || state.idleLimitMs == 0 || deadlineMs <= state.idleLimitMs ||
         sinceStart.elapsed() >= deadlineMs)) {
        throw TransportError(TransportError::timedOut,
                             QStringLiteral("The request took longer than its limit of %1 seconds.")
                                 .arg(QString::number(deadlineSeconds, 'g', 6)));
    }
    if (state.idledOut || code == CURLE_OPERATION_TIMEDOUT) {
        throw TransportError(TransportError::timedOut, QStringLiteral("The request timed out."));
    }
    if (code != CURLE_OK) {
        throw TransportError(code, QString::fromUtf8(lib().easy_strerror(code)),
                             QString::fromUtf8(errorBuffer));
    }
    long status = 0;
    lib().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return Result{HTTPURLResponse(url, int(status), std::move(state.headers)), std::move(state.body)};
}

}  // namespace qsw
