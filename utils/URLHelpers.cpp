/*
 * Loads a URL's body from disk, the shared cache or the network, and reads and extends URL
 * queries. The two public loaders meet in one internal step that sends file URLs to a disk read
 * and everything else to the redirect loop. That loop asks its caller's callbacks about each
 * address, so the address rule and the choice of headers are applied again at every hop. Only the
 * loader that throws on a 403 touches the shared cache; the other returns whatever came back.
 */
#include "utils/URLHelpers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>

#include "utils/CurlTransfer.h"
#include "utils/DomainError.h"
#include "utils/TransportError.h"
#include "utils/URLCache.h"

namespace qsw {

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1"))
        return true;
    // 127.0.0.0/8, written as a dotted quad (QUrl has already normalised the address).
    const QStringList octets = host.split(QLatin1Char('.'));
    // Looking at the start of the text alone would accept a name such as "127.example.com"; here
    // it fails because it has three parts, and "127.0.0.example" fails at the number test below.
    if (octets.size() != 4 || octets[0] != QLatin1String("127")) return false;
    return std::all_of(octets.begin(), octets.end(), [](const QString& octet) {
        bool ok = false;
        const int n = octet.toInt(&ok);
        return ok && n >= 0 && n <= 255;
    });
}

namespace {

const QString kURLErrorDomain = QStringLiteral("NSURLErrorDomain");
constexpr int kUserAuthenticationRequired = -1013;
constexpr int kFileDoesNotExist = -1100;
constexpr int kNoPermissionsToReadFile = -1102;
constexpr int kMaximumRedirects = 10;
constexpr double kTimeoutSeconds = 10.0;
// What one loaded document may take: public catalogue pages, feeds and rate tables are far smaller.
constexpr qint64 kMaximumBodyBytes = qint64(32) * 1024 * 1024;
constexpr double kDeadlineSeconds = 120.0;

DomainError urlError(int code, const QString& description = {}) {
    QVariantMap info;
    if (!description.isEmpty())
        info.insert(QString::fromLatin1(DomainError::localizedDescriptionKey), description);
    return DomainError(kURLErrorDomain, code, info);
}

// Strict percent-decoding: a malformed escape or bytes that are not UTF-8 give absent.
std::optional<QString> removingPercentEncoding(const QString& text) {
    const QByteArray encoded = text.toUtf8();
    // Escapes are collected as bytes and decoded together at the end, because one character can
    // span several: "%C3%A9" becomes two bytes and then a single "é".
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            bytes.append(encoded[i]);
            continue;
        }
        // Both digits must lie inside the text. For "%4" the size is 2 and i + 2 is 2, so the
        // answer is absent; "%41" has size 3 and passes.
        if (i + 2 >= encoded.size() || !isxdigit(uchar(encoded[i + 1])) || !isxdigit(uchar(encoded[i + 2])))
            return std::nullopt;
        bytes.append(char(QByteArray::fromHex(encoded.mid(i + 1, 2)).at(0)));
        i += 2;
    }
    // A stateless decoder reports a sequence cut off at the end as an error instead of waiting for
    // more input, so "%C3" alone is absent.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return decoded;
}

// https anywhere; plain http only to this machine, as for every outside service of the programs.
bool isFetchableURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") ||
                             (scheme == QLatin1String("http") && isLoopbackHost(url.host())));
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port() == b.port();
}

