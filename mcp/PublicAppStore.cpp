/*
 * Turns the JSON arguments of a tool call into checked values, builds App Store request URLs and
 * fetches their answers, throwing a ToolError when an argument or a request fails. A URL goes to
 * fetch, which runs the caller's get function and returns the body or throws. fetchResults parses
 * that body, keeps the software entries and hands the raw bytes to the caller's remember function
 * only when the answer counts as complete. cachedGet and remember fit those two parameters and
 * share one process-wide cache keyed by encoded URL. cachedGet only reads that cache, so an answer
 * is reused only after remember has stored it.
 */
#include "mcp/PublicAppStore.h"

#include <QJsonDocument>
#include <QLocale>
#include <QMutexLocker>
#include <cmath>

#include "Services/AppStore/AppStoreEndpoint.h"
#include "Services/Storage/DataPaths.h"
#include "mcp/MCPToolError.h"

namespace orv::mcp {

namespace {

// Strips only the listed characters, and only at the ends. Text made up wholly of them leaves both
// indexes equal and gives an empty string.
QString trimmedOf(const QString& text, QStringView characters) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && characters.contains(text.at(from))) ++from;
    while (to > from && characters.contains(text.at(to - 1))) --to;
    return text.mid(from, to - from);
}

// A JSON number in decimal: whole values without a fraction.
QString decimalText(double value) {
    // The bound lies just under 2^63 (about 9.22e18), because casting a double outside the qint64
    // range is undefined behaviour.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 17);
}

bool isHTTPOverride(const QUrl& base) {
    return base.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// ---- Answer cache ----

PublicAppStore::AnswerCache::AnswerCache(std::function<QDateTime()> now) : m_now(std::move(now)) {
    // Calling an empty std::function throws, so a missing clock is replaced here, once, and the
    // other methods can call m_now unchecked.
    if (!m_now) m_now = [] { return QDateTime::currentDateTimeUtc(); };
}

// An entry aged 599 seconds is served, one aged 600 is not. Being const, this leaves stale entries
// in place; store clears them out.
std::optional<QByteArray> PublicAppStore::AnswerCache::fresh(const QUrl& url) const {
    const QDateTime now = m_now();
    QMutexLocker lock(&m_mutex);
    const auto it = m_entries.constFind(url.toEncoded());
    if (it == m_entries.constEnd() || it->first.secsTo(now) >= maxAgeSeconds) return std::nullopt;
    return it->second;
}

// Expired entries go first, so that a fresh one is evicted only if the cache is still full. With
// 40 fresh entries the oldest is dropped, and the insert brings the count back to 40.
void PublicAppStore::AnswerCache::store(const QUrl& url, const QByteArray& body) {
    const QDateTime now = m_now();
    QMutexLocker lock(&m_mutex);
    // erase returns the iterator after the removed entry, so the loop header must not advance it
    // as well.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it->first.secsTo(now) >= maxAgeSeconds ? m_entries.erase(it) : std::next(it);
    while (m_entries.size() >= capacity) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->first < oldest->first) oldest = it;
        m_entries.erase(oldest);
    }
    // A URL already in the map gets the new body and the new time.
    m_entries.insert(url.toEncoded(), {now, body});
}

PublicAppStore::AnswerCache& PublicAppStore::answerCache() {
    // Built on the first call, and C++ makes that initialisation thread-safe, so concurrent first
    // callers get the same object.
    static AnswerCache cache;
    return cache;
}

BlockingGet::Result PublicAppStore::cachedGet(const QUrl& url) {
    // A hit looks just like a successful request, so callers handle both the same way.
    if (const auto body = answerCache().fresh(url)) return BlockingGet::Result::ok(*body);
    // Plain http is let through only when the base address itself uses it, and then only to a
    // loopback host.
    const auto schemes = isHTTPOverride(baseURL()) ? BlockingGet::Schemes::httpsOrLoopbackHTTP
                                                   : BlockingGet::Schemes::httpsOnly;
    // The answer is not stored here, since its completeness is known only after fetchResults has
    // parsed it.
    return BlockingGet::get(url, true, schemes);
}

