/*
 * Builds HTTP requests from an endpoint, a payload, query pairs and options, sends them through
 * CurlTransfer, follows redirects itself and turns the answer into a map, a response and an error.
 * Requests are prepared on the calling thread; the blocking calls then run the exchange in place,
 * while the asynchronous one hands it to m_pool with copies of the log settings and cancel tokens.
 * Settings are guarded by m_mutex and calls in flight are counted under m_callsMutex. Each
 * beginCall() needs its endCall(), because destruction cancels through m_closing and then waits
 * for that count to reach zero.
 */
#include "utils/QSWServerInterface.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringDecoder>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "utils/CurlTransfer.h"
#include "utils/Dispatch.h"
#include "utils/JSONHelpers.h"
#include "utils/Logger.h"
#include "utils/QSWServerInterfaceError.h"
#include "utils/QSWServerInterfaceFormData.h"
#include "utils/QSWServerInterfaceJSON.h"
#include "utils/TransportError.h"

namespace qsw {

namespace {

using FormDataPointer = std::shared_ptr<QSWServerInterfaceFormData>;

// More hops than any honest server needs; a loop ends here instead of running forever.
constexpr int maxRedirects = 16;

// Compares against fixed ASCII ranges, so the locale plays no part and the bytes of a multi-byte
// UTF-8 character match nothing here and get escaped one by one.
bool isUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// UTF-8 percent-encoding keeping only RFC 3986 unreserved characters: what query names and
// values and form entries need so that no character of theirs is read as structure.
QString percentEncodeUnreserved(const QString& text) {
    // As an example, "a b&c" becomes "a%20b%26c"; a space turns into "%20", not "+". The result is
    // pure ASCII, which makes the Latin-1 conversion lossless.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(QByteArray(), QByteArray(), '%'));
}

// An endpoint appended to a base path: "/" separates segments, characters allowed in a path stay,
// an escape already made (by pathSegment) stays, everything else is percent-encoded as UTF-8.
QByteArray encodeEndpoint(const QString& endpoint) {
    // "?" and "#" are left out, so an endpoint cannot open a query or a fragment: "a?b" is sent as
    // "a%3Fb".
    static const QByteArray pathCharacters = QByteArrayLiteral("!$&'()*+,;=:@/");
    const QByteArray bytes = endpoint.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (isUnreserved(c) || pathCharacters.contains(c)) {
            out += c;
        } else if (c == '%' && i + 2 < bytes.size() && isHexDigit(bytes.at(i + 1)) &&
                   isHexDigit(bytes.at(i + 2))) {
            // Only the percent sign is copied here; its two hex digits are unreserved and pass
            // through the first branch on the next rounds. "%2F" therefore stays as it is, while
            // the lone sign in "50%" becomes "%25".
            out += c;
        } else {
            out += '%';
            // The cast matters where char is signed: byte 0xC3 would otherwise be formatted as a
            // negative number. Padding gives small values their two digits, so a tab becomes
            // "%09".
            out += QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0').toUpper();
        }
    }
    return out;
}

// The base's path with the endpoint appended, encoded, exactly as it is to be sent.
QByteArray appendedPath(const QUrl& base, const QString& endpoint) {
    QByteArray path = base.path(QUrl::FullyEncoded).toUtf8();
    if (endpoint.isEmpty()) return path;
    QByteArray tail = encodeEndpoint(endpoint);
    // Joins with exactly one separator: "/api" and "/api/" with "v1" or "/v1" all give "/api/v1".
    // One leading slash is dropped from the endpoint, so "//v1" keeps its second one.
    if (!path.endsWith('/')) path += '/';
    if (tail.startsWith('/')) tail.remove(0, 1);
    return path + tail;
}

QUrl appendingEndpoint(const QUrl& base, const QString& endpoint) {
    // The early return leaves a base without an endpoint untouched, with no slash added to its
    // path.
    if (endpoint.isEmpty()) return base;
    QUrl url = base;
    // The text is already encoded. Tolerant mode reads its escapes as escapes, where decoded mode
    // would encode each percent sign a second time. Only the path is replaced, so a query in the
    // base survives.
    url.setPath(QString::fromLatin1(appendedPath(base, endpoint)), QUrl::TolerantMode);
    return url;
}

// `url` as wire text with its path replaced by `exactPath`, which QUrl may have decoded.
QByteArray withExactPath(const QUrl& url, const QByteArray& exactPath) {
    // Leaves scheme and authority, then adds the given path and the query again. The fragment
    // stays off because it is not part of what HTTP sends.
    QByteArray text = url.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment) + exactPath;
    if (url.hasQuery()) text += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    return text;
}

QUrl appendingQueryPair(const QUrl& url, const QString& name, const QString& value) {
    // The old query is taken over in encoded form and the pair is added behind it, so a repeated
    // name gives a second entry instead of replacing the first. "a=1" with the name "b" and the
    // value "x&y" gives "a=1&b=x%26y".
    QString query = url.hasQuery() ? url.query(QUrl::FullyEncoded) + QLatin1Char('&') : QString();
    query += percentEncodeUnreserved(name) + QLatin1Char('=') + percentEncodeUnreserved(value);
    QUrl result = url;
    result.setQuery(query, QUrl::TolerantMode);
    return result;
}

