/*
 * Reads, tops up and writes the saved exchange rates. ensure() drives the rest: it loads the file,
 * asks which days are missing, checks the wait since the last attempt, then fetches, merges and
 * saves. The object holds only the path and the configured address; the retry state lives in the
 * file, as lastAttemptAt and fetchedAt. ensure() catches and logs what fetch() and save() throw,
 * while direct callers of those two must handle it themselves.
 */
#include "Services/SalesReports/ExchangeRateStore.h"

#include "Services/Storage/JsonFileRead.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/Error.h"
#include "utils/URLHelpers.h"

namespace orv {

namespace {

// Seconds, to compare with secsTo(): one day and one hour.
constexpr qint64 kWaitAfterSuccess = 86400;
constexpr qint64 kWaitAfterFailure = 3600;

void logLine(const QString& message) {
    AppLog::log(message, __FILE__, __LINE__, "ensure(from:through:now:fetch:)");
}

}  // namespace

ExchangeRateError::ExchangeRateError(Kind kind, const QString& description) : Error(description, int(kind)) {}

ExchangeRateError ExchangeRateError::badURL() {
    return ExchangeRateError(Kind::badURL,
                             QStringLiteral("The exchange-rate service’s address is not usable."));
}

ExchangeRateError ExchangeRateError::badServerResponse(int status) {
    return ExchangeRateError(Kind::badServerResponse, QStringLiteral("HTTP status %1").arg(status));
}

const QString ExchangeRateStore::defaultServiceURL = QStringLiteral("https://api.frankfurter.dev");

ExchangeRateStore::ExchangeRateStore(DataPath file, std::optional<QString> serviceURL)
    : m_file(std::move(file)), m_serviceURL(std::move(serviceURL)) {}

DataPath ExchangeRateStore::standardFile(const DataPaths& paths) {
    return paths.entry(QStringLiteral("exchange-rates.json"));
}

std::optional<QUrl> ExchangeRateStore::serviceBaseURL() const {
    // Read on each call; a variable that is set but empty counts as not set.
    const QString overridden = qEnvironmentVariable(overrideVariable);
    const bool isOverride = !overridden.isEmpty();
    const QString text = isOverride                                 ? overridden
                         : m_serviceURL && !m_serviceURL->isEmpty() ? *m_serviceURL
                                                                    : defaultServiceURL;
    const QUrl url(text, QUrl::StrictMode);
    // fetch() adds its own path and query to this address, so a base that already carries a query
    // or fragment is refused, as is one with a user name or password.
    if (!url.isValid() || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https")) return url;
    // Tied to the override: the same loopback http address coming from the setting is refused.
    if (isOverride && scheme == QLatin1String("http") && qsw::isLoopbackHost(url.host())) return url;
    return std::nullopt;
}

ExchangeRates ExchangeRateStore::load() const {
    return JsonFileRead<ExchangeRates>::read(m_file).value.value_or(ExchangeRates());
}

void ExchangeRateStore::save(const ExchangeRates& rates) const {
    m_file.write(json::writeDocument(rates.toJson(), false));
}

ExchangeRates ExchangeRateStore::ensure(const QString& from, const QString& through, const QDateTime& now,
                                        const Fetch& fetch, const qsw::CancelToken& cancel) const {
    ExchangeRates rates = load();
    const auto span = rates.missingSpan(from, through);
    if (!span || cancel.isCancelled()) return rates;
    if (rates.lastAttemptAt) {
        // A success sets both times to the same moment, while a failure moves only lastAttemptAt
        // on. Fetched at 10:00 and failed at 11:00 the next day, the earlier fetchedAt selects the
        // one-hour wait.
        const bool lastSucceeded = rates.fetchedAt && !(*rates.fetchedAt < *rates.lastAttemptAt);
        if (rates.lastAttemptAt->secsTo(now) < (lastSucceeded ? kWaitAfterSuccess : kWaitAfterFailure))
            return rates;
    }
    // Set before the request so that a failed attempt is saved too and starts its wait.
    rates.lastAttemptAt = now;

    const QString spanText = span->first + QChar(0x2026) + span->second;
    try {
        const ExchangeRates::ByDate fetched =
            fetch ? fetch(span->first, span->second) : this->fetch(span->first, span->second, cancel);
        // The span asked for goes along with the answer, which may have no entry for some of its
        // days.
        rates.merge(fetched, span->first, span->second);
        rates.fetchedAt = now;
        logLine(QStringLiteral("Exchange rates: saved %1 days for %2").arg(fetched.size()).arg(spanText));
    } catch (const std::exception& e) {
        // Ended by our own stop: no attempt to remember, nothing to write on the way out.
        if (cancel.isCancelled()) return load();
        logLine(QStringLiteral("Exchange rates: couldn’t read %1, using saved rates: %2")
                    .arg(spanText, qsw::describe(e)));
    }
    // Runs after a success and after a failure. If saving fails, the caller still gets the merged
    // rates from memory.
    try {
        save(rates);
    } catch (const std::exception& e) {
        logLine(QStringLiteral("Exchange rates: couldn’t save: ") + qsw::describe(e));
    }
    return rates;
}

ExchangeRates::ByDate ExchangeRateStore::fetch(const QString& from, const QString& through,
                                               const qsw::CancelToken& cancel) const {
    std::optional<QUrl> url = serviceBaseURL();
    // The days become part of the request's path, so only canonical days are let in.
    if (!url || !DataPaths::isDay(from) || !DataPaths::isDay(through)) throw ExchangeRateError::badURL();
    // Avoids a double slash: a base path of "/rates/" becomes "/rates" and then "/rates/v1/" plus
    // the days, and a lone "/" becomes empty.
    QString path = url->path();
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    url->setPath(path + QStringLiteral("/v1/") + from + QStringLiteral("..") + through);
    url->setQuery(QStringLiteral("from=USD"));

    const auto [body, response] = qsw::data(*url, [&cancel] { return cancel.isCancelled(); });
    // The body is parsed only for a 200, so an error page never reaches the decoder.
    if (response.statusCode() != 200) throw ExchangeRateError::badServerResponse(response.statusCode());
    return parseAnswer(body);
}

ExchangeRates::ByDate ExchangeRateStore::parseAnswer(const QByteArray& body) {
    return json::Object::parse(body).get<ExchangeRates::ByDate>(QStringLiteral("rates"));
}

}  // namespace orv
