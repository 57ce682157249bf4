/*
 * Asks an AI backend which models it offers and turns the answer into a catalogue with a default
 * model. The Claude and Codex tools run as child processes that exchange JSON lines: Claude gets
 * one request and is read until the matching answer, while Codex needs a handshake and then paged
 * requests in one session. OpenRouter is asked through its client instead. Talking to a tool is
 * kept apart from parsing, so the parsers work on plain JSON and a given time. The remaining
 * methods store, load, remove and age catalogues, one per backend.
 */
#include "Services/AI/AIModelDiscovery.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QUuid>
#include <algorithm>

#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/OpenRouterClient.h"
#include "platform/ChildProcess.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"
#include "platform/LineBuffer.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// The limit, 16 MiB, is for a single line, not for the whole output.
constexpr qsizetype kDiscoveryMaxLineBytes = qsizetype(16) * 1024 * 1024;
// Bounds the paging if the server keeps returning a cursor. At 100 entries requested per page this
// allows about 1000 models.
constexpr int kMaxPages = 10;

// Compact output holds no raw line breaks, so the added one marks the end of the message for a
// reader that works line by line.
QByteArray jsonLine(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// Each setting taken from `environment` has a fallback: an unset hook uses the normal tool
// environment, and an empty home uses the user's own. Input must be a pipe, because both exchanges
// write their requests to it.
ChildProcess::Options toolOptions(const QString& binary, const QStringList& arguments,
                                  const AIModelDiscovery::Environment& environment) {
    ChildProcess::Options options;
    options.program = binary;
    options.arguments = arguments;
    options.environment = environment.environment ? environment.environment(binary)
                                                  : AIToolEnvironment::forTool(std::nullopt, binary);
    options.workingDirectory = environment.home.isEmpty() ? QDir::homePath() : environment.home;
    options.input = ChildProcess::Stream::pipe;
    return options;
}

QDateTime nowOf(const AIModelDiscovery::Environment& environment) {
    return environment.now ? environment.now() : QDateTime::currentDateTimeUtc();
}

// Splits output into JSON objects, skipping lines that are not objects.
class ObjectReader {
public:
    ObjectReader() : m_lines(kDiscoveryMaxLineBytes) { m_lines.setSkipOverflow(true); }
    QList<QJsonObject> append(QByteArrayView bytes) {
        QList<QJsonObject> objects;
        for (const QByteArray& line : m_lines.append(bytes.toByteArray())) {
            // A line that is not valid JSON gives a null document, which is not an object, so
            // plain text printed by the tool is passed over.
            const QJsonDocument document = QJsonDocument::fromJson(line);
            if (document.isObject()) objects.append(document.object());
        }
        return objects;
    }

private:
    // Kept between calls, because a read can end in the middle of a line.
    LineBuffer m_lines;
};

// A Codex app-server session: requests out, responses in by their numeric id.
class AppServer {
public:
    AppServer(const QString& binary, const AIModelDiscovery::Environment& environment)
        : m_child(
              toolOptions(binary, {QStringLiteral("app-server"), QStringLiteral("--stdio")}, environment)),
          m_timeoutMs(qint64(environment.codexResponseTimeoutSeconds * 1000)) {}
    // Runs before `m_child` is destroyed. The input has to stay open until then, since each `call`
    // writes to it.
    ~AppServer() { m_child.closeInput(); }

    // Sends one request and waits for the response with the same id. Each call has its own
    // deadline, so a timeout of 5 seconds applies to every page and not to the session. An error
    // response is returned like any other, so the caller must look for "error"; nothing comes back
    // when the wait ends without a response.
    std::optional<QJsonObject> call(int id, const QString& method, const QJsonObject& params) {
        m_child.queueInput(jsonLine({{QStringLiteral("method"), method},
                                     {QStringLiteral("id"), id},
                                     {QStringLiteral("params"), params}}),
                           false);
        const qint64 deadline = ChildProcess::monotonicMs() + m_timeoutMs;
        const auto has = [&] { return m_responses.contains(id); };
        // The response is looked for before pumping, since an earlier read may have stored it
        // already. An end other than `stopped` leaves the loop, and the check after it still finds
        // a response that came with the last output.
        while (!has()) {
            const auto end = m_child.pump({[this](QByteArrayView bytes) { read(bytes); }, {}}, deadline, has);
            if (end != ChildProcess::PumpEnd::stopped) break;
        }
        if (!has()) return std::nullopt;
        // Taking it out of the map keeps the map down to responses nobody has collected yet.
        return m_responses.take(id);
    }

private:
    void read(QByteArrayView bytes) {
        for (const QJsonObject& object : m_reader.append(bytes)) {
            // Messages without a numeric id, such as notifications, are dropped. A response to a
            // different id is kept for the call that asks for it.
            const QJsonValue id = object.value(QStringLiteral("id"));
            if (id.isDouble()) m_responses.insert(int(id.toDouble()), object);
        }
    }

    ChildProcess m_child;
    qint64 m_timeoutMs;
    ObjectReader m_reader;
    QMap<int, QJsonObject> m_responses;
};

}  // namespace

