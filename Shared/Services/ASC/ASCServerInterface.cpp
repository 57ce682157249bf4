/*
 * Sends App Store Connect requests under one rule for signing, repeating and paging. getDocument()
 * and getAllPages() go through send() to sendUnderRule(), which renews the token before each
 * attempt, turns a status of 300 or more into an ASCServerError and decides whether to try again.
 * nextPage() follows the links a page carries, within the base URL's origin and the page limit.
 * The token's expiry has one mutex and the adjustable settings another; where both are held, the
 * token mutex is taken first.
 */
#include "Services/ASC/ASCServerInterface.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>
#include <limits>

#include "Model/ASC/ASCDocument.h"
#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerError.h"
#include "Services/ASC/ASCTokenSigner.h"
#include "platform/AppLog.h"
#include "platform/ServiceBaseURL.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

// lowest() is the most negative double (min() would be a tiny positive one), so a token with this
// expiry counts as expired at any clock reading.
constexpr double distantPast = std::numeric_limits<double>::lowest();
// Counts repeats, not attempts: 4 repeats allow 5 attempts, besides the one extra attempt a 401
// may earn.
constexpr int maxOverloadRepeats = 4;
// The longest a 429's Retry-After is waited out.
constexpr double maxRetryAfter = 60;

// A Retry-After of whole seconds; an HTTP date or anything else is left to the back-off.
std::optional<double> retryAfterSeconds(const qsw::HTTPURLResponse& response) {
    const auto value = response.value(QStringLiteral("Retry-After"));
    if (!value) return std::nullopt;
    bool ok = false;
    // " 5 " gives 5 and "0" gives 0; "-1" and a date give nothing.
    const qint64 seconds = value->trimmed().toLongLong(&ok);
    if (!ok || seconds < 0) return std::nullopt;
    return double(seconds);
}

void realSleep(double seconds, const qsw::CancelToken& cancel) {
    // An interrupted sleep must throw: returning normally would let the retry loop send another
    // request after the cancel.
    if (!cancel.sleepUnlessCancelled(std::chrono::milliseconds(qint64(seconds * 1000))))
        throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("Cancelled"));
}

// Failures below HTTP that a new attempt may cure: timeouts, lost or refused connections, name
// lookups. A cancel is never among them.
bool isDroppedConnection(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qsw::TransportError& transport) {
        switch (transport.code()) {
            case qsw::TransportError::couldNotResolveHost:
            case qsw::TransportError::couldNotConnect:
            case qsw::TransportError::timedOut:
            // libcurl's own numbers, for codes that are written here without a TransportError
            // name.
            case 5:   // CURLE_COULDNT_RESOLVE_PROXY
            case 18:  // CURLE_PARTIAL_FILE
            case 52:  // CURLE_GOT_NOTHING
            case 55:  // CURLE_SEND_ERROR
            case 56:  // CURLE_RECV_ERROR
                return true;
            default:
                return false;
        }
    } catch (...) {
        return false;
    }
}

}  // namespace

QUrl ASCServerInterface::apiBaseURL() {
    QUrl root = ServiceBaseURL::resolve(QUrl(QStringLiteral("https://api.appstoreconnect.apple.com")),
                                        "ORVENNA_ASC_BASE_URL", QStringLiteral("ASC"));
    // Request paths start at the root, as "/v1/apps/..." does, so a path in the resolved URL is
    // dropped.
    root.setPath(QString());
    return root;
}

// No key is read or signed here; the distant expiry leaves that to the first request, so a failure
// there surfaces from the request.
ASCServerInterface::ASCServerInterface(Account account, KeychainStore keychain, Purpose purpose,
                                       std::optional<OnceKey> onceKey, QObject* parent)
    : BaseServerInterface(parent),
      m_account(std::move(account)),
      m_keychain(std::move(keychain)),
      m_purpose(purpose),
      m_onceKey(std::move(onceKey)),
      m_tokenExpiry(distantPast),
      m_clock([] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }),
      m_sleeper(realSleep) {
    setBaseURL(apiBaseURL());
    setTransferLimits(documentLimits);
}

