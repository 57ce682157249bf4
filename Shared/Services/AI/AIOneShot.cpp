/*
 * Runs one AI command-line tool from start to end and turns what it printed into an Outcome. run()
 * wraps runTool(), which picks key, model and arguments for the backend, builds the box, and hands
 * both to runProcess(), the loop that feeds the prompt, gathers both streams and enforces the time
 * limit. The collected text then goes to the Claude or the Codex parser, and both fall back on
 * failureMessage() when the output holds no verdict. The box and the idle inhibitor are locals of
 * runTool(), so their lifetimes bracket the child's. The text helpers at the end work on an answer
 * and share nothing with a run.
 */
#include "Services/AI/AIOneShot.h"

#include <signal.h>

#include <QDir>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cmath>

#include "Services/AI/AIActivityLog.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/AIToolSandbox.h"
#include "Services/AI/CodexEventParser.h"
#include "Services/AI/MCPServerWiring.h"
#include "Services/AI/OpenRouterClient.h"
#include "platform/AppLog.h"
#include "platform/ChildProcess.h"
#include "platform/IdleInhibitor.h"
#include "utils/Dispatch.h"
#include "utils/StringExtras.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// What runProcess() hands back, whichever way the run ended. The byte counts are of the raw
// streams, taken before decoding. awakeMs and elapsedMs differ by the time the computer slept,
// which the timeout log line makes visible. A cancelled run leaves timedOut false.
struct ProcessResult {
    QString stdoutText;
    QString stderrText;
    int status = -1;
    bool timedOut = false;
    ChildProcess::Pipe overflowed = ChildProcess::Pipe::none;
    qsizetype stdoutBytes = 0;
    qsizetype stderrBytes = 0;
    qint64 awakeMs = 0;
    qint64 elapsedMs = 0;
};

// Takes the whole collected stream at once, after the run: decoding each chunk by itself would
// break a multi-byte character that two reads had split.
QString decodeLossy(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder.decode(bytes);
}

// "a\n\nb\n" gives "a" and "b". A line of spaces is kept, so callers still have to judge the
// content.
QStringList nonEmptyLines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// None for anything but one complete JSON object: a plain log line, an array, or a line cut off
// halfway. The parsers skip such lines, so a warning mixed into the output does no harm.
std::optional<QJsonObject> parseObjectLine(const QString& line) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    return document.object();
}

// Matches the time, level and source a tool's logger puts before its message: "12:00:00Z ERROR
// core::exec: disk: full" leaves "disk: full". The source may hold no space, so a colon later in
// the message is not swallowed. Built once, at the first call.
const QRegularExpression& logPrefix() {
    static const QRegularExpression prefix(QStringLiteral("^\\S+Z\\s+\\w+\\s+\\S+:\\s*"));
    return prefix;
}

const QString kFence = QStringLiteral("```");

