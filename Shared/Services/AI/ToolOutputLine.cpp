#include "Services/AI/ToolOutputLine.h"

#include <simdjson.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace orv {

namespace {

// Longer lines go to Qt, so one huge line does not leave simdjson's buffers that large.
constexpr qsizetype kFastLineMaxBytes = 256 * 1024;
// Deeper lines go to Qt, whose nesting limit is the one that counts.
constexpr size_t kFastMaxDepth = 64;

QLatin1StringView latin1(std::string_view text) {
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

// Keys and values compared are a few bytes long: a loop here costs less than a call to memcmp.
bool same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

}  // namespace

struct ToolOutputLine::Fast {
    simdjson::dom::parser parser;
    // The line, padded for simdjson; `size` bytes of it are the line.
    std::vector<char> buffer;
    size_t size = 0;
    simdjson::dom::element root;
    // False when the parser's first buffers could not be had: every line then goes to Qt.
    bool ready = parser.allocate(4096, kFastMaxDepth) == simdjson::SUCCESS;

    // The values the last path went through, so that the next path of a line that begins alike
    // ({"event", "delta", "text"} after {"event", "type"}) goes on from there instead of looking
    // through each object from the top again. `stepCount` of them hold for the line read.
    struct Step {
        char key[24];
        size_t keySize;
        simdjson::dom::element value;
        std::string_view name() const { return {key, keySize}; }
    };
    std::array<Step, 4> steps;
    size_t stepCount = 0;

    // The value at `path`, the last of a repeated key.
    std::optional<simdjson::dom::element> at(Path path) {
        simdjson::dom::element current = root;
        size_t depth = 0;
        const std::string_view* key = path.begin();
        for (; key != path.end() && depth < stepCount && same(steps[depth].name(), *key); ++key, ++depth)
            current = steps[depth].value;
        for (; key != path.end(); ++key, ++depth) {
            // What is known stops at the first step that differs.
            stepCount = std::min(stepCount, depth);
            simdjson::dom::object object;
            if (current.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
            bool found = false;
            for (auto field = object.begin(), end = object.end(); field != end; ++field)
                if (same(field.key(), *key)) {
                    current = field.value();
                    found = true;
                }
            if (!found) return std::nullopt;
            if (depth < steps.size() && key->size() <= sizeof steps[depth].key) {
                Step& step = steps[depth];
                std::copy(key->begin(), key->end(), step.key);
                step.keySize = key->size();
                step.value = current;
                stepCount = depth + 1;
            }
        }
        return current;
    }

    std::optional<std::string_view> string(Path path) {
        const std::optional<simdjson::dom::element> value = at(path);
        std::string_view text;
        if (!value || value->get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
        return text;
    }
};

ToolOutputLine::ToolOutputLine() = default;

ToolOutputLine::ToolOutputLine(QJsonObject object) : m_object(std::move(object)) {}

ToolOutputLine::~ToolOutputLine() = default;

bool ToolOutputLine::read(QByteArrayView line) {
    m_fastRead = false;
    m_object = {};
    if (!m_fast) m_fast = std::make_unique<Fast>();
    m_fast->stepCount = 0;
    if (m_fast->ready && line.size() <= kFastLineMaxBytes) {
        const size_t size = size_t(line.size());
        std::vector<char>& buffer = m_fast->buffer;
        if (buffer.size() < size + simdjson::SIMDJSON_PADDING)
            buffer.resize(size + simdjson::SIMDJSON_PADDING);
        if (size > 0) std::memcpy(buffer.data(), line.data(), size);
        std::memset(buffer.data() + size, 0, simdjson::SIMDJSON_PADDING);
        m_fast->size = size;
        if (m_fast->parser.parse(buffer.data(), size, false).get(m_fast->root) == simdjson::SUCCESS) {
            // What simdjson reads, Qt reads alike; only an object is a line.
            m_fastRead = m_fast->root.is_object();
            return m_fastRead;
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(line.data(), line.size()));
    if (!document.isObject()) return false;
    m_object = document.object();
    return true;
}

namespace {

QJsonValue valueAt(const QJsonObject& object, ToolOutputLine::Path path) {
    QJsonValue current = object;
    for (const std::string_view key : path) {
        if (!current.isObject()) return QJsonValue(QJsonValue::Undefined);
        current = current.toObject().value(latin1(key));
    }
    return current;
}

}  // namespace

bool ToolOutputLine::is(Path path, std::string_view text) const {
    if (m_fastRead) {
        const std::optional<std::string_view> found = m_fast->string(path);
        return found && same(*found, text);
    }
    const QJsonValue value = valueAt(m_object, path);
    return value.isString() && value.toString() == latin1(text);
}

std::optional<QString> ToolOutputLine::string(Path path) const {
    if (m_fastRead) {
        const std::optional<std::string_view> text = m_fast->string(path);
        if (!text) return std::nullopt;
        return QString::fromUtf8(text->data(), qsizetype(text->size()));
    }
    const QJsonValue value = valueAt(m_object, path);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

bool ToolOutputLine::isObject(Path path) const {
    if (m_fastRead) {
        const std::optional<simdjson::dom::element> value = m_fast->at(path);
        return value && value->is_object();
    }
    return valueAt(m_object, path).isObject();
}

QJsonObject ToolOutputLine::object() const {
    if (m_fastRead)
        return QJsonDocument::fromJson(
                   QByteArray::fromRawData(m_fast->buffer.data(), qsizetype(m_fast->size)))
            .object();
    return m_object;
}

}  // namespace orv
