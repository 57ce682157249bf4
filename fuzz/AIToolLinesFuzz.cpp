// What the AI command-line tools print and what OpenRouter answers, through every reader of it. The
// input is a tool's standard output, cut into lines at "\n":
//   - ToolOutputLine finds in each line what Qt's reading of the line finds, and takes or refuses the
//     same lines, whether it reads the lines one by one or together;
//   - the Codex event parser gives the same events fed the fast line reading or Qt's objects;
//   - a Claude conversation's line handling and the Codex parser keep the event rules: usage only
//     right before a turn's end, an error text exactly on a failed turn;
//   - the one-shot readers of a finished run answer with a text or an error, never both, never a
//     blank answer; the answer helpers stay within what they were given;
//   - the model-list readers (Claude's control response, Codex's model/list pages, the whole input as
//     OpenRouter's /models body) answer a catalogue with models, the default among them;
//   - the sign-in readers (status texts, the address a login command prints in its terminal) find
//     only an https address off this computer.
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCheck.h"
#include "Model/AI/AIBackend.h"
#include "Services/AI/AIModelDiscovery.h"
#include "Services/AI/AIOneShot.h"
#include "Services/AI/AISignIn.h"
#include "Services/AI/ClaudeCLIProcess.h"
#include "Services/AI/CodexEventParser.h"
#include "Services/AI/OpenRouterClient.h"
#include "Services/AI/PTYRunner.h"
#include "Services/AI/ToolOutputLine.h"