std::optional<AIModelCatalog> AIModelDiscovery::discover(AIBackend backend, const QString& binary,
                                                         const Environment& environment) {
    // `binary` matters only for the two command-line tools; OpenRouter leaves the switch and needs
    // an API key instead, without which no request is made.
    switch (AIBackend::Value(backend)) {
        case AIBackend::claude:
            return discoverClaudeModels(binary, environment);
        case AIBackend::codex:
            return discoverCodexModels(binary, environment);
        case AIBackend::openRouter:
            break;
    }
    const auto key =
        environment.openRouterKey ? environment.openRouterKey() : OpenRouterClient::storedAPIKey();
    if (!key) return std::nullopt;
    return OpenRouterClient::fetchModels(*key, nowOf(environment),
                                         environment.openRouterBase.value_or(OpenRouterClient::baseURL()))
        .value;
}

std::optional<AIModelCatalog> AIModelDiscovery::discoverClaudeModels(const QString& binary,
                                                                     const Environment& environment) {
    // A fresh id for each request ties the answer to this exchange.
    const QString requestID =
        QStringLiteral("orvenna-models-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QJsonObject message{
        {QStringLiteral("type"), QStringLiteral("control_request")},
        {QStringLiteral("request_id"), requestID},
        {QStringLiteral("request"), QJsonObject{{QStringLiteral("subtype"), QStringLiteral("list_models")}}}};
    const auto answer = runClaudeExchange(
        binary,
        {QStringLiteral("--print"), QStringLiteral("--input-format"), QStringLiteral("stream-json"),
         QStringLiteral("--output-format"), QStringLiteral("stream-json"), QStringLiteral("--verbose")},
        {message},
        [&requestID](const QJsonObject& object) {
            const QJsonValue response = object.value(QStringLiteral("response"));
            return object.value(QStringLiteral("type")) == QLatin1String("control_response") &&
                   response.isObject() &&
                   response.toObject().value(QStringLiteral("request_id")) == requestID;
        },
        environment.claudeTimeoutSeconds, environment);
    if (!answer) return std::nullopt;
    return parseClaudeModels(*answer, nowOf(environment));
}

// Runs the tool once, writes all messages together and returns the first object that `matches`
// accepts. A timeout, an exit without a match and a process error all give the same empty result,
// so callers cannot tell them apart.
std::optional<QJsonObject> AIModelDiscovery::runClaudeExchange(
    const QString& binary, const QStringList& arguments, const QList<QJsonObject>& messages,
    const std::function<bool(const QJsonObject&)>& matches, double timeoutSeconds,
    const Environment& environment) {
    try {
        ChildProcess child(toolOptions(binary, arguments, environment));
        QByteArray input;
        for (const QJsonObject& message : messages) input += jsonLine(message);
        child.queueInput(input, true);
        ObjectReader reader;
        std::optional<QJsonObject> stored;
        const auto read = [&](QByteArrayView bytes) {
            if (stored) return;  // later output is not read
            for (const QJsonObject& object : reader.append(bytes))
                if (!stored && matches(object)) stored = object;
        };
        // The deadline covers the whole exchange: 2.5 seconds become 2500 ms on the monotonic
        // clock, which changes to the system time do not move.
        const qint64 deadline = ChildProcess::monotonicMs() + qint64(timeoutSeconds * 1000);
        // Standard error is read and dropped so that the tool never blocks on it.
        child.pump({read, [](QByteArrayView) {}}, deadline, [&stored] { return stored.has_value(); });
        return stored;
    } catch (const ChildProcessError&) {
        return std::nullopt;
    }
}

