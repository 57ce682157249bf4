/*
 * Gathers one app's days from up to four kinds of source and folds them into a single map. read()
 * takes the metrics file and the sales figures through readOnce, which prefers a compact copy to
 * decoding, then reads the integration files directly and hands everything to fold(). A source
 * that fails with a DataPathError counts as absent, so the remaining ones still make a result. The
 * order of the merges in fold() decides which source wins.
 */
#include "Services/Storage/AppDailyRead.h"

#include "Catalog/IntegrationProviderDescriptor.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/AppFileCopies.h"
#include "Services/Storage/CacheBudget.h"
#include "Services/Storage/DataPathError.h"
#include "Services/Storage/DecodedFileCache.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "platform/JsonCoding.h"
#include "platform/ProcessMemory.h"

namespace orv {

namespace {

// A decoded file cache that keeps nothing answers as the store's caches do (a matching compact copy
// first, the file's identity and digest checked), and lets go of the value with its caller.
template <typename T>
std::shared_ptr<const T> readOnce(const QString& path, const typename DecodedFileCache<T>::Decode& decode,
                                  const typename DecodedFileCache<T>::FromCopy& fromCopy,
                                  FileDigests* digests) {
    // With a bound of 0, the size of 1 given to each value below is over the limit, so
    // CacheBudget::charge answers `none`. A size of 0 would pass that test and be charged.
    CacheBudget nothingKept(0);
    DecodedFileCache<T> once(
        nothingKept, [](const T&) { return qint64(1); }, digests);
    return once.read(QString(), path, decode, fromCopy);
}

}  // namespace

AppDailyRead::AppDailyRead(DataPaths paths, QString appID, QStringList providerIDs,
                           std::shared_ptr<FileDigests> digests)
    : m_paths(std::move(paths)),
      m_appID(std::move(appID)),
      m_providerIDs(std::move(providerIDs)),
      m_digests(std::move(digests)) {}

AppDailyRead::Result AppDailyRead::read() const {
    Result result;
    // Checked before the ID becomes part of a file name; an ID that fails gives null metrics and
    // an empty map.
    if (!DataPaths::isAppID(m_appID)) return result;
    bool decoded = false;
    try {
        result.metrics = readOnce<AppMetricsFile>(
            m_paths.appFile(QStringLiteral("metrics"), m_appID, QStringLiteral(".json")).path(),
            [&](const QByteArray& bytes) {
                // Set only when the text itself is decoded. A read answered by the copy leaves it
                // false, and the heap release below is skipped.
                decoded = true;
                return std::optional(json::decodeDocument<AppMetricsFile>(bytes));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::metrics(m_paths, m_appID, identity, digest);
            },
            m_digests.get());
    } catch (const DataPathError&) {
    }
    // Stays null when the path is refused, and fold() then leaves the sales step out.
    std::shared_ptr<const SalesMetricsFile> sales;
    try {
        sales = readOnce<SalesMetricsFile>(
            SalesMetricsStore(m_paths).fileURL(m_appID).path(),
            [&](const QByteArray& bytes) {
                decoded = true;
                return std::optional(SalesMetricsFileDecoder::decodeFigures(bytes));
            },
            [&](const CompactCopy::Identity& identity, const std::optional<QByteArray>& digest) {
                return AppFileCopies::salesFigures(m_paths, m_appID, identity, digest);
            },
            m_digests.get());
    } catch (const DataPathError&) {
    }
    // A file without its copy runs to megabytes of text: its bytes and parse buffers were freed just now.
    if (decoded) ProcessMemory::releaseFreeHeap();

    IntegrationRows integrations;
    for (const QString& providerID : m_providerIDs) {
        const IntegrationProviderDescriptor* provider = IntegrationProviderDescriptor::lookup(providerID);
        // Without canonical metrics the provider has no columns to merge into, so its file isn't
        // even opened.
        if (!provider || provider->canonicalMetrics.empty()) continue;
        try {
            if (auto file = JsonFileRead<IntegrationMetricsFile>::read(
                                m_paths.appFile(QStringLiteral("metrics"), m_appID,
                                                QLatin1Char('-') + provider->id + QStringLiteral(".json")))
                                .value)
                integrations.append({provider, std::move(*file)});
        } catch (const DataPathError&) {
        }
    }
    // The days are copied out of the shared metrics file, so result.metrics keeps them as read.
    // Without that file the fold starts from an empty map, and ratings, sales and integrations can
    // still add days.
    result.daily = fold(result.metrics ? result.metrics->daily : DailyMetricsByDay(),
                        RatingsStore(m_paths).counts(m_appID), sales.get(), integrations);
    return result;
}

DailyMetricsByDay AppDailyRead::fold(DailyMetricsByDay daily, const RatingsStore::Counts& counts,
                                     const SalesMetricsFile* sales, const IntegrationRows& integrations) {
    // The map is moved through each step, so no merge has to copy the days gathered so far.
    daily = RatingsStore::mergeCounts(counts, std::move(daily));
    if (sales) daily = SalesMetricsFile::mergeDaily(std::move(daily), sales->days);
    for (const auto& [provider, file] : integrations)
        daily = IntegrationMetricsFile::merge(file.rows, std::move(daily), provider->canonicalMetrics);
    return daily;
}

}  // namespace orv
