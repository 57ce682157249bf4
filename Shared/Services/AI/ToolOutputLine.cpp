#include "Services/AI/ToolOutputLine.h"

#include <simdjson.h>

#include <QJsonDocument>
#include <QJsonValue>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orv {

namespace {

// Longer lines go to Qt, so one huge line does not leave simdjson's buffers that large.
constexpr qsizetype kFastLineMaxBytes = 256 * 1024;
// Deeper lines go to Qt, whose nesting limit is the one that counts.
constexpr size_t kFastMaxDepth = 64;
// Lines read together in one pass of simdjson: what a read of a pipe brings, about. A longer line is
// read alone, so the parser's buffers stay about this size (a tool's lines are short but for the
// rare whole message).
constexpr size_t kPassMaxBytes = 64 * 1024;
constexpr qsizetype kPassLineMaxBytes = 16 * 1024;
// A pass that keeps finding lines it cannot read as objects of their own starts again after each:
// past this many times the rest is read line by line, so that costs no more than reading alone.
constexpr int kPassRestartsMax = 4;

bool isJsonSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QLatin1StringView latin1(std::string_view text) {
    return QLatin1StringView(text.data(), qsizetype(text.size()));
}

// Keys and values compared are a few bytes long: a word at a time, the last one overlapping, costs
// less than a call to memcmp or a loop a byte.
template <typename Word>
Word load(const char* from) {
    Word word;
    std::memcpy(&word, from, sizeof word);
    return word;
}

bool same(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size()) return false;
    const char* x = a.data();
    const char* y = b.data();
    if (size >= 8) {
        for (size_t i = 0; i + 8 < size; i += 8)
            if (load<uint64_t>(x + i) != load<uint64_t>(y + i)) return false;
        return load<uint64_t>(x + size - 8) == load<uint64_t>(y + size - 8);
    }
    if (size >= 4)
        return load<uint32_t>(x) == load<uint32_t>(y) &&
               load<uint32_t>(x + size - 4) == load<uint32_t>(y + size - 4);
    for (size_t i = 0; i < size; ++i)
        if (x[i] != y[i]) return false;
    return true;
}

bool isAscii(std::string_view text) {
    const char* data = text.data();
    const size_t size = text.size();
    uint64_t high = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) high |= load<uint64_t>(data + i);
    for (; i < size; ++i) high |= static_cast<unsigned char>(data[i]);
    return (high & 0x8080808080808080u) == 0;
}

}  // namespace

struct ToolOutputLine::Fast {
    simdjson::dom::parser parser;
    // The line, padded for simdjson; `size` bytes of it are the line.
    std::vector<char> buffer;
    simdjson::dom::element root;
    // The line the accessors answer for, in `buffer` or `pass`.
    const char* line = nullptr;
    size_t size = 0;
    // The lines of one pass, each followed by "\n", padded; and where each begins (one more: the end).
    std::vector<char> pass;
    std::vector<size_t> starts;
    // False when the parser's first buffers could not be had: every line then goes to Qt.
    bool ready = parser.allocate(4096, kFastMaxDepth) == simdjson::SUCCESS;

    // A line's handler asks for several paths that begin alike ({"event", "type"}, then {"event",
    // "delta", "text"}), so the values the last path went through are kept: the next path goes on
    // from where it begins to differ. The objects are a few fields each: looking through one again
    // costs less than keeping lists of them.
    struct Step {
        std::string_view key;
        simdjson::dom::element value;
    };
    std::array<Step, 4> steps;
    size_t stepCount = 0;  // of `steps` that hold for this line

    void forget() { stepCount = 0; }

    // The last field `key` of `value` when it is an object, into `found`. The values go by reference:
    // an optional returned a field at a time costs more than the look-up.
    static bool field(simdjson::dom::element value, std::string_view key, simdjson::dom::element& found) {
        simdjson::dom::object object;
        if (value.get_object().get(object) != simdjson::SUCCESS) return false;
        bool any = false;
        for (auto field = object.begin(), end = object.end(); field != end; ++field)
            if (same(field.key(), key)) {
                found = field.value();
                any = true;
            }
        return any;
    }

    // The value at `path`, the last of a repeated key, into `current`.
    bool at(Path path, simdjson::dom::element& current) {
        current = root;
        size_t depth = 0;
        const std::string_view* key = path.begin();
        for (; key != path.end() && depth < stepCount && same(steps[depth].key, *key); ++key, ++depth)
            current = steps[depth].value;
        stepCount = depth;
        for (; key != path.end(); ++key, ++depth) {
            if (!field(current, *key, current)) return false;
            if (depth < steps.size()) {
                steps[depth] = {*key, current};
                stepCount = depth + 1;
            }
        }
        return true;
    }

