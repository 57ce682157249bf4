/*
 * Finds the MCP server in the program folder, prepares a launch of it and renders that launch as
 * options for either command-line tool. launch() makes a fresh token and the server's environment;
 * claudeMCPConfig() turns the launch into JSON, codexMCPArguments() into TOML overrides.
 * registerLaunch() hands a token to a replaceable registrar, which is shared state guarded by a
 * mutex.
 */
#include "Services/AI/MCPServerWiring.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "Services/Agent/AgentLaunchRegistration.h"
#include "platform/AppEnvironment.h"
#include "platform/ProgramBundle.h"

namespace orv {

std::optional<QString> MCPServerWiring::bundledMCPServerURL() {
    return mcpServerIn(ProgramBundle::bundleDirectory());
}

std::optional<QString> MCPServerWiring::mcpServerIn(const QString& programFolder) {
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(ProgramBundle::mcpName));
    const QFileInfo info(path);
    // A folder of that name, or a file without execute permission, counts as no server.
    if (!info.isFile() || !info.isExecutable()) return std::nullopt;
    return path;
}

MCPServerWiring::Launch MCPServerWiring::launch(const QString& server) {
    Launch launch;
    launch.server = server;
    // Four 32-bit words from the system's generator give 128 random bits. Each is padded to eight
    // hex digits, 0x1f becoming "0000001f", so the token has 32 characters, the form
    // isLaunchToken() looks for.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    for (const quint32 word : words) launch.token += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    // The services' base URLs a test or demo set for this product hold for its server too. Only names
    // a TOML bare key can carry go on.
    static const QRegularExpression plainName(QStringLiteral("^ORVENNA_[A-Z0-9_]+$"));
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    // An inherited launch token is left out, as it is not the token of this launch.
    // ORVENNA_DATA_DIR may be copied here, but the insert below replaces it.
    for (const QString& name : own.keys())
        if (plainName.match(name).hasMatch() && name != QLatin1String(launchTokenVariable))
            launch.environment.insert(name, own.value(name));
    // absolutePath() is the folder that holds the runtime folder: for /run/user/1000/app it is
    // /run/user/1000.
    launch.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                              QFileInfo(AppEnvironment::runtimeFolderURL()).absolutePath());
    const QString dataRoot = AppEnvironment::dataRootURL();
    // canonicalFilePath() resolves links but is empty for a folder that does not exist; the
    // cleaned path is used then.
    const QString resolved = QFileInfo(dataRoot).canonicalFilePath();
    launch.environment.insert(QStringLiteral("ORVENNA_DATA_DIR"),
                              resolved.isEmpty() ? QDir::cleanPath(dataRoot) : resolved);
    return launch;
}

// Checks the form only, lower-case hex as launch() writes it, not whether the token was issued or
// registered.
bool MCPServerWiring::isLaunchToken(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    return form.match(text).hasMatch();
}

namespace {

QMutex g_registrarMutex;
MCPServerWiring::Registrar g_registrar;  // guarded by g_registrarMutex; empty: the agent's socket

}  // namespace

void MCPServerWiring::setRegistrar(Registrar registrar) {
    const QMutexLocker lock(&g_registrarMutex);
    g_registrar = std::move(registrar);
}

MCPServerWiring::Registration MCPServerWiring::registerLaunch(const QString& token) {
    Registrar registrar;
    {
        // Copied under the lock and called outside it: the mutex is not recursive, so a registrar
        // that called setRegistrar() would otherwise deadlock.
        const QMutexLocker lock(&g_registrarMutex);
        registrar = g_registrar;
    }
    if (registrar) return registrar(token);
    const std::shared_ptr<const AgentLaunchRegistration> held = AgentLaunchRegistration::hold(token);
    // The callback shares ownership of held, so it stays valid even if the registration's own
    // pointer is dropped first.
    return {held, [held](pid_t process) { held->started(process); }};
}

std::optional<QString> MCPServerWiring::claudeMCPConfig(const Launch& launch) {
    QJsonObject environment;
    // launch() keeps the token out of these pairs, so it does not show in the text, which is
    // passed as an argument.
    for (auto it = launch.environment.constBegin(); it != launch.environment.constEnd(); ++it)
        environment.insert(it.key(), it.value());
    QJsonObject entry{{QStringLiteral("command"), launch.server},
                      {QStringLiteral("args"), QJsonArray()},
                      {QStringLiteral("env"), environment}};
    QJsonObject servers{{QString::fromLatin1(serverName), entry}};
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), servers}}).toJson(QJsonDocument::Compact);
    if (text.isEmpty()) return std::nullopt;
    return QString::fromUtf8(text);
}

QStringList MCPServerWiring::codexMCPArguments(const Launch& launch) {
    QStringList arguments{QStringLiteral("-c"),
                          QStringLiteral("mcp_servers.orvenna.command=") + tomlBasicString(launch.server),
                          QStringLiteral("-c"), QStringLiteral("mcp_servers.orvenna.args=[]"),
                          // The token is in the tool's environment, never in its arguments.
                          QStringLiteral("-c"),
                          QStringLiteral("mcp_servers.orvenna.env_vars=[%1]")
                              .arg(tomlBasicString(QString::fromLatin1(launchTokenVariable)))};
    // The names go in unquoted as part of a dotted key, which is why launch() copies only names of
    // upper-case letters, digits and underscores; the values are quoted.
    for (auto it = launch.environment.constBegin(); it != launch.environment.constEnd(); ++it)
        arguments
            << QStringLiteral("-c")
            << QStringLiteral("mcp_servers.orvenna.env.%1=%2").arg(it.key(), tomlBasicString(it.value()));
    return arguments;
}

QString MCPServerWiring::tomlBasicString(const QString& text) {
    QString quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(u'"');
    for (const QChar c : text) {
        switch (c.unicode()) {
            case '\\':
                quoted.append(QStringLiteral("\\\\"));
                break;
            case '"':
                quoted.append(QStringLiteral("\\\""));
                break;
            case '\b':
                quoted.append(QStringLiteral("\\b"));
                break;
            case '\t':
                quoted.append(QStringLiteral("\\t"));
                break;
            case '\n':
                quoted.append(QStringLiteral("\\n"));
                break;
            case '\f':
                quoted.append(QStringLiteral("\\f"));
                break;
            case '\r':
                quoted.append(QStringLiteral("\\r"));
                break;
            default:
                if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                    quoted.append(QStringLiteral("\\u") +
                                  QString::number(c.unicode(), 16).rightJustified(4, u'0').toUpper());
                else
                    quoted.append(c);
        }
    }
    quoted.append(u'"');
    return quoted;
}

}  // namespace orv
