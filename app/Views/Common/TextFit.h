#pragma once
// One line of painted text in the room it is given: drawn whole when it fits, else cut at the given
// side with an ellipsis, never clipped by the rectangle. Views paint their single-line texts through
// these helpers (and ElidedLabel through elided()), so nothing is cut silently.
//
// A test that must know whether a window cut any of its texts sets an observer: it hears every text
// that was cut, with the room it had and the room it needed. Without an observer nothing is recorded.
//
// Main thread (the observer is a plain global).
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QPainter;
class QWidget;

namespace orv {

class TextFit {
public:
    TextFit() = delete;

    struct Cut {
        // The widget the text was painted for.
        QPointer<const QWidget> widget;
        QString text;
        // What was drawn instead.
        QString shown;
        qreal available = 0;
        qreal needed = 0;
    };
    using Observer = std::function<void(const Cut&)>;
    // For tests: hears every text cut from now on; an empty observer stops it.
    static void setObserver(Observer observer);

    // The text as it fits `width`, cut with an ellipsis when it needs more; a cut is reported for
    // `widget` (null: a measurement, not a text on screen, and nothing is reported).
    static QString elided(const QFontMetricsF& metrics, const QString& text, qreal width,
                          const QWidget* widget, Qt::TextElideMode mode = Qt::ElideRight);
    static QString elided(const QFont& font, const QString& text, qreal width, const QWidget* widget,
                          Qt::TextElideMode mode = Qt::ElideRight);
    // Draws one line in `rect` with `flags` (alignment), in the painter's font, elided to the width.
    static void drawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                         const QWidget* widget, Qt::TextElideMode mode = Qt::ElideRight);
    // The font for a figure that should stay whole: `full` while `text` fits `width`, else smaller
    // steps (2 at a time on the design scale, see Typography.h) down to `smallest` times its size;
    // the smallest when even that does not fit, and the line is then cut.
    static QFont shrunkToFit(const QFont& full, const QString& text, qreal width, qreal smallest);

    // The whole width of a line, rounded up: what a box must give it so that it is never cut.
    static int width(const QFontMetricsF& metrics, const QString& text);
    static int width(const QFont& font, const QString& text);

    // A line to be measured, and what its box adds beside the text (a tag, an indent).
    struct Line {
        QString text;
        int extra = 0;
    };
    // The largest width(text) + extra of `lines` (0 for none), as measuring every line would answer.
    // Only the lines that can be the widest are measured whole: a line of plain characters (Latin
    // below the combining marks, spacing punctuation, currency signs) is never much wider than the
    // sum of its characters' own advances, which this adds up per line; any other line is measured
    // whole.
    static int widest(const QFontMetricsF& metrics, const QList<Line>& lines);
};

}  // namespace orv