// Starts the tool and collects its output; the time limit and cancellation end it as the class
// comment says. Throws ChildProcessError when it cannot start.
ProcessResult runProcess(const AIToolSandbox::Box& box, const ChildProcess::Options& options,
                         const QByteArray& input, double timeoutSeconds,
                         const AIOneShot::Environment& environment, const qsw::CancelToken& cancel) {
    // The same clock sets the deadline, is passed to pump() and is compared in the loop. Mixing in
    // another one would make the limit meaningless when a caller supplies its own clock.
    const auto awake = [&] {
        return environment.awakeMs ? environment.awakeMs() : ChildProcess::monotonicMs();
    };
    // For the report only; no decision in the loop depends on it.
    const auto elapsed = [&] {
        return environment.elapsedMs ? environment.elapsedMs() : ChildProcess::boottimeMs();
    };
    const qint64 awakeStart = awake();
    const qint64 elapsedStart = elapsed();
    ChildProcess child(options);
    box.started(child.pid());
    child.queueInput(input, true);
    QByteArray out, err;
    const ChildProcess::Sinks sinks{[&out](QByteArrayView bytes) { out.append(bytes); },
                                    [&err](QByteArrayView bytes) { err.append(bytes); }};
    // On the awake clock: 300 seconds put the deadline 300000 ms after awakeStart. Rounding keeps
    // a fractional limit to the nearest millisecond.
    const qint64 deadline = awakeStart + qint64(std::llround(timeoutSeconds * 1000));
    ProcessResult result;
    bool ending = false;  // time limit or cancel: the group was told to stop
    qint64 killAt = 0;
    // Left in four ways: the tool exited, a stream passed its bound, the exit was seen after both
    // pipes closed, or the grace ran out and the group was killed. Any other pass falls through to
    // the deadline and cancel checks, then pumps again.
    for (;;) {
        // Slices of half a second, so that a cancel is seen soon.
        qint64 until = ending ? killAt : deadline;
        if (!ending) until = std::min(until, awake() + 500);
        const auto end = child.pump(sinks, until, {}, awake);
        if (end == ChildProcess::PumpEnd::exited) break;
        if (end == ChildProcess::PumpEnd::outputLimit) {
            result.overflowed = child.outputLimitHit();
            break;
        }
        // A tool may close its pipes and go on working, so the wait is cut to at most 500 ms a
        // pass and the checks below still apply. With 200 ms left it waits 200; with the deadline
        // already passed, the clamp turns the negative rest into 0.
        if (end == ChildProcess::PumpEnd::outputEnded) {
            // Both pipes closed: only the exit is left to wait for.
            const qint64 left = (ending ? killAt : deadline) - awake();
            if (child.waitForExit(int(std::clamp<qint64>(left, 0, 500)))) break;
        }
        // Entered once, as ending stays true from here on. When the limit and a cancel fall
        // together the cancel wins, and the run is not reported as a timeout. With the default
        // grace killAt lies 5000 ms ahead, and it replaces the deadline as the time pump() waits
        // for.
        if (!ending && (awake() >= deadline || cancel.isCancelled())) {
            result.timedOut = !cancel.isCancelled();
            ending = true;
            killAt = awake() + qint64(environment.graceSeconds * 1000);
            // The tool itself gets the chance to end cleanly, inside its box too.
            if (!box.signalTool(SIGTERM)) child.signalGroup(SIGTERM);
            // Back to pump(), so that what the tool writes while it shuts down is still drained
            // and collected. A full pipe could otherwise block it until the kill.
            continue;
        }
        // The grace is over. SIGKILL can't be caught or ignored, so the wait for the exit comes
        // after it and not before.
        if (ending && awake() >= killAt) {
            child.signalGroup(SIGKILL);
            child.waitForExit(-1);
            break;
        }
    }
    // Every way out of the loop passes here, and the status is read only afterwards.
    child.finish();
    result.status = child.exitStatus();
    result.stdoutBytes = out.size();
    result.stderrBytes = err.size();
    result.stdoutText = decodeLossy(out);
    result.stderrText = decodeLossy(err);
    result.awakeMs = awake() - awakeStart;
    result.elapsedMs = elapsed() - elapsedStart;
    return result;
}

// One decimal: 90000 ms gives "1.5 min".
QString minutesText(qint64 milliseconds) {
    return QString::number(double(milliseconds) / 60000.0, 'f', 1) + " min";
}

}  // namespace

// The single place where error texts are cleaned. runTool() can therefore return raw tool output
// from any of its branches; a new way to fail belongs in there, not beside it. Answer and usage
// pass through unchanged.
AIOneShot::Outcome AIOneShot::run(const Request& request, const Environment& environment,
                                  const qsw::CancelToken& cancel) {
    Outcome outcome = runTool(request, environment, cancel);
    // Whatever the tool printed reaches the user as one tidy line.
    if (outcome.error) outcome.error = qsw::shownErrorText(*outcome.error);
    return outcome;
}

// The figure is computed from the bound itself, so text and limit can't drift apart.
QString AIOneShot::outputLimitMessage(const QString& displayName) {
    return QStringLiteral("%1 wrote more than %2 MB and was stopped.")
        .arg(displayName)
        .arg(ChildProcess::outputLimitBytes / (1024 * 1024));
}

