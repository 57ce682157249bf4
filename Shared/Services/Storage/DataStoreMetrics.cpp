// The per-app metric files: cached reads, the combined daily map, the metric file's writer and the
// invalidations that let another process's writes through.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "platform/ProcessMemory.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Holds both kinds of metric file: an app's own under the suffix .json, and those of its
// integrations under a dash, the provider id and .json.
const QString metricsFolder = QStringLiteral("metrics");

// Key of the integration cache: app 12 and provider abc give 12|abc. Reading, writing and dropping
// go through this one function, so they agree on the entry.
QString integrationKey(const QString& appID, const QString& providerID) {
    return appID + QLatin1Char('|') + providerID;
}

// An estimate: a flat 32 bytes plus two for each UTF-16 unit, so a text of 10 characters counts
// 52.
qint64 textBytes(const QString& text) {
    return 32 + 2 * qint64(text.size());
}

// A std::map node: its links and colour, beside the key and value counted apart.
constexpr qint64 nodeBytes = 48;

}  // namespace

// Estimates the memory a decoded file takes by walking its days and adding up structures, map
// nodes and texts. The overloads below do the same for the other decoded forms, each following its
// own layout.
qint64 DataStore::keptBytes(const AppMetricsFile& file) {
    qint64 bytes = qint64(sizeof(AppMetricsFile));
    // Lists shared by days (a compact copy gives one list to every day that has it) count once.
    QSet<const void*> lists;
    // Lists that share one buffer have the same constData(), so the second one met adds 0. A list
    // of two texts of 10 characters counts 32 + 2 * (8 + 52) = 152 the first time.
    const auto list = [&](const std::optional<QStringList>& texts) {
        if (!texts || lists.contains(texts->constData())) return qint64(0);
        lists.insert(texts->constData());
        qint64 listBytes = 32;
        for (const QString& text : *texts) listBytes += 8 + textBytes(text);
        return listBytes;
    };
    for (const auto& [date, day] : file.daily) {
        bytes += nodeBytes + qint64(sizeof(DailyMetrics)) + textBytes(date);
        // The three calls may run in any order: whichever of two sharing lists comes first pays
        // for both, and the sum is the same.
        bytes += list(day.pendingReports) + list(day.coreReportCoverage) + list(day.reportCoverage);
        if (day.salesReportMetrics) bytes += 64 + 48 * qint64(day.salesReportMetrics->size());
    }
    return bytes;
}

qint64 DataStore::keptBytes(const SalesMetricsFile& file) {
    qint64 bytes = qint64(sizeof(SalesMetricsFile));
    for (const auto& [date, day] : file.days) {
        bytes += nodeBytes + qint64(sizeof(SalesReportDay)) + textBytes(date);
        bytes += qint64(day.metrics.size()) * (nodeBytes + 16);
        for (const auto& [metric, byDimension] : day.breakdowns)
            for (const auto& [dimension, values] : byDimension) {
                bytes += 2 * nodeBytes;
                for (const auto& [category, value] : values) bytes += nodeBytes + 8 + textBytes(category);
            }
        if (day.subscriptionEvents)
            for (const SubscriptionEventCount& event : *day.subscriptionEvents)
                bytes += qint64(sizeof(SubscriptionEventCount)) + textBytes(event.event) +
                         textBytes(event.subscription) + textBytes(event.territory);
    }
    return bytes;
}

// Days and events are counted by capacity, since the vectors hold that room whether it is filled
// or not. Their texts are added on top, as the structure sizes leave out what a string points to.
qint64 DataStore::keptBytes(const SubscriptionEventDays& events) {
    qint64 bytes = qint64(sizeof(SubscriptionEventDays)) +
                   qint64(events.days.capacity() * sizeof(SubscriptionEventDays::Day)) +
                   qint64(events.events.capacity() * sizeof(SubscriptionEventDays::Event));
    for (const SubscriptionEventDays::Day& day : events.days) bytes += textBytes(day.date);
    for (const QString& text : events.texts) bytes += 8 + textBytes(text);
    return bytes;
}

// Gives the caller a copy of the whole file. Where reading is enough, sharedMetricsFile() spares
// that copy.
std::optional<AppMetricsFile> DataStore::metricsFile(const QString& appID) {
    if (const auto file = sharedMetricsFile(appID)) return *file;
    return std::nullopt;
}

