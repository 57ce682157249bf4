#pragma once
// The sections of a sales metrics file's compact copy (CompactCopy), each read on its own: the days'
// figures, with where each day's territory and device splits lie in the splits section (so a reader
// takes the splits of the few days it lays over and no others); the splits; and the subscription
// events as SubscriptionEventDays holds them. Together they give the three forms the MCP server
// reads: the figures alone, some days with their splits, and the events.
//
// Each form read back equals what SalesMetricsFileDecoder gives for the file's bytes. Sections written
// under other metric keys or dimensions than this build's, or damaged, read as nothing.
//
// Stateless; any thread.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "Model/Metrics/DayFilter.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Model/Sales/SubscriptionEventDays.h"

namespace orv {

class SalesMetricsCompact {
public:
    SalesMetricsCompact() = delete;

    static const QByteArray& kind();
    // Besides these three, the copy holds the days' extent (SalesMetricsFile::extent) as
    // DayExtent::encode gives it, and the splits summed by month as SalesMonthSums::encode gives them.
    enum Section : std::uint32_t { figures = 1, splits = 2, events = 3, extent = 4, monthSums = 5 };

    // From the file decoded with its splits and without its events, and the file's events.
    static QList<std::pair<std::uint32_t, QByteArray>> encode(SalesMetricsFile file,
                                                              const SubscriptionEventDays& events);

    struct Figures {
        // Each day's figures, without splits or subscription events.
        SalesMetricsFile file;
        // Where each day's splits lie in the splits section: (offset, length).
        std::map<QString, std::pair<quint64, quint64>> splitsAt;
        // The keys the splits are written under.
        std::vector<DailyMetric> metrics;
        std::vector<BreakdownDimension> dimensions;
    };
    // Without `locateSplits`, splitsAt stays empty (for a reader of the figures alone). With `only`,
    // the days it does not take are passed over (a reader of a few days builds none of the others).
    static std::optional<Figures> decodeFigures(const QByteArray& section, bool locateSplits = true,
                                                const DayFilter& only = {});
    // A day's splits block into `day`; false for a block that does not read.
    static bool decodeSplits(const QByteArray& block, const Figures& figures, SalesReportDay& day);
    static std::optional<SubscriptionEventDays> decodeEvents(const QByteArray& section);
};

}  // namespace orv
