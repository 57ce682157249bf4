/*
 * Small computations on numbers, rectangles and text; character distances are differences of two
 * boundary searches.
 */
#include "utils/ValueHelpers.h"

#include <QRandomGenerator>

#include "utils/StringExtras.h"

namespace qsw {

qint64 randomInt(qint64 from, qint64 to) {
    const quint32 span = quint32(to - from + 1);
    return from + qint64(QRandomGenerator::global()->bounded(span));
}

QString appendingRandomCharacters(const QString& text, qsizetype count) {
    return text + randomString(count);
}

bool intersectsOrAbuts(const QRectF& rect, const QRectF& other) {
    // QRectF::intersects is false for rectangles that merely share an edge, so touching rows need
    // the second test.
    return rect.intersects(other) || qAbs(other.y() - (rect.y() + rect.height())) < 0.001;
}

qsizetype characterOffset(const QString& text, qsizetype of) {
    // The boundaries end with the text's length, so an index at the end counts every character.
    const QList<qsizetype> boundaries = characterBoundaries(text);
    // Finds the first boundary above the index: with boundaries 0, 2, 3, index 1 gives 1 - 1 = 0
    // and index 3 gives 3 - 1 = 2.
    const auto after = std::upper_bound(boundaries.begin(), boundaries.end(), of);
    return qMax<qsizetype>(0, qsizetype(after - boundaries.begin()) - 1);
}

qsizetype characterDistance(const QString& text, qsizetype from, qsizetype to) {
    return characterOffset(text, to) - characterOffset(text, from);
}

QString addressText(const void* address) {
    return QStringLiteral("0x%1").arg(quintptr(address), 16, 16, QLatin1Char('0'));
}

}  // namespace qsw