// Hands read() two ways to the content: decoding the JSON bytes, or taking the app's compact copy
// for a given file identity and, where there is one, digest. The result is shared and const, so
// holders cannot change what the cache has. Null stands for no file, an undecodable one or a
// refused name.
std::shared_ptr<const AppMetricsFile> DataStore::sharedMetricsFile(const QString& appID) {
    std::shared_ptr<const AppMetricsFile> file;
    try {
        // An undecodable file reads as none, and is looked for again next time.
        file = m_decodedMetrics.read(
            appID, m_paths.appFile(metricsFolder, appID, QStringLiteral(".json")).path(),
            [](const QByteArray& bytes) {
                return std::optional(json::decodeDocument<AppMetricsFile>(bytes));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::metrics(m_paths, appID, identity, digest);
            },
            keepsReads());
    } catch (const DataPathError&) {
        // No file can exist under a name the builder refuses.
    }
    return file;
}

std::optional<IntegrationMetricsFile> DataStore::integrationMetrics(const QString& appID,
                                                                    const QString& providerID) {
    const QString key = integrationKey(appID, providerID);
    const auto cached = m_integrationMetricsCache.constFind(key);
    // A hit is answered without a look at the file. A write by another process therefore shows up
    // only after the entry is dropped, as invalidateMetrics() and invalidateCaches() do.
    if (cached != m_integrationMetricsCache.cend()) return *cached;
    std::optional<IntegrationMetricsFile> file;
    try {
        file = JsonFileRead<IntegrationMetricsFile>::read(
                   m_paths.appFile(metricsFolder, appID,
                                   QLatin1Char('-') + providerID + QStringLiteral(".json")))
                   .value;
    } catch (const DataPathError&) {
    }
    // A file that could not be read leaves no entry, so the next call tries the disk again.
    if (file) m_integrationMetricsCache.insert(key, *file);
    return file;
}

// Reads the sales file in full, splits and subscription events included. The narrower forms below
// read the same file into caches of their own, for callers that can do with less.
std::shared_ptr<const SalesMetricsFile> DataStore::salesFile(const QString& appID) {
    // An app found to have no sales file is remembered while reads are kept, which saves the disk
    // access on later calls. The note has to be cleared for a new file to be seen;
    // dropMetricCaches() and invalidateCaches() do that.
    if (m_heldNoSales.contains(appID)) return nullptr;
    std::shared_ptr<const SalesMetricsFile> file;
    bool decoded = false;
    try {
        file = m_decodedSales.read(
            appID, m_salesMetrics.fileURL(appID).path(),
            [&](const QByteArray& bytes) {
                // Set when the JSON itself was parsed. An answer from the cache leaves it false,
                // and the heap release below is skipped.
                decoded = true;
                return std::optional(SalesMetricsFileDecoder::decode(bytes));
            },
            {}, keepsReads());
    } catch (const DataPathError&) {
    }
    // A sales file runs to tens of megabytes: its bytes and parse buffers were freed just now.
    if (decoded) ProcessMemory::releaseFreeHeap();
    // Noted only while reads are kept: at other times each call should look at the disk again, as
    // the file may have appeared since.
    if (!file && keepsReads()) m_heldNoSales.insert(appID);
    return file;
}

std::shared_ptr<const SalesMetricsFile> DataStore::salesFigures(const QString& appID) {
    return salesFigures(appID, nullptr);
}

// Starts loading the sales figures on a worker, so that the caller can read the metrics file
// meanwhile; salesFigures() then collects the result. Answers none where that work would be
// wasted: no sales file, a file that is not settled, or figures already held decoded.
std::optional<DataStore::SalesFiguresAhead> DataStore::decodeSalesFiguresAhead(const QString& appID) {
    if (m_heldNoSales.contains(appID)) return std::nullopt;
    std::optional<CompactCopy::Identity> identity;
    try {
        identity = CompactCopy::Identity::ofFile(m_salesMetrics.fileURL(appID).path());
    } catch (const DataPathError&) {
        return std::nullopt;
    }
    // A file not settled is taken from its copy only on its digest, which the read takes itself.
    if (!identity || !identity->settled() || m_decodedSalesFigures.holds(appID, *identity))
        return std::nullopt;
    // The worker and the caller share ownership of the optional that figures points to, so it
    // outlives whichever of them lets go first. It may be read only after the future in decoded
    // has finished.
    SalesFiguresAhead ahead{*identity, std::make_shared<std::optional<SalesMetricsFile>>(), {}};
    // The lambda captures the paths, the app id and the identity by value and leaves out this, so
    // the worker uses no member of the store while the store's own thread goes on.
    ahead.decoded = qsw::runOnWorkerWithoutAnswer(
        {}, [figures = ahead.figures, paths = m_paths, appID, identity = *identity] {
            *figures = AppFileCopies::salesFigures(paths, appID, identity, std::nullopt);
        });
    return ahead;
}