namespace {

using namespace orv;

// A Claude process that is never started: only its line handling runs.
class ClaudeLines : public ClaudeCLIProcess {
public:
    ClaudeLines() : ClaudeCLIProcess(config()) {}
    using ClaudeCLIProcess::handleLine;

private:
    static AIToolConfig config() {
        AIToolConfig config;
        config.binary = QStringLiteral("/nonexistent/claude");
        config.workingDirectory = QStringLiteral("/nonexistent");
        config.modelID = QStringLiteral("sonnet");
        config.mcpServer = [] { return std::optional<QString>("/nonexistent/orvenna-mcp"); };
        return config;
    }
};

void checkUsage(const AIUsage& usage) {
    FUZZ_CHECK(usage.tokens >= 0 && usage.cachedTokens >= 0 && usage.cachedTokens <= usage.tokens);
}

// The events of one line: a usage event only right before the turn's end, an error text exactly on
// a failed turn.
void checkEvents(const QList<AIStreamEvent>& events) {
    for (qsizetype i = 0; i < events.size(); ++i) {
        const AIStreamEvent& event = events[i];
        if (event.kind == AIStreamEvent::Kind::usage) {
            checkUsage(event.usage);
            FUZZ_CHECK(i + 1 < events.size() && events[i + 1].kind == AIStreamEvent::Kind::turnCompleted);
        }
        FUZZ_CHECK(event.errorText.has_value() == event.isError);
        FUZZ_CHECK(!event.isError || event.kind == AIStreamEvent::Kind::turnCompleted);
    }
}

void checkSameFinds(const ToolOutputLine& fast, const ToolOutputLine& qt, ToolOutputLine::Path path) {
    FUZZ_CHECK(fast.string(path) == qt.string(path));
    FUZZ_CHECK(fast.isObject(path) == qt.isObject(path));
    for (const std::string_view text : {"result", "stream_event", "text_delta", "agent_message"})
        FUZZ_CHECK(fast.is(path, text) == qt.is(path, text));
}

void checkCatalog(const std::optional<AIModelCatalog>& catalog, const QDateTime& now) {
    if (!catalog) return;
    FUZZ_CHECK(!catalog->models.isEmpty() && catalog->fetchedAt == now);
    bool defaultListed = false;
    for (const AIModelChoice& model : catalog->models) {
        FUZZ_CHECK(!model.id.isEmpty());
        if (model.id == catalog->defaultModelID) defaultListed = true;
    }
    FUZZ_CHECK(defaultListed);
}

void checkOutcome(const AIOneShot::Outcome& outcome) {
    FUZZ_CHECK(outcome.text.has_value() != outcome.error.has_value());
    if (outcome.text) FUZZ_CHECK(!outcome.text->trimmed().isEmpty());
    if (outcome.usage) checkUsage(*outcome.usage);
}

void oneShotReaders(const QString& output) {
    const QString stderrText = QStringLiteral("2025-06-01T10:00:00Z ERROR codex: the last words");
    for (const int status : {0, 1}) {
        const AIOneShot::Outcome claude = AIOneShot::parseClaudeOutput(output, stderrText, status);
        checkOutcome(claude);
        FUZZ_CHECK(AIOneShot::parseClaudeOutput(output, stderrText, status) == claude);
        for (const AIBackend backend : {AIBackend(AIBackend::codex), AIBackend(AIBackend::openRouter)}) {
            const AIOneShot::Outcome codex = AIOneShot::parseCodexOutput(output, QString(), status, backend);
            checkOutcome(codex);
            FUZZ_CHECK(AIOneShot::parseCodexOutput(output, QString(), status, backend) == codex);
        }
    }
    if (const auto line = AIOneShot::lastMeaningfulLine(output)) FUZZ_CHECK(line->size() <= 300);

    // The answer helpers: what an answer's text is cut into stays within it.
    FUZZ_CHECK(AIOneShot::jsonObject(output) == AIOneShot::jsonObject(output));
    const AIOneShot::FencedBlock fenced = AIOneShot::extractFencedBlock(QStringLiteral("json"), output);
    if (!output.contains(QStringLiteral("```json"))) FUZZ_CHECK(fenced.remaining == output && !fenced.block);
    if (fenced.block) FUZZ_CHECK(output.contains(*fenced.block));
    const QString stripped =
        AIOneShot::stripCodeFence(output, {QStringLiteral("json"), QStringLiteral("markdown")});
    FUZZ_CHECK(stripped.size() <= output.size() && output.contains(stripped));
}

void signInReaders(const QString& output) {
    FUZZ_CHECK(AISignIn::parseClaudeStatus(output) == AISignIn::parseClaudeStatus(output));
    FUZZ_CHECK(AISignIn::parseCodexStatus(output) == AISignIn::parseCodexStatus(output));
    FUZZ_CHECK(PTYRunner::removingEscapes(output).size() <= output.size());
    if (const auto address = PTYRunner::signInURL(output)) {
        const QUrl url(*address, QUrl::StrictMode);
        FUZZ_CHECK(url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
        const QString host = url.host().toLower();
        FUZZ_CHECK(!host.isEmpty() && host != QLatin1String("localhost") &&
                   host != QLatin1String("127.0.0.1"));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDateTime now(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc());

    ToolOutputLine fast;
    CodexEventParser codexFast;
    CodexEventParser codexQt;
    ClaudeLines claude;
    QList<AIStreamEvent> claudeEvents;
    QObject::connect(&claude, &AIToolProcess::event, &claude,
                     [&claudeEvents](const AIStreamEvent& event) { claudeEvents.append(event); });
    QList<QJsonObject> codexModelEntries;

    const QList<QByteArray> lines = input.split('\n');
    // Read together, as the conversations read a read's lines, each line is taken or refused and
    // found in as read alone.
    const std::vector<QByteArrayView> views(lines.cbegin(), lines.cend());
    ToolOutputLine together;
    together.readLines(views, [&](qsizetype index, bool isObject) {
        FUZZ_CHECK(fast.read(views[size_t(index)]) == isObject);
        for (const ToolOutputLine::Path path :
             {ToolOutputLine::Path{"type"}, ToolOutputLine::Path{"event", "delta", "text"},
              ToolOutputLine::Path{"item", "type"}})
            checkSameFinds(together, fast, path);
        if (isObject) FUZZ_CHECK(together.object() == fast.object());
        return true;
    });

    for (const QByteArray& line : lines) {
        const QJsonDocument document = QJsonDocument::fromJson(line);
        FUZZ_CHECK(fast.read(line) == document.isObject());
        const QJsonObject object = document.object();
        const ToolOutputLine qt(object);
        for (const ToolOutputLine::Path path :
             {ToolOutputLine::Path{"type"}, ToolOutputLine::Path{"session_id"}, ToolOutputLine::Path{"event"},
              ToolOutputLine::Path{"event", "delta", "text"}, ToolOutputLine::Path{"item", "type"}})
            checkSameFinds(fast, qt, path);
        if (document.isObject()) FUZZ_CHECK(fast.object() == object);

        // The conversation reads the fast line, the one-shot run Qt's objects: the same events.
        const QList<AIStreamEvent> events = codexFast.events(fast);
        if (document.isObject()) {
            FUZZ_CHECK(codexQt.events(object) == events);
        } else {
            FUZZ_CHECK(events.isEmpty());
        }
        checkEvents(events);
        FUZZ_CHECK(codexFast.lastError() == codexQt.lastError());
        const QString text = QString::fromUtf8(line);
        if (!text.startsWith(u'{')) FUZZ_CHECK(CodexEventParser::cleanErrorMessage(text) == text);

        claudeEvents.clear();
        if (document.isObject()) claude.handleLine(fast);
        checkEvents(claudeEvents);

        checkCatalog(AIModelDiscovery::parseClaudeModels(object, now), now);
        const QJsonValue page =
            object.value(QStringLiteral("result")).toObject().value(QStringLiteral("data"));
        for (const QJsonValue& entry : page.toArray())
            if (entry.isObject()) codexModelEntries.append(entry.toObject());
    }
    checkCatalog(AIModelDiscovery::parseCodexModels(codexModelEntries, now), now);

    const auto openRouter = OpenRouterClient::parseCatalog(input, now);
    checkCatalog(openRouter, now);
    if (openRouter) {
        QSet<QString> ids;
        for (const AIModelChoice& model : openRouter->models) {
            FUZZ_CHECK(!ids.contains(model.id));
            ids.insert(model.id);
            if (model.contextWindow)
                FUZZ_CHECK(*model.contextWindow >= 1 && *model.contextWindow <= 10'000'000);
        }
    }

    const QString text = QString::fromUtf8(input);
    oneShotReaders(text);
    signInReaders(text);
    return 0;
}
