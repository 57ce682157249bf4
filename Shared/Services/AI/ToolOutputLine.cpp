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

// Keys and values compared are a few bytes long and most that differ differ at either end: a loop
// here costs less than a call to memcmp.
bool same(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size()) return false;
    if (size == 0) return true;
    if (a[0] != b[0] || a[size - 1] != b[size - 1]) return false;
    for (size_t i = 1; i + 1 < size; ++i)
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

    // Looking up a path walks simdjson's tape through each object on the way, and a line's handler
    // asks for several paths that begin alike ({"event", "type"}, then {"event", "delta", "text"}).
    // So each object's fields are listed once per line, and the values the last path went through
    // are kept: the next path goes on from where it begins to differ.
    struct Field {
        std::string_view key;
        simdjson::dom::element value;
    };
    struct Fields {
        size_t begin = 0;
        size_t end = 0;
        bool listed = false;
    };
    struct Step {
        std::string_view key;
        simdjson::dom::element value;
        Fields fields;
    };
    std::vector<Field> fields;  // of the objects listed on this line
    Fields rootFields;
    std::array<Step, 4> steps;
    size_t stepCount = 0;  // of `steps` that hold for this line

    void forget() {
        fields.clear();
        rootFields = {};
        stepCount = 0;
    }

    // The last field `key` of `value` when it is an object, its fields listed in `known` first.
    const Field* field(simdjson::dom::element value, Fields& known, std::string_view key) {
        if (!known.listed) {
            simdjson::dom::object object;
            if (value.get_object().get(object) != simdjson::SUCCESS) return nullptr;
            known.begin = fields.size();
            for (auto field = object.begin(), end = object.end(); field != end; ++field)
                fields.push_back({field.key(), field.value()});
            known.end = fields.size();
            known.listed = true;
        }
        for (size_t i = known.end; i > known.begin; --i)
            if (same(fields[i - 1].key, key)) return &fields[i - 1];
        return nullptr;
    }

    // The same deeper than the steps kept, walking the object.
    static std::optional<simdjson::dom::element> walk(simdjson::dom::element value, std::string_view key) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
        std::optional<simdjson::dom::element> found;
        for (auto field = object.begin(), end = object.end(); field != end; ++field)
            if (same(field.key(), key)) found = field.value();
        return found;
    }

    // The value at `path`, the last of a repeated key.
    std::optional<simdjson::dom::element> at(Path path) {
        simdjson::dom::element current = root;
        Fields* known = &rootFields;
        size_t depth = 0;
        const std::string_view* key = path.begin();
        for (; key != path.end() && depth < stepCount && same(steps[depth].key, *key); ++key, ++depth) {
            current = steps[depth].value;
            known = &steps[depth].fields;
        }
        for (; key != path.end(); ++key, ++depth) {
            // What is kept stops where this path differs.
            stepCount = std::min(stepCount, depth);
            if (depth >= steps.size()) {
                const std::optional<simdjson::dom::element> found = walk(current, *key);
                if (!found) return std::nullopt;
                current = *found;
                continue;
            }
            const Field* found = field(current, *known, *key);
            if (!found) return std::nullopt;
            current = found->value;
            steps[depth] = {found->key, found->value, {}};
            stepCount = depth + 1;
            known = &steps[depth].fields;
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
    m_fast->forget();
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

int ToolOutputLine::oneOf(Path path, std::initializer_list<std::string_view> texts) const {
    int index = 0;
    if (m_fastRead) {
        const std::optional<std::string_view> found = m_fast->string(path);
        if (!found) return -1;
        for (const std::string_view text : texts) {
            if (same(*found, text)) return index;
            ++index;
        }
        return -1;
    }
    const QJsonValue value = valueAt(m_object, path);
    if (!value.isString()) return -1;
    const QString found = value.toString();
    for (const std::string_view text : texts) {
        if (found == latin1(text)) return index;
        ++index;
    }
    return -1;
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
