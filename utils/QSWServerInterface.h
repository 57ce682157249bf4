#pragma once
// The package's HTTP client base. Every App Store Connect call goes through a subclass of it that
// supplies the base URL and the bearer token. One call builds one request from an endpoint path,
// a payload, extra headers, query pairs, options and a method (makeRequest), sends it over libcurl
// on a fresh handle (no connection or cookie state is shared between calls), follows redirects
// itself under the origin rules below, and turns the answer into a text-keyed map, the HTTP
// response and an error:
//   - a status below 300: the parsed body (or none) and the response;
//   - a status of 300 or more: the HTTP error of QSWServerInterfaceError::httpError, whose code is
//     the status and whose "response" entry is the parsed body (read it back with
//     qsw::httpStatusCode), together with the map and the response;
//   - a transport failure (no connection, idle limit passed, cancelled, refused redirect): a
//     TransportError, no map, no response;
//   - a request that could not be built: QSWServerInterfaceError code 0, "Unknown".
// The map is the body's JSON object; a JSON array comes under insertedArrayKey, a non-empty body
// that is not JSON comes as raw bytes under insertedDataKey, an empty body gives no map.
//
// Safe forms this client keeps whatever the caller passes: query names and values and form-body
// keys and values are percent-encoded (only RFC 3986 unreserved characters stay as they are), so
// "&", "=" or non-ASCII text in them is data, never structure; an identifier that becomes part of a
// path goes through pathSegment(). Redirects never downgrade https to http, and credentials
// (Authorization, Proxy-Authorization, Cookie) never follow a redirect to another origin. Log lines
// never show the values of those headers nor of Set-Cookie; body and header logging are off by
// default.
//
// Threads: requests are built on the caller's thread, and everything the exchange needs from the
// client (log options, replacements) is taken then. The blocking sendRequest runs the exchange on
// the caller's thread (use it from worker threads) and asks the redirect hook there; the one with a
// completion runs it on a pool of this client and returns at once, its completion called exactly
// once, later, never inline. Its exchange never calls into the client from the pool: a redirect
// decision (willPerformHTTPRedirection, and serverInterfaceAddAuthHeaders through it) is asked on
// the client's own thread, from its event loop, so that thread must run its loop for a redirected
// request to go on. The configuration fields are guarded by a mutex and may change while requests
// are in flight (the App Store Connect client sets the token before each call); a request reads
// the token when it is built and again if a same-origin redirect needs credentials. A completion
// that throws is logged and goes no further.
//
// Lifetime: destroying the client cancels its requests in flight and waits for them. Since no hook
// runs on a pool thread, a subclass needs nothing in its own destructor: one destroyed while its
// request is in flight is never called again.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThreadPool>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QWaitCondition>
#include <exception>
#include <functional>
#include <optional>

#include "utils/CancelToken.h"
#include "utils/HTTPURLResponse.h"
#include "utils/QSWServerInterfaceLogOption.h"
#include "utils/URLRequest.h"

namespace qsw {

class QSWServerInterface : public QObject {
    Q_OBJECT
public:
    enum class RequestOptions {
        nonMainCompletion,  // a boolean true: the completion runs on the worker thread
        formEncodeData,     // presence: the payload is sent form-encoded
        customBaseURL,      // a QUrl used instead of baseURL(); the endpoint is still appended
        overrideURL,        // a QUrl that is the whole request URL; the endpoint is not used
        skipAuthHeader,     // presence: no authorisation header is added
        none,               // placeholder; a call without options counts as {none: ""}
    };
    // A call's options; a value of the wrong kind (text where a URL is expected) is ignored.
    using RequestOptionMap = QMap<RequestOptions, QVariant>;
    static QString rawValue(RequestOptions option);
    static std::optional<RequestOptions> requestOptionFromRawValue(const QString& rawValue);

    // `delete` is a C++ keyword, hence the trailing underscore.
    enum class HTTPMethod { get, post, delete_, put, patch };
    static QString rawValue(HTTPMethod method);

    using LogOption = QSWServerInterfaceLogOption;
    using HTTPHeaders = QMap<QString, QString>;
    using QueryPairs = QList<QPair<QString, QString>>;

    // What a successful exchange gives.
    struct Reply {
        std::optional<QVariantMap> map;
        std::optional<HTTPURLResponse> response;
    };
    // What an exchange gives before its body is read: the final answer and its body as it came.
    struct RawReply {
        HTTPURLResponse response;
        QByteArray body;
    };
    // The map, the response and the error (null when there is none), as described above.
    using Completion = std::function<void(std::optional<QVariantMap> map,
                                          std::optional<HTTPURLResponse> response, std::exception_ptr error)>;

    struct Notifications {
        // Declared for callers that observe it; this client never posts it.
        static QString authMissingShouldSignOutNotification();
    };