    bool string(Path path, std::string_view& text) {
        simdjson::dom::element value;
        return at(path, value) && value.get_string().get(text) == simdjson::SUCCESS;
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
        m_fast->line = buffer.data();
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

void ToolOutputLine::readLines(std::span<const QByteArrayView> lines, void* context,
                               bool (*onLine)(void* context, qsizetype index, bool isObject)) {
    if (!m_fast) m_fast = std::make_unique<Fast>();
    Fast& fast = *m_fast;
    const auto alone = [&](size_t index) { return onLine(context, qsizetype(index), read(lines[index])); };
    size_t next = 0;
    while (next < lines.size()) {
        if (!fast.ready || lines[next].size() > kPassLineMaxBytes) {
            if (!alone(next)) return;
            ++next;
            continue;
        }
        // The lines [first, end) of one pass, as one text.
        const size_t first = next;
        size_t end = first, size = 0;
        fast.starts.clear();
        while (end < lines.size() && lines[end].size() <= kPassLineMaxBytes &&
               size + size_t(lines[end].size()) + 1 <= kPassMaxBytes) {
            fast.starts.push_back(size);
            size += size_t(lines[end].size()) + 1;
            ++end;
        }
        fast.starts.push_back(size);
        std::vector<char>& pass = fast.pass;
        if (pass.size() < size + simdjson::SIMDJSON_PADDING) pass.resize(size + simdjson::SIMDJSON_PADDING);
        for (size_t i = first; i < end; ++i) {
            char* to = pass.data() + fast.starts[i - first];
            if (!lines[i].isEmpty()) std::memcpy(to, lines[i].data(), size_t(lines[i].size()));
            to[lines[i].size()] = '\n';
        }
        std::memset(pass.data() + size, 0, simdjson::SIMDJSON_PADDING);

        // simdjson reads the documents of the text in turn. Each line must be one object document
        // of its own (or blank): a line that is not is read alone, and the pass starts again after it.
        int restarts = 0;
        while (next < end) {
            const size_t from = fast.starts[next - first];
            // The whole text is one batch: simdjson then starts no thread of its own.
            simdjson::dom::document_stream stream;
            if (restarts++ > kPassRestartsMax ||
                fast.parser.parse_many(pass.data() + from, size - from, size - from).get(stream) !=
                    simdjson::SUCCESS) {
                for (; next < end; ++next)
                    if (!alone(next)) return;
                break;
            }
            auto document = stream.begin();
            for (; next < end; ++next) {
                size_t begin = fast.starts[next - first], stop = fast.starts[next - first + 1] - 1;
                while (begin < stop && isJsonSpace(pass[begin])) ++begin;
                while (stop > begin && isJsonSpace(pass[stop - 1])) --stop;
                m_fastRead = false;
                m_object = {};
                fast.forget();
                if (begin == stop) {
                    if (!onLine(context, qsizetype(next), false)) return;
                    continue;
                }
                simdjson::dom::element root;
                if (!(document != stream.end()) || (*document).get(root) != simdjson::SUCCESS ||
                    !root.is_object() || from + document.current_index() != begin ||
                    document.source().size() != stop - begin) {
                    // Reading it alone takes the parser from the pass.
                    if (!alone(next)) return;
                    ++next;
                    break;
                }
                fast.root = root;
                fast.line = pass.data() + begin;
                fast.size = stop - begin;
                m_fastRead = true;
                if (!onLine(context, qsizetype(next), true)) return;
                ++document;
            }
        }
    }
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
        std::string_view found;
        return m_fast->string(path, found) && same(found, text);
    }
    const QJsonValue value = valueAt(m_object, path);
    return value.isString() && value.toString() == latin1(text);
}

int ToolOutputLine::oneOf(Path path, std::initializer_list<std::string_view> texts) const {
    int index = 0;
    if (m_fastRead) {
        std::string_view found;
        if (!m_fast->string(path, found)) return -1;
        for (const std::string_view text : texts) {
            if (same(found, text)) return index;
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
        std::string_view text;
        if (!m_fast->string(path, text)) return std::nullopt;
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    const QJsonValue value = valueAt(m_object, path);
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

bool ToolOutputLine::appendString(Path path, QString& text) const {
    if (m_fastRead) {
        std::string_view found;
        if (!m_fast->string(path, found)) return false;
        // Most of an answer is ASCII, which is Latin-1: appended without a string in between.
        if (isAscii(found))
            text += latin1(found);
        else
            text += QString::fromUtf8(found.data(), qsizetype(found.size()));
        return true;
    }
    const QJsonValue value = valueAt(m_object, path);
    if (!value.isString()) return false;
    text += value.toString();
    return true;
}

bool ToolOutputLine::isObject(Path path) const {
    if (m_fastRead) {
        simdjson::dom::element value;
        return m_fast->at(path, value) && value.is_object();
    }
    return valueAt(m_object, path).isObject();
}

QJsonObject ToolOutputLine::object() const {
    if (m_fastRead)
        return QJsonDocument::fromJson(QByteArray::fromRawData(m_fast->line, qsizetype(m_fast->size)))
            .object();
    return m_object;
}

}  // namespace orv
