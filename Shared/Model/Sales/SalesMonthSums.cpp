/*
 * Packs a file's daily splits into one section of exact monthly sums, and reads back the sums of a
 * single metric and dimension. The encoder groups the days by month, then writes the months and an
 * index while gathering the sums in a second buffer that is appended last. The decoder walks the
 * months and the index, checks every extent, then parses the one block asked for. Both sides must
 * agree on field order and sorting, so a change to one needs the same change in the other.
 */
#include "Model/Sales/SalesMonthSums.h"

#include <map>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace orv {

namespace {

// The decoder refuses any other number, so a layout change needs a new one or stored sections
// would be misread.
constexpr std::uint32_t version = 1;
// More partials than a sum of doubles can need.
constexpr std::uint8_t mostPartials = 48;

// The first seven characters: "2024-03-15" gives "2024-03".
QString monthOf(const QString& day) {
    return day.left(7);
}

}  // namespace

// No days give a section with zero months and zero blocks, which decodes to an empty value.
QByteArray SalesMonthSums::encode(const SalesMetricsFile::Days& days) {
    // The days of each month, and every metric and dimension a split is written under.
    std::vector<std::pair<QString, std::vector<SalesMetricsFile::Days::const_iterator>>> months;
    // Ordered by raw text and gathered over all days, so a split that a single day has still gets
    // one block spanning all months.
    std::map<std::pair<QString, QString>, std::pair<DailyMetric, BreakdownDimension>> keys;
    for (auto day = days.begin(); day != days.end(); ++day) {
        // Only the last group is compared, which relies on the days coming in ascending order; a
        // month met twice would make the decoder refuse the section.
        if (months.empty() || months.back().first != monthOf(day->first))
            months.emplace_back(monthOf(day->first), std::vector<SalesMetricsFile::Days::const_iterator>());
        months.back().second.push_back(day);
        for (const auto& [metric, byDimension] : day->second.breakdowns)
            for (const auto& [dimension, values] : byDimension)
                keys.emplace(std::pair{metric.rawValue(), dimension.rawValue()},
                             std::pair{metric, dimension});
    }
    ByteWriter out;
    out.u32(version);
    out.u32(std::uint32_t(months.size()));
    for (const auto& [month, monthDays] : months) {
        out.text(month);
        out.u32(std::uint32_t(monthDays.size()));
        for (const auto& day : monthDays) out.text(day->first);
    }
    // Kept apart because the index comes first and needs each block's offset and length: blocks of
    // 120 and 80 bytes are indexed as 0, 120 and 120, 80.
    ByteWriter blocks;
    out.u32(std::uint32_t(keys.size()));
    for (const auto& [names, key] : keys) {
        const auto& [metric, dimension] = key;
        const qsizetype start = blocks.size();
        for (const auto& [month, monthDays] : months) {
            std::map<QString, ExactSum> sums;
            for (const auto& day : monthDays) {
                const auto byMetric = day->second.breakdowns.find(metric);
                if (byMetric == day->second.breakdowns.end()) continue;
                const auto values = byMetric->second.find(dimension);
                if (values == byMetric->second.end()) continue;
                for (const auto& [category, value] : values->second) sums[category].add(value);
            }
            // Written even when zero: the block carries no month names, so the decoder matches
            // counts to months by position alone.
            blocks.u32(std::uint32_t(sums.size()));
            for (const auto& [category, sum] : sums) {
                blocks.text(category);
                const ExactSum::Partials partials = sum.partials();
                blocks.u8(std::uint8_t(partials.size()));
                for (const double partial : partials) blocks.f64(partial);
            }
        }
        out.text(names.first);
        out.text(names.second);
        out.u64(std::uint64_t(start));
        out.u64(std::uint64_t(blocks.size() - start));
    }
    out.raw(blocks.take());
    return out.take();
}

