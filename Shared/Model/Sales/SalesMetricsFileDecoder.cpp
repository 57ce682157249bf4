#include "Model/Sales/SalesMetricsFileDecoder.h"

#include <simdjson.h>

#include <QJsonValue>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// Thrown inside the fast path for anything it leaves to the codec.
struct HandOver {};

namespace od = simdjson::ondemand;

// The texts of keys and categories repeat on every day: each distinct one becomes one QString that
// every occurrence shares, and each distinct metric or dimension key is looked up once.
class SalesTexts {
public:
    const QString& of(std::string_view text) {
        auto it = m_texts.find(text);
        if (it == m_texts.end())
            it = m_texts.emplace(text, QString::fromUtf8(text.data(), qsizetype(text.size()))).first;
        return it->second;
    }
    DailyMetric metric(std::string_view key) {
        auto it = m_metrics.find(key);
        if (it == m_metrics.end()) {
            const auto metric = DailyMetric::fromRawValue(of(key));
            if (!metric) throw HandOver{};
            it = m_metrics.emplace(key, *metric).first;
        }
        return it->second;
    }
    BreakdownDimension dimension(std::string_view key) {
        auto it = m_dimensions.find(key);
        if (it == m_dimensions.end()) {
            const auto dimension = BreakdownDimension::fromRawValue(of(key));
            if (!dimension) throw HandOver{};
            it = m_dimensions.emplace(key, *dimension).first;
        }
        return it->second;
    }

private:
    // The views point into the document or into the reader's unescaped texts, both of which outlive
    // this table.
    std::unordered_map<std::string_view, QString> m_texts;
    std::unordered_map<std::string_view, DailyMetric> m_metrics;
    std::unordered_map<std::string_view, BreakdownDimension> m_dimensions;
};

// Reads one document front to back with simdjson's on-demand parser: every value the codec would
// read is read and checked here too, whether it is kept or not, so a file's verdict never depends on
// what is kept. Keys are compared by their unescaped texts, as the codec's tree keys its members.
class SalesReader {
public:
    // With `events`, every day that lists its events is added to that table as it is read (the
    // days themselves then keep no event list).
    explicit SalesReader(od::parser& parser, SubscriptionEventDays* events = nullptr)
        : m_parser(parser), m_events(events) {}

    SalesMetricsFile file(od::document& document, const SalesMetricsFileDecoder::KeepSplits& keepSplits,
                          bool keepEvents) {
        od::object root;
        if (document.get_object().get(root) != simdjson::SUCCESS) throw HandOver{};
        SalesMetricsFile file;
        bool seenGeneratedAt = false;
        bool seenDays = false;
        for (auto member : root) {
            od::field field = fieldOf(member);
            const std::string_view key = keyOf(field);
            if (key == "generatedAt") {
                once(seenGeneratedAt);
                file.generatedAt = generatedAt(field);
            } else if (key == "days") {
                once(seenDays);
                for (auto entry : objectOf(field.value())) {
                    od::field dayField = fieldOf(entry);
                    const std::string_view date = keyOf(dayField);
                    const size_t size = file.days.size();
                    const auto slot = file.days.try_emplace(
                        file.days.end(), QString::fromUtf8(date.data(), qsizetype(date.size())));
                    if (file.days.size() == size) throw HandOver{};
                    day(dayField.value(), slot->first, slot->second, !keepSplits || keepSplits(slot->first),
                        keepEvents);
                }
            } else {
                // The codec passes over members it does not know; whatever they hold is left to it.
                throw HandOver{};
            }
        }
        requireWholeDocument(document, seenGeneratedAt, seenDays);
        return file;
    }

