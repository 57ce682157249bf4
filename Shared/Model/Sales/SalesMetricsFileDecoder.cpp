#include "Model/Sales/SalesMetricsFileDecoder.h"

#include <simdjson.h>

#include <QJsonValue>
#include <string_view>
#include <unordered_map>

#include "platform/JsonCoding.h"

namespace orv {

namespace {

// Thrown inside the fast path for anything it leaves to the codec.
struct HandOver {};

using Element = simdjson::dom::element;
using JsonObject = simdjson::dom::object;

// The texts of keys and categories repeat on every day: each distinct one becomes one QString that
// every occurrence shares.
class Texts {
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

private:
    // The views point into the parser's buffer, which outlives this table.
    std::unordered_map<std::string_view, QString> m_texts;
    std::unordered_map<std::string_view, DailyMetric> m_metrics;
};

JsonObject object(Element element) {
    JsonObject value;
    if (element.get_object().get(value) != simdjson::SUCCESS) throw HandOver{};
    return value;
}

double number(Element element) {
    double value = 0;
    if (!element.is_number() || element.get_double().get(value) != simdjson::SUCCESS || !std::isfinite(value))
        throw HandOver{};
    return value;
}

std::string_view text(Element element) {
    std::string_view value;
    if (element.get_string().get(value) != simdjson::SUCCESS) throw HandOver{};
    return value;
}

// The members of an object by key, each key at most once (the codec's tree keeps one of duplicates).
template <typename Visit>
void members(JsonObject object, const Visit& visit) {
    for (auto field : object) visit(field.key, field.value);
}

// The value of `key`, once; nothing when absent or null.
std::optional<Element> member(JsonObject object, std::string_view key) {
    std::optional<Element> found;
    for (auto field : object) {
        if (field.key != key) continue;
        if (found) throw HandOver{};
        found = field.value;
    }
    if (found && found->is_null()) return std::nullopt;
    return found;
}

Element required(JsonObject object, std::string_view key) {
    const auto value = member(object, key);
    if (!value) throw HandOver{};
    return *value;
}

SalesReportDay::Values values(Element element, Texts& texts) {
    SalesReportDay::Values result;
    members(object(element), [&](std::string_view key, Element value) {
        if (!result.try_emplace(texts.of(key), number(value)).second) throw HandOver{};
    });
    return result;
}

SubscriptionEventCount event(Element element, Texts& texts) {
    const JsonObject o = object(element);
    SubscriptionEventCount e;
    e.event = texts.of(text(required(o, "event")));
    if (const auto offer = member(o, "offerType")) e.offerType = texts.of(text(*offer));
    e.subscription = texts.of(text(required(o, "subscription")));
    e.territory = texts.of(text(required(o, "territory")));
    e.count = number(required(o, "count"));
    return e;
}

SalesReportDay day(Element element, Texts& texts, bool keepSplits, bool keepEvents) {
    const JsonObject o = object(element);
    SalesReportDay day;
    members(object(required(o, "metrics")), [&](std::string_view key, Element value) {
        if (!day.metrics.try_emplace(texts.metric(key), number(value)).second) throw HandOver{};
    });
    members(object(required(o, "breakdowns")), [&](std::string_view key, Element dimensions) {
        if (!day.breakdowns.try_emplace(texts.metric(key)).second) throw HandOver{};
        auto& entry = day.breakdowns[texts.metric(key)];
        members(object(dimensions), [&](std::string_view dimensionKey, Element categories) {
            const auto dimension = BreakdownDimension::fromRawValue(texts.of(dimensionKey));
            if (!dimension || !entry.try_emplace(*dimension, values(categories, texts)).second)
                throw HandOver{};
        });
        if (!keepSplits) entry.clear();
    });
    if (!keepSplits) day.breakdowns.clear();
    if (const auto events = member(o, "subscriptionEvents")) {
        simdjson::dom::array list;
        if (events->get_array().get(list) != simdjson::SUCCESS) throw HandOver{};
        QList<SubscriptionEventCount> counts;
        if (keepEvents) {
            counts.reserve(qsizetype(list.size()));
            for (Element item : list) counts.append(event(item, texts));
            day.subscriptionEvents = std::move(counts);
        } else {
            for (Element item : list) event(item, texts);
        }
    }
    return day;
}

}  // namespace

std::optional<SalesMetricsFile> SalesMetricsFileDecoder::decodeFast(const QByteArray& bytes,
                                                                    const KeepSplits& keepSplits,
                                                                    Events events) {
    try {
        simdjson::dom::parser parser;
        Element root;
        if (parser.parse(bytes.constData(), size_t(bytes.size())).get(root) != simdjson::SUCCESS)
            return std::nullopt;
        const JsonObject o = object(root);
        SalesMetricsFile file;
        const QString generatedAt = QString::fromUtf8(text(required(o, "generatedAt")));
        file.generatedAt = json::decodeDate(QJsonValue(generatedAt), json::DateForm::iso8601Lenient,
                                            QStringLiteral("generatedAt"));
        Texts texts;
        members(object(required(o, "days")), [&](std::string_view key, Element value) {
            const QString& date = texts.of(key);
            if (!file.days
                     .try_emplace(date,
                                  day(value, texts, !keepSplits || keepSplits(date), events == Events::keep))
                     .second)
                throw HandOver{};
        });
        return file;
    } catch (const HandOver&) {
        return std::nullopt;
    } catch (const json::DecodingError&) {
        return std::nullopt;
    }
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