std::shared_ptr<const SalesMetricsFile> DataStore::salesFigures(const QString& appID,
                                                                SalesFiguresAhead* ahead) {
    // Shares the note of missing files with salesFile(), since both read the same file: what one
    // call learned spares the other its look at the disk.
    if (m_heldNoSales.contains(appID)) return nullptr;
    std::shared_ptr<const SalesMetricsFile> file;
    bool decoded = false;
    try {
        // The figures have a cache apart from the full file's, because decodeFigures() gives a
        // reduced form that must not be handed to someone who asked salesFile() for everything.
        file = m_decodedSalesFigures.read(
            appID, m_salesMetrics.fileURL(appID).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                return std::optional(SalesMetricsFileDecoder::decodeFigures(bytes));
            },
            [&](const CompactCopy::Identity& identity,
                const std::optional<QByteArray>& digest) -> std::optional<SalesMetricsFile> {
                // The worker's result fits if the file still has the identity it was started for
                // and no digest is asked for, as it was made without one. In any other case the
                // copy is read here, for the identity now given.
                if (ahead && !digest && identity == ahead->identity) {
                    // The worker may still be running; reading the optional before it ends would
                    // be a data race.
                    ahead->decoded.waitForFinished();
                    // Moved rather than copied, so one prepared result serves a single read.
                    return std::move(*ahead->figures);
                }
                return AppFileCopies::salesFigures(m_paths, appID, identity, digest);
            },
            keepsReads());
    } catch (const DataPathError&) {
    }
    if (decoded) ProcessMemory::releaseFreeHeap();
    if (!file && keepsReads()) m_heldNoSales.insert(appID);
    return file;
}

// Gives the sales file with its splits for the named days alone. Days outside the set are absent
// from the result, and subscription events are dropped; callers get those from salesFigures() and
// salesEvents().
std::shared_ptr<const SalesMetricsFile> DataStore::salesFileWithSplits(const QString& appID,
                                                                       const QSet<QString>& splitDays) {
    const auto kept = m_salesSplitDays.constFind(appID);
    // The cache is keyed by app alone and cannot tell one set of days from another. If the set
    // differs from the last one, the kept read is dropped first, or the caller would be given the
    // days of the earlier request.
    if (kept == m_salesSplitDays.cend() || *kept != splitDays) {
        m_decodedSalesSplits.drop(appID);
        m_salesSplitDays.insert(appID, splitDays);
    }
    std::shared_ptr<const SalesMetricsFile> file;
    bool decoded = false;
    try {
        file = m_decodedSalesSplits.read(
            appID, m_salesMetrics.fileURL(appID).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                SalesMetricsFile split = SalesMetricsFileDecoder::decode(
                    bytes, [&](const QString& day) { return splitDays.contains(day); },
                    SalesMetricsFileDecoder::Events::drop);
                // The other days' figures are the figures form's: not kept twice.
                std::erase_if(split.days, [&](const auto& day) { return !splitDays.contains(day.first); });
                return std::optional(std::move(split));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesSplits(m_paths, appID, splitDays, identity, digest);
            });
    } catch (const DataPathError&) {
    }
    if (decoded) ProcessMemory::releaseFreeHeap();
    return file;
}

