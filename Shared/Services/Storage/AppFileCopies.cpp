/*
 * Makes and reads the two compact copies that spare readers a decode of an app's JSON files.
 * Writing goes through writeCopy, which runs the section builder inside its try block, so a decode
 * error is handled like a failed write. Each reader opens the copy for the identity or digest it
 * is given, takes the one section it needs and decodes that. An empty answer means the copy gave
 * nothing usable, and the caller has to turn to the file itself. repair() brings copies up to date
 * with the cheapest step that works: leave, rebind, then rebuild.
 */
#include "Services/Storage/AppFileCopies.h"

#include <QFile>

#include "Model/Metrics/AppMetricsCompact.h"
#include "Model/Sales/SalesMetricsCompact.h"
#include "Model/Sales/SalesMetricsFileDecoder.h"
#include "Services/Storage/DataPaths.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "utils/Error.h"

namespace orv {

namespace {

// The ID is checked first because it becomes a folder name in the path.
DataPath copyIn(const DataPaths& paths, const QString& appID, const QString& name) {
    DataPaths::checkAppID(appID);
    return paths.instanceCache().child(appID).child(name);
}

// Writes the copy, or on any failure logs it and removes the copy there was.
bool writeCopy(const DataPath& copy, const QByteArray& kind, const DataPath& source, const QByteArray& bytes,
               const std::function<CompactCopy::Sections()>& sections) {
    // Where the copy's place can't be written, nothing is logged or removed and any copy there
    // stays as it was.
    if (!copy.isWritable()) return false;
    try {
        // sections() is called here, not by the callers, so that what it throws while decoding
        // lands in the handler below.
        CompactCopy::write(copy, kind, source.path(), bytes, sections());
        return true;
    } catch (const std::exception& error) {
        ORV_LOG(QStringLiteral("AppFileCopies: no compact copy of %1: %2")
                    .arg(source.relativePath(), qsw::describe(error)));
    }
    // Reached only after a failure. Removing the old copy leaves readers none to open, so they
    // decode the file.
    QFile::remove(copy.path());
    return false;
}

// Answers nothing when the copy is missing, has another kind or layout, or doesn't match the
// identity, or the digest when one is given.
std::optional<CompactCopy> openCopy(const DataPath& copy, const QByteArray& kind,
                                    const CompactCopy::Identity& identity,
                                    const std::optional<QByteArray>& digest) {
    return CompactCopy::open(copy.path(), kind, identity, digest);
}

// `locateSplits` asks for the place of each day's splits in the splits section as well, which only
// salesSplits() needs. An empty `only` sets no filter.
std::optional<SalesMetricsCompact::Figures> figuresOf(const CompactCopy& copy, bool locateSplits,
                                                      const DayFilter& only = {}) {
    const auto section = copy.section(SalesMetricsCompact::figures);
    return section ? SalesMetricsCompact::decodeFigures(*section, locateSplits, only) : std::nullopt;
}

// Takes the optional straight from openCopy, so a copy that didn't open passes through as no
// extent.
std::optional<DayExtent> extentOf(const std::optional<CompactCopy>& copy, std::uint32_t section) {
    const auto bytes = copy ? copy->section(section) : std::nullopt;
    return bytes ? DayExtent::decode(*bytes) : std::nullopt;
}

// The file's bytes, when it is a regular file that can be read whole.
std::optional<QByteArray> bytesOf(const DataPath& file) {
    QFile source(file.path());
    // The identity check comes before the open because it refuses what isn't a regular file;
    // opening a pipe, for one, could block.
    if (!CompactCopy::Identity::ofFile(file.path()) || !source.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = source.readAll();
    // readAll() returns what it got before an error, so without this check a cut-off file would
    // pass as whole.
    if (source.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

}  // namespace

DataPath AppFileCopies::metricsCopy(const DataPaths& paths, const QString& appID) {
    return copyIn(paths, appID, QStringLiteral("metrics.compact"));
}

DataPath AppFileCopies::salesCopy(const DataPaths& paths, const QString& appID) {
    return copyIn(paths, appID, QStringLiteral("sales-metrics.compact"));
}

bool AppFileCopies::writeMetrics(const DataPaths& paths, const QString& appID, const DataPath& source,
                                 const QByteArray& bytes) {
    // From the bytes as the readers decode them, so the copy holds exactly what they would.
    return writeCopy(metricsCopy(paths, appID), AppMetricsCompact::kind(), source, bytes, [&] {
        AppMetricsFile file = json::decodeDocument<AppMetricsFile>(bytes);
        // Taken before the file is moved into encode() below, which may leave its days empty.
        const QByteArray extent = DayExtent::of(file.daily).encode();
        return CompactCopy::Sections{{AppMetricsCompact::section, AppMetricsCompact::encode(std::move(file))},
                                     {AppMetricsCompact::extentSection, extent}};
    });
}

bool AppFileCopies::writeSales(const DataPaths& paths, const QString& appID, const DataPath& source,
                               const QByteArray& bytes) {
    // The lambda borrows `bytes` and runs before writeCopy returns, so the reference outlives its
    // use.
    return writeCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), source, bytes, [&] {
        // The events and the rest apart: neither form holds the other's lists.
        const SubscriptionEventDays events = SalesMetricsFileDecoder::decodeEvents(bytes);
        // The same bytes are decoded a second time, now with the events dropped, since those were
        // taken by the pass above.
        SalesMetricsFile file =
            SalesMetricsFileDecoder::decode(bytes, {}, SalesMetricsFileDecoder::Events::drop);
        // The extent and the month sums both read file.days, so they have to come before the move
        // into encode().
        const QByteArray extent = SalesMetricsFile::extent(file.days).encode();
        QByteArray monthSums = SalesMonthSums::encode(file.days);
        CompactCopy::Sections sections = SalesMetricsCompact::encode(std::move(file), events);
        sections.append({SalesMetricsCompact::extent, extent});
        sections.append({SalesMetricsCompact::monthSums, std::move(monthSums)});
        return sections;
    });
}

// Handles the two files independently, so a failure with one doesn't stop the other. The answer
// counts copies rebound or rebuilt, from 0 to 2; a copy that was already current isn't counted.
int AppFileCopies::repair(const DataPaths& paths, const QString& appID) {
    int made = 0;
    const struct {
        DataPath source;
        DataPath copy;
        const QByteArray& kind;
        // The section this build added last: a copy without it is made again.
        std::uint32_t newest;
        bool (*write)(const DataPaths&, const QString&, const DataPath&, const QByteArray&);
    } files[] = {
        {paths.appFile(QStringLiteral("metrics"), appID, QStringLiteral(".json")), metricsCopy(paths, appID),
         AppMetricsCompact::kind(), AppMetricsCompact::extentSection, &AppFileCopies::writeMetrics},
        {paths.appFile(QStringLiteral("sales-metrics"), appID, QStringLiteral(".json")),
         salesCopy(paths, appID), SalesMetricsCompact::kind(), SalesMetricsCompact::monthSums,
         &AppFileCopies::writeSales},
    };
    for (const auto& file : files) {
        const auto identity = CompactCopy::Identity::ofFile(file.source.path());
        // A copy an earlier build made matches its file but lacks the newest section.
        const auto current = [&] {
            // Dereferences the identity, so it may run only once that is known to be there; the
            // test below checks it first. With no digest given, the copy has to name exactly this
            // identity.
            const auto copy = openCopy(file.copy, file.kind, *identity, std::nullopt);
            // Asks for zero bytes of the section: part() answers an empty array when the section
            // exists and nothing when it doesn't, without reading its contents.
            return copy && copy->part(file.newest, 0, 0).has_value();
        };
        // A source that is missing or isn't a regular file has nothing to copy and is passed over.
        if (!identity || current()) continue;
        // In a folder copied or restored the copy names the file's old identity: made from the same
        // bytes, it is bound to the new one without decoding the file.
        if (CompactCopy::rebind(file.copy, file.kind, file.source.path()) && current()) {
            // rebind() also answers true for a copy that already names this identity, so its
            // success alone isn't enough. An older copy of an unchanged file gets that true, still
            // fails current() for want of the newest section, and goes on to be rebuilt below.
            ++made;
            continue;
        }
        const auto bytes = bytesOf(file.source);
        // Counted only if the new copy was written; a file that can't be read whole leaves the
        // existing copy in place.
        if (bytes && file.write(paths, appID, file.source, *bytes)) ++made;
    }
    return made;
}

std::optional<AppMetricsFile> AppFileCopies::metrics(const DataPaths& paths, const QString& appID,
                                                     const CompactCopy::Identity& identity,
                                                     const std::optional<QByteArray>& digest,
                                                     const DayFilter& only) {
    // The filter is handed to the decoder, while the section is still read whole from the copy.
    const auto copy = openCopy(metricsCopy(paths, appID), AppMetricsCompact::kind(), identity, digest);
    const auto section = copy ? copy->section(AppMetricsCompact::section) : std::nullopt;
    return section ? AppMetricsCompact::decode(*section, only) : std::nullopt;
}

std::optional<SalesMetricsFile> AppFileCopies::salesFigures(const DataPaths& paths, const QString& appID,
                                                            const CompactCopy::Identity& identity,
                                                            const std::optional<QByteArray>& digest,
                                                            const DayFilter& only) {
    const auto copy = openCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), identity, digest);
    // Splits aren't located here, so the days come back with their figures alone.
    auto figures = copy ? figuresOf(*copy, false, only) : std::nullopt;
    if (!figures) return std::nullopt;
    return std::move(figures->file);
}