    // Whether the document's days equal `days`, read one day at a time and compared as it is read, so
    // the file's days are never all held. Stops at the first day that differs (a file that reads
    // differently anywhere reads to other days than `days` whatever follows); hands over a file it
    // would hand over when reading it whole, and one whose days are not in ascending order (where a
    // duplicate day could hide).
    bool sameDays(od::document& document, const SalesMetricsFile::Days& days) {
        od::object root;
        if (document.get_object().get(root) != simdjson::SUCCESS) throw HandOver{};
        bool seenGeneratedAt = false;
        bool seenDays = false;
        size_t matched = 0;
        QString previous;
        SalesReportDay read;
        for (auto member : root) {
            od::field field = fieldOf(member);
            const std::string_view key = keyOf(field);
            if (key == "generatedAt") {
                once(seenGeneratedAt);
                generatedAt(field);  // checked as the whole read checks it
            } else if (key == "days") {
                once(seenDays);
                for (auto entry : objectOf(field.value())) {
                    od::field dayField = fieldOf(entry);
                    const std::string_view text = keyOf(dayField);
                    QString date = QString::fromUtf8(text.data(), qsizetype(text.size()));
                    if (matched > 0 && !(previous < date)) throw HandOver{};
                    read = SalesReportDay();
                    day(dayField.value(), date, read, true, true);
                    const auto expected = days.find(date);
                    if (expected == days.end() || !(expected->second == read)) return false;
                    ++matched;
                    previous = std::move(date);
                }
            } else {
                throw HandOver{};
            }
        }
        requireWholeDocument(document, seenGeneratedAt, seenDays);
        return matched == days.size();
    }

private:
    QDateTime generatedAt(od::field& field) {
        const std::string_view value = text(field.value());
        return json::decodeDate(QJsonValue(QString::fromUtf8(value.data(), qsizetype(value.size()))),
                                json::DateForm::iso8601Lenient, QStringLiteral("generatedAt"));
    }

    // Both members seen and nothing after the object (the document's end is out of bounds).
    static void requireWholeDocument(od::document& document, bool seenGeneratedAt, bool seenDays) {
        if (!seenGeneratedAt || !seenDays || document.current_location().error() != simdjson::OUT_OF_BOUNDS)
            throw HandOver{};
    }

    static void once(bool& seen) {
        if (seen) throw HandOver{};
        seen = true;
    }

    static od::field fieldOf(simdjson::simdjson_result<od::field> member) {
        od::field field;
        if (std::move(member).get(field) != simdjson::SUCCESS) throw HandOver{};
        return field;
    }

