#include "Services/AI/ToolOutputLine.h"

#include <simdjson.h>

#include <QJsonDocument>
#include <QJsonValue>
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

}  // namespace

struct ToolOutputLine::Fast {
    simdjson::dom::parser parser;
    std::vector<char> buffer;
    simdjson::dom::element root;
    // False when the parser's first buffers could not be had: every line then goes to Qt.
    bool ready = parser.allocate(4096, kFastMaxDepth) == simdjson::SUCCESS;

    // The value at `path`, the last of a repeated key.
    std::optional<simdjson::dom::element> at(Path path) const {
        simdjson::dom::element current = root;
        for (const std::string_view key : path) {
            simdjson::dom::object object;
            if (current.get_object().get(object) != simdjson::SUCCESS) return std::nullopt;
            bool found = false;
            for (const simdjson::dom::key_value_pair field : object)
                if (field.key == key) {
                    current = field.value;
                    found = true;
                }
            if (!found) return std::nullopt;
        }
        return current;
    }

    std::optional<std::string_view> string(Path path) const {
        const std::optional<simdjson::dom::element> value = at(path);
        std::string_view text;
        if (!value || value->get_string().get(text) != simdjson::SUCCESS) return std::nullopt;
        return text;
    }
};

ToolOutputLine::ToolOutputLine() = default;

ToolOutputLine::ToolOutputLine(QJsonObject object) : m_object(std::move(object)) {}

ToolOutputLine::~ToolOutputLine() = default;

bool ToolOutputLine::read(const QByteArray& line) {
    m_fastRead = false;
    m_line = line;
    m_object = {};
    if (!m_fast) m_fast = std::make_unique<Fast>();
    if (m_fast->ready && line.size() <= kFastLineMaxBytes) {
        const size_t size = size_t(line.size());
        std::vector<char>& buffer = m_fast->buffer;
        if (buffer.size() < size + simdjson::SIMDJSON_PADDING)
            buffer.resize(size + simdjson::SIMDJSON_PADDING);
        std::memcpy(buffer.data(), line.constData(), size);
        std::memset(buffer.data() + size, 0, simdjson::SIMDJSON_PADDING);
        if (m_fast->parser.parse(buffer.data(), size, false).get(m_fast->root) == simdjson::SUCCESS) {
            // What simdjson reads, Qt reads alike; only an object is a line.
            m_fastRead = m_fast->root.is_object();
            return m_fastRead;
        }
    }
    const QJsonDocument document = QJsonDocument::fromJson(line);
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
    if (m_fastRead) return m_fast->string(path) == text;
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
    if (m_fastRead) return QJsonDocument::fromJson(m_line).object();
    return m_object;
}

}  // namespace orv
