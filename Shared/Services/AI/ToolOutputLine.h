#pragma once
// One JSON object line of an AI tool's output, read for the few fields its event needs. The tools
// stream thousands of such lines a turn, so read() parses with simdjson into buffers kept from line
// to line and the accessors look fields up in place; a line simdjson declines (a lone surrogate
// escape, a number out of its range, deep nesting, a very long line) is read with QJsonDocument
// instead, whose reading is the reference: every accessor answers as the QJsonObject of the line
// would (a repeated key counts with its last value, escaped keys match their text).
//
// A path names object keys from the top: {"event", "delta", "text"}. A step through anything but an
// object finds nothing, as QJsonValue::toObject() would give an empty object.
//
// Not thread-safe (one reader); the values read stay valid until the next read(). The line read need
// not outlive read(): what the accessors need is kept.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

namespace orv {

class ToolOutputLine {
public:
    using Path = std::initializer_list<std::string_view>;

    ToolOutputLine();
    // A line already read by Qt.
    explicit ToolOutputLine(QJsonObject object);
    ~ToolOutputLine();
    ToolOutputLine(const ToolOutputLine&) = delete;
    ToolOutputLine& operator=(const ToolOutputLine&) = delete;

    // Reads one line (without "\n"); false when it is not a JSON object (then nothing is found).
    bool read(QByteArrayView line);

    // Whether the value at `path` is a string equal to `text` (ASCII).
    bool is(Path path, std::string_view text) const;
    // The index of the first of `texts` (ASCII) the string at `path` equals; -1 when none does, or
    // the value is missing or not a string. One look-up where a handler tells a line's kinds apart.
    int oneOf(Path path, std::initializer_list<std::string_view> texts) const;
    // The string at `path`; nothing when it is missing or not a string.
    std::optional<QString> string(Path path) const;
    bool isObject(Path path) const;
    // The whole object as QJsonDocument reads it, for the rare lines that need more than the above.
    QJsonObject object() const;

private:
    struct Fast;
    std::unique_ptr<Fast> m_fast;
    bool m_fastRead = false;
    QJsonObject m_object;
};

}  // namespace orv