// Settles everything that can fail without a process first, then starts the tool, then judges the
// result in a fixed order: output bound, time limit, and only then the content. The first two
// leave output that may be incomplete, so it is not parsed.
AIOneShot::Outcome AIOneShot::runTool(const Request& request, const Environment& environment,
                                      const qsw::CancelToken& cancel) {
    const AIBackend backend = request.backend;
    const QString model = request.modelID.value_or(backend.defaultModelID());
    std::optional<QString> key;
    // The other backends pass an empty key on to the tool's environment. A missing OpenRouter key
    // ends the run before the activity line is written, so no use is recorded for it.
    if (backend == AIBackend::openRouter) {
        key = environment.openRouterKey ? environment.openRouterKey() : OpenRouterClient::storedAPIKey();
        if (!key) return {std::nullopt, QStringLiteral("OpenRouter API key is missing."), std::nullopt};
    }
    std::optional<MCPServerWiring::Launch> launch;
    // One launch description serves both the argument list and the box, so the server the tool is
    // told about is the one the box is prepared for.
    if (request.mcpBinary) launch = MCPServerWiring::launch(*request.mcpBinary);
    // Claude has its own tool; every other backend, OpenRouter included, goes through Codex. The
    // choice of boxed.tool and of the parser below must follow the same split.
    const QStringList arguments =
        backend == AIBackend::claude
            ? claudeArguments(launch, model, request.reasoningEffort)
            : codexArguments(backend, launch, model, request.modelContextWindow, request.reasoningEffort,
                             environment.openRouterBase.value_or(OpenRouterClient::baseURL()));
    // Written before the start, so a tool that then fails to launch is recorded too.
    AIActivityLog::use(request.purpose, backend, model, request.reasoningEffort);
    // Logs the size of the prompt and not its text.
    ORV_LOG(QStringLiteral("AI/one-shot: prompt %1 bytes, tools %2")
                .arg(request.prompt.toUtf8().size())
                .arg(request.mcpBinary ? QStringLiteral("true") : QStringLiteral("false")));

    ChildProcess::Options options;
    options.workingDirectory = request.workingDirectory;
    options.input = ChildProcess::Stream::pipe;

    // Held by a local until this function returns, so every early return below releases it as
    // well.
    const QString reason = QStringLiteral("Waiting for %1 to answer").arg(backend.displayName());
    const std::shared_ptr<void> awake =
        environment.keepAwake ? environment.keepAwake(reason) : std::make_shared<IdleInhibitor>(reason);
    ProcessResult result;
    // Covers the making of the box as well as the run: a ChildProcessError from either becomes the
    // "Couldn't launch" text instead of leaving run().
    try {
        AIToolSandbox::Request boxed;
        boxed.tool = backend == AIBackend::claude ? AIToolSandbox::Tool::claude : AIToolSandbox::Tool::codex;
        boxed.binary = request.binary;
        boxed.arguments = arguments;
        boxed.workingDirectory = request.workingDirectory;
        boxed.environment = AIToolEnvironment::make(
            backend, request.binary, environment.inherited.value_or(QProcessEnvironment::systemEnvironment()),
            environment.home.isEmpty() ? QDir::homePath() : environment.home, key);
        boxed.mcp = launch;
        boxed.confine = environment.sandbox;
        // Held until the tool has ended: its folders and the registration of its launch go with it.
        const AIToolSandbox::Box box = AIToolSandbox::make(boxed);
        // Program, arguments and environment are taken from the box, not from the request, because
        // the box may put a wrapper such as bwrap in front of the tool.
        options.program = box.program;
        options.arguments = box.arguments;
        options.environment = box.environment;
        options.box = box.confinement;
        result =
            runProcess(box, options, request.prompt.toUtf8(), request.timeoutSeconds, environment, cancel);
    } catch (const ChildProcessError& error) {
        return {std::nullopt,
                QStringLiteral("Couldn't launch %1: %2").arg(backend.displayName(), error.description()),
                std::nullopt};
    }
    if (result.overflowed != ChildProcess::Pipe::none) {
        ORV_LOG(QStringLiteral("AI/one-shot: %1 wrote more than %2 bytes on standard %3 and was stopped; "
                               "kept %4 bytes of output, %5 of error")
                    .arg(backend.displayName())
                    .arg(ChildProcess::outputLimitBytes)
                    .arg(result.overflowed == ChildProcess::Pipe::output ? QStringLiteral("output")
                                                                         : QStringLiteral("error"))
                    .arg(result.stdoutBytes)
                    .arg(result.stderrBytes));
        return {std::nullopt, outputLimitMessage(backend.displayName()), std::nullopt};
    }
    // A cancelled run doesn't enter here; it goes on to the parsers, which work with whatever was
    // printed.
    if (result.timedOut) {
        ORV_LOG(QStringLiteral(
                    "AI/one-shot: %1 timed out after %2 awake, %3 elapsed; stdout %4 bytes; stderr: %5")
                    .arg(backend.displayName(), minutesText(result.awakeMs), minutesText(result.elapsedMs))
                    .arg(result.stdoutText.toUtf8().size())
                    .arg(lastMeaningfulLine(result.stderrText).value_or(QStringLiteral("(empty)"))));
        // Whole minutes of the limit asked for, rounded down: 300 seconds read as 5, 90 as 1. The
        // log line above has the measured times instead.
        const qint64 minutes = qint64(std::floor(request.timeoutSeconds)) / 60;
        return {std::nullopt,
                QStringLiteral("%1 didn't answer within %2 minutes.").arg(backend.displayName()).arg(minutes),
                std::nullopt};
    }
    // The exit status doesn't decide between success and failure. The parsers judge by the output
    // and use the status only in the wording of a failure, so a complete answer counts even after
    // a non-zero exit.
    if (backend == AIBackend::claude)
        return parseClaudeOutput(result.stdoutText, result.stderrText, result.status);
    return parseCodexOutput(result.stdoutText, result.stderrText, result.status, backend);
}