    static od::object objectOf(od::value value) {
        od::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) throw HandOver{};
        return object;
    }

    static bool isNull(od::value& value) {
        bool null = false;
        if (value.is_null().get(null) != simdjson::SUCCESS) throw HandOver{};
        return null;
    }

    // A number as the codec reads it: finite, a zero always +0 (the codec's tree keeps an integral
    // value as an integer), and nothing that underflows, which it refuses or reads differently.
    static double number(od::value value) {
        const std::string_view token = value.raw_json_token();
        double result = 0;
        if (value.get_double().get(result) != simdjson::SUCCESS || !std::isfinite(result)) throw HandOver{};
        if (result == 0) {
            for (const char c : token) {
                if (c == 'e' || c == 'E') break;
                if (c >= '1' && c <= '9') throw HandOver{};
            }
            return 0.0;
        }
        if (std::fabs(result) < DBL_MIN) throw HandOver{};
        return result;
    }

    std::string_view keyOf(od::field& field) { return textOf(field.key()); }

    std::string_view text(od::value value) {
        od::raw_json_string raw;
        if (value.get_raw_json_string().get(raw) != simdjson::SUCCESS) throw HandOver{};
        return textOf(raw);
    }

    // The text of a string: in place when it holds no escape, else unescaped into a buffer of its own
    // (never longer than the escaped text), kept until the document is read.
    std::string_view textOf(od::raw_json_string raw) {
        const char* const begin = raw.raw();
        const char* end = begin;
        while (*end != '"' && *end != '\\') ++end;
        if (*end == '"') return {begin, size_t(end - begin)};
        while (*end != '"') end += *end == '\\' ? 2 : 1;
        auto& buffer = m_unescaped.emplace_back(
            std::make_unique<uint8_t[]>(size_t(end - begin) + simdjson::SIMDJSON_PADDING));
        uint8_t* destination = buffer.get();
        std::string_view text;
        if (m_parser.unescape(raw, destination).get(text) != simdjson::SUCCESS) throw HandOver{};
        return text;
    }

    void day(od::value value, const QString& date, SalesReportDay& day, bool keepSplits, bool keepEvents) {
        const std::uint32_t firstEvent = m_events ? std::uint32_t(m_events->events.size()) : 0;
        bool listed = false;
        bool seenMetrics = false;
        bool seenBreakdowns = false;
        bool seenEvents = false;
        for (auto member : objectOf(value)) {
            od::field field = fieldOf(member);
            const std::string_view key = keyOf(field);
            if (key == "metrics") {
                once(seenMetrics);
                for (auto entry : objectOf(field.value())) {
                    od::field metric = fieldOf(entry);
                    const DailyMetric which = m_texts.metric(keyOf(metric));
                    if (!day.metrics.try_emplace(which, number(metric.value())).second) throw HandOver{};
                }
            } else if (key == "breakdowns") {
                once(seenBreakdowns);
                breakdowns(field.value(), day, keepSplits);
            } else if (key == "subscriptionEvents") {
                once(seenEvents);
                od::value& events = field.value();
                if (isNull(events)) continue;
                od::array list;
                if (events.get_array().get(list) != simdjson::SUCCESS) throw HandOver{};
                if (keepEvents) {
                    QList<SubscriptionEventCount> counts;
                    for (auto item : list) counts.append(event(valueOf(item), true));
                    day.subscriptionEvents = std::move(counts);
                } else if (m_events) {
                    listed = true;
                    for (auto item : list) tableEvent(valueOf(item));
                } else {
                    for (auto item : list) event(valueOf(item), false);
                }
            } else {
                throw HandOver{};
            }
        }
        if (!seenMetrics || !seenBreakdowns) throw HandOver{};
        if (listed) {
            SubscriptionEventDays::Day entry = SubscriptionEventDays::figures(date, day);
            entry.first = firstEvent;
            entry.end = std::uint32_t(m_events->events.size());
            m_events->days.push_back(std::move(entry));
        }
    }

    static od::value valueOf(simdjson::simdjson_result<od::value> item) {
        od::value value;
        if (std::move(item).get(value) != simdjson::SUCCESS) throw HandOver{};
        return value;
    }

    void breakdowns(od::value value, SalesReportDay& day, bool keep) {
        // A day whose splits are not kept is checked with these lists alone, reused from day to day.
        m_seenMetrics.clear();
        for (auto member : objectOf(value)) {
            od::field field = fieldOf(member);
            const DailyMetric metric = m_texts.metric(keyOf(field));
            std::map<BreakdownDimension, SalesReportDay::Values>* entry = nullptr;
            if (keep) {
                const auto [slot, added] = day.breakdowns.try_emplace(metric);
                if (!added) throw HandOver{};
                entry = &slot->second;
            } else {
                if (std::find(m_seenMetrics.begin(), m_seenMetrics.end(), metric) != m_seenMetrics.end())
                    throw HandOver{};
                m_seenMetrics.push_back(metric);
            }
            int seenDimensions = 0;  // a bit per dimension
            for (auto split : objectOf(field.value())) {
                od::field dimensionField = fieldOf(split);
                const BreakdownDimension dimension = m_texts.dimension(keyOf(dimensionField));
                const int bit = 1 << int(BreakdownDimension::Value(dimension));
                if (seenDimensions & bit) throw HandOver{};
                seenDimensions |= bit;
                if (entry)
                    categories(dimensionField.value(), (*entry)[dimension]);
                else
                    checkCategories(dimensionField.value());
            }
        }
    }

    // The keys come in order (as the files are written), so each goes in at the end; a key already
    // there leaves the size as it was.
    void categories(od::value value, SalesReportDay::Values& values) {
        for (auto member : objectOf(value)) {
            od::field field = fieldOf(member);
            const size_t size = values.size();
            values.try_emplace(values.end(), m_texts.of(keyOf(field)), number(field.value()));
            if (values.size() == size) throw HandOver{};
        }
    }

    // Each category once. The files are written with their keys in order, which shows there is no
    // duplicate as they are read; keys in any other order are sorted to look.
    void checkCategories(od::value value) {
        m_categories.clear();
        bool ascending = true;
        for (auto member : objectOf(value)) {
            od::field field = fieldOf(member);
            const std::string_view key = keyOf(field);
            if (ascending && !m_categories.empty() && !(m_categories.back() < key)) ascending = false;
            m_categories.push_back(key);
            number(field.value());
        }
        if (ascending) return;
        std::sort(m_categories.begin(), m_categories.end());
        if (std::adjacent_find(m_categories.begin(), m_categories.end()) != m_categories.end())
            throw HandOver{};
    }

    struct EventTexts {
        std::string_view texts[4];  // event, offerType, subscription, territory
        bool hasOffer = false;
        double count = 0;
    };

    EventTexts eventTexts(od::value value) {
        EventTexts parsed;
        bool seen[5] = {};
        for (auto member : objectOf(value)) {
            od::field field = fieldOf(member);
            const std::string_view key = keyOf(field);
            int slot = 0;
            if (key == "event")
                slot = 0;
            else if (key == "offerType")
                slot = 1;
            else if (key == "subscription")
                slot = 2;
            else if (key == "territory")
                slot = 3;
            else if (key == "count")
                slot = 4;
            else
                throw HandOver{};
            once(seen[slot]);
            od::value& item = field.value();
            if (slot == 4) {
                parsed.count = number(item);
            } else if (slot == 1) {
                parsed.hasOffer = !isNull(item);
                if (parsed.hasOffer) parsed.texts[1] = text(item);
            } else {
                parsed.texts[slot] = text(item);
            }
        }
        if (!seen[0] || !seen[2] || !seen[3] || !seen[4]) throw HandOver{};
        return parsed;
    }

    SubscriptionEventCount event(od::value value, bool keep) {
        const EventTexts parsed = eventTexts(value);
        SubscriptionEventCount e;
        if (!keep) return e;
        e.event = m_texts.of(parsed.texts[0]);
        if (parsed.hasOffer) e.offerType = m_texts.of(parsed.texts[1]);
        e.subscription = m_texts.of(parsed.texts[2]);
        e.territory = m_texts.of(parsed.texts[3]);
        e.count = parsed.count;
        return e;
    }

    // One event into the table, its texts numbered in the order they first appear (as
    // SubscriptionEventDays::of numbers them).
    void tableEvent(od::value value) {
        const EventTexts parsed = eventTexts(value);
        const auto index = [&](std::string_view text) {
            auto it = m_eventTexts.find(text);
            if (it == m_eventTexts.end()) {
                it = m_eventTexts.emplace(text, std::uint32_t(m_events->texts.size())).first;
                m_events->texts.append(QString::fromUtf8(text.data(), qsizetype(text.size())));
            }
            return it->second;
        };
        SubscriptionEventDays::Event e;
        e.event = index(parsed.texts[0]);
        e.offerType = parsed.hasOffer ? index(parsed.texts[1]) : SubscriptionEventDays::noText;
        e.subscription = index(parsed.texts[2]);
        e.territory = index(parsed.texts[3]);
        e.count = parsed.count;
        m_events->events.push_back(e);
    }

    od::parser& m_parser;
    SubscriptionEventDays* m_events = nullptr;
    // The table's texts by their text in the document (views into the parser's buffers).
    std::unordered_map<std::string_view, std::uint32_t> m_eventTexts;
    SalesTexts m_texts;
    std::deque<std::unique_ptr<uint8_t[]>> m_unescaped;
    std::vector<DailyMetric> m_seenMetrics;
    std::vector<std::string_view> m_categories;
};

