/*
 * Packs a sales metrics file and its subscription events into three binary sections and reads them
 * back. The figures section holds the file's JSON head, the metric and dimension names, each day's
 * totals and the place of that day's block in the splits section. A reader can therefore decode
 * the figures first and a single day's splits later. decodeSplits() needs the Figures decoded from
 * the same file, because the numbers in a block are indexes into its name tables. The events
 * section stands alone. Malformed input is refused with an empty result or false, not repaired.
 */
#include "Model/Sales/SalesMetricsCompact.h"

#include <QtEndian>
#include <cstring>

#include "platform/ByteReader.h"
#include "platform/ByteWriter.h"
#include "platform/Error.h"
#include "platform/JsonCoding.h"

namespace orv {

namespace {

// Leads the figures and events sections; the splits section has no header and is reached only
// through the offsets in the figures.
constexpr std::uint32_t bodyVersion = 1;
constexpr std::uint8_t hasEvents = 1;

}  // namespace

const QByteArray& SalesMetricsCompact::kind() {
    static const QByteArray name = QByteArrayLiteral("ORVSALE1");
    return name;
}

QList<std::pair<std::uint32_t, QByteArray>> SalesMetricsCompact::encode(SalesMetricsFile file,
                                                                        const SubscriptionEventDays& events) {
    // The days are taken out so that the JSON head carries only the rest of the file. The clear()
    // is needed because a moved-from map has no guaranteed content, and decodeFigures() refuses a
    // head that holds days.
    const SalesMetricsFile::Days days = std::move(file.days);
    file.days.clear();
    ByteWriter figuresOut, splitsOut;
    figuresOut.u32(bodyVersion);
    figuresOut.sized(json::writeDocument(file.toJson(), false));
    // The names are written in enum order, so a metric's enum value doubles as its index in this
    // table. The reader goes from index to name to metric and does not depend on its own enum
    // numbering.
    figuresOut.u16(std::uint16_t(DailyMetric::count));
    for (int metric = 0; metric < DailyMetric::count; ++metric)
        figuresOut.text(DailyMetric(DailyMetric::Value(metric)).rawValue());
    // The dimensions the splits use (territory and device), named once.
    QStringList dimensionNames;
    for (const auto& [date, day] : days)
        for (const auto& [metric, byDimension] : day.breakdowns)
            for (const auto& [dimension, values] : byDimension)
                if (!dimensionNames.contains(dimension.rawValue()))
                    dimensionNames.append(dimension.rawValue());
    figuresOut.u8(std::uint8_t(dimensionNames.size()));
    for (const QString& name : dimensionNames) figuresOut.text(name);
    figuresOut.u32(std::uint32_t(days.size()));
    for (const auto& [date, day] : days) {
        figuresOut.text(date);
        figuresOut.u8(day.subscriptionEvents ? hasEvents : 0);
        figuresOut.u16(std::uint16_t(day.metrics.size()));
        for (const auto& [metric, value] : day.metrics) {
            figuresOut.u16(std::uint16_t(DailyMetric::Value(metric)));
            figuresOut.f64(value);
        }
        // Offsets count from the start of the splits section. If the first day's block takes 40
        // bytes, the second day is recorded with offset 40.
        const qsizetype start = splitsOut.size();
        splitsOut.u16(std::uint16_t(day.breakdowns.size()));
        for (const auto& [metric, byDimension] : day.breakdowns) {
            splitsOut.u16(std::uint16_t(DailyMetric::Value(metric)));
            splitsOut.u8(std::uint8_t(byDimension.size()));
            for (const auto& [dimension, values] : byDimension) {
                // The index is always found, since the pass above collected the dimension names
                // from these same days.
                splitsOut.u8(std::uint8_t(dimensionNames.indexOf(dimension.rawValue())));
                splitsOut.u32(std::uint32_t(values.size()));
                for (const auto& [category, value] : values) {
                    splitsOut.text(category);
                    splitsOut.f64(value);
                }
            }
        }
        figuresOut.u64(std::uint64_t(start));
        figuresOut.u64(std::uint64_t(splitsOut.size() - start));
    }
    ByteWriter eventsOut;
    eventsOut.u32(bodyVersion);
    eventsOut.u32(std::uint32_t(events.texts.size()));
    for (const QString& text : events.texts) eventsOut.text(text);
    eventsOut.u32(std::uint32_t(events.days.size()));
    for (const SubscriptionEventDays::Day& day : events.days) {
        eventsOut.text(day.date);
        for (double figure : {day.renewals, day.renewalsDue, day.introOfferConversions, day.introOffersEnded})
            eventsOut.f64(figure);
        eventsOut.u32(day.first);
        eventsOut.u32(day.end);
    }
    eventsOut.u32(std::uint32_t(events.events.size()));
    for (const SubscriptionEventDays::Event& event : events.events) {
        for (std::uint32_t text : {event.event, event.offerType, event.subscription, event.territory})
            eventsOut.u32(text);
        eventsOut.f64(event.count);
    }
    // The events id is qualified because the parameter of the same name hides it here.
    return {{figures, figuresOut.take()},
            {splits, splitsOut.take()},
            {SalesMetricsCompact::events, eventsOut.take()}};
}

std::optional<SalesMetricsCompact::Figures> SalesMetricsCompact::decodeFigures(const QByteArray& section,
                                                                               bool locateSplits,
                                                                               const DayFilter& only) {
    ByteReader in(section);
    if (in.u32() != bodyVersion) return std::nullopt;
    const QByteArrayView head = in.sized();
    if (!in.ok()) return std::nullopt;
    Figures figures;
    try {
        figures.file = json::decodeDocument<SalesMetricsFile>(head.toByteArray());
    } catch (const Error&) {
        return std::nullopt;
    }
    // Days come only from the binary part below, so a head that brings its own is refused.
    if (!figures.file.days.empty()) return std::nullopt;
    const std::uint16_t metricCount = in.u16();
    for (std::uint16_t i = 0; i < metricCount && in.ok(); ++i) {
        const auto metric = DailyMetric::fromRawValue(in.text());
        if (!metric) return std::nullopt;
        figures.metrics.push_back(*metric);
    }
    const std::uint8_t dimensionCount = in.u8();
    for (std::uint8_t i = 0; i < dimensionCount && in.ok(); ++i) {
        const auto dimension = BreakdownDimension::fromRawValue(in.text());
        if (!dimension) return std::nullopt;
        figures.dimensions.push_back(*dimension);
    }
    const std::uint32_t dayCount = in.u32();
    // The smallest day takes 23 bytes: 4 for the length of an empty date, 1 for the flags, 2 for
    // the metric count and 16 for the splits' place. With 230 bytes left, a count above 10 is
    // refused before the loop starts.
    if (qsizetype(dayCount) > in.remaining() / 23) return std::nullopt;
    QString previous;
    for (std::uint32_t i = 0; i < dayCount && in.ok(); ++i) {
        QString date = in.text();
        const std::uint8_t flags = in.u8();
        if (flags > hasEvents) return std::nullopt;
        SalesReportDay day;
        const std::uint16_t count = in.u16();
        // Steps over an unwanted day without decoding its values; with 3 metrics that is 3 * 10 +
        // 16 = 46 bytes. The date order is still checked, so a filter does not hide days that are
        // out of order or repeated.
        if (only && !only(date)) {
            // A metric's index and value each, then the splits' place.
            in.raw(qsizetype(count) * 10 + 16);
            if (i > 0 && !(previous < date)) return std::nullopt;
            previous = std::move(date);
            continue;
        }
        if (i > 0 && !(previous < date)) return std::nullopt;
        previous = date;
        for (std::uint16_t j = 0; j < count && in.ok(); ++j) {
            const std::uint16_t metric = in.u16();
            const double value = in.f64();
            if (metric >= figures.metrics.size()) return std::nullopt;
            // Written in the map's order: each goes last.
            day.metrics.emplace_hint(day.metrics.end(), figures.metrics[metric], value);
        }
        const quint64 offset = in.u64();
        const quint64 length = in.u64();
        if (locateSplits)
            figures.splitsAt.emplace_hint(figures.splitsAt.end(), date, std::pair{offset, length});
        figures.file.days.emplace_hint(figures.file.days.end(), std::move(date), std::move(day));
    }
    // The loops above stop early when a read fails, and that failure is turned into a refusal
    // here. Bytes left over after the last day are refused too.
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    return figures;
}

// Adds the splits straight into the day passed in. When the result is false, the day may already
// hold part of them, so the caller must not use it as complete.
bool SalesMetricsCompact::decodeSplits(const QByteArray& block, const Figures& figures, SalesReportDay& day) {
    ByteReader in(block);
    const std::uint16_t metricCount = in.u16();
    for (std::uint16_t i = 0; i < metricCount && in.ok(); ++i) {
        const std::uint16_t metric = in.u16();
        const std::uint8_t dimensionCount = in.u8();
        if (metric >= figures.metrics.size()) return false;
        auto& byDimension = day.breakdowns[figures.metrics[metric]];
        for (std::uint8_t j = 0; j < dimensionCount && in.ok(); ++j) {
            const std::uint8_t dimension = in.u8();
            const std::uint32_t valueCount = in.u32();
            // Each value takes at least 12 bytes, 4 for the category's length and 8 for the
            // number, which bounds the count by the bytes left.
            if (dimension >= figures.dimensions.size() || qsizetype(valueCount) > in.remaining() / 12)
                return false;
            auto& values = byDimension[figures.dimensions[dimension]];
            for (std::uint32_t k = 0; k < valueCount && in.ok(); ++k) {
                QString category = in.text();
                const double value = in.f64();
                // Categories must rise strictly, so duplicates are refused and the hint at the end
                // of the map is right for every insertion.
                if (!values.empty() && !(values.rbegin()->first < category)) return false;
                values.emplace_hint(values.end(), std::move(category), value);
            }
        }
    }
    return in.ok() && in.atEnd();
}

std::optional<SubscriptionEventDays> SalesMetricsCompact::decodeEvents(const QByteArray& section) {
    ByteReader in(section);
    if (in.u32() != bodyVersion) return std::nullopt;
    SubscriptionEventDays events;
    const std::uint32_t textCount = in.u32();
    // Each text takes at least its 4 length bytes, so this check bounds the reserve below by the
    // size of the input.
    if (qsizetype(textCount) > in.remaining() / 4) return std::nullopt;
    events.texts.reserve(textCount);
    for (std::uint32_t i = 0; i < textCount && in.ok(); ++i) events.texts.append(in.text());
    const std::uint32_t dayCount = in.u32();
    // A day takes at least 44 bytes: 4 for the date's length, 32 for four figures and 8 for the
    // two event indexes.
    if (qsizetype(dayCount) > in.remaining() / 44) return std::nullopt;
    events.days.reserve(dayCount);
    for (std::uint32_t i = 0; i < dayCount && in.ok(); ++i) {
        SubscriptionEventDays::Day day;
        day.date = in.text();
        day.renewals = in.f64();
        day.renewalsDue = in.f64();
        day.introOfferConversions = in.f64();
        day.introOffersEnded = in.f64();
        day.first = in.u32();
        day.end = in.u32();
        events.days.push_back(std::move(day));
    }
    // Over a hundred thousand fixed-size records: read in one pass over their bytes, each index
    // checked as it is read (readers index the texts without checking).
    constexpr qsizetype eventBytes = 24;
    const std::uint32_t eventCount = in.u32();
    // Dividing the bytes left, rather than multiplying the count first, bounds the count before it
    // sizes the read and the list.
    if (qsizetype(eventCount) > in.remaining() / eventBytes) return std::nullopt;
    const QByteArrayView eventBlock = in.raw(qsizetype(eventCount) * eventBytes);
    if (!in.ok() || !in.atEnd()) return std::nullopt;
    const auto texts = std::uint32_t(events.texts.size());
    events.events.resize(eventCount);
    const char* at = eventBlock.data();
    for (SubscriptionEventDays::Event& event : events.events) {
        event.event = qFromLittleEndian<std::uint32_t>(at);
        event.offerType = qFromLittleEndian<std::uint32_t>(at + 4);
        event.subscription = qFromLittleEndian<std::uint32_t>(at + 8);
        event.territory = qFromLittleEndian<std::uint32_t>(at + 12);
        // The count is stored as the bits of a double, so they are put in host byte order as an
        // integer first and then copied over unchanged.
        const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(at + 16);
        std::memcpy(&event.count, &bits, sizeof event.count);
        at += eventBytes;
        if (event.event >= texts || event.subscription >= texts || event.territory >= texts ||
            (event.offerType != SubscriptionEventDays::noText && event.offerType >= texts))
            return std::nullopt;
    }
    // The days' event ranges are half-open and must follow one another without gap or overlap.
    // With 7 events, the ranges 0 to 3, 3 to 3 and 3 to 7 pass, the middle day having no events,
    // while 0 to 3 followed by 4 to 7 fails.
    std::uint32_t previous = 0;
    for (const SubscriptionEventDays::Day& day : events.days) {
        if (day.first != previous || day.end < day.first || day.end > events.events.size())
            return std::nullopt;
        previous = day.end;
    }
    // Every event must belong to a day, so events without any days are refused as well.
    if (previous != events.events.size()) return std::nullopt;
    return events;
}

}  // namespace orv
