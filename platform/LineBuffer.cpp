/*
 * Copies the lines the callback form hands out, so they outlive the bytes passed in.
 */
#include "platform/LineBuffer.h"

namespace orv {

QList<QByteArray> LineBuffer::append(const QByteArray& bytes) {
    QList<QByteArray> lines;
    append(QByteArrayView(bytes), [&lines](QByteArrayView line) {
        lines.append(line.toByteArray());
        return true;
    });
    return lines;
}

}  // namespace orv
