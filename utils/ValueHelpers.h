#pragma once
// Small general-purpose helpers on values: list overlap, clamping and mapping between ranges, random numbers
// and random text, rectangles that touch, character offsets in text and debug texts. Pure functions apart
// from the random ones, which draw from Qt's shared random generators; all are safe from any thread.
#include <QDebug>
#include <QList>
#include <QRectF>
#include <QString>
#include <algorithm>
#include <concepts>
#include <optional>

namespace qsw {

// Whether some element of `list` occurs in `other`; false for an empty `list`.
template <typename T>
bool containsAny(const QList<T>& list, const QList<T>& of) {
    return std::any_of(list.begin(), list.end(), [&](const T& element) { return of.contains(element); });
}

// max(low, min(value, high)): the value kept within low and high; `low` when low lies above high.
template <typename T>
T clamp(const T& low, const T& value, const T& high) {
    return std::max(low, std::min(value, high));
}

// clamp() with the value first. Requires lower <= upper and ordered values (no NaN).
template <typename T>
T clamped(const T& value, const T& lower, const T& upper) {
    return clamp(lower, value, upper);
}

// `value` carried from the range fromMin..fromMax to toMin..toMax, kept within the target range:
// clamp(toMin, toMin + (toMax - toMin) / (fromMax - fromMin) * (value - fromMin), toMax), in that order
// of operations. A reversed target range (toMin above toMax) gives toMin for every value.
template <std::floating_point T>
T mapRange(T fromMin, T fromMax, T toMin, T toMax, T value) {
    const T scaled = (toMax - toMin) / (fromMax - fromMin) * (value - fromMin);
    return clamp(toMin, toMin + scaled, toMax);
}

// A uniformly random integer from `from` to `to`, both included. Requires from <= to and a span
// (to - from + 1) below 2^32.
qint64 randomInt(qint64 from, qint64 to);

// The text followed by `count` random characters from a-z, A-Z and 0-9.
QString appendingRandomCharacters(const QString& text, qsizetype count);

// Whether the rectangles overlap, or `other` starts within 0.001 below `rect`'s bottom edge (its y
// within 0.001 of rect's y + height), as when laying out rows one under the other.
bool intersectsOrAbuts(const QRectF& rect, const QRectF& other);

// Characters (grapheme clusters) from the start of the text to a UTF-16 index; an index inside a
// character counts from that character's start.
qsizetype characterOffset(const QString& text, qsizetype of);
// Characters from one UTF-16 index to another; negative when `to` lies before `from`.
qsizetype characterDistance(const QString& text, qsizetype from, qsizetype to);

// "<nil>" for an absent value, else the value as Qt's debug stream writes it (texts unquoted).
template <typename T>
QString debugText(const std::optional<T>& value) {
    if (!value) return QStringLiteral("<nil>");
    QString text;
    QDebug(&text).nospace().noquote() << *value;
    return text;
}

// The address in hexadecimal, e.g. "0x00007ffd5e8c3a10".
QString addressText(const void* address);

}  // namespace qsw
