#pragma once
// The real agent of a bundle folder of the test's own, for the AI paths' suites whose MCP server must
// be answered with the default settings (other apps off): copies of the build's OrvennaAgent and
// orvenna-mcp beside orv-agent-call under the application's name, the agent started on a data
// folder, and, while the object lives, this process's registrar of launches (MCPServerWiring): each
// run the test starts has its launch registered by the application's stand-in, which the agent admits
// with the application's rights and which holds its connection open for the run's life, as the
// application's own registration does. The runs must start the bundle's MCP server (mcpServer()),
// which recognises the bundle's agent.
//
// The suite defines ORV_AGENT_CALL as the path of the built orv-agent-call.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>

#include "Services/AI/MCPServerWiring.h"
#include "Services/Agent/AgentProtocol.h"
#include "Services/Agent/AgentSocketPath.h"
#include "platform/Digest.h"
#include "support/TestSupport.h"

extern char** environ;

namespace orvtest {

class AgentBundle {
public:
    // The agent serves `dataFolder`, with its socket in `runtimeFolder`'s "Orvenna" folder.
    AgentBundle(QString dataFolder, QString runtimeFolder)
        : m_data(std::move(dataFolder)), m_runtime(std::move(runtimeFolder)) {
        for (const char* program : {"OrvennaAgent", "orvenna-mcp"})
            m_copied = QFile::copy(bundleDir() + "/" + program, m_bundle.file(program)) && m_copied;
        m_copied = QFile::copy(QStringLiteral(ORV_AGENT_CALL), m_bundle.file("Orvenna")) && m_copied;
    }
    ~AgentBundle() {
        orv::MCPServerWiring::setRegistrar({});
        if (m_agent.state() == QProcess::NotRunning) return;
        m_agent.terminate();
        if (!m_agent.waitForFinished(30000)) {
            m_agent.kill();
            m_agent.waitForFinished();
        }
    }

    QString folder() const { return m_bundle.path(); }
    QString mcpServer() const { return m_bundle.file("orvenna-mcp"); }
    QString socketPath() const {
        return orv::AgentSocketPath::socketPath(QDir(m_runtime).filePath("Orvenna"), m_data);
    }
    QString log() const { return QString::fromUtf8(readFile(m_data + "/agentLog.txt")); }

    // This process's environment as an agent of a test runs in it: no display, no session bus, its
    // settings in `configFolder`, App Store Connect at `asc` (else a closed port) and every other
    // outside service at a closed port.
    static QProcessEnvironment quietEnvironment(const QString& configFolder, const QString& asc = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString closed = "http://127.0.0.1:9";
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + configFolder + "/no-bus");
        env.insert("XDG_CONFIG_HOME", configFolder);
        for (const char* name :
             {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
              "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
            env.insert(name, closed);
        env.insert("ORVENNA_ASC_BASE_URL", asc.isEmpty() ? closed : asc);
        return env;
    }

    // Starts the agent with `environment` (its data and runtime folders set here) and waits until it
    // listens; from then on the runs of this process register their launches with it.
    bool start(QProcessEnvironment environment) {
        if (!m_copied) return false;
        environment.insert("ORVENNA_DATA_DIR", m_data);
        environment.insert("XDG_RUNTIME_DIR", m_runtime);
        m_agent.setProcessEnvironment(environment);
        m_agent.start(m_bundle.file("OrvennaAgent"), QStringList());
        if (!m_agent.waitForStarted() ||
            !waitUntil([&] { return log().contains("Agent: listening on"); }, 60000))
            return false;
        orv::MCPServerWiring::setRegistrar(
            [agentCall = m_bundle.file("Orvenna"), socket = socketPath()](const QString& token) {
                return registered(agentCall, socket, token);
            });
        return true;
    }

private:
    // The application's stand-in registering `token` with the agent at `socket`, held until the
    // registration's holder goes; its `started` names the run's process on the same connection. Plain
    // processes and pipes: the holder may go on another thread than the one it was made on.
    static orv::MCPServerWiring::Registration registered(const QString& agentCall, const QString& socket,
                                                         const QString& token) {
        struct Held {
            pid_t pid = -1;
            int input = -1;
            int output = -1;  // kept open: the stand-in's later answers are left unread in it
            ~Held() {
                if (input >= 0) ::close(input);
                if (pid > 0) ::waitpid(pid, nullptr, 0);
                if (output >= 0) ::close(output);
            }
        };
        auto held = std::make_shared<Held>();
        using Op = orv::AgentProtocol::Op;
        const QString digest = orv::Digest::hexOf(token.toLatin1());
        // "<op> <args JSON>", as the stand-in reads them.
        const auto line = [](const orv::AgentProtocol::Request& request) {
            const QLatin1String name = orv::AgentProtocol::operation(request.op).name;
            return std::pair(QByteArray(name.data(), name.size()),
                             QJsonDocument(request.args).toJson(QJsonDocument::Compact));
        };
        const orv::MCPServerWiring::Registration registration{
            held, [held, digest, line](pid_t process) {
                const auto [op, args] =
                    line(orv::AgentProtocol::request<Op::startMCPLaunch>(digest, QString::number(process)));
                const QByteArray text = op + ' ' + args + '\n';
                if (held->input >= 0 && ::write(held->input, text.constData(), size_t(text.size())) < 0) {
                }
            }};
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return registration;
        if (::pipe2(out, O_CLOEXEC) != 0) {
            ::close(in[0]);
            ::close(in[1]);
            return registration;
        }
        const QByteArray program = QFile::encodeName(agentCall);
        const auto [op, args] = line(orv::AgentProtocol::request<Op::registerMCPLaunch>(digest));
        const QByteArray path = QFile::encodeName(socket);
        const char* argv[] = {program.constData(), path.constData(), "--hold",
                              op.constData(),      args.constData(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, program.constData(), &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        held->input = in[1];
        if (spawned != 0) {
            ::close(out[0]);
            return registration;
        }
        held->pid = pid;
        // The registration is in place once its answer is out.
        QByteArray answer;
        char byte;
        while (!answer.endsWith('\n') && ::read(out[0], &byte, 1) == 1) answer.append(byte);
        held->output = out[0];
        return registration;
    }

    QString m_data;
    QString m_runtime;
    TempDir m_bundle;
    bool m_copied = true;
    QProcess m_agent;
};

}  // namespace orvtest