// Request and environment are moved into the worker's closure, so the caller's copies may go at
// once. The token goes both to runOnWorker() and to run(), where it ends a tool already running.
// Without a value in the worker's outcome, done is not called.
void AIOneShot::runAsync(Request request, QObject* context, std::function<void(Outcome)> done,
                         Environment environment, qsw::CancelToken cancel) {
    qsw::runOnWorker<Outcome>(
        context, cancel,
        [request = std::move(request), environment = std::move(environment), cancel] {
            return run(request, environment, cancel);
        },
        [done = std::move(done)](qsw::WorkerOutcome<Outcome> outcome) {
            if (outcome.value) done(*outcome.value);
        });
}

// The permission for the server's tools and the --mcp-config argument hang on the same config, so
// the server is allowed exactly when it is attached.
QStringList AIOneShot::claudeArguments(const std::optional<MCPServerWiring::Launch>& mcp,
                                       const QString& model, const std::optional<QString>& effort) {
    std::optional<QString> config;
    if (mcp) config = MCPServerWiring::claudeMCPConfig(*mcp);
    QString allowed = QStringLiteral("WebSearch");
    if (config) allowed += QStringLiteral(",mcp__orvenna");
    // Read, Glob and Grep need no permission in the default mode, so leaving them off the allowed
    // list would not keep them out; they have to be denied by name. --strict-mcp-config makes the
    // tool ignore servers from the user's own configuration.
    QStringList arguments{
        QStringLiteral("--print"),
        QStringLiteral("--output-format"),
        QStringLiteral("json"),
        QStringLiteral("--permission-mode"),
        QStringLiteral("default"),
        QStringLiteral("--model"),
        model,
        QStringLiteral("--allowedTools"),
        allowed,
        QStringLiteral("--disallowedTools"),
        QStringLiteral("Bash,Edit,Write,MultiEdit,NotebookEdit,Task,Read,Glob,Grep,WebFetch"),
        QStringLiteral("--strict-mcp-config")};
    // Nothing resumes a one-shot: its transcript (the prompt, with the user's figures) is not kept.
    arguments << QStringLiteral("--no-session-persistence");
    if (effort) arguments << QStringLiteral("--effort") << *effort;
    if (config) arguments << QStringLiteral("--mcp-config") << *config;
    return arguments;
}

// Codex reads the value after each "-c" as TOML, hence the inner quotes and the quoting of the
// URL. The provider's id has to be the same in model_provider and in each model_providers key.
// env_key names the variable, so the key itself stays out of the argument list, which other
// processes can see.
QStringList AIOneShot::openRouterProviderArguments(const QUrl& base) {
    const QString url = base.toString(QUrl::FullyEncoded);
    return {QStringLiteral("-c"),
            QStringLiteral("model_provider=\"orvenna_openrouter\""),
            QStringLiteral("-c"),
            QStringLiteral("model_providers.orvenna_openrouter.name=\"OpenRouter\""),
            QStringLiteral("-c"),
            QStringLiteral("model_providers.orvenna_openrouter.base_url=") +
                MCPServerWiring::tomlBasicString(url),
            QStringLiteral("-c"),
            QStringLiteral("model_providers.orvenna_openrouter.env_key=\"OPENROUTER_API_KEY\""),
            QStringLiteral("-c"),
            QStringLiteral("model_providers.orvenna_openrouter.wire_api=\"responses\""),
            QStringLiteral("-c"),
            QStringLiteral("shell_environment_policy.exclude=[\"OPENROUTER_API_KEY\"]")};
}