int ASCServerInterface::maxPages() const {
    QMutexLocker lock(&m_settingsMutex);
    return m_maxPages;
}

void ASCServerInterface::setMaxPages(int pages) {
    QMutexLocker lock(&m_settingsMutex);
    // At least 1, as the first page is fetched before the limit is looked at.
    m_maxPages = std::max(pages, 1);
}

ASCServerInterface::TransferLimits ASCServerInterface::salesTransferLimits() const {
    QMutexLocker lock(&m_settingsMutex);
    return m_salesLimits;
}

void ASCServerInterface::setSalesTransferLimits(const TransferLimits& limits) {
    QMutexLocker lock(&m_settingsMutex);
    m_salesLimits = limits;
}

ASCServerInterface::~ASCServerInterface() {
    // Requests must end while this class's members still exist; by the time the base destructor
    // runs, they are gone.
    cancelAllAndWait();
}

double ASCServerInterface::retryBaseDelay() const {
    QMutexLocker lock(&m_settingsMutex);
    return m_retryBaseDelay;
}

void ASCServerInterface::setRetryBaseDelay(double seconds) {
    // NaN, infinite and negative delays are ignored and the former value stays, since the back-off
    // multiplies this number and hands it to the sleeper.
    if (!std::isfinite(seconds) || seconds < 0) return;
    QMutexLocker lock(&m_settingsMutex);
    m_retryBaseDelay = seconds;
}

void ASCServerInterface::setClock(Clock clock) {
    QMutexLocker lock(&m_settingsMutex);
    m_clock = std::move(clock);
}

void ASCServerInterface::setSleeper(Sleeper sleeper) {
    QMutexLocker lock(&m_settingsMutex);
    m_sleeper = std::move(sleeper);
}

double ASCServerInterface::now() const {
    QMutexLocker lock(&m_settingsMutex);
    return m_clock();
}

// The sleeper is copied and called outside the lock, so a long wait does not block threads that
// read or change settings. The cancel is checked first, so a sleeper that ignores the token still
// does not start after a cancel.
void ASCServerInterface::wait(double seconds, const qsw::CancelToken& cancel) const {
    Sleeper sleeper;
    {
        QMutexLocker lock(&m_settingsMutex);
        sleeper = m_sleeper;
    }
    if (cancel.isCancelled())
        throw qsw::TransportError(qsw::TransportError::cancelled, QStringLiteral("Cancelled"));
    sleeper(seconds, cancel);
}

double ASCServerInterface::tokenExpiry() const {
    QMutexLocker lock(&m_tokenMutex);
    return m_tokenExpiry;
}

// Only the expiry is reset; the next refreshTokenIfNeeded() then signs a new token and replaces
// the one in use.
void ASCServerInterface::dropToken() {
    QMutexLocker lock(&m_tokenMutex);
    m_tokenExpiry = distantPast;
}

void ASCServerInterface::logListingKey(const QString& keyID, bool listingKey) const {
    const QString shown =
        keyID.isEmpty() ? QStringLiteral("none") : QStringLiteral("\u2026") + keyID.right(4);
    ORV_LOG(QStringLiteral("ASC: listing requests for ") +
            AppLog::reference(QStringLiteral("acct"), KeychainStore::mainKeyAccount(m_account.id)) +
            QStringLiteral(" use its ") +
            (listingKey ? QStringLiteral("listing key ") : QStringLiteral("main key ")) + shown);
}