void PublicAppStore::remember(const QUrl& url, const QByteArray& body) {
    answerCache().store(url, body);
}

// ---- Arguments ----

std::optional<QString> PublicAppStore::stringArgument(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    // An explicit null counts as absent, as in the other readers. An empty string is a present
    // value and is returned as such.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (value.isString()) return value.toString();
    throw ToolError::badRequest(quoted(key) + QStringLiteral(" must be a string."));
}

QString PublicAppStore::defaultStorefront() {
    // The locale's name is language_REGION; a region of another length (such as 419) is no storefront.
    const QString name = QLocale::system().name();
    const qsizetype underscore = name.indexOf(QLatin1Char('_'));
    const QString region = underscore < 0 ? QString() : name.mid(underscore + 1).toLower();
    // "de_DE" gives "de"; a name without an underscore, such as "C", falls back to "us".
    return region.size() == 2 ? region : QStringLiteral("us");
}

PublicAppStore::Storefront PublicAppStore::storefront(const QJsonObject& arguments,
                                                      const QString& defaultCode) {
    const QString text =
        trimmedOf(stringArgument(arguments, QStringLiteral("country")).value_or(QString()), u" \t");
    // A missing, null or blank country all end here. The true flag lets fetch explain that the
    // caller did not choose this storefront.
    if (text.isEmpty()) return {defaultCode, true};
    const QString code = text.toLower();
    // The test runs on the lowercased text, so " GB " is accepted as "gb". The explicit a to z
    // range refuses letters outside ASCII, which a general letter test would let in.
    const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), [](QChar c) {
                             return c >= QLatin1Char('a') && c <= QLatin1Char('z');
                         });
    if (!letters)
        throw ToolError::badRequest(
            QStringLiteral("\u201Ccountry\u201D must be a two-letter storefront code such as us, "
                           "gb or de; got ") +
            quoted(text) + QStringLiteral("."));
    return {code, false};
}

// Both bounds are inclusive. The default is returned without being checked against them, so
// callers must pass one that suits them.
qint64 PublicAppStore::wholeNumberArgument(const QJsonObject& arguments, const QString& key,
                                           qint64 defaultValue, qint64 lowest, qint64 highest) {
    const QJsonValue value = arguments.value(key);
    if (value.isUndefined() || value.isNull()) return defaultValue;
    if (value.isDouble()) {
        const double number = value.toDouble();
        // JSON numbers arrive as doubles: 5.0 passes as 5, while 5.5 is refused rather than
        // rounded. The range is tested before the cast, so the cast sees only values within the
        // bounds.
        if (std::isfinite(number) && number == std::round(number) && number >= double(lowest) &&
            number <= double(highest))
            return static_cast<qint64>(number);
    }
    throw ToolError::badRequest(quoted(key) + QStringLiteral(" must be a whole number from ") +
                                QString::number(lowest) + QStringLiteral(" to ") + QString::number(highest) +
                                QStringLiteral("."));
}

// Nothing is coerced: 1 or the string "true" is refused.
bool PublicAppStore::flagArgument(const QJsonObject& arguments, const QString& key) {
    const QJsonValue value = arguments.value(key);
    if (value.isUndefined() || value.isNull()) return false;
    if (value.isBool()) return value.toBool();
    throw ToolError::badRequest(quoted(key) + QStringLiteral(" must be true or false."));
}