// A URL option's value counts only when it really is a URL.
std::optional<QUrl> urlOption(const QSWServerInterface::RequestOptionMap& options,
                              QSWServerInterface::RequestOptions option) {
    const auto it = options.constFind(option);
    // The stored type must be QUrl itself. A string that holds a URL is ignored, and makeRequest()
    // goes on to its next source for the address.
    if (it == options.constEnd() || it->typeId() != QMetaType::QUrl) return std::nullopt;
    const QUrl url = it->toUrl();
    if (!url.isValid() || url.isEmpty()) return std::nullopt;
    return url;
}

std::optional<QString> utf8Text(const QByteArray& bytes) {
    // Stateless makes an incomplete sequence at the end of the bytes an error, where a stateful
    // decoder would hold it back for more input. The text has to be produced before hasError() is
    // asked, since decoding takes place in that conversion.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Expands a replacement template for one match: "$n" is group n (as many digits as name an
// existing group), "\x" is x itself.
QString expandTemplate(const QString& replacement, const QRegularExpressionMatch& match) {
    QString out;
    // This is the highest group that captured something in this match, which can be lower than the
    // number of groups in the pattern.
    const int groups = match.lastCapturedIndex();
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement.at(i);
        // A backslash or "$" at the very end, and a "$" without a digit behind it, drop to the
        // last branch and are copied as plain characters.
        if (c == QLatin1Char('\\') && i + 1 < replacement.size()) {
            out += replacement.at(++i);
        } else if (c == QLatin1Char('$') && i + 1 < replacement.size() && replacement.at(i + 1).isDigit()) {
            int group = replacement.at(++i).digitValue();
            // Takes another digit only while the longer number still names a group. With one
            // group, "$12" is group 1 followed by the text "2"; with twelve captured groups it is
            // group 12.
            while (i + 1 < replacement.size() && replacement.at(i + 1).isDigit() &&
                   group * 10 + replacement.at(i + 1).digitValue() <= groups) {
                group = group * 10 + replacement.at(++i).digitValue();
            }
            // "$0" inserts the whole match, and a number above the highest captured group inserts
            // nothing.
            if (group <= groups) out += match.captured(group);
        } else {
            out += c;
        }
    }
    return out;
}

QString applyReplacement(const QString& text, const QString& pattern, const QString& replacement) {
    const QRegularExpression expression(pattern);
    if (!expression.isValid()) return text;
    QString out;
    qsizetype last = 0;
    // Matches are sought in the original text, so inserted text is not searched again within this
    // call. For "a1b2" with the pattern "[0-9]" and the replacement "#", the loop adds "a#" and
    // then "b#", and the rest after the last match is empty.
    auto matches = expression.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        out += text.mid(last, match.capturedStart() - last);
        out += expandTemplate(replacement, match);
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    auto defaultPort = [](const QUrl& url) {
        return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80;
    };
    // A missing port counts as the scheme's default, so https without a port equals https with
    // port 443. Host and scheme are compared without regard to case, and the path plays no part.
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isHTTPS(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// Turns the yes or no of isPermittedRedirect() into an exception. transfer() calls it twice per
// hop: for the server's target and for the request the decider hands back.
void checkRedirectTarget(const QUrl& from, const QUrl& to) {
    if (!QSWServerInterface::isPermittedRedirect(from, to)) {
        throw TransportError(
            TransportError::unsupportedProtocol,
            QStringLiteral("Refused a redirect to a non-HTTP URL or from https to plain http."));
    }
}

// What a browser-like client proposes for a redirect: the same request at the new URL, except that
// 303, and 301 or 302 after a POST, turn into a GET without a body.
URLRequest proposedRedirect(const URLRequest& current, int status, const QUrl& target) {
    URLRequest proposed = current;
    proposed.setURL(target);
    const QString method = current.httpMethod();
    // HEAD stays HEAD after a 303. A PUT answered with 301 or 302 keeps method and body, as does
    // any method after 307 or 308.
    const bool becomesGet = status == 303
                                ? method != QLatin1String("HEAD")
                                : (status == 301 || status == 302) && method == QLatin1String("POST");
    if (becomesGet) {
        proposed.setHTTPMethod(QStringLiteral("GET"));
        proposed.setHTTPBody(std::nullopt);
        // Both headers describe the body that has just been removed; left in place they would
        // announce content that is not sent.
        proposed.removeValue(QStringLiteral("Content-Type"));
        proposed.removeValue(QStringLiteral("Content-Length"));
    }
    return proposed;
}

// Other 3xx codes, such as 304, are not followed. They return as ordinary replies, which
// handleAnswer() reports as HTTP errors because they are not below 300.
bool isFollowableRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Posts a finished exchange to its context's thread. A queued signal connection is the one way to
// reach an object on another thread that stays safe when the object is destroyed meanwhile: Qt
// drops the connection and its pending calls with the object.
class CompletionRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    // Carries no arguments: the connected functor holds the shared outcome, so no type has to be
    // registered for the queued connection.
    void finished();
};

}  // namespace

// The fields are not exclusive. A 404 with a JSON body fills all three, a transfer that throws
// fills only the error, and a 204 without a body fills only the response.
struct QSWServerInterface::Outcome {
    std::optional<QVariantMap> map;
    std::optional<HTTPURLResponse> response;
    std::exception_ptr error;
};

// Without a default case, a compiler can warn when an enumerator is added and not handled. The
// return after the switch serves values outside the enumeration.
QString QSWServerInterface::rawValue(RequestOptions option) {
    switch (option) {
        case RequestOptions::nonMainCompletion:
            return QStringLiteral("nonMainCompletion");
        case RequestOptions::formEncodeData:
            return QStringLiteral("formEncodeData");
        case RequestOptions::customBaseURL:
            return QStringLiteral("customBaseURL");
        case RequestOptions::overrideURL:
            return QStringLiteral("overrideURL");
        case RequestOptions::skipAuthHeader:
            return QStringLiteral("skipAuthHeader");
        case RequestOptions::none:
            return QStringLiteral("none");
    }
    return QString();
}

