#pragma once
// Splits a byte stream into lines ended by "\n", holding at most `maxLineBytes` of an unfinished
// line, so a peer that never sends a newline cannot make us buffer without limit. Used by the socket
// protocol between the programs and by the MCP server's standard input. Not thread-safe: one reader.
#include <QByteArray>
#include <QList>

namespace orv {

class LineBuffer {
public:
    explicit LineBuffer(qsizetype maxLineBytes) : m_max(maxLineBytes) {}

    // Adds bytes; answers the lines they completed (without "\n"; a "\r" before it is kept).
    // A line longer than the limit is not returned: overflowed() turns true and stays true; the
    // caller then drops the connection (or, with skipOverflow, the reader skips to the next line).
    QList<QByteArray> append(const QByteArray& bytes);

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

}  // namespace orv