std::optional<AIModelCatalog> AIModelDiscovery::discoverCodexModels(const QString& binary,
                                                                    const Environment& environment) {
    try {
        // Created inside the try block, so a `ChildProcessError` from the constructor is caught as
        // well as one from a later call.
        AppServer server(binary, environment);
        const QJsonObject clientInfo{{QStringLiteral("name"), QStringLiteral("Orvenna")},
                                     {QStringLiteral("title"), QStringLiteral("Orvenna")},
                                     {QStringLiteral("version"), QStringLiteral("1")}};
        // The handshake uses id 1 and must succeed before models are requested. The pages then use
        // 2 to 11, so no id occurs twice in a session.
        const auto handshake = server.call(
            1, QStringLiteral("initialize"),
            {{QStringLiteral("clientInfo"), clientInfo}, {QStringLiteral("capabilities"), QJsonObject()}});
        if (!handshake || handshake->contains(QStringLiteral("error"))) return std::nullopt;
        QList<QJsonObject> entries;
        std::optional<QString> cursor;
        // A failed or malformed page discards the pages before it, so a catalogue is never built
        // from a listing that broke off with an error. Reaching the page limit is not an error:
        // the entries gathered so far are parsed.
        for (int page = 0; page < kMaxPages; ++page) {
            QJsonObject params{{QStringLiteral("limit"), 100}, {QStringLiteral("includeHidden"), false}};
            if (cursor) params.insert(QStringLiteral("cursor"), *cursor);
            const auto response = server.call(2 + page, QStringLiteral("model/list"), params);
            if (!response || response->isEmpty() || response->contains(QStringLiteral("error")))
                return std::nullopt;
            const QJsonValue result = response->value(QStringLiteral("result"));
            if (!result.isObject() || result.toObject().isEmpty()) return std::nullopt;
            const QJsonValue data = result.toObject().value(QStringLiteral("data"));
            if (!data.isArray()) return std::nullopt;
            const QJsonArray items = data.toArray();
            for (const QJsonValue& item : items)
                if (!item.isObject()) return std::nullopt;
            for (const QJsonValue& item : items) entries.append(item.toObject());
            const QJsonValue next = result.toObject().value(QStringLiteral("nextCursor"));
            // A missing or null cursor marks the last page.
            if (!next.isString()) break;
            cursor = next.toString();
        }
        return parseCodexModels(entries, nowOf(environment));
    } catch (const ChildProcessError&) {
        return std::nullopt;
    }
}