    static inline const QString insertedArrayKey = QStringLiteral("<insertedArrayKey>");
    static inline const QString insertedDataKey = QStringLiteral("<insertedDataKey>");

    explicit QSWServerInterface(QObject* parent = nullptr);
    explicit QSWServerInterface(std::optional<QString> accessToken, QObject* parent = nullptr);
    ~QSWServerInterface() override;

    // The root of every endpoint unless an option says otherwise; absent by default.
    virtual std::optional<QUrl> baseURL() const;
    virtual void setBaseURL(const std::optional<QUrl>& url);
    // What the client logs; [error, endpoint] by default.
    virtual QSWServerInterfaceLogOptions logOptions() const;
    virtual void setLogOptions(const QSWServerInterfaceLogOptions& options);
    // The bearer token; when present (even empty) it wins over Basic credentials.
    virtual std::optional<QString> accessToken() const;
    virtual void setAccessToken(const std::optional<QString>& token);
    // Regular expression -> replacement template ("$1" is the first group), applied in key order
    // to every line written through debugLog.
    virtual QMap<QString, QString> debugLoggingRegexReplacements() const;
    virtual void setDebugLoggingRegexReplacements(const QMap<QString, QString>& replacements);
    virtual std::optional<QString> basicUsername() const;
    virtual void setBasicUsername(const std::optional<QString>& username);
    virtual std::optional<QString> basicPassword() const;
    virtual void setBasicPassword(const std::optional<QString>& password);
    // The idle limit of every request built, in seconds (90 by default): a transfer fails when no
    // data moves for this long. It does not limit how long a download may take.
    double requestTimeoutInterval() const;
    void setRequestTimeoutInterval(double seconds);
    // What one answer may take: its decoded body size and the whole exchange's time (each hop of a
    // redirect counts afresh). Past either the exchange fails with TransportError (tooLarge or
    // timedOut), so no server can fill memory or hold the caller for ever. A field of 0 sets no limit.
    struct TransferLimits {
        qint64 maxBodyBytes = 16 * 1024 * 1024;
        double deadlineSeconds = 300;
        bool operator==(const TransferLimits&) const = default;
    };
    // The limits of every request built (the defaults above unless set).
    TransferLimits transferLimits() const;
    void setTransferLimits(const TransferLimits& limits);

    // Sends one request and blocks until the answer is complete. Throws the HTTP error for a status
    // of 300 or more, TransportError for a failure below HTTP or a cancel through `cancel`, and
    // QSWServerInterfaceError (unknown) when no request can be built. `payload` is one of: nothing,
    // a JSON object or array (QJsonObject, QJsonArray, QVariantMap, QVariantList...), raw bytes
    // (QByteArray, sent as they are with the JSON content type), a
    // std::shared_ptr<QSWServerInterfaceFormData>, or a text-keyed map with formEncodeData.
    virtual Reply sendRequest(const QString& endpoint, const QVariant& payload = {},
                              const HTTPHeaders& httpHeaders = {}, const QueryPairs& queryPairs = {},
                              const std::optional<RequestOptionMap>& options = std::nullopt,
                              HTTPMethod httpMethod = HTTPMethod::get,
                              const CancelToken& cancel = CancelToken());

    // The blocking exchange of sendRequest without reading the body: for a client that decodes an
    // answer once, itself, and makes its own errors of refused ones. Any status comes back as a
    // RawReply; throws only TransportError and QSWServerInterfaceError (unknown), as sendRequest.
    // `limits`, when given, replace the client's transfer limits for this exchange.
    RawReply sendRequestForBody(const QString& endpoint, const QVariant& payload = {},
                                const HTTPHeaders& httpHeaders = {}, const QueryPairs& queryPairs = {},
                                const std::optional<RequestOptionMap>& options = std::nullopt,
                                HTTPMethod httpMethod = HTTPMethod::get,
                                const CancelToken& cancel = CancelToken(),
                                const std::optional<TransferLimits>& limits = std::nullopt);

    // Starts one request and returns at once; `completion` runs exactly once, later. By default it
    // runs on the thread of `context` (the main thread for main-thread objects; a null context means
    // the application object), and is dropped when `context` is destroyed first. With the option
    // nonMainCompletion set to true it runs directly on the worker thread and `context` is not
    // consulted: the caller keeps alive what the completion touches.
    virtual void sendRequest(const QString& endpoint, const QVariant& payload, const HTTPHeaders& httpHeaders,
                             const QueryPairs& queryPairs, const std::optional<RequestOptionMap>& options,
                             HTTPMethod httpMethod, QObject* context, Completion completion,
                             const CancelToken& cancel = CancelToken());

    // Builds the request for a call's arguments; absent when no URL can be formed (no base URL,
    // custom base or override).
    virtual std::optional<URLRequest> makeRequest(const QString& endpoint, const QVariant& payload,
                                                  const HTTPHeaders& httpHeaders,
                                                  const QueryPairs& queryPairs,
                                                  const std::optional<RequestOptionMap>& options,
                                                  HTTPMethod httpMethod) const;

