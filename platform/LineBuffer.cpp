#include "platform/LineBuffer.h"

namespace orv {

QList<QByteArray> LineBuffer::append(const QByteArray& bytes) {
    QList<QByteArray> lines;
    if (m_overflowed && !m_skip) return lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', start);
        const qsizetype end = newline < 0 ? bytes.size() : newline;
        if (!m_discarding) {
            const qsizetype chunk = end - start;
            if (m_pending.size() + chunk > m_max) {
                m_pending.clear();
                m_overflowed = true;
                if (!m_skip) return lines;
                m_discarding = true;
            } else {
                m_pending.append(bytes.constData() + start, chunk);
            }
        }
        if (newline < 0) break;
        if (m_discarding) {
            m_discarding = false;
            ++m_skippedLines;
        } else {
            lines.append(m_pending);
            m_pending.clear();
        }
        start = newline + 1;
    }
    return lines;
}

}  // namespace orv