// "-" makes exec read the prompt from standard input. Codex refuses to run outside a Git
// repository without --skip-git-repo-check. As the user's configuration is ignored, whatever the
// run relies on, such as the OpenRouter provider, has to be passed here.
QStringList AIOneShot::codexArguments(AIBackend backend, const std::optional<MCPServerWiring::Launch>& mcp,
                                      const QString& model, const std::optional<qint64>& contextWindow,
                                      const std::optional<QString>& effort, const QUrl& openRouterBase) {
    QStringList arguments{QStringLiteral("exec"),
                          QStringLiteral("-"),
                          QStringLiteral("--json"),
                          QStringLiteral("--model"),
                          model,
                          QStringLiteral("--skip-git-repo-check"),
                          QStringLiteral("-c"),
                          QStringLiteral("sandbox_mode=\"read-only\""),
                          QStringLiteral("-c"),
                          QStringLiteral("approval_policy=\"never\""),
                          QStringLiteral("-c"),
                          QStringLiteral("tools.web_search=false"),
                          QStringLiteral("--ignore-user-config")};
    // Nothing resumes a one-shot: no session files.
    arguments << QStringLiteral("--ephemeral");
    if (mcp) arguments += MCPServerWiring::codexMCPArguments(*mcp);
    if (backend == AIBackend::openRouter) arguments += openRouterProviderArguments(openRouterBase);
    arguments += backend.codexContextWindowArguments(contextWindow);
    if (effort) arguments += AIBackend::codexEffortArguments(*effort);
    return arguments;
}

// Searches from the last line upwards and stops at the first object that looks like a result, so
// earlier output can't hide the final one. A "result" that is not a string counts as an empty
// answer.
AIOneShot::Outcome AIOneShot::parseClaudeOutput(const QString& stdoutText, const QString& stderrText,
                                                int status) {
    const QStringList lines = nonEmptyLines(stdoutText);
    std::optional<QJsonObject> result;
    for (qsizetype i = lines.size() - 1; i >= 0 && !result; --i) {
        const auto object = parseObjectLine(lines.at(i));
        if (object && (object->value(QStringLiteral("type")) == QLatin1String("result") ||
                       object->contains(QStringLiteral("result"))))
            result = object;
    }
    if (!result)
        return {std::nullopt, failureMessage(AIBackend::claude, stderrText, stdoutText, status),
                std::nullopt};
    const QJsonValue answerValue = result->value(QStringLiteral("result"));
    const QString answer = answerValue.isString() ? answerValue.toString() : QString();
    std::optional<AIUsage> usage;
    if (const QJsonValue usageValue = result->value(QStringLiteral("usage")); usageValue.isObject())
        usage = AIUsage::fromClaudeUsage(usageValue.toObject());
    // Only a JSON true marks an error; a missing field or the string "true" does not. The usage
    // goes along, since the failed run spent tokens too.
    if (result->value(QStringLiteral("is_error")) == QJsonValue(true)) {
        const QString error =
            answer.isEmpty() ? failureMessage(AIBackend::claude, stderrText, stdoutText, status) : answer;
        return {std::nullopt, error, usage};
    }
    // Trimming serves the test alone; the answer is returned with its white space.
    if (answer.trimmed().isEmpty())
        return {std::nullopt, QStringLiteral("Claude Code returned an empty answer."), std::nullopt};
    return {answer, std::nullopt, usage};
}

// One parser sees all lines in order. Text pieces are joined as they come, "Hel" and "lo" giving
// "Hello", while for usage and completion the last event wins.
AIOneShot::Outcome AIOneShot::parseCodexOutput(const QString& stdoutText, const QString& stderrText,
                                               int status, AIBackend backend) {
    CodexEventParser parser;
    QString answer;
    std::optional<AIUsage> usage;
    std::optional<AIStreamEvent> completion;
    for (const QString& line : nonEmptyLines(stdoutText)) {
        const auto object = parseObjectLine(line);
        if (!object) continue;
        for (const AIStreamEvent& event : parser.events(*object)) {
            if (event.kind == AIStreamEvent::Kind::textDelta) answer += event.text;
            if (event.kind == AIStreamEvent::Kind::usage) usage = event.usage;
            if (event.kind == AIStreamEvent::Kind::turnCompleted) completion = event;
        }
    }
    // Without a completed turn the text gathered so far is dropped: it may stop in the middle of a
    // sentence.
    if (!completion)
        return {std::nullopt, failureMessage(backend, stderrText, stdoutText, status), std::nullopt};
    if (completion->isError)
        return {std::nullopt,
                completion->errorText.value_or(failureMessage(backend, stderrText, stdoutText, status)),
                usage};
    if (answer.trimmed().isEmpty())
        return {std::nullopt, backend.displayName() + QStringLiteral(" returned an empty answer."),
                std::nullopt};
    return {answer, std::nullopt, usage};
}

