#pragma once
// The world outlines of the territory map, from the resource ":/TerritoryShapes.json" compiled into
// the application (made by scripts/make-territory-shapes).
//
// File form: {"scale": s, "bounds": [minX, minY, maxX, maxY], "territories": [{"code", "label"?:
// [x, y], "rings": [[x0, y0, x1, y1, ...], ...]}, ...]}; every stored number stands for number ÷ s map
// units, x grows eastwards and y northwards. A ring's points are its consecutive pairs (an odd last
// number is ignored). Unknown keys are ignored; a file that does not match (a missing key, a scale
// that is not a positive number, bounds of fewer than four numbers) loads as nothing. A label of fewer
// than two numbers counts as no label.
#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

namespace orv {

struct TerritoryShapes {
    struct Shape {
        QString code;
        QList<QList<QPointF>> rings;
        std::optional<QPointF> label;
    };

    static constexpr const char* resourcePath = ":/TerritoryShapes.json";

    QList<Shape> shapes;
    // From (min x, min y), in map units.
    QRectF bounds;

    // The shipped outlines, loaded once per process on first use (thread-safe); nothing when the
    // resource is missing or unreadable.
    static const std::optional<TerritoryShapes>& shared();
    // Starts that first load on a worker, so that the main thread finds the outlines decoded when it
    // builds the map (a caller that comes first waits for the load already running).
    static void prewarm();
    static std::optional<TerritoryShapes> load(const QString& path);
    static std::optional<TerritoryShapes> decode(const QByteArray& json);
};

}  // namespace orv