// Works in two steps: the figures of the wanted days are decoded with the places of their splits,
// then just those blocks are read from the splits section. The cost of the second step follows the
// number of days asked for, not the length of the history.
std::optional<SalesMetricsFile> AppFileCopies::salesSplits(const DataPaths& paths, const QString& appID,
                                                           const QSet<QString>& days,
                                                           const CompactCopy::Identity& identity,
                                                           const std::optional<QByteArray>& digest) {
    const auto copy = openCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), identity, digest);
    // The filter borrows `days`, which is fine as it is used only during this call.
    auto figures = copy ? figuresOf(*copy, true, [&days](const QString& day) { return days.contains(day); })
                        : std::nullopt;
    if (!figures) return std::nullopt;
    SalesMetricsFile file;
    // The result starts as a new file, and only the generation time and the days found are carried
    // over.
    file.generatedAt = figures->file.generatedAt;
    for (const QString& date : days) {
        const auto day = figures->file.days.find(date);
        // A day the file doesn't have is skipped and isn't an error: asking for three days of
        // which two exist gives a file with two.
        if (day == figures->file.days.end()) continue;
        // Relies on the decoder having noted a place for every day it returned. The offset counts
        // from the start of the splits section, as part() expects.
        const auto [offset, length] = figures->splitsAt.at(date);
        const auto block = copy->part(SalesMetricsCompact::splits, offset, length);
        // Begins as a copy of the day's figures, and decodeSplits() then adds to it, using the
        // decoded figures as context.
        SalesReportDay split = day->second;
        // One block that can't be read or decoded gives up the whole answer, so a caller never
        // takes a partial set of days for a complete one.
        if (!block || !SalesMetricsCompact::decodeSplits(*block, *figures, split)) return std::nullopt;
        file.days.emplace(date, std::move(split));
    }
    return file;
}

