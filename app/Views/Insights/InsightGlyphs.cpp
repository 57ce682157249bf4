/*
 * Draws a named symbol into a rectangle with plain QPainter calls, choosing the picture by
 * comparing the name with one literal after another. The pictures are laid out in fractions of a
 * centred square, so one set of numbers serves small and large sizes. Text signs go through a
 * helper that scales the application font, and arrows share another that builds their barbs. The
 * list of known names is separate from the drawing chain, so a symbol added to one has to be added
 * to the other.
 */
#include "app/Views/Insights/InsightGlyphs.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// The font size is 0.95 of the height of r, so a square of side 20 gives 19. Pen and font stay
// changed on return; the save and restore in paint() undo that.
void paintSign(QPainter& p, const QString& text, const QRectF& r, const QColor& c,
               QFont::Weight weight = QFont::Bold) {
    p.setPen(c);
    p.setFont(uiFont(r.height() * 0.95, weight));
    p.drawText(r, Qt::AlignCenter, text);
}

// Two separate strokes run back from the tip at 2.6 radians (about 149 degrees) either side of the
// pointing direction, which leaves 31 degrees between barb and shaft. Angles follow the painter's
// axes, where y grows downwards: M_PI / 2 points down, M_PI left. With M_PI / 2 and size 10 the
// barbs end about 5.2 to each side of the tip and 8.6 above it.
QPainterPath glyphArrowHead(QPointF tip, double angle, double size) {
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip + QPointF(std::cos(angle + 2.6) * size, std::sin(angle + 2.6) * size));
    path.moveTo(tip);
    path.lineTo(tip + QPointF(std::cos(angle - 2.6) * size, std::sin(angle - 2.6) * size));
    return path;
}

}  // namespace

// Exact, case-sensitive match against a list built on the first call. Each entry has a branch in
// paint(); a name missing here is reported as unknown even if paint() can draw it.
bool InsightGlyphs::knows(const QString& symbol) {
    static const QStringList names = {"magnifyingglass",
                                      "arrow.down.circle",
                                      "dollarsign.circle",
                                      "star",
                                      "globe",
                                      "arrow.counterclockwise",
                                      "trophy",
                                      "doc.text",
                                      "info",
                                      "exclamationmark.triangle.fill",
                                      "questionmark",
                                      "xmark",
                                      "bubble.left",
                                      "clock",
                                      "arrow.up",
                                      "arrow.down",
                                      "lightbulb.max",
                                      "line.3.horizontal.decrease.circle",
                                      "percent",
                                      "tray.and.arrow.down",
                                      "arrow.trianglehead.2.clockwise",
                                      "hand.tap",
                                      "dollarsign",
                                      "eurosign",
                                      "sterlingsign",
                                      "yensign",
                                      "indianrupeesign",
                                      "wonsign",
                                      "banknote"};
    return names.contains(symbol);
}

