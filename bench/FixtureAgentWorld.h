#pragma once
// What the worlds of bench/agent-scale and bench/agent-sync share: a data folder orv-fixture wrote with
// --real-user, its accounts' keys stored in the session's keyring, the test suite's App Store Connect
// stand-in serving each app's ongoing request with the downloads report and one instance (the day
// after the app's last day of metrics), the agent's environment (every other service at a closed
// loopback port), and the agent's launches from the build, each read through its log.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "AgentWorldSupport.h"
#include "Catalog/ReportSpec.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"

namespace agentworld {

// Ends the world with `message`, after the bench's name.
[[noreturn]] inline void fail(const char* bench, const QString& message) {
    std::fprintf(stderr, "%s: %s\n", bench, qPrintable(message));
    std::exit(1);
}

// The milliseconds of every review the log tells of.
inline QList<qint64> reviewTimes(const QString& log) {
    static const QRegularExpression line(QStringLiteral("Insight review: reviewed \\S+ in (\\d+) ms"));
    QList<qint64> times;
    for (auto it = line.globalMatch(log); it.hasNext();) times.append(it.next().captured(1).toLongLong());
    return times;
}

// The agent's CPU time over each review its log tells of, while the world looks at the log: the
// process's time is sampled at every look, and a review's is what the process used over the review's
// wall time (the log's figure) before the look that found it, to within a look. A review that takes
// much longer in wall time than in CPU time waited for the processor or the disk; beside it the agent
// does little else (one app is refreshed at a time, its review before the next app's sync).
struct ReviewClock {
    QElapsedTimer since;
    std::vector<std::pair<qint64, double>> samples;  // milliseconds since the first look, CPU seconds
    qsizetype seen = 0;
    QList<qint64> cpuMs;