// Reads the subscription events out of the same sales file, without its figures. It neither asks
// nor fills the note of missing sales files, so each call goes through the cache's own look at the
// file.
std::shared_ptr<const SubscriptionEventDays> DataStore::salesEvents(const QString& appID) {
    std::shared_ptr<const SubscriptionEventDays> file;
    bool decoded = false;
    try {
        file = m_decodedSalesEvents.read(
            appID, m_salesMetrics.fileURL(appID).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                return std::optional(SalesMetricsFileDecoder::decodeEvents(bytes));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesEvents(m_paths, appID, identity, digest);
            });
    } catch (const DataPathError&) {
    }
    if (decoded) ProcessMemory::releaseFreeHeap();
    return file;
}

std::shared_ptr<const SalesMonthSums> DataStore::salesMonthSums(const QString& appID, DailyMetric metric,
                                                                BreakdownDimension dimension) {
    // The cache key joins app, metric and dimension, since each combination has its own sums. The
    // function for the JSON bytes answers nothing on purpose, so without a usable copy the result
    // is null.
    try {
        // Only the copy has them: summing every day's splits is the very read they save.
        return m_decodedSalesMonthSums.read(
            appID + QLatin1Char('|') + metric.rawValue() + QLatin1Char('|') + dimension.rawValue(),
            m_salesMetrics.fileURL(appID).path(),
            [](const QByteArray&) { return std::optional<SalesMonthSums>(); },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesMonthSums(m_paths, appID, metric, dimension, identity, digest);
            });
    } catch (const DataPathError&) {
        return nullptr;
    }
}

// Copies the whole map of days, splits included, and gives an empty map when there is no file.
// Where sharing will do, salesFile() is the cheaper call.
SalesMetricsFile::Days DataStore::salesDays(const QString& appID) {
    const auto file = salesFile(appID);
    return file ? file->days : SalesMetricsFile::Days();
}

// Brings four sources together by day: the metrics file, the ratings counts, the sales figures and
// the rows of the integrations. The sales load is started first, so that it overlaps with the
// reading of the metrics file on this thread.
DailyMetricsByDay DataStore::dailyMetrics(const QString& appID, bool includingSales) {
    std::optional<SalesFiguresAhead> ahead = includingSales ? decodeSalesFiguresAhead(appID) : std::nullopt;
    const auto metrics = sharedMetricsFile(appID);
    // The folding reads the figures alone.
    const auto sales = includingSales ? salesFigures(appID, ahead ? &*ahead : nullptr) : nullptr;
    // A decode the read did not take (the file changed meanwhile) ends here all the same.
    if (ahead) ahead->decoded.waitForFinished();
    AppDailyRead::IntegrationRows integrations;
    for (const Integration& integration : metricIntegrations(appID)) {
        const IntegrationProviderDescriptor* provider =
            IntegrationProviderDescriptor::lookup(integration.providerID);
        // A provider without canonical metrics has nothing to add to a day, so its file is not
        // even opened. An id that lookup() does not know is passed over the same way.
        if (!provider || provider->canonicalMetrics.empty()) continue;
        if (auto file = integrationMetrics(appID, provider->id))
            integrations.append({provider, std::move(*file)});
    }
    // A missing metrics file counts as an empty map, and the sales pointer is null when sales are
    // left out or absent. The local shared pointers keep both files alive until the folding is
    // done.
    return AppDailyRead::fold(metrics ? metrics->daily : DailyMetricsByDay(), m_ratings.counts(appID),
                              sales.get(), integrations);
}

// Collects the provider ids at the moment of the call, so an integration linked later is not part
// of the read that is returned.
AppDailyRead DataStore::dailyRead(const QString& appID) const {
    QStringList providers;
    for (const Integration& integration : metricIntegrations(appID)) providers.append(integration.providerID);
    return AppDailyRead(m_paths, appID, providers, m_fileDigests);
}

