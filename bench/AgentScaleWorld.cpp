// agent_scale_world: the world of bench/agent-scale. Takes a data folder orv-fixture wrote with
// --real-user (years of metrics, every report's breakdowns in each app's analytics database, sales
// files over the whole range), stores its accounts' keys in the session's keyring, and serves from the
// test suite's App Store Connect stand-in each app's ongoing request with the downloads report and one
// instance: the day after the app's last day of metrics. Then two launches of the agent from the
// build, each measured:
//   1. The start-up pass syncs every app (its metrics are older than an hour), each sync brings that
//      day and is followed by the app's insight review; the sales projection of the fixture's archive
//      then changes every app's sales file, and each app is reviewed again. The agent's peak (VmHWM),
//      the reviews' times from its log ("Insight review: reviewed <app> in <ms> ms") and, --idle
//      seconds after the last review, its private memory (smaps_rollup).
//   2. With a refresh interval of 60 s and the metrics files older than that, the start-up pass syncs
//      every app again, and nothing changes: the reviews until --idle seconds after the pass are
//      counted.
//
//   agent_scale_world --agent <OrvennaAgent> --data <folder> --years Y [--idle S]
// Runs inside a D-Bus session whose keyring is unlocked (the script starts one). Last line:
//   agent-scale apps=<n> years=<y> peak_rss_mb=<a> review_ms_max=<b> idle_private_mb=<c>
//   unchanged_reviews=<d>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "AgentWorldSupport.h"
#include "Catalog/ReportSpec.h"
#include "Shared/Services/ASC/ASCTestKeys.h"
#include "platform/KeychainStore.h"
#include "support/FakeASCServer.h"

namespace {

using namespace agentworld;
using orvtest::FakeASCServer;

[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "agent-scale: %s\n", qPrintable(message));
    std::exit(1);
}

QJsonObject readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail("cannot read " + path);
    return QJsonDocument::fromJson(file.readAll()).object();
}

void writeJson(const QString& path, const QJsonObject& object) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0)
        fail("cannot write " + path);
}

// The agent's log from `offset` on.
QString logFrom(const QString& data, qint64 offset) {
    QFile file(data + "/agentLog.txt");
    if (!file.open(QIODevice::ReadOnly) || !file.seek(std::min(offset, file.size()))) return {};
    return QString::fromUtf8(file.readAll());
}

qint64 logSize(const QString& data) {
    return QFileInfo(data + "/agentLog.txt").size();
}

// The milliseconds of every review the log tells of.
QList<qint64> reviewTimes(const QString& log) {
    static const QRegularExpression line(QStringLiteral("Insight review: reviewed \\S+ in (\\d+) ms"));
    QList<qint64> times;
    for (auto it = line.globalMatch(log); it.hasNext();) times.append(it.next().captured(1).toLongLong());
    return times;
}

struct Launch {
    QProcess process;
    qint64 pid = 0;
    qint64 logOffset = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const auto option = [&](const char* name, const QString& fallback) {
        return agentworld::option(args, name, fallback);
    };
    const QString agentPath = option("--agent", {});
    const QString data = option("--data", {});
    const int years = option("--years", "5").toInt();
    const int idleSeconds = option("--idle", "30").toInt();
    if (agentPath.isEmpty() || data.isEmpty()) fail("usage: --agent <path> --data <folder> --years Y");