// The list sits two levels down, as {"type": "control_response", "response": {"subtype":
// "success", "response": {"models": [...]}}}. A wrong shape on the way, or a list item that is not
// an object, rejects the whole answer, whereas an object without a usable "value" is merely
// skipped.
std::optional<AIModelCatalog> AIModelDiscovery::parseClaudeModels(const QJsonObject& response,
                                                                  const QDateTime& now) {
    if (response.value(QStringLiteral("type")) != QLatin1String("control_response")) return std::nullopt;
    const QJsonValue outer = response.value(QStringLiteral("response"));
    if (!outer.isObject() || outer.toObject().value(QStringLiteral("subtype")) != QLatin1String("success"))
        return std::nullopt;
    const QJsonValue inner = outer.toObject().value(QStringLiteral("response"));
    if (!inner.isObject()) return std::nullopt;
    const QJsonValue list = inner.toObject().value(QStringLiteral("models"));
    if (!list.isArray()) return std::nullopt;
    const QJsonArray entries = list.toArray();
    for (const QJsonValue& entry : entries)
        if (!entry.isObject()) return std::nullopt;

    struct Raw {
        QString value;
        QString displayName;
        std::optional<QString> resolved;
        std::optional<bool> supportsEffort;
    };
    QList<Raw> raws;
    for (const QJsonValue& entryValue : entries) {
        const QJsonObject entry = entryValue.toObject();
        const QJsonValue value = entry.value(QStringLiteral("value"));
        if (!value.isString() || value.toString().isEmpty()) continue;
        Raw raw;
        raw.value = value.toString();
        const QJsonValue name = entry.value(QStringLiteral("displayName"));
        // The identifier stands in for a missing name, so a choice has a text to show.
        raw.displayName = name.isString() ? name.toString() : raw.value;
        if (const QJsonValue resolved = entry.value(QStringLiteral("resolvedModel")); resolved.isString())
            raw.resolved = resolved.toString();
        if (const QJsonValue effort = entry.value(QStringLiteral("supportsEffort")); effort.isBool())
            raw.supportsEffort = effort.toBool();
        raws.append(raw);
    }
    // The "default" entry is required. It is not offered as a choice itself, but tells which model
    // the tool would use.
    const auto defaultEntry = std::find_if(
        raws.cbegin(), raws.cend(), [](const Raw& raw) { return raw.value == QLatin1String("default"); });
    if (defaultEntry == raws.cend()) return std::nullopt;
    AIModelCatalog catalog;
    for (const Raw& raw : raws) {
        if (raw.value == QLatin1String("default")) continue;
        AIModelChoice model;
        model.id = raw.value;
        model.displayName = raw.displayName;
        model.resolvedModelID = raw.resolved;
        model.supportsEffort = raw.supportsEffort;
        catalog.models.append(model);
    }
    // Refers into `raws`, which must not be changed from here on.
    const std::optional<QString>& resolved = defaultEntry->resolved;
    // Finds the choice that stands for the default's model: if "default" and "fast" both resolve
    // to "model-a", the default becomes "fast". The test on `resolved` is needed because two
    // absent optionals compare equal, which would otherwise pick the first model without a
    // resolved id.
    const auto sameModel = std::find_if(
        catalog.models.cbegin(), catalog.models.cend(),
        [&resolved](const AIModelChoice& model) { return resolved && model.resolvedModelID == resolved; });
    if (sameModel != catalog.models.cend()) {
        catalog.defaultModelID = sameModel->id;
    } else if (resolved && !resolved->isEmpty()) {
        // The default resolves to a model that no choice stands for, so one is added at the front.
        // The default id thus still names a member of the list.
        AIModelChoice inserted;
        inserted.id = *resolved;
        inserted.displayName = claudeDisplayName(*resolved);
        inserted.resolvedModelID = *resolved;
        inserted.supportsEffort = defaultEntry->supportsEffort;
        catalog.models.prepend(inserted);
        catalog.defaultModelID = *resolved;
    } else if (!catalog.models.isEmpty()) {
        // The default entry does not say what it resolves to, so the first listed model is used;
        // with no other models there is nothing to choose and the parse fails.
        catalog.defaultModelID = catalog.models.first().id;
    } else {
        return std::nullopt;
    }
    catalog.fetchedAt = now;
    return catalog;
}

