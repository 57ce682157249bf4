/*
 * Finds the first, last and first report day of a day map, and converts them to and from a short
 * byte form. The form is a layout number followed by three optional days, each behind a presence
 * byte, so encode and decode must keep the same order.
 */
#include "Model/Metrics/DayExtent.h"

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"

namespace orv {

namespace {

constexpr std::uint32_t layoutVersion = 1;

void writeDay(ByteWriter& out, const std::optional<QString>& day) {
    out.u8(day ? 1 : 0);
    if (day) out.text(*day);
}

std::optional<QString> readDay(ByteReader& in) {
    switch (in.u8()) {
        case 0:
            return std::nullopt;
        case 1:
            return in.text();
        default:
            // Marks the reader as failed; decode tests that once, after all three reads.
            in.fail();
            return std::nullopt;
    }
}

}  // namespace

DayExtent DayExtent::of(const DailyMetricsByDay& daily) {
    DayExtent extent;
    if (daily.empty()) return extent;
    extent.first = daily.begin()->first;
    extent.last = daily.rbegin()->first;
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData) {
            extent.firstReportDay = day;
            break;
        }
    return extent;
}

void DayExtent::include(const QString& day) {
    // Two separate tests, so the first day taken into an empty extent becomes both ends.
    if (!first || day < *first) first = day;
    if (!last || *last < day) last = day;
}

QByteArray DayExtent::encode() const {
    ByteWriter out;
    out.u32(layoutVersion);
    writeDay(out, first);
    writeDay(out, last);
    writeDay(out, firstReportDay);
    return out.take();
}

std::optional<DayExtent> DayExtent::decode(const QByteArray& bytes) {
    ByteReader in(bytes);
    if (in.u32() != layoutVersion) return std::nullopt;
    DayExtent extent;
    extent.first = readDay(in);
    extent.last = readDay(in);
    extent.firstReportDay = readDay(in);
    // Leftover bytes are refused, and so is one end without the other.
    if (!in.ok() || !in.atEnd() || extent.first.has_value() != extent.last.has_value()) return std::nullopt;
    return extent;
}

}  // namespace orv