// Takes the short way, decoding the wanted days alone, when both files are settled, neither is
// held decoded and the compact copies and extents answer. Whatever is lacking on the way leads to
// whole(), which builds every day and filters afterwards.
DailyMetricsByDay DataStore::dailyMetricsOfDays(const QString& appID, const DayFilter& only) {
    const auto whole = [&] {
        DailyMetricsByDay daily = dailyMetrics(appID, true);
        // An unset filter stands for every day, so the map is then returned untouched.
        if (only) std::erase_if(daily, [&](const auto& day) { return !only(day.first); });
        return daily;
    };
    std::optional<CompactCopy::Identity> metricsIdentity, salesIdentity;
    try {
        // The identities are taken up front, as both the choice of way and the reads from the
        // copies below depend on them.
        metricsIdentity = CompactCopy::Identity::ofFile(
            m_paths.appFile(metricsFolder, appID, QStringLiteral(".json")).path());
        salesIdentity = CompactCopy::Identity::ofFile(m_salesMetrics.fileURL(appID).path());
    } catch (const DataPathError&) {
        return whole();
    }
    // A file not settled is taken from its copy only on its digest, which takes reading it whole; one
    // held decoded is read already.
    if (!metricsIdentity || !metricsIdentity->settled() || !salesIdentity || !salesIdentity->settled() ||
        m_decodedMetrics.holds(appID, *metricsIdentity) || m_decodedSalesFigures.holds(appID, *salesIdentity))
        return whole();
    // The extents describe the whole files, and the merge needs them: its first report day may lie
    // long before the days asked for, and the filtered days could not tell it.
    const auto [metricsExtent, salesExtent] = fileExtents(appID);
    if (!metricsExtent || !salesExtent) return whole();
    // No digest is given, since the check above let through settled files only, whose identity is
    // enough to match a copy.
    std::optional<AppMetricsFile> metrics =
        AppFileCopies::metrics(m_paths, appID, *metricsIdentity, std::nullopt, only);
    const std::optional<SalesMetricsFile> sales =
        AppFileCopies::salesFigures(m_paths, appID, *salesIdentity, std::nullopt, only);
    // Either copy may be missing or not match its file; half an answer is of no use, so the whole
    // read takes over.
    if (!metrics || !sales) return whole();
    return SalesMetricsFile::mergeDaily(
        std::move(metrics->daily), sales->days,
        SalesMetricsFile::mergeExtent(*metricsExtent, *salesExtent).firstReportDay);
}

// Gives the extent of the metrics file and of the sales file, null for one that has none. Each is
// cached on its own, so asking for a range does not keep the decoded files in memory: if the JSON
// has to be parsed, the days are let go once the extent is taken.
std::pair<std::shared_ptr<const DayExtent>, std::shared_ptr<const DayExtent>> DataStore::fileExtents(
    const QString& appID) {
    // A file without a copy to take the extent from (one an earlier build wrote, until the agent's
    // launch repair) is decoded as dailyMetrics decodes it.
    bool decoded = false;
    std::shared_ptr<const DayExtent> metrics, sales;
    // One try covers both reads, as both paths are built from the same app id.
    try {
        metrics = m_metricsExtents.read(
            appID, m_paths.appFile(metricsFolder, appID, QStringLiteral(".json")).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                return std::optional(DayExtent::of(json::decodeDocument<AppMetricsFile>(bytes).daily));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::metricsExtent(m_paths, appID, identity, digest);
            });
        sales = m_salesExtents.read(
            appID, m_salesMetrics.fileURL(appID).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                return std::optional(
                    SalesMetricsFile::extent(SalesMetricsFileDecoder::decodeFigures(bytes).days));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesExtent(m_paths, appID, identity, digest);
            });
    } catch (const DataPathError&) {
        // No file can exist under a name the builder refuses.
    }
    // One release after both reads is enough, whichever of them parsed its JSON.
    if (decoded) ProcessMemory::releaseFreeHeap();
    return {metrics, sales};
}

// Works out the range of days without building the days themselves. It draws on the sources
// dailyMetrics() folds with sales included, so a source added there has to be added here too.
DayExtent DataStore::dailyMetricsExtent(const QString& appID) {
    const auto [metrics, sales] = fileExtents(appID);
    DayExtent extent = metrics ? *metrics : DayExtent();
    const RatingsStore::Counts counts = m_ratings.counts(appID);
    // firstKey() and lastKey() must not be called on an empty map. The keys are sorted, so these
    // two bound all the days between them.
    if (!counts.isEmpty()) {
        extent.include(counts.firstKey());
        extent.include(counts.lastKey());
    }
    if (sales) extent = SalesMetricsFile::mergeExtent(extent, *sales);
    for (const Integration& integration : metricIntegrations(appID)) {
        const IntegrationProviderDescriptor* provider =
            IntegrationProviderDescriptor::lookup(integration.providerID);
        // The same test as in dailyMetrics(): if the two differed, the range could take in days
        // the folded map does not have.
        if (!provider || provider->canonicalMetrics.empty()) continue;
        if (const auto file = integrationMetrics(appID, provider->id))
            extent = IntegrationMetricsFile::mergeExtent(file->rows, std::move(extent),
                                                         provider->canonicalMetrics);
    }
    return extent;
}