// Returns one to ten distinct IDs in the order first given, or throws.
QStringList PublicAppStore::requestedAppIDs(const QJsonObject& arguments) {
    std::optional<QJsonValue> request;
    for (const QString& key : {QStringLiteral("appIds"), QStringLiteral("appId")}) {
        const QJsonValue value = arguments.value(key);
        if (value.isUndefined() || value.isNull()) continue;
        // An empty list does not settle the choice, so an empty "appIds" still lets "appId" supply
        // the value. When both are usable, "appIds" wins.
        if (value.isArray() && value.toArray().isEmpty()) continue;
        request = value;
        break;
    }
    if (!request) {
        // Nothing usable was found; this only decides whether the message says that the list was
        // empty or that the argument is missing.
        const QJsonValue ids = arguments.value(QStringLiteral("appIds"));
        if (ids.isArray() && ids.toArray().isEmpty())
            throw ToolError::badRequest(QStringLiteral("\u201CappIds\u201D is empty."));
        throw ToolError::badRequest(QStringLiteral("Missing required argument \u201CappIds\u201D."));
    }
    // A single value is wrapped in an array, so either key may hold one ID or a list.
    const QJsonArray elements = request->isArray() ? request->toArray() : QJsonArray{*request};
    QStringList ids;
    for (const QJsonValue& element : elements) {
        QString text;
        QString written;
        if (element.isString()) {
            written = element.toString();
            text = trimmedOf(written, u" \t");
        } else if (element.isDouble()) {
            // A number becomes the same text as its string form, so 123 and "123" count as one
            // app.
            written = text = decimalText(element.toDouble());
        } else {
            // QJsonDocument holds only an array or an object, so the element is wrapped and the
            // brackets are then cut off: "[true]" has 6 characters, and the middle 4 give "true"
            // for the message.
            written = QString::fromUtf8(QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact));
            written = written.mid(1, written.size() - 2);
        }
        if (!DataPaths::isAppID(text))
            throw ToolError::badRequest(
                QStringLiteral("App IDs are the numeric App Store IDs app_store_search returns; got ") +
                quoted(written) + QStringLiteral("."));
        if (!ids.contains(text)) ids.append(text);
    }
    // Counted after duplicates are dropped: 12 entries of which 3 are repeats make 9 and pass.
    if (ids.size() > 10)
        throw ToolError::badRequest(QStringLiteral("At most 10 apps per call; got ") +
                                    QString::number(ids.size()) + QStringLiteral("."));
    return ids;
}

// ---- Addresses ----

QUrl PublicAppStore::baseURL() {
    // The agent's lookup base (override included), with the slash the relative endpoints hang off.
    QUrl url = AppStoreEndpoint::lookupBaseURL();
    url.setPath(url.path() + QLatin1Char('/'));
    return url;
}

