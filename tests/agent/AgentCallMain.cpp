// orv-agent-call: sends operations to an agent's socket, one after another, and prints each answer as
// one line of JSON. Tests copy it beside a copy of the agent under the name of a program the agent
// admits, so the real agent's own peer check lets it in.
//   orv-agent-call <socket> [--events|--hold] <op> <args JSON> [<op> <args JSON>]...
// With --events, every event the agent pushes meanwhile is printed as a line {"event": ...} too.
// With --hold, the connection stays open after the last answer until standard input ends (what the
// application's connection registered lives as long), and each line read there meanwhile,
// "<op> <args JSON>", is sent and answered the same way.
// An operation is named as on the socket. Exit status 0 when every operation was answered; 1 otherwise,
// 2 for a name that is no operation (the reason on stderr).
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketClient.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool events = args.size() > 2 && args[2] == QLatin1String("--events");
    const bool hold = args.size() > 2 && args[2] == QLatin1String("--hold");
    if (events || hold) args.removeAt(2);
    if (args.size() < 4 || (args.size() - 2) % 2 != 0) {
        std::fprintf(
            stderr,
            "usage: orv-agent-call <socket> [--events|--hold] <op> <args JSON> [<op> <args JSON>]...\n");
        return 2;
    }
    // The test started this agent itself; the agent's check of us is what is under test.
    orv::AgentSocketClient client([](const orv::PeerCredentials&) { return true; });
    QString error;
    if (client.connectToAgent(args[1], 10000, &error) != orv::AgentSocketClient::Result::Status::replied) {
        std::fprintf(stderr, "orv-agent-call: %s\n", qPrintable(error));
        return 1;
    }
    if (events)
        QObject::connect(
            &client, &orv::AgentSocketClient::eventReceived, &client, [](const QJsonObject& event) {
                const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("event"), event}})
                                            .toJson(QJsonDocument::Compact);
                std::printf("%s\n", line.constData());
                std::fflush(stdout);
            });
    // 0 when answered, else the exit status.
    const auto send = [&client](const QString& name, const QByteArray& json) {
        const orv::AgentProtocol::Operation* operation = orv::AgentProtocol::operation(name);
        if (!operation) {
            std::fprintf(stderr, "orv-agent-call: %s: no such operation\n", qPrintable(name));
            return 2;
        }
        const QJsonObject operationArgs = QJsonDocument::fromJson(json).object();
        const auto result = client.requestAndWait({operation->op, operationArgs}, 20000);
        if (!result.ok()) {
            std::fprintf(stderr, "orv-agent-call: %s: %s\n", qPrintable(name), qPrintable(result.message));
            return 1;
        }
        const QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("reply"), result.reply}})
                                    .toJson(QJsonDocument::Compact);
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
        return 0;
    };
    for (qsizetype i = 2; i + 1 < args.size(); i += 2)
        if (const int status = send(args[i], args[i + 1].toUtf8()); status != 0) return status;
    if (hold) {
        char line[4096];
        while (std::fgets(line, sizeof line, stdin)) {
            const QByteArray text = QByteArray(line).trimmed();
            const qsizetype space = text.indexOf(' ');
            if (space > 0) send(QString::fromLatin1(text.left(space)), text.mid(space + 1));
        }
    }
    return 0;
}