bool DataStore::hasAnyReportData(const DailyMetricsByDay& daily) {
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData) return true;
    return false;
}

// The agent may write any app's metrics, the application just those of an app marked isDemo, and
// any other program none. An app that is not tracked, or whose flag is unset, does not count as a
// demo app.
bool DataStore::isMetricsWriter(const QString& appID) const {
    if (m_program == Program::agent) return true;
    if (m_program != Program::application) return false;
    // The application owns the demo app's files, and only those.
    for (const TrackedApp& app : m_apps)
        if (app.id == appID) return app.isDemo.value_or(false);
    return false;
}

// The answer decides whether setMetrics() goes on: after false it throws before writing, so the
// unreadable file is not overwritten and stays where it is.
bool DataStore::setAsideUnreadableFile(const DataPath& file, const QString& appReference) const {
    const auto movedTo = UnreadableFile::setAside(file);
    if (!movedTo) {
        ORV_LOG(QStringLiteral("DataStore: not saving metrics for ") + appReference +
                QStringLiteral(": the unreadable file could not be set aside"));
        return false;
    }
    ORV_LOG(QStringLiteral("DataStore: the unreadable metrics file of ") + appReference +
            QStringLiteral(" was set aside as ") + *movedTo);
    return true;
}

// Logs and throws on each failure it meets, and gets through the steps that can be refused before
// it touches the disk. A caller that gets no exception can rely on the new file being in place and
// announced.
void DataStore::setMetrics(const AppMetricsFile& file, const QString& appID) {
    // The log lines name the app by this reference instead of its id.
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    const auto logFailure = [&](const Error& error) {
        ORV_LOG(QStringLiteral("DataStore: failed to save metrics for ") + reference + QStringLiteral(": ") +
                error.description() +
                (error.detail().isEmpty() ? QString()
                                          : QStringLiteral(" (") + error.detail() + QLatin1Char(')')));
    };
    // Checked first, so that a program without the right to write neither moves a file aside nor
    // drops a cache.
    if (!isMetricsWriter(appID)) {
        ORV_LOG(QStringLiteral("DataStore: refusing to write metrics for ") + reference +
                QStringLiteral(" from a non-writer process"));
        throw Error(QStringLiteral("This program does not write the app's metrics."));
    }

    std::optional<DataPath> path;
    QByteArray bytes;
    try {
        path = m_paths.appFile(metricsFolder, appID, QStringLiteral(".json"));
        // The bytes are made before the old file is looked at, so content that cannot be turned
        // into JSON leaves the disk as it was.
        bytes = json::writeDocument(file.toJson(), false);
        // Before anything is read or moved aside there: neither the file nor its folder may lead out.
        path->checkWritable();
    } catch (const Error& e) {
        logFailure(e);
        throw;
    }
    // The present file is read just to learn whether it can be decoded. One that cannot is kept
    // under another name instead of being overwritten, and one that can is replaced by the write
    // below.
    if (JsonFileRead<AppMetricsFile>::read(*path).isUnreadable() &&
        !setAsideUnreadableFile(*path, reference)) {
        const Error error(QStringLiteral("The unreadable metrics file could not be set aside."));
        logFailure(error);
        throw error;
    }
    try {
        path->write(bytes);
    } catch (const Error& e) {
        // The previous file stands, so the cache and the readers keep what it holds.
        logFailure(e);
        throw;
    }

    // What was decoded before this write can never match the new file's bytes again; the next read
    // takes the new file's copy.
    m_decodedMetrics.drop(appID);
    // Comes after the JSON file it stands for and is made from the same bytes. It also comes
    // before the post, so an observer that reads at once can already use the copy.
    AppFileCopies::writeMetrics(m_paths, appID, *path, bytes);
    postMetricsDidChange(appID);
}

