#pragma once
#include <unistd.h>
// What the worlds of bench/agent-memory and bench/agent-scale share: reading an agent's memory and
// wake-ups from /proc, running the event loop while the test suite's App Store Connect stand-in
// answers, and scripting the stand-in's analytics of an app as one ongoing request with the
// "App Downloads Standard" report and one daily instance per day.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QStringList>
#include <QThread>
#include <functional>
#include <map>

#include "Services/Formats/Gzip.h"
#include "support/FakeASCServer.h"

namespace agentworld {

inline const QStringList& territories() {
    static const QStringList codes{"US", "GB", "DE", "FR", "JP", "CN", "CA", "AU", "IT", "ES",
                                   "NL", "SE", "NO", "DK", "FI", "BR", "MX", "IN", "KR", "TW",
                                   "HK", "SG", "CH", "AT", "BE", "PL", "PT", "IE", "NZ", "ZA",
                                   "TR", "IL", "AE", "SA", "RU", "UA", "CZ", "HU", "RO", "GR"};
    return codes;
}
inline const QStringList& devices() {
    static const QStringList names{"iPhone", "iPad", "Desktop"};
    return names;
}

// Key: value lines of a /proc file, the value's first number (kB where the file says so).
inline std::map<QString, qint64> procNumbers(const QString& path) {
    std::map<QString, qint64> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon < 0) continue;
        const QList<QByteArray> words = line.mid(colon + 1).simplified().split(' ');
        if (!words.isEmpty()) values[QString::fromLatin1(line.left(colon))] = words.first().toLongLong();
    }
    return values;
}

struct Memory {
    double privateMB = 0;
    double rssMB = 0;
    // Of the private memory, what the process wrote (heap, stacks, relocated tables). The rest is
    // clean pages of files (its executable, the libraries) that no other process maps at the time:
    // they count as shared as soon as one does, and the kernel may map a whole cached folio of the
    // file at one touch.
    double privateDirtyMB = 0;
    double privateCleanMB() const { return privateMB - privateDirtyMB; }
};
// Private (clean and dirty) and resident memory, from smaps_rollup.
inline Memory memoryOf(qint64 pid) {
    const auto rollup = procNumbers(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    const auto kb = [&](const char* key) {
        const auto it = rollup.find(QString::fromLatin1(key));
        return it == rollup.end() ? 0.0 : double(it->second);
    };
    return {(kb("Private_Clean") + kb("Private_Dirty")) / 1024.0, kb("Rss") / 1024.0,
            kb("Private_Dirty") / 1024.0};
}

// The process's peak resident memory so far (VmHWM).
inline double peakMB(qint64 pid) {
    return double(procNumbers(QStringLiteral("/proc/%1/status").arg(pid))[QStringLiteral("VmHWM")]) / 1024.0;
}

// Voluntary context switches by thread ("<name>/<tid>").
inline std::map<QString, qint64> threadSwitches(qint64 pid) {
    std::map<QString, qint64> counts;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QString();
        counts[name + QLatin1Char('/') + task] = procNumbers(
            tasks.filePath(task) + QStringLiteral("/status"))[QStringLiteral("voluntary_ctxt_switches")];
    }
    return counts;
}

// Runs the event loop (the stand-in answers on its own thread) for `ms`.
// The value after `name` on the command line, or `fallback`.
inline QString option(const QStringList& args, const char* name, const QString& fallback) {
    const qsizetype at = args.indexOf(QString::fromLatin1(name));
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
}

inline void idleFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(100);
    }
}

// Polls `done` every `intervalMs` (four times a second by default), the event loop running in
// between, for at most `timeoutMs`.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs, int intervalMs = 250) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (done()) return true;
        idleFor(intervalMs);
    }
    return done();
}

// The user and system time the process has used so far, in seconds.
inline double cpuSeconds(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // The command's name in parentheses may hold spaces: the fields are counted after its end.
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return 0;
    // utime and stime, the stat's 14th and 15th fields.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

inline QByteArray tsv(const QStringList& header, const QList<QStringList>& rows) {
    QByteArray text = header.join(QLatin1Char('\t')).toUtf8() + '\n';
    for (const QStringList& row : rows) text += row.join(QLatin1Char('\t')).toUtf8() + '\n';
    return text;
}

// One day of "App Downloads Standard" for one app: every territory, device, source and kind.
inline QByteArray downloadsReport(const QString& app, const QString& day, int seed) {
    static const QStringList header{"Date",
                                    "App Name",
                                    "App Apple Identifier",
                                    "Download Type",
                                    "App Version",
                                    "Device",
                                    "Platform Version",
                                    "Source Type",
                                    "Source Info",
                                    "Campaign",
                                    "Page Type",
                                    "Page Title",
                                    "Pre-Order",
                                    "Territory",
                                    "Counts"};
    static const QStringList sources{"App Store search", "App Store browse", "Web referrer"};
    static const QStringList kinds{"First-time download", "Redownload"};
    QList<QStringList> rows;
    int n = seed;
    for (const QString& territory : territories())
        for (const QString& device : devices())
            for (const QString& source : sources)
                for (const QString& kind : kinds) {
                    n = (n * 1103515245 + 12345) & 0x7fffffff;
                    rows.append({day, "App " + app, app, kind, "2.3", device, "iOS 17.4", source, "", "",
                                 "No page", "", "", territory, QString::number(1 + n % 40)});
                }
    return tsv(header, rows);
}

// Scripts one app's analytics: the ongoing request `requestID` listing the downloads report as
// `reportID`, with one daily instance (and one segment) for each of `days`, processed that day; the
// counts of the k-th day (from 1) are drawn from the seed 7 k + the app's number.
inline void scriptDownloads(orvtest::FakeASCServer& asc, const QString& app, const QString& requestID,
                            const QString& reportID, const QStringList& days) {
    using orvtest::FakeASCServer;
    const auto resource = FakeASCServer::resource;
    asc.set("GET", "/v1/apps/" + app.toStdString() + "/analyticsReportRequests",
            FakeASCServer::json(200, FakeASCServer::page({resource(
                                         "analyticsReportRequests", requestID,
                                         {{"accessType", "ONGOING"}, {"stoppedDueToInactivity", false}})})));
    asc.set("GET", "/v1/analyticsReportRequests/" + requestID.toStdString() + "/reports",
            FakeASCServer::json(200, FakeASCServer::page({resource("analyticsReports", reportID,
                                                                   {{"name", "App Downloads Standard"}})})));
    QJsonArray instances;
    for (qsizetype k = 0; k < days.size(); ++k) {
        const QString& day = days[k];
        const QString instance = "i-" + app + "-" + day;
        instances.append(resource("analyticsReportInstances", instance, {{"processingDate", day}}));
        const QByteArray body = orv::gzipped(downloadsReport(app, day, int(k + 1) * 7 + app.toInt()));
        const std::string segmentPath = "/segments/" + instance.toStdString();
        asc.set(
            "GET", "/v1/analyticsReportInstances/" + instance.toStdString() + "/segments",
            FakeASCServer::json(
                200,
                FakeASCServer::page({resource(
                    "analyticsReportSegments", "s-" + instance,
                    {{"url", asc.nextLink(QString::fromStdString(segmentPath))},
                     {"checksum", QString::fromLatin1(
                                      QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())}})})));
        asc.set("GET", segmentPath, FakeASCServer::bytes(200, body, "application/a-gzip"));
    }
    asc.set("GET", "/v1/analyticsReports/" + reportID.toStdString() + "/instances",
            FakeASCServer::json(200, FakeASCServer::page(instances)));
}

}  // namespace agentworld
