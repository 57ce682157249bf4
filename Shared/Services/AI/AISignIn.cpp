/*
 * Finds out whether an AI tool has a usable sign-in and runs the tool's own login when the caller
 * asks for one. Checking and signing in both resolve the binary first; the command-line tools then
 * run through PTYRunner in an environment built for that binary, and their printed text is parsed
 * into a Status. A login run's own result is dropped: a fresh status check afterwards decides. No
 * sign-in state is kept here between calls, and unset members of the Environment passed in fall
 * back to shared defaults.
 */
#include "Services/AI/AISignIn.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRegularExpression>
#include <atomic>

#include "Services/AI/AIOneShot.h"
#include "Services/AI/AIToolEnvironment.h"
#include "Services/AI/BinaryResolver.h"
#include "Services/AI/OpenRouterClient.h"
#include "Services/AI/PTYRunner.h"
#include "platform/AppLog.h"
#include "utils/BoundedFile.h"

namespace orv {

namespace {

BinaryResolver& resolverOf(const AISignIn::Environment& environment) {
    // The resolver is borrowed, so one set in the environment must outlive the call.
    return environment.resolver ? *environment.resolver : BinaryResolver::shared();
}

QProcessEnvironment toolEnvironment(const AISignIn::Environment& environment, const QString& binary) {
    // An empty std::function tests false; calling it unchecked would throw.
    return environment.environment ? environment.environment(binary)
                                   : AIToolEnvironment::forTool(std::nullopt, binary);
}

// The tool writes its credentials file, and may leave anything there: a FIFO, a link to a device.
constexpr qint64 kMaxCredentialsBytes = 1 << 20;

std::optional<QByteArray> readCredentials(const QString& path) {
    return qsw::BoundedFile::bytes(path, kMaxCredentialsBytes);
}

const QString kIncomplete = QStringLiteral("Sign-in didn’t complete. Try again.");

// The user's own Codex configuration: not the tool's to write, read with bounds all the same.
constexpr qint64 kMaxConfigBytes = 1 << 20;

// keyringNote() when the user's Codex keeps its sign-in where the box's runs can't reach it.
std::optional<QString> codexKeyringNote(const QProcessEnvironment& environment) {
    const QString authFile = AISignIn::codexAuthFileURL(environment);
    // The configuration is looked for beside auth.json, so one CODEX_HOME or HOME rule locates
    // both files.
    const QString configFile = QFileInfo(authFile).absolutePath() + QStringLiteral("/config.toml");
    // A configuration that can't be read becomes empty text, which codexCredentialsStore() answers
    // with "file", so no note follows.
    const QString store = AISignIn::codexCredentialsStore(
        qsw::BoundedFile::bytes(configFile, kMaxConfigBytes).value_or(QByteArray()));
    // With "auto" the setting alone doesn't tell where the sign-in went; a readable auth.json is
    // taken as proof that it is in the file.
    const bool inKeyring =
        store == QLatin1String("keyring") || (store == QLatin1String("auto") && !readCredentials(authFile));
    if (!inKeyring) return std::nullopt;
    // cleanPath drops a trailing slash from HOME, so that its length matches the prefix cut off
    // below.
    const QString home = QDir::cleanPath(environment.value(QStringLiteral("HOME"), QDir::homePath()));
    // The slash belongs to the test: with home /home/u, /home/u/.codex/config.toml becomes
    // ~/.codex/config.toml, while /home/u2/.codex/config.toml stays whole.
    const QString shown =
        configFile.startsWith(home + u'/') ? QStringLiteral("~") + configFile.mid(home.size()) : configFile;
    return AISignIn::keyringNote(shown);
}

std::optional<QString> signInClaude(const QString& binary,
                                    const std::function<void(const QString&)>& onProgress,
                                    const AISignIn::Environment& environment) {
    bool reported = false;
    // The callback holds this function's locals by reference, so it must not run after the
    // function returns.
    PTYRunner::runInTerminal(
        binary, {QStringLiteral("auth"), QStringLiteral("login"), QStringLiteral("--claudeai")},
        toolEnvironment(environment, binary), environment.signInTimeoutSeconds, [&](const QString& url) {
            if (reported) return;
            reported = true;
            if (onProgress) onProgress(url);
        });
    // A status of none, when the tool's answer can't be read, counts as not completed, just like
    // signed out.
    const auto status = AISignIn::status(AIBackend::claude, environment);
    if (status && status->signedIn) {
        ORV_LOG(QStringLiteral("AI/claude: sign-in completed"));
        return std::nullopt;
    }
    ORV_LOG(QStringLiteral("AI/claude: sign-in didn’t complete"));
    return kIncomplete;
}

std::optional<QString> signInCodex(const QString& binary,
                                   const std::function<void(const QString&)>& onProgress,
                                   const AISignIn::Environment& environment) {
    const QProcessEnvironment processEnvironment = toolEnvironment(environment, binary);
    const QString authFile = AISignIn::codexAuthFileURL(processEnvironment);
    // Must be read before the login starts: it is what the file is compared with afterwards.
    const std::optional<QByteArray> before = readCredentials(authFile);
    std::atomic<bool> reported{false};
    PTYRunner::runPiped(binary, {QStringLiteral("login")}, processEnvironment,
                        environment.signInTimeoutSeconds, [&](const QString& output) {
                            if (reported) return;
                            // Output without an address leaves the flag unset, so a later call can
                            // still report one.
                            if (const auto url = PTYRunner::signInURL(output)) {
                                // exchange() lets one caller win, so onProgress runs at most once
                                // even if two calls pass the first check together.
                                if (reported.exchange(true)) return;
                                if (onProgress) onProgress(*url);
                            }
                        });
    const auto status = AISignIn::status(AIBackend::codex, environment);
    const std::optional<QByteArray> after = readCredentials(authFile);
    // Signed in alone isn't enough: a user who already had a sign-in and abandoned this login
    // would still pass the status check. The bytes must differ too; no file before and a readable
    // one after also counts as a change.
    if (status && status->signedIn && before != after) {
        ORV_LOG(QStringLiteral("AI/codex: signed in"));
        return std::nullopt;
    }
    ORV_LOG(QStringLiteral("AI/codex: sign-in didn’t complete"));
    return kIncomplete;
}

}  // namespace

std::optional<AISignIn::Status> AISignIn::status(AIBackend backend, const Environment& environment) {
    // Asked for OpenRouter too, so a stored key without a binary gives none, not signed in.
    const std::optional<QString> binary = resolverOf(environment).resolve(backend);
    if (!binary) return std::nullopt;
    if (backend == AIBackend::openRouter) {
        // Having a key is enough here; it isn't tried against the service.
        const auto key =
            environment.openRouterKey ? environment.openRouterKey() : OpenRouterClient::storedAPIKey();
        if (key) return Status{true, QStringLiteral("API key saved in your keyring")};
        return Status{false, std::nullopt};
    }
    const QStringList arguments =
        backend == AIBackend::claude
            ? QStringList{QStringLiteral("auth"), QStringLiteral("status"), QStringLiteral("--json")}
            : QStringList{QStringLiteral("login"), QStringLiteral("status")};
    // Kept in a variable because the keyring note must look at the same CODEX_HOME and HOME the
    // tool ran with.
    const QProcessEnvironment processEnvironment = toolEnvironment(environment, *binary);
    const QString output =
        PTYRunner::runPiped(*binary, arguments, processEnvironment, environment.statusTimeoutSeconds, {});
    // Silence is reported as unknown, so a run that printed nothing doesn't show the user as
    // signed out.
    if (output.isEmpty()) return std::nullopt;
    if (backend == AIBackend::claude) return parseClaudeStatus(output);
    std::optional<Status> status = parseCodexStatus(output);
    if (status && status->signedIn) status->note = codexKeyringNote(processEnvironment);
    return status;
}

std::optional<QString> AISignIn::signIn(AIBackend backend,
                                        const std::function<void(const QString&)>& onProgress,
                                        const Environment& environment) {
    const std::optional<QString> binary = resolverOf(environment).resolve(backend);
    if (!binary)
        return QStringLiteral("Couldn’t find the %1 CLI to start sign-in. %2")
            .arg(backend.cliName(), installHint(backend));
    switch (AIBackend::Value(backend)) {
        case AIBackend::claude:
            return signInClaude(*binary, onProgress, environment);
        case AIBackend::codex:
            return signInCodex(*binary, onProgress, environment);
        case AIBackend::openRouter:
            break;
    }
    // Reached for OpenRouter once its binary is found; like the other texts returned here, it
    // tells the caller that no sign-in took place.
    return QStringLiteral("Enter the OpenRouter API key in Orvenna.");
}

QString AISignIn::installHint(AIBackend backend) {
    // With no default label, a compiler that warns about switches can point out a newly added
    // backend. Claude leaves the switch for the return below, which also gives every path a value.
    switch (AIBackend::Value(backend)) {
        case AIBackend::claude:
            break;
        case AIBackend::codex:
            return QStringLiteral(
                "Chat uses the Codex CLI. Install it and sign in by running “codex login” in a terminal.");
        case AIBackend::openRouter:
            return QStringLiteral(
                "OpenRouter uses the Codex CLI as its read-only tool runner. Install Codex first.");
    }
    return QStringLiteral(
        "Chat uses the Claude Code CLI. Install it and sign in by running “claude” in a terminal.");
}

QString AISignIn::expiredMessage(AIBackend backend) {
    if (backend == AIBackend::openRouter)
        return QStringLiteral(
            "Your OpenRouter API key is missing or no longer valid. Add a valid key to keep using Chat.");
    return QStringLiteral("Your %1 sign-in has expired. Sign in again to keep using Chat.")
        .arg(backend.displayName());
}

QString AISignIn::notSignedInMessage(AIBackend backend) {
    if (backend == AIBackend::openRouter)
        return QStringLiteral("Add an OpenRouter API key to use its models for chats and reports.");
    return QStringLiteral("You’re not signed in to %1. Chat needs it to answer questions.")
        .arg(backend.displayName());
}

QString AISignIn::expiredTitle(AIBackend backend) {
    if (backend == AIBackend::openRouter) return QStringLiteral("OpenRouter API key needs attention");
    return backend.displayName() + QStringLiteral(" sign-in expired");
}

std::optional<AISignIn::Status> AISignIn::parseClaudeStatus(const QString& output) {
    const std::optional<QJsonObject> object = AIOneShot::jsonObject(output);
    if (!object) return std::nullopt;
    // Only a JSON true passes: a missing key, null, 1 or the text "true" all give signed out. Text
    // without a JSON object has already given none.
    if (object->value(QStringLiteral("loggedIn")) != QJsonValue(true)) return Status{false, std::nullopt};
    const QJsonValue email = object->value(QStringLiteral("email"));
    // A missing or null address still means signed in, just without a summary.
    if (email.isString()) return Status{true, QStringLiteral("Signed in as ") + email.toString()};
    return Status{true, std::nullopt};
}

std::optional<AISignIn::Status> AISignIn::parseCodexStatus(const QString& output) {
    // Escapes go first, since a colour code inside a phrase would keep the searches below from
    // finding it.
    const QString text = PTYRunner::removingEscapes(output).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QString lower = text.toLower();
    // Must come before the signed-in test, because "not logged in" contains "logged in".
    if (lower.contains(QLatin1String("not logged in")) || lower.contains(QLatin1String("no credentials")))
        return Status{false, std::nullopt};
    static const QLatin1String apiKey("api key configured");
    // Unfamiliar wording gives none, not signed out.
    if (!lower.contains(QLatin1String("logged in")) && !lower.contains(apiKey)) return std::nullopt;
    // Takes the first line that is neither blank nor a warning: "WARNING: x" followed by "Logged
    // in using y" gives "Logged in using y". The lines come from the text as printed, because the
    // lower-case copy serves only for matching.
    for (const QString& line : text.split(u'\n')) {
        // The tool's warnings come ahead of its answer (a CODEX_HOME under the temporary folder
        // gets one): they are not the sign-in.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1String("WARNING:"))) continue;
        // "API key configured - sk-proj-***abcde": the key's ends stay off the screen.
        if (line.toLower().startsWith(apiKey)) return Status{true, line.section(QStringLiteral(" - "), 0, 0)};
        return Status{true, line};
    }
    // Reached when only warning lines are left, so the matching phrase stood in one of them.
    return Status{true, std::nullopt};
}

QString AISignIn::codexCredentialsStore(const QByteArray& config) {
    // Accepts either kind of quote and a trailing comment: cli_auth_credentials_store = "Keyring"
    // # mine gives "keyring" after lower-casing. A value without quotes doesn't match.
    static const QRegularExpression setting(
        QStringLiteral(R"(^\s*cli_auth_credentials_store\s*=\s*["']([A-Za-z_-]*)["']\s*(#.*)?$)"));
    for (const QString& line : QString::fromUtf8(config).split(u'\n')) {
        // Only the top level: a table's keys come after its header.
        if (line.trimmed().startsWith(u'[')) break;
        // The first match wins; later lines aren't looked at.
        if (const QRegularExpressionMatch match = setting.match(line); match.hasMatch())
            return match.captured(1).toLower();
    }
    return QStringLiteral("file");
}

QString AISignIn::keyringNote(const QString& configFile) {
    return QStringLiteral(
               "Codex keeps your sign-in in the keyring, which AI tools can’t reach in their box: add "
               "cli_auth_credentials_store = \"file\" to %1, then run “codex login” in a terminal.")
        .arg(configFile);
}

bool AISignIn::hasStoredSignIn(AIBackend backend, const QProcessEnvironment& environment) {
    switch (AIBackend::Value(backend)) {
        case AIBackend::claude: {
            QString folder = environment.value(QStringLiteral("CLAUDE_CONFIG_DIR"));
            // An unset, empty or relative CLAUDE_CONFIG_DIR is passed over in favour of the home
            // folder.
            if (!QDir::isAbsolutePath(folder)) {
                QString home = environment.value(QStringLiteral("HOME"));
                if (!environment.contains(QStringLiteral("HOME"))) home = QDir::homePath();
                folder = home + QStringLiteral("/.claude");
            }
            // Looks only for the file and doesn't read it; a link whose target is gone counts as
            // absent.
            return QFileInfo::exists(folder + QStringLiteral("/.credentials.json"));
        }
        case AIBackend::codex:
            return QFileInfo::exists(codexAuthFileURL(environment));
        case AIBackend::openRouter:
            break;
    }
    return true;
}

QString AISignIn::codexAuthFileURL(const QProcessEnvironment& environment) {
    QString folder = environment.value(QStringLiteral("CODEX_HOME"));
    // Tests whether the variable is set, not whether it has text. With only HOME=/home/u set, the
    // result is /home/u/.codex/auth.json.
    if (!environment.contains(QStringLiteral("CODEX_HOME"))) {
        QString home = environment.value(QStringLiteral("HOME"));
        if (!environment.contains(QStringLiteral("HOME"))) home = QDir::homePath();
        folder = home + QStringLiteral("/.codex");
    }
    return folder + QStringLiteral("/auth.json");
}

}  // namespace orv
