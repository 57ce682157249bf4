#pragma once
// Splits a byte stream into lines ended by "\n", holding at most `maxLineBytes` of an unfinished
// line, so a peer that never sends a newline cannot make us buffer without limit. Used by the socket
// protocol between the programs, by the MCP server's standard input and by the AI tools' output. Not
// thread-safe: one reader.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <cstring>
#include <utility>

namespace orv {

class LineBuffer {
public:
    explicit LineBuffer(qsizetype maxLineBytes) : m_max(maxLineBytes) {}

    // Adds bytes; answers the lines they completed (without "\n"; a "\r" before it is kept).
    // A line longer than the limit is not returned: overflowed() turns true and stays true; the
    // caller then drops the connection (or, with skipOverflow, the reader skips to the next line).
    QList<QByteArray> append(const QByteArray& bytes);

    // The same framing without a copy per line, for streams of many short lines: hands each line the
    // bytes complete to `onLine(QByteArrayView)`, in order. A line wholly within `bytes` is a view
    // into them (valid during the call); only a line begun in an earlier call comes from the bytes
    // held. `onLine` answers whether to go on: false ends this call, and the rest of `bytes` is not
    // read (for a reader that is done with the stream). Not to be called again from within `onLine`.
    template <typename OnLine>
    void append(QByteArrayView bytes, OnLine&& onLine);

    bool overflowed() const { return m_overflowed; }
    // With skipping on, an overlong line is thrown away up to its "\n" and counted in skippedLines()
    // instead of making the buffer unusable.
    void setSkipOverflow(bool skip) { m_skip = skip; }
    int takeSkippedLines() {
        const int n = m_skippedLines;
        m_skippedLines = 0;
        return n;
    }
    // What is held of an unfinished line.
    qsizetype pendingBytes() const { return m_pending.size(); }

private:
    qsizetype m_max;
    QByteArray m_pending;
    bool m_overflowed = false;
    bool m_skip = false;
    bool m_discarding = false;
    int m_skippedLines = 0;
};

template <typename OnLine>
void LineBuffer::append(QByteArrayView bytes, OnLine&& onLine) {
    if (m_overflowed && !m_skip) return;
    const char* const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    while (start < size) {
        const void* found = std::memchr(data + start, '\n', size_t(size - start));
        const qsizetype end = found ? static_cast<const char*>(found) - data : size;
        const qsizetype chunk = end - start;
        if (!m_discarding) {
            if (m_pending.size() + chunk > m_max) {
                m_pending.clear();
                m_overflowed = true;
                if (!m_skip) return;
                m_discarding = true;
            } else if (!found || !m_pending.isEmpty()) {
                m_pending.append(data + start, chunk);
            }
        }
        if (!found) break;
        start = end + 1;
        if (m_discarding) {
            m_discarding = false;
            ++m_skippedLines;
        } else if (m_pending.isEmpty()) {
            if (!onLine(QByteArrayView(data + end - chunk, chunk))) return;
        } else {
            const QByteArray line = std::exchange(m_pending, QByteArray());
            if (!onLine(QByteArrayView(line))) return;
        }
    }
}

}  // namespace orv