// The mutex is held from the check to the new expiry, so threads arriving together sign one token
// and the later ones find it fresh. now() takes the settings mutex meanwhile, so code holding that
// one must not ask for the token mutex.
void ASCServerInterface::refreshTokenIfNeeded() {
    QMutexLocker lock(&m_tokenMutex);
    const double current = now();
    // Renews in the last 60 seconds, so a token does not run out on its way: with an expiry of
    // 1000, a clock at 940 keeps it and 941 signs again.
    if (current <= m_tokenExpiry - 60) return;

    QString keyID;
    QString pem;
    // A key given for this client wins over the stored ones, whatever the purpose. A listing
    // client without a listing key falls back to the account's main key.
    if (m_onceKey) {
        keyID = m_onceKey->keyId;
        pem = m_onceKey->pem;
    } else if (m_purpose == Purpose::listing && m_account.listingKeyId) {
        pem = m_keychain.string(KeychainStore::listingKeyAccount(m_account.id));
        keyID = *m_account.listingKeyId;
        logListingKey(keyID, true);
    } else {
        pem = m_keychain.string(KeychainStore::mainKeyAccount(m_account.id));
        keyID = m_account.keyId;
        if (m_purpose == Purpose::listing) logListingKey(keyID, false);
    }
    const QString token = ASCTokenSigner::makeToken(keyID, m_account.issuerId, pem, current, tokenLifetime);
    setAccessToken(token);
    // Set after signing and storing: if either throws, the old expiry stays and the next request
    // tries again.
    m_tokenExpiry = current + tokenLifetime;
}

// A POST may have taken effect before a 500 or 503 was answered, and repeating it could create a
// second object. A 429 refuses the request for its rate, so even a POST is repeated then.
bool ASCServerInterface::isRetryable(int status, HTTPMethod method) {
    const bool overload = status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
    return overload && (method != HTTPMethod::post || status == 429);
}

std::optional<QJsonObject> ASCServerInterface::send(const QString& path, HTTPMethod method,
                                                    const std::optional<QJsonObject>& body,
                                                    const Query& query,
                                                    const std::optional<QUrl>& overrideURL,
                                                    const qsw::CancelToken& cancel) {
    std::optional<RequestOptionMap> options;
    if (overrideURL) options = RequestOptionMap{{RequestOptions::overrideURL, *overrideURL}};
    const QVariant payload = body ? QVariant::fromValue(*body) : QVariant();
    // Passes false for dropped connections, so a timeout here reaches the caller after one
    // attempt, while a 503 to a GET is still repeated.
    const RawReply reply = sendUnderRule(path, payload, {}, query, options, method, false, cancel);
    if (reply.body.isEmpty()) return std::nullopt;
    // Read once, here. A body that is no JSON object answers as an empty document, in which the
    // readers then miss what they look for.
    return QJsonDocument::fromJson(reply.body).object();
}

// Loops until an attempt answers below 300 or its failure may not be repeated. Both kinds of
// failure, a refusing status and an exception, end up in `failure`, so one set of rules judges
// them and the last failure is what the caller gets.
ASCServerInterface::RawReply ASCServerInterface::sendUnderRule(
    const QString& path, const QVariant& payload, const HTTPHeaders& headers, const Query& query,
    const std::optional<RequestOptionMap>& options, HTTPMethod method, bool retryDroppedConnections,
    const qsw::CancelToken& cancel, const std::optional<TransferLimits>& limits) {
    int repeats = 0;
    bool resigned = false;
    while (true) {
        std::exception_ptr failure;
        std::optional<double> retryAfter;
        try {
            // Inside the loop, because a long back-off may outlast the token; inside the try, so a
            // signing failure is judged like any other.
            refreshTokenIfNeeded();
            RawReply reply =
                sendRequestForBody(path, payload, headers, query, options, method, cancel, limits);
            const int status = reply.response.statusCode();
            if (status < 300) return reply;
            if (status == 429) retryAfter = retryAfterSeconds(reply.response);
            failure = std::make_exception_ptr(ASCServerError::fromAnswer(status, reply.body, path));
        } catch (...) {
            failure = std::current_exception();
        }
        const std::optional<int> status = qsw::httpStatusCode(failure);
        // A 401 earns one new token and does not use up a repeat. A second 401 is not retryable
        // below, so a key that is really refused cannot loop.
        if (status == 401 && !resigned) {
            dropToken();
            wait(retryBaseDelay(), cancel);
            resigned = true;
            continue;
        }
        const bool repeatable =
            status ? isRetryable(*status, method) : retryDroppedConnections && isDroppedConnection(failure);
        if (repeatable && repeats < maxOverloadRepeats) {
            // The delay doubles with each repeat: a base of 1 waits 1, 2, 4 and 8 seconds.
            // Retry-After can lengthen a wait but not shorten it: 30 on the first repeat waits 30,
            // 120 is cut to 60, and 0 leaves the 1.
            const double backOff = retryBaseDelay() * std::pow(2.0, repeats);
            wait(retryAfter ? std::max(backOff, std::min(*retryAfter, maxRetryAfter)) : backOff, cancel);
            ++repeats;
            continue;
        }
        std::rethrow_exception(failure);
    }
}