// Reports failure with false and a log line, where setMetrics() throws. The agent alone may write
// these files: the application's right to the demo app's metrics does not extend to them.
bool DataStore::setIntegrationMetrics(const IntegrationMetricsFile& file, const QString& appID) {
    const QString reference = AppLog::reference(QStringLiteral("app"), appID);
    if (m_program != Program::agent) {
        ORV_LOG(QStringLiteral("DataStore: refusing to write integration metrics for ") + reference +
                QStringLiteral(" from a non-writer process"));
        return false;
    }
    // Returns false itself, so each catch block can log and answer in one statement.
    const auto fail = [&](const QString& error) {
        ORV_LOG(QStringLiteral("DataStore: failed to save integration metrics for ") + reference +
                QStringLiteral(": ") + error);
        return false;
    };
    std::optional<DataPath> path;
    QByteArray bytes;
    try {
        path = m_paths.appFile(metricsFolder, appID,
                               QLatin1Char('-') + file.providerID + QStringLiteral(".json"));
        bytes = json::writeDocument(file.toJson(), false);
    } catch (const Error& e) {
        return fail(e.description());
    }
    try {
        path->write(bytes);
    } catch (const Error& e) {
        // Not the error's detail: it names the file, and with it the app.
        return fail(e.description());
    }
    // Stored after the write has succeeded, so a failed write leaves the earlier entry. The new
    // rows have to go in here, because integrationMetrics() trusts an entry without looking at the
    // file.
    m_integrationMetricsCache.insert(integrationKey(appID, file.providerID), file);
    postMetricsDidChange(appID);
    return true;
}

void DataStore::postMetricsDidChange(const QString& appID) const {
    announce(&DataStoreChanges::metricsChanged, appID);
}

// Covers the three caches whose reads are given keepsReads(), and with them the note of a missing
// sales file: if that stayed, a file written since would remain unseen. Integration rows are
// cached by provider and have their own method below.
void DataStore::dropMetricCaches(const QString& appID) {
    m_decodedMetrics.release(appID);
    m_decodedSales.release(appID);
    m_decodedSalesFigures.release(appID);
    m_heldNoSales.remove(appID);
}

void DataStore::dropIntegrationMetricsCache(const QString& appID, const QString& providerID) {
    m_integrationMetricsCache.remove(integrationKey(appID, providerID));
}

// Lets go of what is held for all apps, so that the next reads see what other processes have
// written.
void DataStore::invalidateCaches() {
    m_decodedMetrics.releaseAll();
    m_decodedSales.releaseAll();
    m_decodedSalesFigures.releaseAll();
    m_heldNoSales.clear();
    m_integrationMetricsCache.clear();
    m_ratings.dropAllCounts();
    m_syncState.invalidateAll();
    m_storedInsights.invalidateAll();
    m_versionEvents.invalidateAll();
    // Posted without an app, which stands for every app. The posts come after the last cache is
    // cleared: a slot that reads the store in answer to the first one would otherwise be given old
    // values from a cache still waiting its turn.
    announce(&DataStoreChanges::metricsChanged);
    announce(&DataStoreChanges::insightsChanged);
    announce(&DataStoreChanges::eventsChanged);
}

// The same for one app's metrics, ratings and sync state; its insights and version events have
// their own methods below, each with its own signal.
void DataStore::invalidateMetrics(const QString& appID) {
    dropMetricCaches(appID);
    // Goes through all known providers rather than the app's present integrations, so rows cached
    // for a provider that is no longer linked go too.
    for (const IntegrationProviderDescriptor& provider : IntegrationProviderDescriptor::all())
        dropIntegrationMetricsCache(appID, provider.id);
    m_ratings.drop(appID);
    m_syncState.invalidate(appID);
    postMetricsDidChange(appID);
}

// Drops before it announces, so that a slot asking for the insights again does not get the old
// ones.
void DataStore::invalidateInsights(const QString& appID) {
    m_storedInsights.invalidate(appID);
    announce(&DataStoreChanges::insightsChanged, appID);
}

void DataStore::invalidateVersionEvents(const QString& appID) {
    // The imported events are merged into an app on each call of app() and apps(), so clearing
    // them here is enough; m_apps needs no change.
    m_versionEvents.invalidate(appID);
    announce(&DataStoreChanges::eventsChanged, appID);
}

}  // namespace orv
