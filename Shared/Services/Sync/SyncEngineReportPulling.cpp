// One report of one request pulled into the analytics database and the raw cache: the instances in
// the window, newest first, each from the cheapest good source (skipped as superseded, trusted from
// the ledger, read from the cache, or downloaded), merged into one selection and applied.
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include "Model/ASC/ASCError.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Sync/BreakdownBuilder.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/SyncEngine.h"
#include "platform/AppLog.h"
#include "utils/Error.h"
#include "utils/TransportError.h"

namespace orv {

namespace {

bool isTrusted(const std::optional<AnalyticsStore::LedgerEntry>& entry, const ReportSpec& spec,
               const BreakdownSchema& vocabulary, const QString& file) {
    if (!entry || entry->calculationVersion != spec.calculationVersion ||
        entry->scannerVersion != BreakdownBuilder::scannerVersion || !entry->vocabulary ||
        entry->vocabulary->metrics != vocabulary.metrics ||
        entry->vocabulary->dimensions != vocabulary.dimensions)
        return false;
    try {
        return ReportStream::digest(file, true, false) == entry->digest;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

SyncEngine::Pull SyncEngine::pullReport(const ASCReport& report, const ASCReportRequest& request,
                                        const ReportSpec& spec, ASCServerInterface& interface,
                                        const DataPath& cacheDir, const DayMath::DateSpan& window,
                                        AnalyticsStore& store, bool trustLedger,
                                        const qsw::CancelToken& cancel) {
    QList<ASCReportInstance> instances;
    try {
        instances = interface.reportInstances(report.id, cancel);
    } catch (const ASCError& error) {
        // A next link that repeats, leaves the origin or runs past any real listing.
        if (error.kind() != ASCError::Kind::malformedResponse) throw;
        throw ReportRefused(spec.name, error.description());
    }
    QList<ASCReportInstance> inWindow;
    QList<ASCReportInstance> outside;
    for (const ASCReportInstance& instance : instances) {
        // Both become a cache file's name and a ledger row: refused before anything is written.
        if (!AnalyticsStore::isInstanceID(instance.id))
            throw ReportRefused(spec.name,
                                QStringLiteral("refused an instance id that cannot name a cache file"));
        if (!DataPaths::isDay(instance.processingDate))
            throw ReportRefused(spec.name,
                                QStringLiteral("refused an instance processing date that is no day"));
    }
    for (const ASCReportInstance& instance : instances) {
        if (window.start <= instance.processingDate && instance.processingDate <= window.end)
            inWindow.append(instance);
        else
            outside.append(instance);
    }
    std::stable_sort(inWindow.begin(), inWindow.end(),
                     [](const auto& a, const auto& b) { return a.processingDate < b.processingDate; });

    // The folder comes from the catalogue name (the listed name equals it), never from the answer.
    // A folder that cannot be made inside the data folder (a link out, a file in the way) ends the
    // sync: nothing of the cache may be written elsewhere.
    const DataPath folder = cacheDir.child(InstanceCache::folderName(spec.name));
    folder.makeFolder();
    Pull pull{qint64(inWindow.size()),
              0,
              0,
              {request.id, request.accessType, report.id, spec.name},
              {},
              InstanceCachePruning(folder, {request.id, request.accessType, report.id})};
    pull.cache.adoptCachedInstances(outside);

    const BreakdownSchema vocabulary = AnalyticsStore::vocabularyKey(spec);
    BreakdownBuilder::Selection selection;
    QSet<QString> days;
    QElapsedTimer timer;
    timer.start();
    struct TimingLog {
        const ReportSpec& spec;
        const Pull& pull;
        const QElapsedTimer& timer;
        ~TimingLog() {
            if (spec.report != AnalyticsReport::discoveryAndEngagementDetailed ||
                (timer.elapsed() < 1000 && pull.skipped == 0))
                return;
            ORV_LOG(QStringLiteral(
                        "SyncEngine: App Referrer processing took %1s; %2 listed instance(s), %3 skipped")
                        .arg(QString::asprintf("%.2f", double(timer.elapsed()) / 1000.0))
                        .arg(pull.instancesFound)
                        .arg(pull.skipped));
        }
    } timing{spec, pull, timer};

    // Takes the scan: its days move into the selection.
    const auto ledgerAndMerge = [&](BreakdownBuilder::InstanceScan&& scan,
                                    const ASCReportInstance& instance) {
        const AnalyticsStore::LedgerEntry entry =
            BreakdownBuilder::ledgerEntry(scan, instance.id, instance.processingDate, spec, vocabulary);
        store.recordLedgerEntry(entry, pull.scope);
        days.unite(entry.dates);
        BreakdownBuilder::merge(selection, std::move(scan), instance.processingDate, instance.id);
    };

    for (auto it = inWindow.crbegin(); it != inWindow.crend(); ++it) {
        const ASCReportInstance& instance = *it;
        if (pull.cache.isSuperseded(instance.id, instance.processingDate)) continue;
        const QString file = folder.child(instance.key() + QStringLiteral(".tsv.gz")).path();

        if (trustLedger) {
            std::optional<AnalyticsStore::LedgerEntry> entry;
            try {
                entry = store.ledgerEntry(pull.scope, instance.id, instance.processingDate);
            } catch (const std::exception&) {
            }
            if (isTrusted(entry, spec, vocabulary, file)) {
                pull.cache.record(BreakdownBuilder::InstanceScan::fromLedgerEntry(*entry), instance.id,
                                  instance.processingDate);
                days.unite(entry->dates);
                continue;
            }
        }

        if (auto cached = BreakdownBuilder::scanCached(file, spec)) {
            pull.cache.record(*cached, instance.id, instance.processingDate);
            ledgerAndMerge(std::move(*cached), instance);
            continue;
        }

        QString temp;
        BreakdownBuilder::InstanceScan scan;
        try {
            int fd = -1;
            temp = ReportStream::createTemporaryFile(folder.path(), fd);
            ::close(fd);
            const QList<ASCSegment> segments = interface.segments(instance.id, cancel);
            m_stream.downloadSegments(segments, temp, cancel);
            scan = BreakdownBuilder::scan(temp, spec);
        } catch (const std::exception& error) {
            // A cancel, or a server past a transfer's deadline: going on to the next instance would
            // hold the one sync worker, and every other app, for another deadline each time.
            const auto* transport = dynamic_cast<const qsw::TransportError*>(&error);
            if (cancel.isCancelled() || (transport && transport->isTimedOut())) {
                if (!temp.isEmpty()) QFile::remove(temp);
                throw;
            }
            ++pull.skipped;
            ORV_LOG(QStringLiteral("SyncEngine: skip ") + report.name + QStringLiteral(" ") +
                    instance.processingDate + QStringLiteral(": ") + qsw::describe(error));
            if (!temp.isEmpty()) QFile::remove(temp);
            continue;
        }
        bool cacheWriteFailed = false;
        try {
            ReportStream::writeGzip(temp, file);
        } catch (const std::exception& error) {
            try {
                cacheWriteFailed = ReportStream::digest(file, true, false) != scan.digest;
            } catch (const std::exception&) {
                cacheWriteFailed = true;
            }
            ORV_LOG(QStringLiteral("SyncEngine: cache write failed for ") + report.name +
                    QStringLiteral(" ") + instance.processingDate + QStringLiteral(": ") +
                    qsw::describe(error));
        }
        QFile::remove(temp);
        // The pruning index must not count on a cache file that failed to write; the ledger still
        // records the scan as it read. (No copy of the scan: a long report is large.)
        const bool validForPruning = scan.isValidForPruning;
        scan.isValidForPruning = validForPruning && !cacheWriteFailed;
        pull.cache.record(scan, instance.id, instance.processingDate);
        scan.isValidForPruning = validForPruning;
        ledgerAndMerge(std::move(scan), instance);
    }

    pull.withdrawn = store.apply(selection, pull.scope, BreakdownBuilder::facts(selection, spec, vocabulary));
    pull.days = days.size();
    return pull;
}

}  // namespace orv