std::optional<QSWServerInterface::RequestOptions> QSWServerInterface::requestOptionFromRawValue(
    const QString& rawValue) {
    // Searches through rawValue(), so both directions use one set of names. A new option must be
    // added to this list as well, or its name will not be found; the comparison is case-sensitive.
    for (RequestOptions option :
         {RequestOptions::nonMainCompletion, RequestOptions::formEncodeData, RequestOptions::customBaseURL,
          RequestOptions::overrideURL, RequestOptions::skipAuthHeader, RequestOptions::none}) {
        if (QSWServerInterface::rawValue(option) == rawValue) return option;
    }
    return std::nullopt;
}

QString QSWServerInterface::rawValue(HTTPMethod method) {
    switch (method) {
        case HTTPMethod::get:
            return QStringLiteral("GET");
        case HTTPMethod::post:
            return QStringLiteral("POST");
        case HTTPMethod::delete_:
            return QStringLiteral("DELETE");
        case HTTPMethod::put:
            return QStringLiteral("PUT");
        case HTTPMethod::patch:
            return QStringLiteral("PATCH");
    }
    return QStringLiteral("GET");
}

QString QSWServerInterface::Notifications::authMissingShouldSignOutNotification() {
    static const QString name = QStringLiteral("authMissingShouldSignOutNotification");
    return name;
}

QSWServerInterface::QSWServerInterface(QObject* parent)
    : QObject(parent), m_logOptions{LogOption::error, LogOption::endpoint} {
    // At most 16 asynchronous exchanges run at once and further ones queue in the pool. A worker
    // waiting for a redirect decision keeps its thread occupied meanwhile.
    m_pool.setMaxThreadCount(16);
}

QSWServerInterface::QSWServerInterface(std::optional<QString> accessToken, QObject* parent)
    : QSWServerInterface(parent) {
    // Written without m_mutex, since no other thread can know the object during construction.
    m_accessToken = std::move(accessToken);
}

QSWServerInterface::~QSWServerInterface() {
    // Has to happen in the destructor's body, while the members still exist: a worker uses
    // m_callsMutex and m_callsEnded until its endCall() returns.
    cancelAllAndWait();
}

std::optional<QUrl> QSWServerInterface::baseURL() const {
    // Each accessor locks for a single value and returns a copy. Two settings read one after the
    // other may therefore come from different moments if another thread changes them in between.
    QMutexLocker lock(&m_mutex);
    return m_baseURL;
}
void QSWServerInterface::setBaseURL(const std::optional<QUrl>& url) {
    QMutexLocker lock(&m_mutex);
    m_baseURL = url;
}
QSWServerInterfaceLogOptions QSWServerInterface::logOptions() const {
    QMutexLocker lock(&m_mutex);
    return m_logOptions;
}
void QSWServerInterface::setLogOptions(const QSWServerInterfaceLogOptions& options) {
    QMutexLocker lock(&m_mutex);
    m_logOptions = options;
}
std::optional<QString> QSWServerInterface::accessToken() const {
    QMutexLocker lock(&m_mutex);
    return m_accessToken;
}
// A request already built keeps the header it was given. The default redirect hook reads the token
// again when it rebuilds a request, so a new token can show up in the middle of a redirect chain.
void QSWServerInterface::setAccessToken(const std::optional<QString>& token) {
    QMutexLocker lock(&m_mutex);
    m_accessToken = token;
}
QMap<QString, QString> QSWServerInterface::debugLoggingRegexReplacements() const {
    QMutexLocker lock(&m_mutex);
    return m_debugLoggingRegexReplacements;
}
// Takes effect with the next logSetup(); exchanges already under way keep logging with the copy
// they were given.
void QSWServerInterface::setDebugLoggingRegexReplacements(const QMap<QString, QString>& replacements) {
    QMutexLocker lock(&m_mutex);
    m_debugLoggingRegexReplacements = replacements;
}
std::optional<QString> QSWServerInterface::basicUsername() const {
    QMutexLocker lock(&m_mutex);
    return m_basicUsername;
}
void QSWServerInterface::setBasicUsername(const std::optional<QString>& username) {
    QMutexLocker lock(&m_mutex);
    m_basicUsername = username;
}
std::optional<QString> QSWServerInterface::basicPassword() const {
    QMutexLocker lock(&m_mutex);
    return m_basicPassword;
}
void QSWServerInterface::setBasicPassword(const std::optional<QString>& password) {
    QMutexLocker lock(&m_mutex);
    m_basicPassword = password;
}
double QSWServerInterface::requestTimeoutInterval() const {
    QMutexLocker lock(&m_mutex);
    return m_requestTimeoutInterval;
}
void QSWServerInterface::setRequestTimeoutInterval(double seconds) {
    QMutexLocker lock(&m_mutex);
    m_requestTimeoutInterval = seconds;
}
QSWServerInterface::TransferLimits QSWServerInterface::transferLimits() const {
    QMutexLocker lock(&m_mutex);
    return m_transferLimits;
}
void QSWServerInterface::setTransferLimits(const TransferLimits& limits) {
    QMutexLocker lock(&m_mutex);
    m_transferLimits = limits;
}

// MARK: building