void InsightGlyphs::paint(QPainter& p, const QString& symbol, const QRectF& rect, const QColor& color,
                          const QColor& cutout) {
    // The branches change pen, brush and font freely because the single restore() at the end
    // brings the caller's state back. A branch that returned early would leave the saved state on
    // the painter's stack.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the square, so a picture is not stretched: a 40 x 20 rectangle at the
    // origin gives s = 20 and a square from x = 10 to x = 30.
    const double s = std::min(rect.width(), rect.height());
    const QRectF r(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s);
    // Strokes take 11% of the side but not less than 1 unit: 1.76 at side 16, and 1 instead of
    // 0.88 at side 8.
    const double w = std::max(1.0, s * 0.11);
    QPen pen(color, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QPointF c = r.center();
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * s, r.top() + y * s); };

    if (symbol == QLatin1String("magnifyingglass")) {
        p.drawEllipse(QRectF(at(0.12, 0.12), QSizeF(s * 0.56, s * 0.56)));
        p.drawLine(at(0.62, 0.62), at(0.9, 0.9));
    } else if (symbol == QLatin1String("arrow.down.circle") || symbol == QLatin1String("dollarsign.circle")) {
        // Half the stroke falls outside the shape's edge, so the inset of w / 2 keeps the ring's
        // outer rim on the square.
        p.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        if (symbol == QLatin1String("dollarsign.circle")) {
            paintSign(p, QStringLiteral("$"), r.adjusted(s * 0.2, s * 0.2, -s * 0.2, -s * 0.2), color);
        } else {
            p.drawLine(at(0.5, 0.27), at(0.5, 0.72));
            p.drawPath(glyphArrowHead(at(0.5, 0.72), M_PI / 2, s * 0.2));
        }
    } else if (symbol == QLatin1String("star")) {
        QPolygonF star;
        // Ten corners, 36 degrees apart, start at the top and alternate between the outer radius
        // (0.48) for even i and the inner one (0.21) for odd i, which gives five points.
        for (int i = 0; i < 10; ++i) {
            const double radius = (i % 2 ? 0.21 : 0.48) * s;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << c + QPointF(std::cos(a) * radius, std::sin(a) * radius);
        }
        p.setBrush(color);
        p.setPen(QPen(color, w * 0.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolygon(star);
    } else if (symbol == QLatin1String("globe")) {
        const QRectF o = r.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.drawEllipse(o);
        p.drawEllipse(QRectF(c.x() - o.width() * 0.22, o.top(), o.width() * 0.44, o.height()));
        p.drawLine(QPointF(o.left(), c.y()), QPointF(o.right(), c.y()));
    } else if (symbol == QLatin1String("arrow.counterclockwise") ||
               symbol == QLatin1String("arrow.trianglehead.2.clockwise")) {
        const QRectF o = r.adjusted(s * 0.14, s * 0.14, -s * 0.14, -s * 0.14);
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock. From 100
        // degrees a sweep of 290 ends at 390, that is 30, and leaves an opening of 70 degrees at
        // the upper right.
        p.drawArc(o, 100 * 16, 290 * 16);
        const double a = 100 * M_PI / 180;
        // The tip sits on the arc's starting point. The sine is subtracted because arc angles turn
        // upwards while y grows downwards.
        const QPointF tip(c.x() + std::cos(a) * o.width() / 2, c.y() - std::sin(a) * o.height() / 2);
        p.drawPath(glyphArrowHead(tip, M_PI, s * 0.2));
    } else if (symbol == QLatin1String("trophy")) {
        QPainterPath cup;
        cup.moveTo(at(0.27, 0.15));
        cup.lineTo(at(0.73, 0.15));
        cup.cubicTo(at(0.73, 0.5), at(0.6, 0.6), at(0.5, 0.6));
        cup.cubicTo(at(0.4, 0.6), at(0.27, 0.5), at(0.27, 0.15));
        p.setBrush(color);
        p.drawPath(cup);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(at(0.1, 0.2), QSizeF(s * 0.24, s * 0.22)), 90 * 16, 180 * 16);
        p.drawArc(QRectF(at(0.66, 0.2), QSizeF(s * 0.24, s * 0.22)), -90 * 16, 180 * 16);
        p.drawLine(at(0.5, 0.6), at(0.5, 0.8));
        p.drawLine(at(0.32, 0.85), at(0.68, 0.85));
    } else if (symbol == QLatin1String("doc.text")) {
        p.drawRoundedRect(QRectF(at(0.2, 0.1), QSizeF(s * 0.6, s * 0.8)), s * 0.08, s * 0.08);
        for (double y : {0.35, 0.5, 0.65}) p.drawLine(at(0.33, y), at(0.67, y));
    } else if (symbol == QLatin1String("info")) {
        paintSign(p, QStringLiteral("i"), r, color);
    } else if (symbol == QLatin1String("questionmark")) {
        paintSign(p, QStringLiteral("?"), r, color);
    } else if (symbol == QLatin1String("percent")) {
        paintSign(p, QStringLiteral("%"), r, color);
    } else if (symbol == QLatin1String("dollarsign")) {
        paintSign(p, QStringLiteral("$"), r, color);
    } else if (symbol == QLatin1String("eurosign")) {
        paintSign(p, QStringLiteral("\u20ac"), r, color);
    } else if (symbol == QLatin1String("sterlingsign")) {
        paintSign(p, QStringLiteral("\u00a3"), r, color);
    } else if (symbol == QLatin1String("yensign")) {
        paintSign(p, QStringLiteral("\u00a5"), r, color);
    } else if (symbol == QLatin1String("indianrupeesign")) {
        paintSign(p, QStringLiteral("\u20b9"), r, color);
    } else if (symbol == QLatin1String("wonsign")) {
        paintSign(p, QStringLiteral("\u20a9"), r, color);
    } else if (symbol == QLatin1String("banknote")) {
        p.drawRoundedRect(QRectF(at(0.08, 0.28), QSizeF(s * 0.84, s * 0.44)), s * 0.06, s * 0.06);
        p.drawEllipse(QRectF(at(0.4, 0.39), QSizeF(s * 0.2, s * 0.22)));
    } else if (symbol == QLatin1String("exclamationmark.triangle.fill")) {
        QPolygonF triangle;
        triangle << at(0.5, 0.08) << at(0.95, 0.88) << at(0.05, 0.88);
        p.setBrush(color);
        p.drawPolygon(triangle);
        // An invalid cutout, the default, falls back on the fill's HSL lightness: a grey of 200
        // has 0.78 and gets black, a grey of 128 has 0.50 and gets white.
        const QColor cut =
            cutout.isValid() ? cutout : (color.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white));
        p.setPen(QPen(cut, w * 1.1, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(at(0.5, 0.38), at(0.5, 0.6));
        p.drawPoint(at(0.5, 0.74));
    } else if (symbol == QLatin1String("xmark")) {
        p.drawLine(at(0.22, 0.22), at(0.78, 0.78));
        p.drawLine(at(0.78, 0.22), at(0.22, 0.78));
    } else if (symbol == QLatin1String("bubble.left")) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(at(0.1, 0.14), QSizeF(s * 0.8, s * 0.58)), s * 0.2, s * 0.2);
        // The tail is a second, open subpath; the bubble's lower edge, at 0.14 + 0.58 = 0.72,
        // serves as its base.
        bubble.moveTo(at(0.28, 0.7));
        bubble.lineTo(at(0.2, 0.9));
        bubble.lineTo(at(0.45, 0.72));
        p.drawPath(bubble);
    } else if (symbol == QLatin1String("clock")) {
        p.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        p.drawLine(c, at(0.5, 0.25));
        p.drawLine(c, at(0.68, 0.6));
    } else if (symbol == QLatin1String("arrow.up") || symbol == QLatin1String("arrow.down")) {
        const bool up = symbol == QLatin1String("arrow.up");
        p.drawLine(at(0.5, 0.12), at(0.5, 0.88));
        p.drawPath(glyphArrowHead(up ? at(0.5, 0.12) : at(0.5, 0.88), up ? -M_PI / 2 : M_PI / 2, s * 0.32));
    } else if (symbol == QLatin1String("lightbulb.max")) {
        p.drawEllipse(QRectF(at(0.28, 0.18), QSizeF(s * 0.44, s * 0.44)));
        p.drawLine(at(0.42, 0.68), at(0.58, 0.68));
        p.drawLine(at(0.44, 0.8), at(0.56, 0.8));
        // Negative angles point upwards here. The rays are measured from the bulb's own centre,
        // 0.1 above the middle of the square, and run from 0.33 to 0.45; the bulb's radius is
        // 0.22, so a gap of 0.11 stays between them.
        for (double a : {-150.0, -90.0, -30.0}) {
            const double rad = a * M_PI / 180;
            p.drawLine(c + QPointF(0, -s * 0.1) + QPointF(std::cos(rad), std::sin(rad)) * s * 0.33,
                       c + QPointF(0, -s * 0.1) + QPointF(std::cos(rad), std::sin(rad)) * s * 0.45);
        }
    } else if (symbol == QLatin1String("line.3.horizontal.decrease.circle")) {
        p.drawEllipse(r.adjusted(w / 2, w / 2, -w / 2, -w / 2));
        p.drawLine(at(0.28, 0.36), at(0.72, 0.36));
        p.drawLine(at(0.35, 0.5), at(0.65, 0.5));
        p.drawLine(at(0.43, 0.64), at(0.57, 0.64));
    } else if (symbol == QLatin1String("tray.and.arrow.down")) {
        QPainterPath tray;
        tray.moveTo(at(0.1, 0.6));
        tray.lineTo(at(0.1, 0.88));
        tray.lineTo(at(0.9, 0.88));
        tray.lineTo(at(0.9, 0.6));
        p.drawPath(tray);
        p.drawLine(at(0.5, 0.1), at(0.5, 0.62));
        p.drawPath(glyphArrowHead(at(0.5, 0.62), M_PI / 2, s * 0.2));
    } else if (symbol == QLatin1String("hand.tap")) {
        p.drawRoundedRect(QRectF(at(0.38, 0.3), QSizeF(s * 0.24, s * 0.6)), s * 0.12, s * 0.12);
        p.drawArc(QRectF(at(0.22, 0.06), QSizeF(s * 0.56, s * 0.4)), 20 * 16, 140 * 16);
    } else {
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        p.drawEllipse(c, s * 0.15, s * 0.15);
    }
    p.restore();
}

}  // namespace orv
