/*
 * Fetches data from the OpenRouter API with a bearer key and turns the model list into a catalog.
 * fetchModels() goes through get(), which reduces transport errors and HTTP statuses to one
 * message, and then parseCatalog(), which assembles the catalog entry by entry. The parsers touch
 * neither network nor keyring; they share just the set of ids seen, owned by parseCatalog().
 * Reading the key is a separate step: get() does not look it up, so callers pass it in.
 */
#include "Services/AI/OpenRouterClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

#include "platform/AppLog.h"
#include "platform/KeychainStoreError.h"
#include "platform/ServiceBaseURL.h"
#include "utils/CurlTransfer.h"
#include "utils/TransportError.h"
#include "utils/URLRequest.h"

namespace orv {

namespace {

constexpr double kRequestSeconds = 20;
// Two seconds above the request's own limit, so a silent server normally runs into that one first;
// this one ends an answer that keeps trickling in.
constexpr double kWaitSeconds = 22;
constexpr qint64 kMaxContextWindow = 10'000'000;

OpenRouterClient::Failure failure(const QString& message) {
    return {message};
}

}  // namespace

QString OpenRouterClient::keyAccountID() {
    return QStringLiteral("A2E107FE-D353-3AAE-F194-3D85A029F8A3");
}

QString OpenRouterClient::keyAccount() {
    return keyAccountID() + QStringLiteral("/apiKey");
}

KeychainStore OpenRouterClient::keychain(std::shared_ptr<KeychainBackend> backend) {
    return KeychainStore::openRouterKey(std::move(backend));
}

std::optional<QString> OpenRouterClient::storedAPIKey(const KeychainStore& store) {
    try {
        QString key = store.string(keyAccount());
        if (key.isEmpty()) return std::nullopt;
        return key;
    } catch (const KeychainStoreError& error) {
        if (error.kind() == KeychainStoreError::Kind::unexpectedStatus)
            ORV_LOG(QStringLiteral("AI: the keyring is locked or unavailable (status %1); the OpenRouter "
                                   "API key can't be read")
                        .arg(error.status()));
        return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
}

std::optional<QString> OpenRouterClient::storedAPIKey() {
    return storedAPIKey(keychain());
}

QUrl OpenRouterClient::baseURL() {
    return ServiceBaseURL::resolve(QUrl(QStringLiteral("https://openrouter.ai/api/v1")), baseURLVariable,
                                   QStringLiteral("OpenRouterClient"));
}

OpenRouterClient::Result<QByteArray> OpenRouterClient::get(const QString& path, const QString& apiKey,
                                                           const QUrl& base) {
    // Joined as text, because resolving "/models" against the base would drop the base's own path
    // "/api/v1". StrictMode makes a malformed result invalid instead of letting Qt repair it.
    const QUrl url(base.toString(QUrl::FullyEncoded) + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {{}, failure(QStringLiteral("Couldn’t reach OpenRouter."))};
    qsw::URLRequest request(url, qsw::URLRequest::CachePolicy::useProtocolCachePolicy, kRequestSeconds);
    request.setHTTPMethod(QStringLiteral("GET"));
    request.setValue(QStringLiteral("Bearer ") + apiKey, QStringLiteral("Authorization"));
    request.setValue(QStringLiteral("application/json"), QStringLiteral("Accept"));
    request.setMaxBodyBytes(qint64(64) * 1024 * 1024);
    // Taken before the transfer starts, so connecting counts against the 22 seconds as well as the
    // body.
    const qint64 waitUntil = QDateTime::currentMSecsSinceEpoch() + qint64(kWaitSeconds * 1000);
    bool waitedTooLong = false;
    qsw::CurlTransfer::Result answer;
    try {
        // The callback tells the transfer whether to stop. It keeps its reason in waitedTooLong,
        // since a cancellation alone would not tell the handler below that time ran out.
        answer = qsw::CurlTransfer::perform(request, [&] {
            waitedTooLong = QDateTime::currentMSecsSinceEpoch() >= waitUntil;
            return waitedTooLong;
        });
    } catch (const qsw::TransportError& error) {
        if (error.isCancelled() && waitedTooLong)
            return {{}, failure(QStringLiteral("OpenRouter didn’t answer in time."))};
        return {{}, failure(QStringLiteral("Couldn’t reach OpenRouter: ") + error.description())};
    }
    const int status = answer.response.statusCode();
    // A 200 with an empty body is no success: it falls through to the last return.
    if (status == 200 && !answer.body.isEmpty()) return {answer.body, {}};
    if (status == 401 || status == 403)
        return {{}, failure(QStringLiteral("OpenRouter rejected this API key."))};
    QString suffix = QStringLiteral(".");
    // A mismatch at any step yields an empty value, so an empty or non-JSON body leaves the
    // message undefined and the suffix a full stop. A 429 with {"error":{"message":"Slow down"}}
    // ends as "HTTP 429: Slow down".
    const QJsonValue message = QJsonDocument::fromJson(answer.body)
                                   .object()
                                   .value(QStringLiteral("error"))
                                   .toObject()
                                   .value(QStringLiteral("message"));
    if (status != 200 && message.isString()) suffix = QStringLiteral(": ") + message.toString();
    // The suffix is filled in last, so a "%1" inside the server's message is not taken for a place
    // marker.
    return {{}, failure(QStringLiteral("OpenRouter returned HTTP %1%2").arg(status).arg(suffix))};
}

OpenRouterClient::Result<AIModelCatalog> OpenRouterClient::fetchModels(const QString& apiKey,
                                                                       const QDateTime& now,
                                                                       const QUrl& base) {
    const Result<QByteArray> body = get(QStringLiteral("/models"), apiKey, base);
    if (!body.value) return {{}, body.failure};
    if (auto catalog = parseCatalog(*body.value, now)) return {std::move(catalog), {}};
    return {{}, failure(QStringLiteral("OpenRouter returned a model list Orvenna couldn’t read."))};
}

std::optional<AIModelCatalog> OpenRouterClient::parseCatalog(const QByteArray& body, const QDateTime& now) {
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) return std::nullopt;
    const QJsonValue data = document.object().value(QStringLiteral("data"));
    if (!data.isArray()) return std::nullopt;
    const QJsonArray entries = data.toArray();
    // One entry that is no object rejects the whole list, whereas an object without a usable id is
    // merely skipped in the next loop.
    for (const QJsonValue& entry : entries)
        if (!entry.isObject()) return std::nullopt;
    AIModelCatalog catalog;
    QSet<QString> seen;
    for (const QJsonValue& entry : entries)
        if (auto model = parseModel(entry.toObject(), seen)) catalog.models.append(std::move(*model));
    if (catalog.models.isEmpty()) return std::nullopt;
    const QString automatic = QStringLiteral("openrouter/auto");
    catalog.defaultModelID = catalog.models.first().id;
    for (const AIModelChoice& model : catalog.models)
        if (model.id == automatic) catalog.defaultModelID = automatic;
    catalog.fetchedAt = now;
    return catalog;
}

std::optional<AIModelChoice> OpenRouterClient::parseModel(const QJsonObject& entry, QSet<QString>& seen) {
    const QJsonValue id = entry.value(QStringLiteral("id"));
    if (!id.isString() || id.toString().isEmpty()) return std::nullopt;
    AIModelChoice model;
    model.id = id.toString();
    if (seen.contains(model.id)) return std::nullopt;
    seen.insert(model.id);
    const QJsonValue name = entry.value(QStringLiteral("name"));
    model.displayName = name.isString() && !name.toString().isEmpty()
                            ? name.toString() + QStringLiteral("  —  ") + model.id
                            : model.id;
    model.contextWindow = contextWindow(entry);
    model.supportsEffort = supportsReasoning(entry);
    return model;
}

std::optional<qint64> OpenRouterClient::contextWindow(const QJsonObject& entry) {
    const auto usable = [](const QJsonValue& value) -> std::optional<qint64> {
        if (!value.isDouble()) return std::nullopt;
        // Cut before the range test: 0.9 becomes 0 and is refused, 10,000,000.5 becomes 10,000,000
        // and passes. The test also keeps the conversion to qint64 defined, which it is not for an
        // overflowing double.
        const double whole = std::trunc(value.toDouble());
        if (whole < 1 || whole > double(kMaxContextWindow)) return std::nullopt;
        return qint64(whole);
    };
    // An unusable value counts as absent: with "context_length" 0 here and 128000 under
    // "top_provider", the answer is 128000.
    if (auto own = usable(entry.value(QStringLiteral("context_length")))) return own;
    const QJsonValue provider = entry.value(QStringLiteral("top_provider"));
    if (provider.isObject()) return usable(provider.toObject().value(QStringLiteral("context_length")));
    return std::nullopt;
}

// None means unknown, false a readable list without the word: an empty list gives false, while
// ["reasoning", 1] gives none, as one entry that is no text voids the list.
std::optional<bool> OpenRouterClient::supportsReasoning(const QJsonObject& entry) {
    const QJsonValue parameters = entry.value(QStringLiteral("supported_parameters"));
    if (!parameters.isArray()) return std::nullopt;
    const QJsonArray list = parameters.toArray();
    for (const QJsonValue& value : list)
        if (!value.isString()) return std::nullopt;
    return list.contains(QStringLiteral("reasoning"));
}

}  // namespace orv