std::optional<URLRequest> QSWServerInterface::makeRequest(const QString& endpoint, const QVariant& payload,
                                                          const HTTPHeaders& httpHeaders,
                                                          const QueryPairs& queryPairs,
                                                          const std::optional<RequestOptionMap>& options,
                                                          HTTPMethod httpMethod) const {
    // Absent options become a map with just `none`, which nothing below looks for, so absent and
    // empty options act alike.
    const RequestOptionMap opts = options.value_or(RequestOptionMap{{RequestOptions::none, QString()}});

    std::optional<QUrl> url;
    std::optional<QByteArray> exactPath;
    // An override wins over a custom base, which wins over the client's base. The override is
    // taken whole: the endpoint is ignored and no exact path is set, yet query pairs are still
    // added to it.
    if (const auto overrideURL = urlOption(opts, RequestOptions::overrideURL)) {
        url = overrideURL;
    } else if (const auto customBase = urlOption(opts, RequestOptions::customBaseURL)) {
        url = appendingEndpoint(*customBase, endpoint);
        exactPath = appendedPath(*customBase, endpoint);
    } else if (const auto base = baseURL(); base && base->isValid() && !base->isEmpty()) {
        url = appendingEndpoint(*base, endpoint);
        exactPath = appendedPath(*base, endpoint);
    }
    if (!url) return std::nullopt;
    for (const auto& [name, value] : queryPairs) url = appendingQueryPair(*url, name, value);
    if (!url->isValid()) return std::nullopt;

    URLRequest request(*url, URLRequest::CachePolicy::reloadIgnoringLocalCacheData, requestTimeoutInterval());
    const TransferLimits limits = transferLimits();
    request.setMaxBodyBytes(limits.maxBodyBytes);
    request.setDeadlineInterval(limits.deadlineSeconds);
    // Has to follow the loop over the query pairs, because withExactPath() copies the query from
    // the finished URL.
    if (exactPath) request.setEncodedURL(withExactPath(*url, *exactPath));
    request.setHTTPMethod(rawValue(httpMethod));

    // The presence of the key decides here and its value is not read, so skipAuthHeader mapped to
    // false still skips the header. The same goes for formEncodeData below; nonMainCompletion, in
    // contrast, must hold true.
    if (!opts.contains(RequestOptions::skipAuthHeader)) serverInterfaceAddAuthHeaders(request);

    if (opts.contains(RequestOptions::formEncodeData)) {
        addFormEncodedBody(payload, request);
    } else if (payload.typeId() == qMetaTypeId<FormDataPointer>()) {
        // A null form pointer leaves the request without a body and without a Content-Type.
        if (const FormDataPointer form = payload.value<FormDataPointer>()) {
            // The form is finished before its bytes are read, and only if that has not been done
            // yet. The pointer is shared, so the caller's form is closed from here on too.
            if (!form->isClosed()) form->close();
            request.setHTTPBody(form->formData());
            request.setValue(QStringLiteral("multipart/form-data; boundary=") + form->formBoundary(),
                             QStringLiteral("Content-Type"));
        }
    } else {
        addJSONBody(payload, request);
    }

    // Applied last, so a Content-Type or Authorization passed by the caller is set after the ones
    // chosen above.
    for (auto it = httpHeaders.constBegin(); it != httpHeaders.constEnd(); ++it)
        request.setValue(it.value(), it.key());
    return request;
}

void QSWServerInterface::serverInterfaceAddAuthHeaders(URLRequest& request) const {
    const auto token = accessToken();
    // An access token takes precedence, and the name and password are then not looked at.
    if (token) {
        request.setValue(QStringLiteral("Bearer ") + *token, QStringLiteral("Authorization"));
        return;
    }
    const auto username = basicUsername();
    const auto password = basicPassword();
    // Both halves must be set, otherwise no header is added. The pair is joined with a colon and
    // encoded as UTF-8 before Base64, so "a" and "b" give "Basic YTpi".
    if (username && password) {
        const QByteArray credentials = (*username + QLatin1Char(':') + *password).toUtf8().toBase64();
        request.setValue(QStringLiteral("Basic ") + QString::fromLatin1(credentials),
                         QStringLiteral("Authorization"));
    }
}

void QSWServerInterface::addJSONBody(const QVariant& payload, URLRequest& request) const {
    // No payload means no body and no Content-Type, as for a plain GET.
    if (!payload.isValid() || payload.isNull()) return;
    // Bytes are taken as JSON that is already serialised and go out unchanged, without being
    // parsed or checked.
    if (payload.typeId() == QMetaType::QByteArray) {
        request.setHTTPBody(payload.toByteArray());
        request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
        return;
    }
    const auto data = serverjson::compactData(payload);
    if (!data) return;
    request.setHTTPBody(*data);
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
}

void QSWServerInterface::addFormEncodedBody(const QVariant& payload, URLRequest& request) const {
    // The three accepted kinds of dictionary are brought into one sorted map, so entries leave in
    // key order whatever the source: the text values b=2 and a=1 give "a=1&b=2".
    QVariantMap map;
    if (payload.typeId() == QMetaType::QVariantMap) {
        map = payload.toMap();
    } else if (payload.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = payload.toHash();
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) map.insert(it.key(), it.value());
    } else if (payload.typeId() == QMetaType::QJsonObject) {
        map = payload.toJsonObject().toVariantMap();
    } else {
        QSW_LOG(QStringLiteral("*** couldn't cast payload as dictionary"));
        // The request stays usable after this: it goes on without a body and without the form
        // Content-Type.
        return;
    }
    QString body;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (!body.isEmpty()) body += QLatin1Char('&');
        body += percentEncodeUnreserved(it.key()) + QLatin1Char('=') +
                percentEncodeUnreserved(serverjson::plainText(it.value()));
    }
    // Nothing is lost in Latin-1, because names and values are percent-encoded down to ASCII.
    request.setHTTPBody(body.toLatin1());
    request.setValue(QStringLiteral("application/x-www-form-urlencoded"), QStringLiteral("Content-Type"));
}