    QTemporaryDir work;
    const QString runtime = work.filePath("runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // ---- the accounts' keys, the apps and the day each sync brings ----
    QJsonObject config = readJson(data + "/config.json");
    for (const QJsonValue& account : config.value("accounts").toArray()) {
        const QUuid id = QUuid::fromString(account.toObject().value("id").toString());
        try {
            orv::KeychainStore::apiKeys(orv::KeychainStore::secretServiceBackend())
                .set(orvtest::makeECKeyPEM(), orv::KeychainStore::mainKeyAccount(id));
        } catch (const std::exception& e) {
            fail(QStringLiteral("the keyring refused the key: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    // The fixture names each app's report after its place among the apps and the report's in the
    // catalogue ("r<app>-<report>"), under its ongoing request.
    qsizetype downloadsPlace = 0;
    for (const orv::ReportSpec& spec : orv::ReportSpec::all()) {
        ++downloadsPlace;
        if (spec.name == QLatin1String("App Downloads Standard")) break;
    }
    FakeASCServer asc;
    QJsonArray listed;
    QStringList appIDs;
    for (const QJsonValue& value : config.value("apps").toArray()) {
        const QJsonObject app = value.toObject();
        const QString id = app.value("id").toString();
        const QString request = app.value("ongoingRequestID").toString();
        const QString place = request.section(QLatin1Char('-'), -1);
        const QJsonObject daily = readJson(data + "/metrics/" + id + ".json").value("daily").toObject();
        if (daily.isEmpty() || request.isEmpty())
            fail("the fixture's app " + id + " has no metrics or request");
        const QString next =
            QDate::fromString(daily.keys().last(), Qt::ISODate).addDays(1).toString(Qt::ISODate);
        scriptDownloads(asc, id, request, QStringLiteral("r%1-%2").arg(place).arg(downloadsPlace), {next});
        listed.append(FakeASCServer::resource("apps", id, {{"name", app.value("name").toString()}}));
        appIDs.append(id);
    }
    asc.set("GET", "/v1/apps", FakeASCServer::json(200, FakeASCServer::page(listed)));

    const QString closed = QStringLiteral("http://127.0.0.1:9");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVENNA_DATA_DIR", data);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("XDG_CONFIG_HOME", work.filePath("config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.insert("ORVENNA_ASC_BASE_URL", asc.baseURL().toString());
    for (const char* name :
         {"ORVENNA_APPSTORE_BASE_URL", "ORVENNA_OPENROUTER_BASE_URL", "ORVENNA_GOOGLE_OAUTH_BASE_URL",
          "ORVENNA_GOOGLE_ANALYTICS_BASE_URL", "ORVENNA_EXCHANGE_RATES_BASE_URL"})
        env.insert(name, closed);

    // Starts the agent and waits for the end of its start-up pass; the log after the launch.
    const auto launch = [&](Launch& run, const char* what) {
        run.logOffset = logSize(data);
        run.process.setProcessEnvironment(env);
        run.process.setStandardOutputFile(QProcess::nullDevice());
        run.process.setStandardErrorFile(QProcess::nullDevice());
        run.process.start(agentPath, {});
        if (!run.process.waitForStarted()) fail("the agent did not start");
        run.pid = run.process.processId();
        const bool swept = waitFor(
            [&] {
                if (run.process.state() != QProcess::Running)
                    fail(QStringLiteral("the agent ended (%1)").arg(what));
                return logFrom(data, run.logOffset).contains(QLatin1String("Refresh sweep:"));
            },
            60 * 60 * 1000);
        const QString log = logFrom(data, run.logOffset);
        if (!swept)
            fail(QStringLiteral("the start-up pass (%1) did not end; the agent's log:\n%2").arg(what, log));
        const qsizetype completed = log.count(QLatin1String("Refresh: completed"));
        std::fprintf(stderr, "  %s: %s; %lld of %lld apps refreshed\n", what,
                     qPrintable(log.section("Refresh sweep:", 1, 1).section('\n', 0, 0).trimmed()),
                     qlonglong(completed), qlonglong(appIDs.size()));
        if (completed < appIDs.size())
            fail(QStringLiteral("not every app was refreshed (%1); the agent's log:\n%2").arg(what, log));
        return log;
    };
    const auto stop = [](Launch& run) {
        run.process.terminate();
        if (!run.process.waitForFinished(30000)) {
            run.process.kill();
            run.process.waitForFinished();
        }
    };

    // ---- 1: every app's sync brings a day, and its review follows ----
    Launch changed;
    const QString changedLog = launch(changed, "a day more");
    // The sales projection of the fixture's archive follows the launch and changes every app's file,
    // and each changed app is reviewed: the agent idles only after that, and the second launch finds
    // nothing left to project.
    const bool projected = waitFor(
        [&] {
            static const QRegularExpression mapped(QStringLiteral("mapped days changed for (\\d+) app"));
            const QString log = logFrom(data, changed.logOffset);
            const QRegularExpressionMatch match = mapped.match(log);
            return match.hasMatch() &&
                   reviewTimes(log.mid(match.capturedEnd())).size() >= match.captured(1).toLongLong();
        },
        30 * 60 * 1000);
    if (!projected) std::fprintf(stderr, "  warning: the sales projection and its reviews did not end\n");
    const QList<qint64> times = reviewTimes(changedLog);
    double peak = peakMB(changed.pid);
    idleFor(idleSeconds * 1000);
    if (changed.process.state() != QProcess::Running) fail("the agent ended while idle");
    const Memory idle = memoryOf(changed.pid);
    peak = std::max(peak, peakMB(changed.pid));
    const QList<qint64> allTimes = reviewTimes(logFrom(data, changed.logOffset));
    stop(changed);
    if (times.size() < appIDs.size())
        std::fprintf(stderr, "  warning: %lld reviews for %lld apps\n", qlonglong(times.size()),
                     qlonglong(appIDs.size()));
    const qint64 reviewMax = allTimes.isEmpty() ? 0 : *std::max_element(allTimes.begin(), allTimes.end());

    // ---- 2: the same syncs again, which bring nothing ----
    QJsonObject settings = config.value("settings").toObject();
    settings.insert("refreshIntervalSeconds", 60);
    config.insert("settings", settings);
    writeJson(data + "/config.json", config);
    // The start-up pass takes the apps whose metrics are older than the interval.
    waitFor(
        [&] {
            for (const QString& id : appIDs)
                if (QFileInfo(data + "/metrics/" + id + ".json")
                        .lastModified()
                        .secsTo(QDateTime::currentDateTime()) <= 61)
                    return false;
            return true;
        },
        120 * 1000);
    Launch unchanged;
    launch(unchanged, "nothing new");
    // A review would follow its sync at once; the idle time also lets the launch's sales import run.
    idleFor(idleSeconds * 1000);
    const double unchangedPeak = peakMB(unchanged.pid);
    const QString unchangedLog = logFrom(data, unchanged.logOffset);
    stop(unchanged);
    const qsizetype unchangedReviews = reviewTimes(unchangedLog).size();

    QStringList timesText;
    for (const qint64 ms : allTimes) timesText.append(QString::number(ms));
    std::printf(
        "reviews after a day more: %lld (ms: %s); peak %.1f MB; idle private %.1f MB (%.1f MB written, "
        "%.1f MB clean file pages mapped by no other process), resident %.1f MB\n",
        qlonglong(allTimes.size()), qPrintable(timesText.join(' ')), peak, idle.privateMB,
        idle.privateDirtyMB, idle.privateCleanMB(), idle.rssMB);
    std::printf("after syncs that brought nothing: %lld review(s); peak %.1f MB\n",
                qlonglong(unchangedReviews), unchangedPeak);
    std::printf(
        "agent-scale apps=%lld years=%d peak_rss_mb=%.1f review_ms_max=%lld idle_private_mb=%.1f "
        "unchanged_reviews=%lld\n",
        qlonglong(appIDs.size()), years, peak, qlonglong(reviewMax), idle.privateMB,
        qlonglong(unchangedReviews));
    return 0;
}
