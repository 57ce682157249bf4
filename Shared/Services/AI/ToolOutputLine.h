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
// The lines of one read of a tool's output go to readLines() together: simdjson then reads them in
// one pass, which costs a fraction of a pass a line, and a line that pass does not read as one
// object of its own (a line that is not JSON, or is split or joined with another) is read alone,
// as read() reads it. Either way each line is taken or refused, and found in, as read() would.
//
// Not thread-safe (one reader); the values read stay valid until the next read() or line. The line
// read need not outlive read(): what the accessors need is kept.
#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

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
    // Reads `lines` in order, each as read() would, and calls onLine(index, isObject) after each:
    // meanwhile the accessors answer for that line. onLine answers whether to go on. Not to be
    // called again from within onLine (a second reader may be).
    template <typename OnLine>
    void readLines(std::span<const QByteArrayView> lines, OnLine&& onLine) {
        readLines(lines, &onLine, [](void* context, qsizetype index, bool isObject) {
            return (*static_cast<std::remove_reference_t<OnLine>*>(context))(index, isObject);
        });
    }

    // Whether the value at `path` is a string equal to `text` (ASCII).
    bool is(Path path, std::string_view text) const;
    // The index of the first of `texts` (ASCII) the string at `path` equals; -1 when none does, or
    // the value is missing or not a string. One look-up where a handler tells a line's kinds apart.
    int oneOf(Path path, std::initializer_list<std::string_view> texts) const;
    // The string at `path`; nothing when it is missing or not a string.
    std::optional<QString> string(Path path) const;
    // The same appended to `text`, without a string of its own (where a tool's answer is gathered);
    // false, with `text` as it was, when it is missing or not a string.
    bool appendString(Path path, QString& text) const;
    bool isObject(Path path) const;
    // The whole object as QJsonDocument reads it, for the rare lines that need more than the above.
    QJsonObject object() const;

private:
    void readLines(std::span<const QByteArrayView> lines, void* context,
                   bool (*onLine)(void* context, qsizetype index, bool isObject));

    struct Fast;
    std::unique_ptr<Fast> m_fast;
    bool m_fastRead = false;
    QJsonObject m_object;
};

}  // namespace orv