bool QSWServerInterface::isPermittedRedirect(const QUrl& from, const QUrl& to) {
    const QString scheme = to.scheme().toLower();
    // A target without a scheme is refused as well, so a relative Location has to be resolved
    // before it is tested here.
    if (!to.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    // From http both schemes are allowed; from https only https is, so an encrypted exchange does
    // not continue in plain text.
    return !(isHTTPS(from) && !isHTTPS(to));
}

QString QSWServerInterface::pathSegment(const QString& identifier) {
    // Dots are unreserved and would pass through the encoder unchanged, and a segment of one or
    // two dots means "here" or "one up" in a path. Written as escapes they stay a name, and
    // encodeEndpoint() keeps those escapes. Any other identifier becomes one segment: "a/b" gives
    // "a%2Fb".
    if (identifier == QLatin1String(".")) return QStringLiteral("%2E");
    if (identifier == QLatin1String("..")) return QStringLiteral("%2E%2E");
    return percentEncodeUnreserved(identifier);
}

// MARK: logging

// What an exchange needs to log, taken from the client when the request is built, so that an
// exchange on a worker never calls into the client (which may be in the middle of its destruction).
struct QSWServerInterface::LogSetup {
    QSWServerInterfaceLogOptions options;
    QMap<QString, QString> replacements;

    bool isLogging(LogOption logType) const {
        // `all` switches on each type, whatever else the set contains.
        return options.contains(LogOption::all) || options.contains(logType);
    }
    // `requestLine`: the line names a request (method and URL, or a status for a URL), which the
    // logger's request-line filter takes rather than the one for every other line.
    void write(const QString& message, LogOption logType, bool force = false,
               bool requestLine = false) const {
        // `force` skips only the test of the type; the replacements below still apply to the line.
        if (!force && !isLogging(logType)) return;
        QString line = message;
        for (auto it = replacements.constBegin(); it != replacements.constEnd(); ++it) {
            // The replacements work in sequence, in the order of the map's keys, so a later
            // pattern sees what the earlier ones have produced.
            line = applyReplacement(line, it.key(), it.value());
        }
        QList<Logger::Options> options{Logger::Options::noFileInfo};
        if (requestLine) options.append(Logger::Options::requestLine);
        QSW_LOG_OPTS(line, options);
    }
};

QSWServerInterface::LogSetup QSWServerInterface::logSetup() const {
    // Takes two separate locks, one per setting, and returns copies that later changes to the
    // client do not reach.
    return LogSetup{logOptions(), debugLoggingRegexReplacements()};
}

bool QSWServerInterface::isLogging(LogOption logType) const {
    return logSetup().isLogging(logType);
}

void QSWServerInterface::debugLog(const QString& message, LogOption logType, bool force) const {
    logSetup().write(message, logType, force);
}

// MARK: sending

void QSWServerInterface::beginCall() {
    QMutexLocker lock(&m_callsMutex);
    // Must be counted before the work is queued or started. Otherwise cancelAllAndWait() could see
    // zero while an exchange is about to begin.
    ++m_callsInFlight;
}

void QSWServerInterface::endCall() {
    QMutexLocker lock(&m_callsMutex);
    // The waiter in cancelAllAndWait() cares only about zero, so other decrements wake nobody.
    if (--m_callsInFlight == 0) m_callsEnded.wakeAll();
}

void QSWServerInterface::cancelAllAndWait() {
    // Cancelling comes first: running transfers and redirect waits check this token, and without
    // it the wait below would last as long as the slowest exchange. This function must not be
    // reached from a completion that runs on a worker, since that call is still counted and the
    // count could not fall to zero.
    m_closing.cancel();
    {
        QMutexLocker lock(&m_callsMutex);
        while (m_callsInFlight > 0) m_callsEnded.wait(&m_callsMutex);
    }
    // endCall() is the last statement of a worker's job, but the pool still has to release the job
    // and what it captured. This waits for that too.
    m_pool.waitForDone();
}

std::optional<URLRequest> QSWServerInterface::prepare(const QString& endpoint, const QVariant& payload,
                                                      const HTTPHeaders& httpHeaders,
                                                      const QueryPairs& queryPairs,
                                                      const std::optional<RequestOptionMap>& options,
                                                      HTTPMethod httpMethod, const LogSetup& log) const {
    // Also used by the asynchronous call on its caller's thread, so the settings are read there
    // and not later on a worker.
    const auto request = makeRequest(endpoint, payload, httpHeaders, queryPairs, options, httpMethod);
    if (!request) {
        if (log.isLogging(LogOption::error)) QSW_LOG(QStringLiteral("*** Couldn't create URL. Bad chars?"));
        return std::nullopt;
    }
    if (payload.typeId() == qMetaTypeId<FormDataPointer>()) {
        if (const FormDataPointer form = payload.value<FormDataPointer>()) {
            log.write(QStringLiteral("FORM DATA: ") + form->description(), LogOption::responseBody);
        }
    }
    if (const auto text = request->logDescription(log.options)) {
        // The request line comes first when there is one; the body and headers after it are
        // ordinary lines.
        const qsizetype end =
            text->startsWith(QStringLiteral("⬆️ ")) ? text->indexOf(QLatin1Char('\n')) + 1 : 0;
        // `end` is the length of the first line with its newline. A request line without a newline
        // gives -1 + 1 = 0, and the whole text is then written as one ordinary line.
        // logDescription() was already given the log options, hence the forced write.
        if (end > 0) log.write(text->left(end), LogOption::endpoint, true, true);
        // The second test avoids an empty entry when the request line is the entire text.
        if (end == 0 || end < text->size()) log.write(text->mid(end), LogOption::endpoint, true);
    }
    return request;
}

QSWServerInterface::RawReply QSWServerInterface::transfer(const URLRequest& request,
                                                          const CancelToken& cancel,
                                                          const CancelToken& closing, const LogSetup& log,
                                                          const RedirectDecider& decideRedirect) {
    // Either token ends the transfer: the caller's own or the one set when the client shuts down.
    const auto isCancelled = [&] { return cancel.isCancelled() || closing.isCancelled(); };
    URLRequest current = request;
    for (int hops = 0;; ++hops) {
        CurlTransfer::Result result = CurlTransfer::perform(current, isCancelled);
        const int status = result.response.statusCode();
        const auto location = result.response.value(QStringLiteral("Location"));
        if (isFollowableRedirect(status) && location && !location->isEmpty()) {
            // `hops` counts the redirects already followed. Sixteen are followed, at counts 0 to
            // 15, and a seventeenth throws.
            if (hops >= maxRedirects) {
                throw TransportError(TransportError::tooManyRedirects, QStringLiteral("Too many redirects."));
            }
            // Location may be relative and is resolved against the URL of this hop, not the first
            // one: "b" received from "/x/a" leads to "/x/b".
            const QUrl target =
                current.url().parsed().resolved(QUrl::fromEncoded(location->toUtf8(), QUrl::TolerantMode));
            checkRedirectTarget(current.url().parsed(), target);
            // The decider gets the original request beside the proposal, so it can compare with
            // where the chain started. If it answers nothing, the loop is left and the redirect
            // reply itself becomes the result.
            const auto follow =
                decideRedirect(request, result.response, proposedRedirect(current, status, target));
            if (follow) {
                // Checked once more because the decider may have chosen a different URL than the
                // one proposed.
                checkRedirectTarget(current.url().parsed(), follow->url().parsed());
                current = *follow;
                // A hook builds its request afresh; the exchange's limits hold for every hop.
                current.setMaxBodyBytes(request.maxBodyBytes());
                current.setDeadlineInterval(request.deadlineInterval());
                continue;
            }
        }
        // Names the URL first asked for, even when the status comes from a later hop.
        log.write(QStringLiteral("⬇️ %1 returned for %2")
                      .arg(status)
                      .arg(URLRequest::loggableURL(request.encodedURL())),
                  LogOption::endpoint, false, true);
        return RawReply{std::move(result.response), std::move(result.body)};
    }
}

QSWServerInterface::Outcome QSWServerInterface::exchange(const URLRequest& request, const CancelToken& cancel,
                                                         const CancelToken& closing, const LogSetup& log,
                                                         const RedirectDecider& decideRedirect) {
    try {
        // Whatever is thrown in here ends up in the outcome, so callers can rely on exchange()
        // returning normally and on reaching their endCall().
        const RawReply raw = transfer(request, cancel, closing, log, decideRedirect);
        return handleAnswer(raw.response, raw.body, log);
    } catch (...) {
        // A hook of a subclass may throw anything; it reaches the caller like any other failure.
        return Outcome{std::nullopt, std::nullopt, std::current_exception()};
    }
}

QSWServerInterface::Outcome QSWServerInterface::handleAnswer(const HTTPURLResponse& response,
                                                             const QByteArray& body, const LogSetup& log) {
    const int status = response.statusCode();

    std::optional<QVariantMap> result;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    // Only an object or an array counts as a JSON answer; everything else is treated as raw data
    // below.
    if (parseError.error == QJsonParseError::NoError && (document.isObject() || document.isArray())) {
        QJsonValue shown;
        if (document.isObject()) {
            result = document.object().toVariantMap();
            shown = document.object();
        } else {
            // An array is wrapped under a fixed key so that callers get a map in either case:
            // [1,2] becomes a map with one entry holding that list.
            result = QVariantMap{{insertedArrayKey, document.array().toVariantList()}};
            shown = QJsonObject{{insertedArrayKey, document.array()}};
        }
        // write() tests the type too; asking first saves formatting a large body that would not be
        // logged.
        if (log.isLogging(LogOption::responseBody)) {
            log.write(QStringLiteral("⬇️ JSON response:\n") +
                          prettyJSONString(shown).value_or(QStringLiteral("<null>")),
                      LogOption::responseBody);
        }
    } else {
        log.write(QStringLiteral("⬇️ Response not a JSON object"), LogOption::error);
        if (!body.isEmpty()) {
            // Bytes that are not JSON are kept unchanged under their own key. An empty body leaves
            // the map absent, which is how a caller can tell the two apart.
            result = QVariantMap{{insertedDataKey, body}};
        } else {
            log.write(QStringLiteral("⬇️ Ignoring 0-length data"), LogOption::error);
        }
    }

    // The status alone decides about success here; a body that is not JSON does not make a 200
    // fail.
    if (status < 300) return Outcome{result, response, nullptr};

    if (log.isLogging(LogOption::error)) {
        QSW_LOG(QStringLiteral("*** server returned %1").arg(status));
        if (!body.isEmpty() && log.isLogging(LogOption::responseBody)) {
            // A body that is not valid UTF-8 is left out of the log instead of being shown with
            // replacement characters.
            if (const auto text = utf8Text(body))
                QSW_LOG(QStringLiteral("*** raw response string: ") + *text);
        }
    }
    // The map goes both into the error and into the outcome, since the blocking sendRequest()
    // throws the error and drops the rest.
    return Outcome{result, response,
                   std::make_exception_ptr(QSWServerInterfaceError::httpError(status, result))};
}

std::optional<URLRequest> QSWServerInterface::willPerformHTTPRedirection(const URLRequest& originalRequest,
                                                                         const HTTPURLResponse& response,
                                                                         const URLRequest& proposedRequest) {
    Q_UNUSED(response);
    logSetup().write(
        QStringLiteral("➡️ redirecting: ") + URLRequest::loggableURL(proposedRequest.encodedURL()),
        LogOption::endpoint, false, true);
    // Compared with the request that opened the chain, not with the previous hop.
    const bool same = sameOrigin(proposedRequest.url().parsed(), originalRequest.url().parsed());
    URLRequest follow = proposedRequest;
    if (proposedRequest.value(QStringLiteral("Authorization"))) {
        // Same origin and credentials still present: the proposal goes out unchanged.
        if (same) return follow;
    } else if (same) {
        // Reached, for example, when a chain leaves the first origin, loses its Authorization
        // header there and comes back. The request is started afresh with URL, method and body,
        // and the credentials are added from the current settings; other headers of the proposal
        // are not carried over.
        URLRequest fresh(proposedRequest.url().parsed(),
                         URLRequest::CachePolicy::reloadIgnoringLocalCacheData, requestTimeoutInterval());
        // The constructor got a parsed URL, so the exact wire text is copied separately.
        fresh.setEncodedURL(proposedRequest.encodedURL());
        fresh.setHTTPMethod(proposedRequest.httpMethod());
        fresh.setHTTPBody(proposedRequest.httpBody());
        fresh.setValue(QStringLiteral("application/json"), QStringLiteral("Content-Type"));
        serverInterfaceAddAuthHeaders(fresh);
        return fresh;
    }
    // Another origin never receives this client's credentials or cookies.
    follow.removeValue(QStringLiteral("Authorization"));
    follow.removeValue(QStringLiteral("Proxy-Authorization"));
    follow.removeValue(QStringLiteral("Cookie"));
    return follow;
}

QSWServerInterface::Reply QSWServerInterface::sendRequest(const QString& endpoint, const QVariant& payload,
                                                          const HTTPHeaders& httpHeaders,
                                                          const QueryPairs& queryPairs,
                                                          const std::optional<RequestOptionMap>& options,
                                                          HTTPMethod httpMethod, const CancelToken& cancel) {
    // One snapshot serves the preparation and the whole exchange, so a change to the log options
    // does not split one request's log.
    const LogSetup log = logSetup();
    const auto request = prepare(endpoint, payload, httpHeaders, queryPairs, options, httpMethod, log);
    if (!request) throw QSWServerInterfaceError(QSWServerInterfaceError::Codes::unknown);
    // The caller is inside a call of this client, so the hook may run right here on its thread.
    const RedirectDecider decide = [this](const URLRequest& original, const HTTPURLResponse& response,
                                          const URLRequest& proposed) {
        return willPerformHTTPRedirection(original, response, proposed);
    };
    beginCall();
    // Needs no try block, because exchange() turns exceptions into an outcome and endCall() is
    // reached in any case.
    Outcome outcome = exchange(*request, cancel, m_closing, log, decide);
    endCall();
    // A status of 300 or more arrives here as an error too, so a Reply is returned only for
    // statuses below 300.
    if (outcome.error) std::rethrow_exception(outcome.error);
    return Reply{std::move(outcome.map), std::move(outcome.response)};
}

QSWServerInterface::RawReply QSWServerInterface::sendRequestForBody(
    const QString& endpoint, const QVariant& payload, const HTTPHeaders& httpHeaders,
    const QueryPairs& queryPairs, const std::optional<RequestOptionMap>& options, HTTPMethod httpMethod,
    const CancelToken& cancel, const std::optional<TransferLimits>& limits) {
    const LogSetup log = logSetup();
    auto request = prepare(endpoint, payload, httpHeaders, queryPairs, options, httpMethod, log);
    if (!request) throw QSWServerInterfaceError(QSWServerInterfaceError::Codes::unknown);
    // Limits for this call replace the client's own. transfer() copies them from the first request
    // to each further hop, so they also hold after a redirect.
    if (limits) {
        request->setMaxBodyBytes(limits->maxBodyBytes);
        request->setDeadlineInterval(limits->deadlineSeconds);
    }
    const RedirectDecider decide = [this](const URLRequest& original, const HTTPURLResponse& response,
                                          const URLRequest& proposed) {
        return willPerformHTTPRedirection(original, response, proposed);
    };
    beginCall();
    try {
        // The reply skips handleAnswer(): the body is not parsed and an error status does not
        // throw, so the caller has to look at the status itself.
        RawReply raw = transfer(*request, cancel, m_closing, log, decide);
        endCall();
        return raw;
    } catch (...) {
        // transfer() can throw, and a call left uncounted-down would keep cancelAllAndWait()
        // waiting for good.
        endCall();
        throw;
    }
}

namespace {

// One redirect decision asked of the client's own thread by an exchange on a worker.
struct RedirectCall {
    std::mutex mutex;
    std::condition_variable answered;
    // Set last, under the lock, so a worker that sees it finds the answer or the error complete.
    // It also tells "declined", an empty answer, from "not answered yet".
    bool done = false;                 // guarded by mutex
    std::optional<URLRequest> answer;  // guarded by mutex
    std::exception_ptr error;          // guarded by mutex
};

}  // namespace

std::optional<URLRequest> QSWServerInterface::decideRedirectOnOwnThread(const URLRequest& original,
                                                                        const HTTPURLResponse& response,
                                                                        const URLRequest& proposed,
                                                                        const CancelToken& cancel,
                                                                        const CancelToken& closing) {
    // Shared because either side may finish last: the worker can give up on cancellation while the
    // queued call is still to run and then writes into this object.
    auto call = std::make_shared<RedirectCall>();
    // Queued to this object: Qt drops the call with the object, and while it runs on the object's own
    // thread the object cannot be destroyed under it. The QObject part this touches here outlives
    // the wait below, since the base destructor waits for every exchange.
    QMetaObject::invokeMethod(
        this,
        [this, call, original, response, proposed, closing] {
            // Leaves without answering; the waiting worker watches the same token and ends its
            // wait on its own.
            if (closing.isCancelled()) return;
            std::optional<URLRequest> answer;
            std::exception_ptr error;
            try {
                // The hook runs before the lock is taken, so the worker can go on checking for
                // cancellation however long the hook needs.
                answer = willPerformHTTPRedirection(original, response, proposed);
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard<std::mutex> lock(call->mutex);
            call->answer = std::move(answer);
            call->error = error;
            call->done = true;
            call->answered.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(call->mutex);
    // Testing the flag in a loop also covers wake-ups without an answer, and an answer given
    // before the wait began.
    while (!call->done) {
        // The client closing or the caller cancelling ends the wait: the call may never run.
        if (cancel.isCancelled() || closing.isCancelled()) {
            throw TransportError(TransportError::cancelled, QStringLiteral("The request was cancelled."));
        }
        // Cancelling a token does not signal this condition, so the wait is cut into slices of 50
        // ms and a cancellation is noticed after about that time.
        call->answered.wait_for(lock, std::chrono::milliseconds(50));
    }
    if (call->error) std::rethrow_exception(call->error);
    return call->answer;
}

void QSWServerInterface::sendRequest(const QString& endpoint, const QVariant& payload,
                                     const HTTPHeaders& httpHeaders, const QueryPairs& queryPairs,
                                     const std::optional<RequestOptionMap>& options, HTTPMethod httpMethod,
                                     QObject* context, Completion completion, const CancelToken& cancel) {
    // Shared by the worker and the completion. The worker finishes writing before deliver() runs,
    // and the completion reads it only afterwards, so it needs no lock.
    const auto outcome = std::make_shared<Outcome>();
    const QVariant nonMain = options.value_or(RequestOptionMap{}).value(RequestOptions::nonMainCompletion);
    // A completion that throws is logged and goes no further than here.
    const auto complete = [outcome, completion] {
        runCallback("HTTP completion", [&] { completion(outcome->map, outcome->response, outcome->error); });
    };
    std::function<void()> deliver;
    // The value must be a real boolean true. A missing option or one of another type selects
    // delivery through the event loop.
    if (nonMain.typeId() == QMetaType::Bool && nonMain.toBool()) {
        deliver = [complete, completion] {
            // Runs on the worker itself. The test is needed because calling an empty std::function
            // would throw.
            if (completion) complete();
        };
    } else {
        // With a context, the completion runs on the thread that object lives in; without one, on
        // the application object's thread.
        QObject* target = context ? context : QCoreApplication::instance();
        // Owned by the exchange and emitted from its worker, so it belongs to no thread.
        auto relay = std::make_shared<CompletionRelay>();
        relay->moveToThread(nullptr);
        // With no target or no completion nothing is connected, and the signal emitted later has
        // no effect.
        if (target && completion) {
            QObject::connect(relay.get(), &CompletionRelay::finished, target, complete, Qt::QueuedConnection);
        }
        // The lambda keeps the relay alive until the worker is done with it. The posted call
        // belongs to the receiver by then, so the relay may go right after the emit.
        deliver = [relay] { Q_EMIT relay->finished(); };
    }

    const LogSetup log = logSetup();
    // Building happens now, on the calling thread, so settings changed while the exchange waits in
    // the pool do not alter its request.
    const auto request = prepare(endpoint, payload, httpHeaders, queryPairs, options, httpMethod, log);
    const CancelToken closing = m_closing;
    // The worker touches nothing of this object but the base's own call count: hooks of a subclass
    // run on this object's thread (see decideRedirectOnOwnThread), so a subclass destroyed while the
    // exchange is in flight is never called.
    const RedirectDecider decide = [this, cancel, closing](const URLRequest& original,
                                                           const HTTPURLResponse& response,
                                                           const URLRequest& proposed) {
        return decideRedirectOnOwnThread(original, response, proposed, cancel, closing);
    };
    beginCall();
    m_pool.start([this, request, outcome, deliver, cancel, closing, log, decide] {
        if (request) {
            *outcome = exchange(*request, cancel, closing, log, decide);
        } else {
            // A request that could not be built takes the same way through the pool, so the
            // completion is not called from inside sendRequest() in this case either.
            outcome->error =
                std::make_exception_ptr(QSWServerInterfaceError(QSWServerInterfaceError::Codes::unknown));
        }
        // Delivered before the call is counted down, so cancelAllAndWait() also waits for a
        // completion running on the worker. For the queued kind it waits only until the call is
        // posted.
        deliver();
        endCall();
    });
}

}  // namespace qsw

#include "QSWServerInterface.moc"
