#pragma once
// The AI tools' token services on a stand-in host (tests/support/token-service-stand-in.py, run with
// the system's python3 in the host's network namespace: StandInHost): single-use refresh tokens, every
// refresh it answered, and a hold on the requests a run makes with the tokens of its first refresh, so that
// the run lasts while the test acts. The real tools reach it through their own variables (pointAt()): Codex's
// token endpoint override, and an HTTPS proxy with a certificate authority of its own for everything else,
// which answers only the tools' hosts (nothing reaches the internet).
//
// Main thread: its answers arrive through the event loop (the waits run it).
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

#include "support/StandInHost.h"
#include "support/TestSupport.h"

namespace orvtest {

class TokenServiceStandIn {
public:
    struct Refresh {
        QString tool;  // "claude" or "codex"
        QString token;
        bool ok = false;
        QString issued;  // the new refresh token
    };

    // Its certificates go into `folder`, which the tools' box must show them (their working folder).
    // It listens at `host`'s address, which must be valid.
    TokenServiceStandIn(const QString& folder, const StandInHost& host) : m_folder(folder), m_host(host) {
        QDir().mkpath(folder);
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments(
            {QStringLiteral(ORV_TEST_SUPPORT_DIR "/token-service-stand-in.py"), folder, host.address()});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { read(); });
        if (!host.isValid()) return;
        host.start(m_process);
        waitUntil([this] { return m_port > 0 || m_process.state() == QProcess::NotRunning; }, 60000);
    }
    ~TokenServiceStandIn() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool isValid() const { return m_port > 0; }

    // Points the tools of `environment` at it.
    void pointAt(QProcessEnvironment& environment) const {
        const QString base = m_host.url(m_port);
        environment.insert(QStringLiteral("CODEX_REFRESH_TOKEN_URL_OVERRIDE"),
                           base + QStringLiteral("/oauth/token"));
        environment.insert(QStringLiteral("HTTPS_PROXY"), base);
        environment.insert(QStringLiteral("NODE_EXTRA_CA_CERTS"), m_folder + QStringLiteral("/ca.pem"));
        environment.insert(QStringLiteral("SSL_CERT_FILE"), m_folder + QStringLiteral("/ca.pem"));
        for (const char* name :
             {"https_proxy", "HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY", "no_proxy"})
            environment.remove(QString::fromLatin1(name));
    }

    const QList<Refresh>& refreshes() const { return m_refreshes; }
    // Every refresh so far, a line each, for a failure's message.
    std::string history() const {
        QStringList lines;
        for (const Refresh& refresh : m_refreshes)
            lines.append(QStringLiteral("%1 %2 -> %3")
                             .arg(refresh.tool, refresh.token,
                                  refresh.ok ? refresh.issued : QStringLiteral("refused")));
        return lines.join(u'\n').toStdString();
    }

    // The answer to the refresh of `tool` with `token`, once it has been answered (none by the limit).
    std::optional<Refresh> waitForRefresh(const QString& tool, const QString& token, int timeoutMs = 120000) {
        std::optional<Refresh> found;
        waitUntil(
            [&] {
                for (const Refresh& refresh : m_refreshes)
                    if (refresh.tool == tool && refresh.token == token) found = refresh;
                return found.has_value();
            },
            timeoutMs);
        return found;
    }

    // From now on the requests made with the access token of the next refresh wait, until release().
    void hold() { command("hold"); }
    void release() { command("release"); }

private:
    void command(const char* line) {
        m_process.write(QByteArray(line) + '\n');
        m_process.waitForBytesWritten(10000);
    }

    void read() {
        m_pending += m_process.readAllStandardOutput();
        for (qsizetype end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
            const QJsonObject line = QJsonDocument::fromJson(m_pending.left(end)).object();
            m_pending.remove(0, end + 1);
            if (line.contains(QStringLiteral("port"))) {
                m_port = line.value(QStringLiteral("port")).toInt();
                continue;
            }
            m_refreshes.append({line.value(QStringLiteral("tool")).toString(),
                                line.value(QStringLiteral("token")).toString(),
                                line.value(QStringLiteral("ok")).toBool(),
                                line.value(QStringLiteral("issued")).toString()});
        }
    }

    QString m_folder;
    const StandInHost& m_host;
    QProcess m_process;
    QByteArray m_pending;
    int m_port = 0;
    QList<Refresh> m_refreshes;
};

}  // namespace orvtest