    // Decides each redirect of an exchange: answers the request to follow, or absent to stop there
    // (the redirect answer is then the final one). `originalRequest` is the request the exchange
    // started with; `proposedRequest` carries its headers with the new URL (and, for 303 or a POST
    // moved by 301 or 302, the method GET without a body). Runs on the exchange's thread. An https
    // to http redirect is refused before this is asked.
    virtual std::optional<URLRequest> willPerformHTTPRedirection(const URLRequest& originalRequest,
                                                                 const HTTPURLResponse& response,
                                                                 const URLRequest& proposedRequest);

    // Sets the body: each entry as key=value joined by "&", both percent-encoded as UTF-8, with the
    // content type "application/x-www-form-urlencoded". A payload that is not a text-keyed map
    // gives no body and no content type, after a log line.
    virtual void addFormEncodedBody(const QVariant& payload, URLRequest& request) const;
    // Sets the body to the payload's compact JSON (raw bytes as they are) and the content type
    // "application/json"; nothing for an absent payload or one JSON cannot hold.
    virtual void addJSONBody(const QVariant& payload, URLRequest& request) const;
    // Adds "Authorization": the bearer token when present, else Basic credentials when both parts
    // are present, else nothing.
    virtual void serverInterfaceAddAuthHeaders(URLRequest& request) const;

    // Writes `message` through Logger when the log options hold `all` or `logType` (always with
    // `force`), after the regex replacements. Request, status and redirect lines show URLs without
    // their user info.
    void debugLog(const QString& message, LogOption logType, bool force = false) const;
    bool isLogging(LogOption logType) const;

    // `identifier` percent-encoded as one path segment ("/" included), for ids placed in an
    // endpoint; "." and ".." are encoded too so that they never walk the path.
    static QString pathSegment(const QString& identifier);

    // Whether an exchange may move from `from` to `to`: only to http or https, and never from https
    // down to plain http.
    static bool isPermittedRedirect(const QUrl& from, const QUrl& to);

    // Cancels every exchange in flight and waits until all have ended (completions already due may
    // still arrive later on their context's thread). Later calls fail at once as cancelled.
    void cancelAllAndWait();

private:
    struct Outcome;
    struct LogSetup;
    using RedirectDecider = std::function<std::optional<URLRequest>(const URLRequest& originalRequest,
                                                                    const HTTPURLResponse& response,
                                                                    const URLRequest& proposedRequest)>;
    LogSetup logSetup() const;
    std::optional<URLRequest> prepare(const QString& endpoint, const QVariant& payload,
                                      const HTTPHeaders& httpHeaders, const QueryPairs& queryPairs,
                                      const std::optional<RequestOptionMap>& options, HTTPMethod httpMethod,
                                      const LogSetup& log) const;
    // Static: an exchange reaches the client only through `decideRedirect`. `transfer` follows the
    // redirects and gives the final answer (throwing a failure below HTTP); `exchange` adds the
    // body's reading and never throws.
    static RawReply transfer(const URLRequest& request, const CancelToken& cancel, const CancelToken& closing,
                             const LogSetup& log, const RedirectDecider& decideRedirect);
    static Outcome exchange(const URLRequest& request, const CancelToken& cancel, const CancelToken& closing,
                            const LogSetup& log, const RedirectDecider& decideRedirect);
    static Outcome handleAnswer(const HTTPURLResponse& response, const QByteArray& body, const LogSetup& log);
    std::optional<URLRequest> decideRedirectOnOwnThread(const URLRequest& original,
                                                        const HTTPURLResponse& response,
                                                        const URLRequest& proposed, const CancelToken& cancel,
                                                        const CancelToken& closing);
    void beginCall();
    void endCall();

    mutable QMutex m_mutex;
    std::optional<QUrl> m_baseURL;                           // guarded by m_mutex
    QSWServerInterfaceLogOptions m_logOptions;               // guarded by m_mutex
    std::optional<QString> m_accessToken;                    // guarded by m_mutex
    QMap<QString, QString> m_debugLoggingRegexReplacements;  // guarded by m_mutex
    std::optional<QString> m_basicUsername;                  // guarded by m_mutex
    std::optional<QString> m_basicPassword;                  // guarded by m_mutex
    double m_requestTimeoutInterval = 90.0;                  // guarded by m_mutex
    TransferLimits m_transferLimits;                         // guarded by m_mutex

    QMutex m_callsMutex;
    QWaitCondition m_callsEnded;
    int m_callsInFlight = 0;  // guarded by m_callsMutex
    CancelToken m_closing;    // set once, by cancelAllAndWait
    QThreadPool m_pool;       // runs the exchanges of the completion variant
};

}  // namespace qsw