// Reports a missing or hostless base as an ASCError before any request is sent.
QUrl ASCServerInterface::requireBaseURL(const QString& path) const {
    const auto base = baseURL();
    if (!base || !base->isValid() || base->host().isEmpty())
        throw ASCError::malformedResponse(path + QStringLiteral(": no base URL"));
    return *base;
}

bool ASCServerInterface::isSameOrigin(const QUrl& link) const {
    const auto base = baseURL();
    if (!base || !link.isValid()) return false;
    const QString scheme = link.scheme().toLower();
    return scheme == base->scheme().toLower() &&
           link.host().compare(base->host(), Qt::CaseInsensitive) == 0 &&
           link.port(scheme == QLatin1String("https") ? 443 : 80) ==
               base->port(scheme == QLatin1String("https") ? 443 : 80);
}

QJsonObject ASCServerInterface::getDocument(const QString& path, const Query& query,
                                            const qsw::CancelToken& cancel) {
    requireBaseURL(path);
    const auto document = send(path, HTTPMethod::get, std::nullopt, query, std::nullopt, cancel);
    if (!document) throw ASCError::malformedResponse(path + QStringLiteral(": empty body"));
    return *document;
}

// Gives nothing when the page has no next link, which ends the caller's loop. `followed` belongs
// to the caller and must be the same set for the whole listing, since it serves both to spot a
// repeated link and to count pages.
std::optional<QJsonObject> ASCServerInterface::nextPage(const QJsonObject& page, const QString& path,
                                                        QSet<QString>& followed, UnparsableNext unparsable,
                                                        const qsw::CancelToken& cancel) {
    const QJsonValue next = page.value(QLatin1String("links")).toObject().value(QLatin1String("next"));
    if (!next.isString()) return std::nullopt;
    const QUrl link(next.toString(), QUrl::StrictMode);
    // Must come before the check below, which would throw for the same link; callers choose
    // whether an unparsable link ends the listing or fails it.
    if (!link.isValid() && unparsable == UnparsableNext::ends) return std::nullopt;
    if (!link.isValid() || !isSameOrigin(link) || followed.contains(next.toString()))
        throw ASCError::malformedResponse(path + QStringLiteral(": invalid next page"));
    // A server that keeps inventing fresh next links would hold the caller for ever.
    const int limit = maxPages();
    // The 1 is the first page, which is not in `followed`. With a limit of 3, two links are
    // followed and a third throws; a listing of exactly 3 pages has no third link and completes.
    if (followed.size() + 1 >= limit)
        throw ASCError::malformedResponse(path + QStringLiteral(": more than %1 pages").arg(limit));
    followed.insert(next.toString());
    const auto answer = send(path, HTTPMethod::get, std::nullopt, {}, link, cancel);
    if (!answer) throw ASCError::malformedResponse(path + QStringLiteral(": empty page"));
    return answer;
}

// Returns everything or throws: a failure on a later page discards the pages already gathered. An
// empty first body gives an empty list, unlike in getDocument(), while an empty later page throws
// in nextPage().
QList<QJsonObject> ASCServerInterface::getAllPages(const QString& path, const Query& query,
                                                   const qsw::CancelToken& cancel) {
    requireBaseURL(path);
    QList<QJsonObject> result;
    QSet<QString> followed;
    std::optional<QJsonObject> page = send(path, HTTPMethod::get, std::nullopt, query, std::nullopt, cancel);
    while (page) {
        result.append(ASCDocument::dataObjects(*page));
        page = nextPage(*page, path, followed, UnparsableNext::ends, cancel);
    }
    return result;
}

}  // namespace orv