    void look(qint64 pid, const QString& log) {
        if (!since.isValid()) since.start();
        const qint64 now = since.elapsed();
        const double cpu = cpuSeconds(pid);
        samples.emplace_back(now, cpu);
        const QList<qint64> walls = reviewTimes(log);
        for (; seen < walls.size(); ++seen) {
            const qint64 began = now - walls[seen];
            double before = samples.front().second;
            for (const auto& [ms, value] : samples) {
                if (ms > began) break;
                before = value;
            }
            cpuMs.append(qint64((cpu - before) * 1000));
        }
    }
};

// One launch of the agent: its process, where its part of the log begins and its reviews' CPU.
struct AgentLaunch {
    QProcess process;
    qint64 pid = 0;
    qint64 logOffset = 0;
    ReviewClock reviews;
};

class FixtureAgentWorld {
public:
    // `bench` names the failures; `agent` is the build's OrvennaAgent; `work` holds its runtime and
    // settings folders.
    FixtureAgentWorld(const char* bench, const QString& agent, const QString& data, const QString& work)
        : m_bench(bench), m_data(data), m_agentPath(agent) {
        const QString runtime = work + "/runtime";
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        m_config = readJson(data + "/config.json");
        for (const QJsonValue& account : m_config.value("accounts").toArray()) {
            const QUuid id = QUuid::fromString(account.toObject().value("id").toString());
            try {
                orv::KeychainStore::apiKeys(orv::KeychainStore::secretServiceBackend())
                    .set(orvtest::makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(id));
            } catch (const std::exception& e) {
                fail(m_bench,
                     QStringLiteral("the keyring refused the key: %1").arg(QString::fromUtf8(e.what())));
            }
        }
        // The fixture names each app's report after its place among the apps and the report's in the
        // catalogue ("r<app>-<report>"), under its ongoing request.
        qsizetype downloadsPlace = 0;
        for (const orv::ReportSpec& spec : orv::ReportSpec::all()) {
            ++downloadsPlace;
            if (spec.name == QLatin1String("App Downloads Standard")) break;
        }
        QJsonArray listed;
        for (const QJsonValue& value : m_config.value("apps").toArray()) {
            const QJsonObject app = value.toObject();
            const QString id = app.value("id").toString();
            const QString request = app.value("ongoingRequestID").toString();
            const QString place = request.section(QLatin1Char('-'), -1);
            const QJsonObject daily = readJson(data + "/metrics/" + id + ".json").value("daily").toObject();
            if (daily.isEmpty() || request.isEmpty())
                fail(m_bench, "the fixture's app " + id + " has no metrics or request");
            const QString next =
                QDate::fromString(daily.keys().last(), Qt::ISODate).addDays(1).toString(Qt::ISODate);
            scriptDownloads(m_asc, id, request, QStringLiteral("r%1-%2").arg(place).arg(downloadsPlace),
                            {next});
            listed.append(
                orvtest::FakeASCServer::resource("apps", id, {{"name", app.value("name").toString()}}));
            m_appIDs.append(id);
        }
        m_asc.set("GET", "/v1/apps", orvtest::FakeASCServer::json(200, orvtest::FakeASCServer::page(listed)));

        const QString closed = QStringLiteral("http://127.0.0.1:9");
        m_environment = QProcessEnvironment::systemEnvironment();
        m_environment.insert("ORVENNA_DATA_DIR", data);
        m_environment.insert("XDG_RUNTIME_DIR", runtime);
        m_environment.insert("XDG_CONFIG_HOME", work + "/config");
        m_environment.insert("QT_QPA_PLATFORM", "offscreen");
        m_environment.remove("DISPLAY");
        m_environment.remove("WAYLAND_DISPLAY");
        m_environment.insert("ORVENNA_ASC_BASE_URL", m_asc.baseURL().toString());
        for (const char* name :
             {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
              "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
            m_environment.insert(name, closed);
    }

    const QStringList& appIDs() const { return m_appIDs; }

    // The agent's log from `offset` on.
    QString logFrom(qint64 offset) const {
        QFile file(m_data + "/agentLog.txt");
        if (!file.open(QIODevice::ReadOnly) || !file.seek(std::min(offset, file.size()))) return {};
        return QString::fromUtf8(file.readAll());
    }

    // Starts the agent and waits for the end of its start-up pass, calling `poll` with the log since
    // the launch every `pollMs` meanwhile; answers that log. Fails unless every app was refreshed.
    QString launch(AgentLaunch& run, const char* what, int pollMs = 250,
                   const std::function<void(const QString&)>& poll = {}) {
        run.logOffset = QFileInfo(m_data + "/agentLog.txt").size();
        run.process.setProcessEnvironment(m_environment);
        run.process.setStandardOutputFile(QProcess::nullDevice());
        run.process.setStandardErrorFile(QProcess::nullDevice());
        run.process.start(m_agentPath, {});
        if (!run.process.waitForStarted()) fail(m_bench, "the agent did not start");
        run.pid = run.process.processId();
        QElapsedTimer waited;
        waited.start();
        QString log;
        for (;;) {
            if (run.process.state() != QProcess::Running)
                fail(m_bench, QStringLiteral("the agent ended (%1)").arg(what));
            log = logFrom(run.logOffset);
            run.reviews.look(run.pid, log);
            if (poll) poll(log);
            if (log.contains(QLatin1String("Refresh sweep:"))) break;
            if (waited.elapsed() > 60 * 60 * 1000)
                fail(m_bench, QStringLiteral("the start-up pass (%1) did not end; the agent's log:\n%2")
                                  .arg(what, log));
            idleFor(pollMs);
        }
        const qsizetype completed = log.count(QLatin1String("Refresh: completed"));
        std::fprintf(stderr, "  %s: %s; %lld of %lld apps refreshed\n", what,
                     qPrintable(log.section("Refresh sweep:", 1, 1).section('\n', 0, 0).trimmed()),
                     qlonglong(completed), qlonglong(m_appIDs.size()));
        if (completed < m_appIDs.size())
            fail(m_bench,
                 QStringLiteral("not every app was refreshed (%1); the agent's log:\n%2").arg(what, log));
        return log;
    }

    // The sales projection of the fixture's archive follows the first launch and changes every app's
    // file, and each changed app is reviewed: the agent idles only after that, and a later launch
    // finds nothing left to project.
    void waitForProjection(AgentLaunch& run) const {
        const bool projected = waitFor(
            [&] {
                static const QRegularExpression mapped(QStringLiteral("mapped days changed for (\\d+) app"));
                const QString log = logFrom(run.logOffset);
                run.reviews.look(run.pid, log);
                const QRegularExpressionMatch match = mapped.match(log);
                return match.hasMatch() &&
                       reviewTimes(log.mid(match.capturedEnd())).size() >= match.captured(1).toLongLong();
            },
            30 * 60 * 1000, 100);
        if (!projected) std::fprintf(stderr, "  warning: the sales projection and its reviews did not end\n");
    }

    static void stop(AgentLaunch& run) {
        run.process.terminate();
        if (!run.process.waitForFinished(30000)) {
            run.process.kill();
            run.process.waitForFinished();
        }
    }

    // Sets a refresh interval of `seconds` and waits until every app's metrics file is older than that,
    // so that the next launch's start-up pass syncs every app again.
    void makeEveryAppDue(int seconds = 60) {
        QJsonObject settings = m_config.value("settings").toObject();
        settings.insert("refreshIntervalSeconds", seconds);
        m_config.insert("settings", settings);
        writeJson(m_data + "/config.json", m_config);
        // An app is due once its last sync lies an interval back: the sync state keeps that time, and
        // is written at every sync (the metrics file only when a sync changed it).
        waitFor(
            [&] {
                for (const QString& id : m_appIDs)
                    for (const QString& file :
                         {m_data + "/metrics/" + id + ".json", m_data + "/sync-state/" + id + ".json"})
                        if (QFileInfo::exists(file) && QFileInfo(file).lastModified().secsTo(
                                                           QDateTime::currentDateTime()) <= seconds + 1)
                            return false;
                return true;
            },
            (seconds + 60) * 1000);
    }

private:
    QJsonObject readJson(const QString& path) const {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) fail(m_bench, "cannot read " + path);
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    void writeJson(const QString& path, const QJsonObject& object) const {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
            fail(m_bench, "cannot write " + path);
    }

    const char* m_bench;
    QString m_data;
    QString m_agentPath;
    QJsonObject m_config;
    QStringList m_appIDs;
    orvtest::FakeASCServer m_asc;
    QProcessEnvironment m_environment;
};

}  // namespace agentworld