std::optional<SalesMonthSums> AppFileCopies::salesMonthSums(const DataPaths& paths, const QString& appID,
                                                            DailyMetric metric, BreakdownDimension dimension,
                                                            const CompactCopy::Identity& identity,
                                                            const std::optional<QByteArray>& digest) {
    const auto copy = openCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), identity, digest);
    // The whole section is read, and the decoder then picks out the one metric and dimension.
    const auto section = copy ? copy->section(SalesMetricsCompact::monthSums) : std::nullopt;
    return section ? SalesMonthSums::decode(*section, metric, dimension) : std::nullopt;
}

std::optional<DayExtent> AppFileCopies::metricsExtent(const DataPaths& paths, const QString& appID,
                                                      const CompactCopy::Identity& identity,
                                                      const std::optional<QByteArray>& digest) {
    // Only the extent section is read after the header, so the cost doesn't grow with the number
    // of days.
    return extentOf(openCopy(metricsCopy(paths, appID), AppMetricsCompact::kind(), identity, digest),
                    AppMetricsCompact::extentSection);
}

std::optional<DayExtent> AppFileCopies::salesExtent(const DataPaths& paths, const QString& appID,
                                                    const CompactCopy::Identity& identity,
                                                    const std::optional<QByteArray>& digest) {
    return extentOf(openCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), identity, digest),
                    SalesMetricsCompact::extent);
}

std::optional<SubscriptionEventDays> AppFileCopies::salesEvents(const DataPaths& paths, const QString& appID,
                                                                const CompactCopy::Identity& identity,
                                                                const std::optional<QByteArray>& digest) {
    const auto copy = openCopy(salesCopy(paths, appID), SalesMetricsCompact::kind(), identity, digest);
    // Events have their own section, so neither the figures nor the splits are read for them.
    const auto section = copy ? copy->section(SalesMetricsCompact::events) : std::nullopt;
    return section ? SalesMetricsCompact::decodeEvents(*section) : std::nullopt;
}

}  // namespace orv
