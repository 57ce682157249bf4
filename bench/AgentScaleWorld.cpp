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
// Runs inside a D-Bus session whose keyring is unlocked (the script starts one). Last line (e: the
// agent's CPU time over the longest review in CPU, ReviewClock):
//   agent-scale apps=<n> years=<y> peak_rss_mb=<a> review_ms_max=<b> idle_private_mb=<c>
//   unchanged_reviews=<d> review_cpu_ms_max=<e>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "AgentWorldSupport.h"
#include "FixtureAgentWorld.h"

namespace {

using namespace agentworld;

constexpr const char* bench = "agent-scale";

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
    if (agentPath.isEmpty() || data.isEmpty()) fail(bench, "usage: --agent <path> --data <folder> --years Y");

    QTemporaryDir work;
    FixtureAgentWorld world(bench, agentPath, data, work.path());
    const QStringList& appIDs = world.appIDs();

    // ---- 1: every app's sync brings a day, and its review follows ----
    AgentLaunch changed;
    const QString changedLog = world.launch(changed, "a day more", 100);
    world.waitForProjection(changed);
    const QList<qint64> times = reviewTimes(changedLog);
    double peak = peakMB(changed.pid);
    idleFor(idleSeconds * 1000);
    if (changed.process.state() != QProcess::Running) fail(bench, "the agent ended while idle");
    const Memory idle = memoryOf(changed.pid);
    peak = std::max(peak, peakMB(changed.pid));
    const QList<qint64> allTimes = reviewTimes(world.logFrom(changed.logOffset));
    world.stop(changed);
    if (times.size() < appIDs.size())
        std::fprintf(stderr, "  warning: %lld reviews for %lld apps\n", qlonglong(times.size()),
                     qlonglong(appIDs.size()));
    const qint64 reviewMax = allTimes.isEmpty() ? 0 : *std::max_element(allTimes.begin(), allTimes.end());

    // ---- 2: the same syncs again, which bring nothing ----
    world.makeEveryAppDue();
    AgentLaunch unchanged;
    world.launch(unchanged, "nothing new");
    // A review would follow its sync at once; the idle time also lets the launch's sales import run.
    idleFor(idleSeconds * 1000);
    const double unchangedPeak = peakMB(unchanged.pid);
    const QString unchangedLog = world.logFrom(unchanged.logOffset);
    world.stop(unchanged);
    const qsizetype unchangedReviews = reviewTimes(unchangedLog).size();

    QStringList timesText, cpuText;
    for (const qint64 ms : allTimes) timesText.append(QString::number(ms));
    for (const qint64 ms : changed.reviews.cpuMs) cpuText.append(QString::number(ms));
    const QList<qint64>& cpus = changed.reviews.cpuMs;
    const qint64 reviewCpuMax = cpus.isEmpty() ? 0 : *std::max_element(cpus.begin(), cpus.end());
    std::printf(
        "reviews after a day more: %lld (ms: %s; the agent's CPU over each, ms: %s); peak %.1f MB; idle "
        "private %.1f MB (%.1f MB written, %.1f MB clean file pages mapped by no other process), resident "
        "%.1f MB\n",
        qlonglong(allTimes.size()), qPrintable(timesText.join(' ')), qPrintable(cpuText.join(' ')), peak,
        idle.privateMB, idle.privateDirtyMB, idle.privateCleanMB(), idle.rssMB);
    std::printf("after syncs that brought nothing: %lld review(s); peak %.1f MB\n",
                qlonglong(unchangedReviews), unchangedPeak);
    std::printf(
        "agent-scale apps=%lld years=%d peak_rss_mb=%.1f review_ms_max=%lld idle_private_mb=%.1f "
        "unchanged_reviews=%lld review_cpu_ms_max=%lld\n",
        qlonglong(appIDs.size()), years, peak, qlonglong(reviewMax), idle.privateMB,
        qlonglong(unchangedReviews), qlonglong(reviewCpuMax));
    return 0;
}