bool isCredentialHeader(const QString& name) {
    for (const char* secret : {"Authorization", "Proxy-Authorization", "Cookie"}) {
        if (name.compare(QLatin1String(secret), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

std::pair<QByteArray, HTTPURLResponse> readFile(const QUrl& url) {
    const QString path = url.toLocalFile();
    // A directory also fails this test, so it reports the same code as a missing path.
    if (!QFileInfo(path).isFile()) {
        throw urlError(kFileDoesNotExist, QStringLiteral("The requested URL was not found on this server."));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw urlError(kNoPermissionsToReadFile, QStringLiteral("The file couldn't be opened."));
    }
    return {file.readAll(), HTTPURLResponse(url, 0, {})};
}

std::pair<QByteArray, HTTPURLResponse> fetch(const QUrl& url, const QMap<QString, QString>& headers,
                                             URLRequest::CachePolicy cachePolicy,
                                             const std::function<bool()>& isCancelled = {}) {
    RedirectingGet how;
    how.isCancelled = isCancelled;
    how.isAllowed = isFetchableURL;
    how.refusal = QStringLiteral("Only https URLs (or http to a loopback host) can be loaded.");
    how.maxRedirects = kMaximumRedirects;
    // Capturing by reference is sound because the redirect loop runs to its end within this
    // function, while the URL and headers are still alive.
    how.makeRequest = [&](const QUrl& current) {
        URLRequest request(current, cachePolicy, kTimeoutSeconds);
        request.setMaxBodyBytes(kMaximumBodyBytes);
        request.setDeadlineInterval(kDeadlineSeconds);
        for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
            // The comparison is with the address first asked for, not the previous hop: in a chain
            // from A to B and back to A, the credential headers are left out for B and set again
            // for A.
            if (sameOrigin(current, url) || !isCredentialHeader(it.key()))
                request.setValue(it.value(), it.key());
        }
        return request;
    };
    CurlTransfer::Result result = getFollowingRedirects(url, how);
    return {std::move(result.body), result.response};
}

std::pair<QByteArray, HTTPURLResponse> load(const QUrl& url, const QMap<QString, QString>& headers,
                                            URLRequest::CachePolicy cachePolicy,
                                            const std::function<bool()>& isCancelled = {}) {
    if (url.isLocalFile()) return readFile(url);
    return fetch(url, headers, cachePolicy, isCancelled);
}

}  // namespace

std::optional<QMap<QString, QString>> queryDictionary(const QUrl& url) {
    if (!url.hasQuery()) return std::nullopt;
    QMap<QString, QString> result;
    // The query is split while still encoded, so an escaped separator stays data: "a=x%26y" gives
    // "a" the value "x&y". Decoding first would cut it in two. A "+" stays a plus sign.
    const QString query = url.query(QUrl::FullyEncoded);
    if (query.isEmpty()) return result;
    for (const QString& piece : query.split(QLatin1Char('&'))) {
        const QStringList parts = piece.split(QLatin1Char('='));
        // "a=" splits into two parts and is kept with an empty value; "a" alone is one part and is
        // skipped.
        if (parts.size() < 2) continue;
        const auto name = removingPercentEncoding(parts[0]);
        const auto value = removingPercentEncoding(parts[1]);
        if (!name || !value) continue;
        result.insert(*name, *value);
    }
    return result;
}

std::optional<QUrl> appendingQueryItem(const QUrl& url, const QString& name,
                                       const std::optional<QString>& value) {
    if (!url.isValid()) return std::nullopt;
    // Sub-delimiters that carry no structure inside a query item stay readable.
    static const QByteArray keep = QByteArrayLiteral("-._~!$'()*,;:@/?");
    QString item = QString::fromLatin1(QUrl::toPercentEncoding(name, keep));
    if (value) item += QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(*value, keep));
    QUrl result = url;
    const QString existing = url.query(QUrl::FullyEncoded);
    // The existing query is put back in its encoded form, so its escapes keep their meaning. "a=1"
    // with name "q" and value "x&y" becomes "a=1&q=x%26y".
    result.setQuery(url.hasQuery() ? existing + QLatin1Char('&') + item : item, QUrl::StrictMode);
    if (!result.isValid()) return std::nullopt;
    return result;
}

QByteArray loadData(const QUrl& from, const QMap<QString, QString>& headers, bool preferCache,
                    URLRequest::CachePolicy cachePolicy, HTTPURLResponse* answered) {
    if (preferCache) {
        if (auto cached = cachedData(from, headers)) {
            if (answered) *answered = HTTPURLResponse(from, 0, {});
            return *std::move(cached);
        }
    }
    auto [body, response] = load(from, headers, cachePolicy);
    // Filled in before the 403 test, so the caller has the response even when this throws.
    if (answered) *answered = response;
    // A 403 is the one status callers must not mistake for content: image servers answer it with
    // an HTML page.
    if (response.statusCode() == 403) throw urlError(kUserAuthenticationRequired);
    // The key is the address asked for, not the one redirects ended at, so a later lookup with the
    // same URL finds the body.
    if (!from.isLocalFile() && response.isSuccessStatus()) URLCache::shared().storeData(body, from);
    return body;
}

std::optional<QByteArray> cachedData(const QUrl& url, const QMap<QString, QString>& headers) {
    Q_UNUSED(headers);
    return URLCache::shared().cachedData(url);
}

std::pair<QByteArray, HTTPURLResponse> data(const QUrl& fromURL, const std::function<bool()>& isCancelled) {
    return load(fromURL, {}, URLRequest::CachePolicy::reloadIgnoringLocalCacheData, isCancelled);
}

CurlTransfer::Result getFollowingRedirects(const QUrl& url, const RedirectingGet& how) {
    QUrl current = url;
    for (int hop = 0;; ++hop) {
        // Checked inside the loop, so a redirect target is refused before any request goes to it.
        // This callback and makeRequest are called without a test and must be set.
        if (!how.isAllowed(current)) throw TransportError(TransportError::unsupportedProtocol, how.refusal);
        // Every hop gets the same sink, so this hook is the place to discard what an earlier hop
        // delivered. It runs after the address check, so a refused address does not trigger it.
        if (how.beforeEachRequest) how.beforeEachRequest();
        CurlTransfer::Result result =
            CurlTransfer::perform(how.makeRequest(current), how.isCancelled, how.sink);
        const int status = result.response.statusCode();
        const auto location = result.response.value(QStringLiteral("Location"));
        const bool redirect =
            status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        if (!redirect || !location || location->isEmpty()) return result;
        // The hop number equals the redirects already followed. With a limit of 10, up to 11
        // requests are made, and a redirect in the eleventh answer throws.
        if (hop >= how.maxRedirects)
            throw TransportError(TransportError::tooManyRedirects, how.tooManyRedirects);
        current = current.resolved(QUrl(*location));
    }
}

}  // namespace qsw
