/*
 * Turns the bundled JSON outlines into shapes in map units and keeps one decoded copy for the
 * whole process. load() reads the bytes and passes them to decode(), which checks the structure as
 * it goes and drops the entire document at the first mismatch, so a caller gets every territory or
 * nothing. shared() holds the result in a function-local static, and prewarm() fills that same
 * static from a worker.
 */
#include "app/Models/Territories/TerritoryShapes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "utils/WorkerCall.h"

namespace orv {

namespace {
bool allNumbers(const QJsonArray& array) {
    for (const QJsonValue& v : array)
        if (!v.isDouble()) return false;
    return true;
}
}  // namespace

const std::optional<TerritoryShapes>& TerritoryShapes::shared() {
    // A failed load is kept as well: later calls return the same empty optional and do not try
    // again.
    static const std::optional<TerritoryShapes> shapes = load(QString::fromLatin1(resourcePath));
    return shapes;
}

void TerritoryShapes::prewarm() {
    // No owner: only the program's exit cancels it (before its turn, it then reads nothing).
    qsw::runOnWorkerWithoutAnswer(qsw::CancelToken(), [] { shared(); });
}

std::optional<TerritoryShapes> TerritoryShapes::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return decode(file.readAll());
}

std::optional<TerritoryShapes> TerritoryShapes::decode(const QByteArray& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonValue scaleValue = root.value(QLatin1String("scale"));
    const QJsonValue boundsValue = root.value(QLatin1String("bounds"));
    const QJsonValue territoriesValue = root.value(QLatin1String("territories"));
    if (!scaleValue.isDouble() || !boundsValue.isArray() || !territoriesValue.isArray()) return std::nullopt;
    const double scale = scaleValue.toDouble();
    // Every coordinate is divided by the scale, so 0 would give infinities and a negative value
    // would mirror the map. The negated comparison also turns away NaN.
    if (!(scale > 0) || !std::isfinite(scale)) return std::nullopt;
    const QJsonArray bounds = boundsValue.toArray();
    if (bounds.size() < 4 || !allNumbers(bounds)) return std::nullopt;

    TerritoryShapes result;
    // QRectF takes a corner and a size, so the maxima become extents: scale 10 with bounds [-1800,
    // -600, 1800, 850] gives x -180, y -60, width 360 and height 145.
    result.bounds = QRectF(bounds[0].toDouble() / scale, bounds[1].toDouble() / scale,
                           (bounds[2].toDouble() - bounds[0].toDouble()) / scale,
                           (bounds[3].toDouble() - bounds[1].toDouble()) / scale);
    const QJsonArray territories = territoriesValue.toArray();
    result.shapes.reserve(territories.size());
    for (const QJsonValue& value : territories) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject territory = value.toObject();
        const QJsonValue code = territory.value(QLatin1String("code"));
        const QJsonValue rings = territory.value(QLatin1String("rings"));
        if (!code.isString() || !rings.isArray()) return std::nullopt;
        Shape shape;
        shape.code = code.toString();
        for (const QJsonValue& ringValue : rings.toArray()) {
            if (!ringValue.isArray()) return std::nullopt;
            const QJsonArray numbers = ringValue.toArray();
            if (!allNumbers(numbers)) return std::nullopt;
            QList<QPointF> ring;
            ring.reserve(numbers.size() / 2);
            // Testing i + 1 keeps the second read inside the array: five numbers give the points
            // at 0 and 2, then stop.
            for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
                ring.append(QPointF(numbers[i].toDouble() / scale, numbers[i + 1].toDouble() / scale));
            shape.rings.append(ring);
        }
        const QJsonValue label = territory.value(QLatin1String("label"));
        // A missing key reads as undefined and counts, like null, as no label; any other type that
        // is not an array rejects the document.
        if (label.isArray()) {
            const QJsonArray xy = label.toArray();
            if (!allNumbers(xy)) return std::nullopt;
            if (xy.size() >= 2) shape.label = QPointF(xy[0].toDouble() / scale, xy[1].toDouble() / scale);
        } else if (!label.isUndefined() && !label.isNull()) {
            return std::nullopt;
        }
        result.shapes.append(shape);
    }
    return result;
}

}  // namespace orv