QUrl PublicAppStore::endpointURL(const QString& path, const QList<std::pair<QString, QString>>& query) {
    // The slash is exempt from escaping, so a path of several segments keeps its separators.
    QByteArray text = baseURL().toEncoded() + QUrl::toPercentEncoding(path, "/");
    QByteArrayList items;
    // Everything but the unreserved characters is escaped, so a space is %20 and "+" is %2B (a
    // bare "+" would reach the service as a space).
    for (const auto& [name, value] : query)
        items.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    if (!items.isEmpty()) text += '?' + items.join('&');
    // The text is already percent-encoded, so it is parsed as encoded and strictly, without Qt's
    // tolerant corrections.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// The comma is escaped too, so IDs 1 and 2 give "id=1%2C2". Their order is part of the URL and
// therefore of the cache key.
QUrl PublicAppStore::lookupURL(const QStringList& ids, const QString& country) {
    return endpointURL(QStringLiteral("lookup"), {{QStringLiteral("id"), ids.join(QLatin1Char(','))},
                                                  {QStringLiteral("country"), country}});
}

// ---- Fetching ----

QByteArray PublicAppStore::fetch(const QUrl& url, const Storefront& storefront, const Get& get,
                                 const std::optional<QString>& notFoundMessage) {
    // Only an ok result leaves this function normally; every other kind ends in a ToolError worded
    // for its cause.
    const BlockingGet::Result result = get(url);
    using Kind = BlockingGet::Result::Kind;
    switch (result.kind) {
        case Kind::ok:
            return result.body;
        case Kind::status: {
            const QString code = QString::number(result.code);
            if (result.code == 400 || result.code == 404) {
                // The caller's own message replaces the general one for 400 and 404 only; other
                // statuses ignore it.
                if (notFoundMessage) throw ToolError::badRequest(*notFoundMessage);
                const QString storefrontSentence =
                    storefront.isDefault
                        ? QStringLiteral("The storefront ") + quoted(storefront.code) +
                              QStringLiteral(
                                  " is this computer\u2019s region; pass `country` to pick another.")
                        : QStringLiteral("Check that ") + quoted(storefront.code) +
                              QStringLiteral(" is a real storefront.");
                throw ToolError::badRequest(
                    QStringLiteral("The App Store turned the request down (HTTP ") + code +
                    QStringLiteral("). ") + storefrontSentence +
                    QStringLiteral(" An app ID it doesn\u2019t know can cause this too."));
            }
            if (result.code == 403 || result.code == 429)
                throw ToolError::badRequest(
                    QStringLiteral("Apple is limiting how often the App Store can be asked. Wait a minute, "
                                   "then try again."));
            throw ToolError::badRequest(QStringLiteral("The App Store answered with an error (HTTP ") + code +
                                        QStringLiteral("). Try again shortly."));
        }
        // The code here is a transport error number, not an HTTP status, so the message labels it
        // differently.
        case Kind::failed:
            throw ToolError::badRequest(
                QStringLiteral("The connection to the App Store failed (URL error ") +
                QString::number(result.code) +
                QStringLiteral("). A proxy or network filter can cause this. Try again shortly."));
        case Kind::timedOut:
            throw ToolError::badRequest(
                QStringLiteral("The App Store didn\u2019t answer in time. Try again shortly."));
        // Leaves the switch for the throw below it, which also ends the function for any kind
        // without a case.
        case Kind::unreachable:
            break;
    }
    throw ToolError::badRequest(
        QStringLiteral("Couldn\u2019t reach the App Store. This computer may be offline."));
}

QList<QJsonObject> PublicAppStore::fetchResults(const QUrl& url, const Storefront& storefront, const Get& get,
                                                const Remember& remember,
                                                const std::optional<QStringList>& expecting) {
    const QByteArray body = fetch(url, storefront, get);
    // Malformed JSON gives a null document, which fails the isObject test and ends in the
    // unreadable-answer refusal.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue results =
        document.isObject() ? document.object().value(QStringLiteral("results")) : QJsonValue();
    // One element that is not an object makes the whole answer unreadable. An empty array is
    // readable and yields an empty list.
    bool readable = results.isArray();
    const QJsonArray array = results.toArray();
    for (const QJsonValue& result : array) readable = readable && result.isObject();
    if (!readable)
        throw ToolError::badRequest(QStringLiteral(
            "The App Store sent back an answer that couldn\u2019t be read. Try again shortly."));
    QList<QJsonObject> kept;
    QSet<QString> keptIDs;
    for (const QJsonValue& result : array) {
        const QJsonObject object = result.toObject();
        // Entries of another kind, or with no wrapperType, are skipped without an error.
        if (object.value(QStringLiteral("wrapperType")) != QJsonValue(QStringLiteral("software"))) continue;
        kept.append(object);
        if (const auto id = trackID(object)) keptIDs.insert(*id);
    }
    // Without expected IDs, one kept entry is enough. With them, each must be present: if 1 and 2
    // were asked for and only 1 came back, the entry for 1 is still returned but the body is not
    // remembered, so the gap is not replayed from the cache.
    bool complete = !kept.isEmpty();
    if (expecting) {
        complete = true;
        for (const QString& id : *expecting) complete = complete && keptIDs.contains(id);
    }
    // An empty remember function is allowed and simply turns storing off.
    if (complete && remember) remember(url, body);
    return kept;
}

// Uses the same decimal form as requestedAppIDs, which lets the IDs be compared as strings. A
// missing or non-numeric trackId gives no ID.
std::optional<QString> PublicAppStore::trackID(const QJsonObject& result) {
    const QJsonValue id = result.value(QStringLiteral("trackId"));
    if (!id.isDouble()) return std::nullopt;
    return decimalText(id.toDouble());
}

}  // namespace orv::mcp
