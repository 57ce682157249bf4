#include "Services/AI/MCPServerWiring.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/ProgramBundle.h"

namespace orv {

std::optional<QString> MCPServerWiring::bundledMCPServerURL() {
    return mcpServerIn(ProgramBundle::bundleDirectory());
}

std::optional<QString> MCPServerWiring::mcpServerIn(const QString& programFolder) {
    const QString path = QDir(programFolder).filePath(QString::fromLatin1(ProgramBundle::mcpName));
    const QFileInfo info(path);
    if (!info.isFile() || !info.isExecutable()) return std::nullopt;
    return path;
}

std::optional<QString> MCPServerWiring::claudeMCPConfig(const QString& server) {
    QJsonObject entry{{QStringLiteral("command"), server}, {QStringLiteral("args"), QJsonArray()}};
    QJsonObject servers{{QString::fromLatin1(serverName), entry}};
    const QByteArray text =
        QJsonDocument(QJsonObject{{QStringLiteral("mcpServers"), servers}}).toJson(QJsonDocument::Compact);
    if (text.isEmpty()) return std::nullopt;
    return QString::fromUtf8(text);
}

QStringList MCPServerWiring::codexMCPArguments(const QString& server) {
    return {QStringLiteral("-c"), QStringLiteral("mcp_servers.orvenna.command=") + tomlBasicString(server),
            QStringLiteral("-c"), QStringLiteral("mcp_servers.orvenna.args=[]")};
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
