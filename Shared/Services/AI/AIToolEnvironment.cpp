#include "Services/AI/AIToolEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include "Services/AI/OpenRouterClient.h"

namespace orv {

QProcessEnvironment AIToolEnvironment::make(std::optional<AIBackend> backend, const QString& binary,
                                            const QProcessEnvironment& inherited, const QString& home,
                                            const std::optional<QString>& openRouterKey) {
    QProcessEnvironment environment = inherited;
    QStringList path{home + QStringLiteral("/.local/bin"), QStringLiteral("/opt/homebrew/bin"),
                     QStringLiteral("/usr/local/bin")};
    const QString toolFolder = QFileInfo(binary).absolutePath();
    const QFileInfo node(toolFolder + QStringLiteral("/node"));
    if (node.isFile() && node.isExecutable()) path.prepend(toolFolder);
    const QString inheritedPath = inherited.value(QStringLiteral("PATH"));
    if (!inheritedPath.isEmpty()) path.append(inheritedPath);
    environment.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
    environment.insert(QStringLiteral("CLAUDE_CODE_ENTRYPOINT"), QStringLiteral("orvenna"));
    if (backend == AIBackend::openRouter) {
        environment.remove(QStringLiteral("OPENAI_API_KEY"));
        if (openRouterKey)
            environment.insert(QStringLiteral("OPENROUTER_API_KEY"), *openRouterKey);
        else
            environment.remove(QStringLiteral("OPENROUTER_API_KEY"));
    }
    return environment;
}

QProcessEnvironment AIToolEnvironment::forTool(std::optional<AIBackend> backend, const QString& binary) {
    std::optional<QString> key;
    if (backend == AIBackend::openRouter) key = OpenRouterClient::storedAPIKey();
    return make(backend, binary, QProcessEnvironment::systemEnvironment(), QDir::homePath(), key);
}

}  // namespace orv