// The detail is appended, not filled in with arg(), so a "%1" inside the tool's own text stays as
// it is. Status 1 with the last line "not logged in" ends in "exited with status 1: not logged
// in".
QString AIOneShot::failureMessage(AIBackend backend, const QString& stderrText, const QString& stdoutText,
                                  int status) {
    std::optional<QString> detail = lastMeaningfulLine(stderrText);
    if (!detail) detail = lastMeaningfulLine(stdoutText);
    QString message = QStringLiteral("%1 exited with status %2").arg(backend.displayName()).arg(status);
    return detail ? message + QStringLiteral(": ") + *detail : message + QLatin1Char('.');
}

// Walks upwards until a line has something to show. A line that is all log prefix is empty once
// that is removed, and the one before it gets its turn.
std::optional<QString> AIOneShot::lastMeaningfulLine(const QString& text) {
    constexpr qsizetype limit = 300;
    const QStringList lines = nonEmptyLines(text);
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        QString line = lines.at(i);
        const QRegularExpressionMatch prefix = logPrefix().match(line);
        if (prefix.hasMatch()) line.remove(0, prefix.capturedLength());
        // Judged as it will be shown: a line of bytes the cleaning drops says nothing.
        QString shown = qsw::shownErrorText(line, limit);
        if (shown.isEmpty()) continue;
        // Doesn't split a surrogate pair: if the 300th unit is the first half of one, the text is
        // cut to 299.
        if (shown.size() > limit) shown.truncate(shown.at(limit - 1).isHighSurrogate() ? limit - 1 : limit);
        return shown;
    }
    return std::nullopt;
}

// The span runs from the first to the last brace, so prose around one object is fine, but two
// separate objects with words between them don't parse and give none.
std::optional<QJsonObject> AIOneShot::jsonObject(const QString& text) {
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    // Also turns away text whose last closing brace comes before its first opening one, as in "}
    // {".
    if (open < 0 || close < 0 || close < open) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text.mid(open, close - open + 1).toUtf8());
    if (!document.isObject()) return std::nullopt;
    return document.object();
}

// The block begins right after the tag, so it normally starts with the newline ending that line.
// What stood before and after the fence is joined and only then trimmed.
AIOneShot::FencedBlock AIOneShot::extractFencedBlock(const QString& tag, const QString& text) {
    const qsizetype start = text.indexOf(kFence + tag);
    if (start < 0) return {text, std::nullopt};
    const QString before = text.left(start);
    const QString rest = text.mid(start + kFence.size() + tag.size());
    // The closing fence has to start a line, so backquotes in the middle of a line don't end the
    // block. The newline before it belongs to neither the block nor the remaining text.
    const qsizetype close = rest.indexOf(QLatin1Char('\n') + kFence);
    if (close < 0) return {before.trimmed(), std::nullopt};
    const QString after = rest.mid(close + 1 + kFence.size());
    return {(before + after).trimmed(), rest.left(close)};
}

QString AIOneShot::stripCodeFence(const QString& text, const QStringList& languages) {
    const qsizetype lastNewline = text.lastIndexOf(u'\n');
    const QString last = lastNewline < 0 ? text : text.mid(lastNewline + 1);
    // This also covers an empty last line. Every string starts with the empty one, so without this
    // check the test below would match and strip the newlines from any text that ends in one.
    if (!last.startsWith(u'`')) return text;
    for (const QString& language : languages) {
        const QString fence = kFence + language;
        // The last line has to be a beginning of the fence, not the other way round: for "json",
        // one backquote, three backquotes or three followed by "js" all match, while a line that
        // goes on after the language is kept.
        if (fence.startsWith(last)) {
            QString before = lastNewline < 0 ? QString() : text.left(lastNewline);
            // Newlines go from both ends, spaces and tabs stay. "Done.", an empty line and two
            // backquotes become "Done."; a text that is nothing but the fence becomes empty.
            qsizetype from = 0, to = before.size();
            while (from < to && (before[from] == u'\n' || before[from] == u'\r')) ++from;
            while (to > from && (before[to - 1] == u'\n' || before[to - 1] == u'\r')) --to;
            return before.mid(from, to - from);
        }
    }
    return text;
}

}  // namespace orv
