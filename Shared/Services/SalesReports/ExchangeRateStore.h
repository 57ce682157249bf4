#pragma once
// Keeps "exchange-rates.json", the agent's daily rates against the US dollar, current for the days
// the sales import covers: it fetches only the days outside the covered span, at most once a day
// after a success and once an hour after a failure, and never replaces a rate it already has.
//
// The rate service answers GET <base>/v1/<from>..<through>?from=USD with {"rates": {day: {currency:
// number}}}; the answer is read as data and nothing else. Its base URL is a setting that must be
// https; ORVENNA_EXCHANGE_RATES_BASE_URL replaces it for tests and local stand-ins, where plain http
// to a loopback host is also accepted.
//
// A plain value. The agent's sales work calls ensure() on its one sales worker, so the file has one
// writer; fetch() and ensure() block on the network and never run on the main thread. load() may run
// anywhere: the file is replaced atomically.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

#include "Model/Sales/ExchangeRates.h"
#include "Services/Storage/DataPath.h"
#include "Services/Storage/DataPaths.h"
#include "platform/Error.h"
#include "utils/CancelToken.h"

namespace orv {

// A rate request that could not be made or was not answered with 200.
class ExchangeRateError : public Error {
public:
    enum class Kind { badURL = 1, badServerResponse };

    // No usable service URL: the setting is not https (or loopback http through the test override),
    // or a day is no canonical day.
    static ExchangeRateError badURL();
    // Description "HTTP status <code>".
    static ExchangeRateError badServerResponse(int status);

    Kind kind() const { return Kind(code()); }

private:
    ExchangeRateError(Kind kind, const QString& description);
};

class ExchangeRateStore {
public:
    // One request for from...through (two day texts): the service's rates by day. Throws.
    using Fetch = std::function<ExchangeRates::ByDate(const QString& from, const QString& through)>;

    // The public service used when no setting names another.
    static const QString defaultServiceURL;
    static constexpr const char* overrideVariable = "ORVENNA_EXCHANGE_RATES_BASE_URL";

    // `file` is "exchange-rates.json" of the data folder (standardFile); `serviceURL` the setting's
    // value, absent or empty for the default.
    ExchangeRateStore(DataPath file, std::optional<QString> serviceURL = std::nullopt);
    static DataPath standardFile(const DataPaths& paths);

    const DataPath& url() const { return m_file; }
    // The base URL requests go to: the test override when set, else the setting, else the default;
    // absent when the chosen one is not acceptable (see the class comment).
    std::optional<QUrl> serviceBaseURL() const;

    // The file's rates; the empty value when it is missing or unreadable. Silent.
    ExchangeRates load() const;
    // Writes the file (sorted keys, compact). Throws orv::Error when it cannot.
    void save(const ExchangeRates& rates) const;

    // Makes the file cover from...through when the retry rules allow (one fetch of the missing span at
    // most), saves what it learned (a failed attempt's time included), and answers the rates as they
    // stand afterwards. `fetch` defaults to this store's own, which `cancel` ends. Once `cancel` is
    // set nothing is asked or saved: the attempt did not happen. Never throws; failures are logged.
    ExchangeRates ensure(const QString& from, const QString& through, const QDateTime& now,
                         const Fetch& fetch = {}, const qsw::CancelToken& cancel = {}) const;

    // One GET to the service. Throws ExchangeRateError, qsw::TransportError (cancelled too, once
    // `cancel` is set), or the decoder's error for an answer that is not {"rates": {day: {currency:
    // number}}}.
    ExchangeRates::ByDate fetch(const QString& from, const QString& through,
                                const qsw::CancelToken& cancel = {}) const;
    // The rates of the service's answer body; the answer's other members are ignored. Throws the
    // decoder's error for a body that is not {"rates": {day: {currency: number}}}.
    static ExchangeRates::ByDate parseAnswer(const QByteArray& body);

private:
    DataPath m_file;
    std::optional<QString> m_serviceURL;
};

}  // namespace orv