std::optional<SalesMonthSums> SalesMonthSums::decode(const QByteArray& section, DailyMetric metric,
                                                     BreakdownDimension dimension) {
    ByteReader in(section);
    if (in.u32() != version) return std::nullopt;
    SalesMonthSums sums;
    const std::uint32_t monthCount = in.u32();
    // Each month and each day takes at least eight bytes: a count past that is damage.
    if (qsizetype(monthCount) > in.remaining() / 8) return std::nullopt;
    sums.months.reserve(monthCount);
    for (std::uint32_t i = 0; i < monthCount && in.ok(); ++i) {
        Month month;
        month.month = in.text();
        // Strictly ascending, so a repeated month is refused too.
        if (!sums.months.empty() && !(sums.months.back().month < month.month)) return std::nullopt;
        const std::uint32_t dayCount = in.u32();
        if (qsizetype(dayCount) > in.remaining() / 4) return std::nullopt;
        for (std::uint32_t j = 0; j < dayCount && in.ok(); ++j) {
            QString day = in.text();
            if (monthOf(day) != month.month || (!month.days.isEmpty() && !(month.days.last() < day)))
                return std::nullopt;
            month.days.append(std::move(day));
        }
        sums.months.push_back(std::move(month));
    }
    const std::uint32_t blockCount = in.u32();
    // An index entry takes at least 24 bytes, two of its fields being 8-byte numbers; with 100
    // bytes left, a count of 5 is refused before the loop.
    if (qsizetype(blockCount) > in.remaining() / 24) return std::nullopt;
    std::vector<std::pair<quint64, quint64>> extents;
    std::optional<std::pair<quint64, quint64>> found;
    for (std::uint32_t i = 0; i < blockCount && in.ok(); ++i) {
        const QString metricKey = in.text();
        const QString dimensionKey = in.text();
        const quint64 offset = in.u64();
        const quint64 length = in.u64();
        extents.emplace_back(offset, length);
        if (metricKey == metric.rawValue() && dimensionKey == dimension.rawValue()) found = {offset, length};
    }
    if (!in.ok()) return std::nullopt;
    // Offsets count from here, the first byte after the index, so this must be taken once the
    // whole index is read.
    const quint64 blocks = quint64(in.position());
    // Lengths are compared with what remains after the offset, since adding the two could wrap:
    // with 200 bytes of blocks, offset 120 allows a length up to 80.
    const quint64 blocksSize = quint64(section.size()) - blocks;
    // Every block within the section: one cut short is damaged as a whole.
    for (const auto& [offset, length] : extents)
        if (offset > blocksSize || length > blocksSize - offset) return std::nullopt;
    // Not a failure: the months and their days are returned with empty sums.
    if (!found) return sums;
    ByteReader block(
        QByteArrayView(section).sliced(qsizetype(blocks + found->first), qsizetype(found->second)));
    for (Month& month : sums.months) {
        const std::uint32_t count = block.u32();
        if (qsizetype(count) > block.remaining() / 5) return std::nullopt;
        month.sums.reserve(count);
        for (std::uint32_t i = 0; i < count && block.ok(); ++i) {
            QString category = block.text();
            const std::uint8_t partialCount = block.u8();
            // Must come before the loop below, as the byte can say up to 255 and the array holds
            // 48.
            if (partialCount > mostPartials) return std::nullopt;
            double partials[mostPartials];
            for (std::uint8_t j = 0; j < partialCount; ++j) partials[j] = block.f64();
            if (!month.sums.empty() && !(month.sums.back().first < category)) return std::nullopt;
            month.sums.emplace_back(std::move(category), ExactSum::fromPartials(partials, partialCount));
        }
    }
    // Leftover bytes are refused as well as a short read, since either means the counts and the
    // block disagree.
    if (!block.ok() || !block.atEnd()) return std::nullopt;
    return sums;
}

// Text is counted at two bytes a character, but each day at a flat 60 bytes, so a month of 31 days
// adds 32 + 1860 for its list.
qint64 SalesMonthSums::keptBytes() const {
    qint64 bytes = qint64(sizeof(SalesMonthSums));
    for (const Month& month : months) {
        bytes += qint64(sizeof(Month)) + 32 + 2 * qint64(month.month.size());
        bytes += 32 + qint64(month.days.size()) * (8 + 32 + 20);
        for (const auto& [category, sum] : month.sums)
            bytes += qint64(sizeof(std::pair<QString, ExactSum>)) + 32 + 2 * qint64(category.size());
    }
    return bytes;
}

}  // namespace orv
