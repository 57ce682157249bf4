// agent_sync_world: the world of bench/agent-sync. Takes a data folder orv-fixture wrote with
// --real-user, as bench/agent-scale does, and measures what the agent's syncs cost in CPU (user and
// system time of the agent's process, from /proc/<pid>/stat) in two launches of the agent from the
// build:
//   1. The start-up pass syncs every app, each sync brings the day after the app's last one and is
//      followed by the app's review: the first sweep, from its first app's start to its end. The
//      sales projection and its reviews are let end before the agent stops.
//   2. With a refresh interval of three times the first sweep's time (at least 60 s) and the metrics
//      files older than that, the start-up pass syncs every app again and nothing changes: the
//      unchanged sweep, and each app's refresh in it (from the log's "Refresh: started" to its
//      "Refresh: completed", one app at a time). The interval keeps the refresh timer's own sweep,
//      which starts an interval after the launch, from running beside the measured one. What the
//      agent wrote to storage meanwhile is the sweep's writing: /proc/<pid>/io's write_bytes less its
//      cancelled_write_bytes, the pages of files it removed before they were written out (each
//      database connection makes its shared-memory index anew and deletes it when it closes); what
//      it read through its calls (rchar) is its reading.
// The log is read every 20 ms, so each figure starts and ends within that of its log line.
//
//   agent_sync_world --agent <OrvennaAgent> --data <folder> --years Y
// Runs inside a D-Bus session whose keyring is unlocked (the script starts one). Last line:
//   agent-sync apps=<n> years=<y> unchanged_sweep_cpu_s=<a> one_app_cpu_s_max=<b> first_sweep_cpu_s=<c>
//     unchanged_sweep_written_mb=<w>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "AgentWorldSupport.h"
#include "FixtureAgentWorld.h"

namespace {

using namespace agentworld;

constexpr const char* bench = "agent-sync";
constexpr int pollMs = 20;

// What the process has written to storage and read through its calls so far, in megabytes.
struct Transfer {
    double writtenMB = 0;
    double readMB = 0;
};

Transfer transferOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/io").arg(pid));
    Transfer transfer;
    if (!file.open(QIODevice::ReadOnly)) return transfer;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const double mb = line.mid(line.indexOf(':') + 1).trimmed().toDouble() / (1024 * 1024);
        if (line.startsWith("write_bytes:")) transfer.writtenMB += mb;
        if (line.startsWith("cancelled_write_bytes:")) transfer.writtenMB -= mb;
        if (line.startsWith("rchar:")) transfer.readMB = mb;
    }
    return transfer;
}

// A sweep as its log lines came: the CPU at its first start and at its end, and each app's refresh.
struct Sweep {
    std::optional<double> startCPU;
    double endCPU = 0;
    Transfer startTransfer;
    Transfer endTransfer;
    std::vector<double> appCPU;
    double openedAt = 0;
    bool open = false;
    // Refreshes that began while another one ran (the timer's sweep over the start-up pass's).
    int overlapping = 0;
    QElapsedTimer wall;
    double wallSeconds = 0;
    qsizetype readUpTo = 0;

    double total() const { return startCPU ? endCPU - *startCPU : 0; }
    double writtenMB() const { return endTransfer.writtenMB - startTransfer.writtenMB; }
    double readMB() const { return endTransfer.readMB - startTransfer.readMB; }
    double largest() const { return appCPU.empty() ? 0 : *std::max_element(appCPU.begin(), appCPU.end()); }

    // Takes the log since the launch and the CPU read with it, each new whole line in turn. The apps
    // are refreshed one at a time: an app's refresh ends at its completion line.
    void read(const QString& log, double cpu, const Transfer& transfer) {
        for (qsizetype end = log.indexOf(QLatin1Char('\n'), readUpTo); end >= 0;
             end = log.indexOf(QLatin1Char('\n'), readUpTo)) {
            const QStringView line = QStringView(log).mid(readUpTo, end - readUpTo);
            readUpTo = end + 1;
            if (line.contains(QLatin1String("Refresh: started"))) {
                if (!startCPU) {
                    startCPU = cpu;
                    startTransfer = transfer;
                    wall.start();
                }
                if (open) ++overlapping;
                openedAt = cpu;
                open = true;
            } else if (line.contains(QLatin1String("Refresh: completed"))) {
                appCPU.push_back(cpu - openedAt);
                open = false;
            } else if (line.contains(QLatin1String("Refresh sweep:")) && endCPU == 0) {
                endCPU = cpu;
                endTransfer = transfer;
                wallSeconds = double(wall.elapsed()) / 1000.0;
            }
        }
    }
};

Sweep measure(FixtureAgentWorld& world, AgentLaunch& run, const char* what) {
    Sweep sweep;
    world.launch(run, what, pollMs,
                 [&](const QString& log) { sweep.read(log, cpuSeconds(run.pid), transferOf(run.pid)); });
    if (sweep.endCPU == 0) fail(bench, QStringLiteral("the sweep's end (%1) was not read whole").arg(what));
    if (sweep.overlapping > 0)
        std::fprintf(stderr,
                     "  warning: %d refresh(es) began while another ran (%s); the figures hold both\n",
                     sweep.overlapping, what);
    return sweep;
}

QString figures(const std::vector<double>& values) {
    QStringList text;
    for (const double value : values) text.append(QString::asprintf("%.2f", value));
    return text.join(' ');
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    const QString agentPath = option(args, "--agent", {});
    const QString data = option(args, "--data", {});
    const int years = option(args, "--years", "5").toInt();
    if (agentPath.isEmpty() || data.isEmpty()) fail(bench, "usage: --agent <path> --data <folder> --years Y");

    QTemporaryDir work;
    FixtureAgentWorld world(bench, agentPath, data, work.path());

    // ---- 1: every app's sync brings a day ----
    AgentLaunch changed;
    const Sweep first = measure(world, changed, "a day more");
    world.waitForProjection(changed);
    world.stop(changed);

    // ---- 2: the same syncs again, which bring nothing ----
    // The launch's refresh timer fires an interval after it starts: three times the first sweep's
    // time, so that the timer's sweep comes after the measured one.
    world.makeEveryAppDue(std::clamp(int(std::ceil(3 * first.wallSeconds)), 60, 3600));
    AgentLaunch unchanged;
    const Sweep again = measure(world, unchanged, "nothing new");
    world.stop(unchanged);

    std::printf("first sweep: %.2f s of CPU in %.1f s; each app's refresh (s): %s\n", first.total(),
                first.wallSeconds, qPrintable(figures(first.appCPU)));
    std::printf("unchanged sweep: %.2f s of CPU in %.1f s; each app's refresh (s): %s\n", again.total(),
                again.wallSeconds, qPrintable(figures(again.appCPU)));
    std::printf(
        "written: %.1f MB in the first sweep, %.1f MB in the unchanged one (goal: at most 1 MB "
        "for 10 apps); read: %.1f MB and %.1f MB\n",
        first.writtenMB(), again.writtenMB(), first.readMB(), again.readMB());
    std::printf(
        "agent-sync apps=%lld years=%d unchanged_sweep_cpu_s=%.2f one_app_cpu_s_max=%.2f "
        "first_sweep_cpu_s=%.2f unchanged_sweep_written_mb=%.2f\n",
        qlonglong(world.appIDs().size()), years, again.total(), again.largest(), first.total(),
        again.writtenMB());
    return 0;
}