std::optional<SalesMetricsFile> decodeOnDemand(simdjson::padded_string_view json,
                                               const SalesMetricsFileDecoder::KeepSplits& keepSplits,
                                               SalesMetricsFileDecoder::Events events,
                                               SubscriptionEventDays* table = nullptr) {
    try {
        od::parser parser;
        od::document document;
        if (parser.iterate(json).get(document) != simdjson::SUCCESS) return std::nullopt;
        SalesReader reader(parser, table);
        return reader.file(document, keepSplits, events == SalesMetricsFileDecoder::Events::keep);
    } catch (const HandOver&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

std::optional<bool> sameDaysOnDemand(simdjson::padded_string_view json, const SalesMetricsFile::Days& days) {
    try {
        od::parser parser;
        od::document document;
        if (parser.iterate(json).get(document) != simdjson::SUCCESS) return std::nullopt;
        SalesReader reader(parser);
        return reader.sameDays(document, days);
    } catch (const HandOver&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
}

}  // namespace

namespace {

// `read` over `bytes` as the parser takes them: in place when they are followed by the parser's
// padding (a buffer read with spare room, as DecodedFileCache reads files); otherwise once copied
// into a padded buffer.
template <class Read>
auto padded(const QByteArray& bytes, const Read& read) {
    const size_t size = size_t(bytes.size());
    // (The buffer's own count of its free bytes after the text: capacity() counts those before it too.)
    const qsizetype spare = const_cast<QByteArray&>(bytes).data_ptr().freeSpaceAtEnd();
    if (spare >= qsizetype(simdjson::SIMDJSON_PADDING))
        return read(simdjson::padded_string_view(bytes.constData(), size, size + size_t(spare)));
    const simdjson::padded_string copy(bytes.constData(), size);
    return read(simdjson::padded_string_view(copy));
}

// The fast path over `bytes`.
std::optional<SalesMetricsFile> decodeBytes(const QByteArray& bytes,
                                            const SalesMetricsFileDecoder::KeepSplits& keepSplits,
                                            SalesMetricsFileDecoder::Events events,
                                            SubscriptionEventDays* table) {
    return padded(bytes, [&](simdjson::padded_string_view json) {
        return decodeOnDemand(json, keepSplits, events, table);
    });
}

}  // namespace

std::optional<SalesMetricsFile> SalesMetricsFileDecoder::decodeFast(const QByteArray& bytes,
                                                                    const KeepSplits& keepSplits,
                                                                    Events events) {
    return decodeBytes(bytes, keepSplits, events, nullptr);
}

std::optional<SubscriptionEventDays> SalesMetricsFileDecoder::decodeEventsFast(const QByteArray& bytes) {
    SubscriptionEventDays table;
    if (!decodeBytes(
            bytes, [](const QString&) { return false; }, Events::drop, &table))
        return std::nullopt;
    // Days are numbered in the file's order, which is day order in every file we write; a file in any
    // other order is left to the codec's reading, which numbers them in day order.
    if (!std::is_sorted(table.days.begin(), table.days.end(),
                        [](const auto& a, const auto& b) { return a.date < b.date; }))
        return std::nullopt;
    table.events.shrink_to_fit();
    return table;
}

SubscriptionEventDays SalesMetricsFileDecoder::decodeEvents(const QByteArray& bytes) {
    if (auto table = decodeEventsFast(bytes)) return std::move(*table);
    return SubscriptionEventDays::of(json::decodeDocument<SalesMetricsFile>(bytes).days);
}

std::optional<bool> SalesMetricsFileDecoder::sameDaysFast(const QByteArray& bytes,
                                                          const SalesMetricsFile::Days& days) {
    return padded(bytes, [&](simdjson::padded_string_view json) { return sameDaysOnDemand(json, days); });
}

bool SalesMetricsFileDecoder::sameDays(const QByteArray& bytes, const SalesMetricsFile::Days& days) {
    if (const auto same = sameDaysFast(bytes, days)) return *same;
    try {
        return json::decodeDocument<SalesMetricsFile>(bytes).days == days;
    } catch (const json::DecodingError&) {
        return false;
    }
}

SalesMetricsFile SalesMetricsFileDecoder::decodeFigures(const QByteArray& bytes) {
    return decode(
        bytes, [](const QString&) { return false; }, Events::drop);
}

SalesMetricsFile SalesMetricsFileDecoder::decode(const QByteArray& bytes, const KeepSplits& keepSplits,
                                                 Events events) {
    if (auto file = decodeFast(bytes, keepSplits, events)) return std::move(*file);
    SalesMetricsFile file = json::decodeDocument<SalesMetricsFile>(bytes);
    for (auto& [date, day] : file.days) {
        if (keepSplits && !keepSplits(date)) day.breakdowns.clear();
        if (events == Events::drop) day.subscriptionEvents.reset();
    }
    return file;
}

}  // namespace orv