// Keeps the tool's order and skips entries that are hidden or lack an id, failing only when none
// is left. Everything else about a model is optional.
std::optional<AIModelCatalog> AIModelDiscovery::parseCodexModels(const QList<QJsonObject>& entries,
                                                                 const QDateTime& now) {
    AIModelCatalog catalog;
    std::optional<QString> defaultID;
    for (const QJsonObject& entry : entries) {
        if (entry.value(QStringLiteral("hidden")) == QJsonValue(true)) continue;
        const QJsonValue id = entry.value(QStringLiteral("id"));
        if (!id.isString() || id.toString().isEmpty()) continue;
        AIModelChoice model;
        model.id = id.toString();
        const QJsonValue efforts = entry.value(QStringLiteral("supportedReasoningEfforts"));
        // The effort list is used only if all its items are objects; otherwise the model's effort
        // fields are left as constructed. An empty array is an answer too: it sets
        // `supportsEffort` to false.
        bool effortsAreObjects = efforts.isArray();
        if (effortsAreObjects)
            for (const QJsonValue& effort : efforts.toArray())
                if (!effort.isObject()) effortsAreObjects = false;
        if (effortsAreObjects) {
            QStringList levels;
            for (const QJsonValue& effort : efforts.toArray()) {
                const QJsonValue level = effort.toObject().value(QStringLiteral("reasoningEffort"));
                if (level.isString()) levels.append(level.toString());
            }
            model.effortLevels = levels;
            model.supportsEffort = !efforts.toArray().isEmpty();
        }
        const QJsonValue name = entry.value(QStringLiteral("displayName"));
        model.displayName = name.isString() ? name.toString() : model.id;
        if (const QJsonValue effort = entry.value(QStringLiteral("defaultReasoningEffort"));
            effort.isString())
            model.defaultEffort = effort.toString();
        // The first default wins. Hidden entries were skipped above, so the default is one of the
        // listed models.
        if (!defaultID && entry.value(QStringLiteral("isDefault")) == QJsonValue(true)) defaultID = model.id;
        catalog.models.append(model);
    }
    if (catalog.models.isEmpty()) return std::nullopt;
    // Without a marked default the first model takes its place; the list is known not to be empty
    // here.
    catalog.defaultModelID = defaultID.value_or(catalog.models.first().id);
    catalog.fetchedAt = now;
    return catalog;
}

// Builds a readable name from an id: "claude-opus-4-1[1m]" becomes "opus-4-1 (1M context)", is
// split at the hyphens, and ends as "Claude Opus 4 1 (1M context)". Hyphens turn into spaces, also
// between the parts of a version number.
QString AIModelDiscovery::claudeDisplayName(const QString& id) {
    QString text = id;
    text.remove(QStringLiteral("claude-"));
    text.replace(QStringLiteral("[1m]"), QStringLiteral(" (1M context)"));
    QStringList pieces = text.split(u'-', Qt::SkipEmptyParts);
    for (QString& piece : pieces) {
        bool isNumber = false;
        piece.toLongLong(&isNumber);
        if (!isNumber && !piece.isEmpty()) piece[0] = piece[0].toUpper();
    }
    return QStringLiteral("Claude ") + pieces.join(u' ');
}

// Saving, loading and removing all take the key from here, so changing its form makes catalogues
// stored earlier unreachable.
QString AIModelDiscovery::catalogKey(AIBackend backend) {
    return QStringLiteral("aiModelCatalog.v1.") + backend.rawValue();
}

void AIModelDiscovery::saveCatalog(const AIModelCatalog& catalog, AIBackend backend,
                                   qsw::UserDefaults& defaults) {
    try {
        // If `toJson` throws, `setValue` is not reached and the catalogue stored before stays in
        // place.
        defaults.setValue(catalogKey(backend), catalog.toJson());
    } catch (const Error&) {
        // A catalogue that cannot be encoded is not stored.
    }
}

// A missing entry, one that is not an object and one that fails to decode all read as no
// catalogue. Age is not checked here; that is left to `isStale`.
std::optional<AIModelCatalog> AIModelDiscovery::loadCatalog(AIBackend backend,
                                                            const qsw::UserDefaults& defaults) {
    const auto value = defaults.value(catalogKey(backend));
    if (!value || !value->isObject()) return std::nullopt;
    try {
        return AIModelCatalog::fromJson(json::Object(value->toObject()));
    } catch (const Error&) {
        return std::nullopt;
    }
}

void AIModelDiscovery::removeCatalog(AIBackend backend, qsw::UserDefaults& defaults) {
    defaults.remove(catalogKey(backend));
}

bool AIModelDiscovery::isStale(const AIModelCatalog& catalog, const QDateTime& now) {
    // The limit is inclusive: a catalogue exactly `refreshAfterSeconds` old is stale. A fetch time
    // later than `now` gives a negative age.
    return catalog.fetchedAt.msecsTo(now) >= qint64(refreshAfterSeconds * 1000);
}

}  // namespace orv
