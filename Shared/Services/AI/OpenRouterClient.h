#pragma once
// What the product does with OpenRouter itself: the user's API key, kept in the keyring as one item
// all three programs read, and two blocking GETs against the OpenRouter API with that key: "/key" to
// check a key before it is stored, "/models" for the model menus (turned into an AIModelCatalog).
// The AI runs reach OpenRouter through the Codex CLI instead, with the key in the tool's environment.
//
// The key item: service "com.quistralworks.Orvenna.openrouter", account keyAccount() (a fixed UUID and
// "/apiKey"); written only by the key alert after OpenRouter accepted the key, deleted by the settings.
// The key is never read from the environment, never logged and never part of an error text.
//
// The API base is "https://openrouter.ai/api/v1"; ORVENNA_OPENROUTER_BASE_URL replaces it for local
// stand-ins (https, or plain http to a loopback host).
//
// Failures are values with the user-facing text, never thrown, never logged. The GETs block the
// calling thread (at most 22 seconds) and must not be called on the main thread.
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

#include "Model/AI/AIModelCatalog.h"
#include "platform/KeychainStore.h"

namespace orv {

class OpenRouterClient {
public:
    OpenRouterClient() = delete;

    static constexpr const char* baseURLVariable = "ORVENNA_OPENROUTER_BASE_URL";
    // The fixed identifier of the key item and the item's account name (identifier + "/apiKey").
    static QString keyAccountID();
    static QString keyAccount();
    // The key's keyring store (the desktop's Secret Service unless a backend is given).
    static KeychainStore keychain(
        std::shared_ptr<KeychainBackend> backend = KeychainStore::secretServiceBackend());

    // The stored key; none when there is no item, it cannot be read or it is empty. A keyring that is
    // locked or absent is logged as such, so that a run failing with "OpenRouter API key is missing."
    // can be told apart from one that has no key. Any thread.
    static std::optional<QString> storedAPIKey(const KeychainStore& store);
    static std::optional<QString> storedAPIKey();

    struct Failure {
        QString message;
        bool operator==(const Failure&) const = default;
    };
    // Exactly one of the two is present.
    template <class T>
    struct Result {
        std::optional<T> value;
        std::optional<Failure> failure;
        bool operator==(const Result&) const = default;
    };

    // The API base (its path "/api/v1"), or its override.
    static QUrl baseURL();

    // GET base + `path` (beginning with "/") with "Authorization: Bearer <key>": the body of a 200
    // answer, or the failure: "Couldn’t reach OpenRouter." (no URL), "OpenRouter didn’t answer in
    // time." (22 s), "Couldn’t reach OpenRouter: <reason>" (transport, the 20 s idle limit too),
    // "OpenRouter rejected this API key." (401, 403), "OpenRouter returned HTTP <status>: <message>"
    // (an error body with a message) or "OpenRouter returned HTTP <status>." (otherwise, a 200 without
    // body too).
    static Result<QByteArray> get(const QString& path, const QString& apiKey, const QUrl& base = baseURL());
    // GET "/models" mapped by parseCatalog; "OpenRouter returned a model list Orvenna couldn’t read."
    // when that gives none.
    static Result<AIModelCatalog> fetchModels(const QString& apiKey, const QDateTime& now,
                                              const QUrl& base = baseURL());

    // {"data": [model...]}: the models in order, the first of a repeated id kept; the default
    // "openrouter/auto" when listed, else the first model. None for another shape or no usable model.
    static std::optional<AIModelCatalog> parseCatalog(const QByteArray& body, const QDateTime& now);
    // One entry: "id" (non-empty, not yet in `seen`, which it joins), the name "<name>  —  <id>" (the
    // id alone without a name), the context window and whether it takes a reasoning effort.
    static std::optional<AIModelChoice> parseModel(const QJsonObject& entry, QSet<QString>& seen);
    // The entry's "context_length", else its "top_provider"'s: the first number from 1 to 10,000,000
    // (a fraction cut off).
    static std::optional<qint64> contextWindow(const QJsonObject& entry);
    // Whether "supported_parameters" (a list of texts) holds "reasoning"; none without such a list.
    static std::optional<bool> supportsReasoning(const QJsonObject& entry);
};

}  // namespace orv
