#include "app/Views/Common/TextFit.h"

#include <QHash>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

TextFit::Observer& observer() {
    static TextFit::Observer watching;
    return watching;
}

}  // namespace

void TextFit::setObserver(Observer watch) {
    observer() = std::move(watch);
}

int TextFit::width(const QFontMetricsF& metrics, const QString& text) {
    // horizontalAdvance() of QFontMetrics rounds each glyph; the sum of the real advances can be a
    // fraction wider, which elidedText() then cuts.
    return int(std::ceil(metrics.horizontalAdvance(text) - 0.01));
}

int TextFit::width(const QFont& font, const QString& text) {
    return width(QFontMetricsF(font), text);
}

namespace {

// Characters that take their own advance in a line, unchanged by their neighbours beyond kerning:
// Latin (below the combining marks), the spacing punctuation (dashes, quotes, the narrow no-break
// space of formatted times) and the currency signs. No control, joiner or direction mark.
bool isPlain(char16_t u) {
    return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u < 0x300) || (u >= 0x2010 && u <= 0x2027) ||
           (u >= 0x202F && u <= 0x205E) || (u >= 0x20A0 && u <= 0x20C0);
}

}  // namespace

int TextFit::widest(const QFontMetricsF& metrics, const QList<Line>& lines) {
    // Kerning and ligatures take a little off a plain line's summed advances far more often than they
    // add to it; what they could add is bounded generously, so no line that might be the widest is
    // left unmeasured.
    const auto mostOver = [](qreal sum) { return sum * 0.05 + 1; };
    struct Estimate {
        qreal width;  // summed advances plus the line's extra
        const Line* line;
    };
    QHash<char16_t, qreal> advances;
    std::vector<Estimate> estimates;
    // The most any plain line may exceed its estimate by: past it, the lines further down the sorted
    // list cannot be the widest.
    qreal reach = 0;
    int widest = 0;
    for (const Line& line : lines) {
        qreal sum = 0;
        bool plain = true;
        for (const QChar c : line.text) {
            const char16_t u = c.unicode();
            if (!isPlain(u)) {
                plain = false;
                break;
            }
            auto known = advances.constFind(u);
            if (known == advances.cend()) known = advances.insert(u, metrics.horizontalAdvance(c));
            sum += *known;
        }
        if (plain) {
            estimates.push_back({sum + line.extra, &line});
            reach = std::max(reach, mostOver(sum));
        } else
            widest = std::max(widest, width(metrics, line.text) + line.extra);
    }
    std::sort(estimates.begin(), estimates.end(),
              [](const Estimate& a, const Estimate& b) { return a.width > b.width; });
    for (const Estimate& estimate : estimates) {
        if (estimate.width + reach < widest) break;
        widest = std::max(widest, width(metrics, estimate.line->text) + estimate.line->extra);
    }
    return widest;
}

QString TextFit::elided(const QFontMetricsF& metrics, const QString& text, qreal width, const QWidget* widget,
                        Qt::TextElideMode mode) {
    const qreal needed = metrics.horizontalAdvance(text);
    if (needed <= width + 0.01) return text;
    const QString shown = metrics.elidedText(text, mode, std::max<qreal>(0, width));
    if (shown != text && widget && observer()) observer()(Cut{widget, text, shown, width, needed});
    return shown;
}

QString TextFit::elided(const QFont& font, const QString& text, qreal width, const QWidget* widget,
                        Qt::TextElideMode mode) {
    return elided(QFontMetricsF(font), text, width, widget, mode);
}

QFont TextFit::shrunkToFit(const QFont& full, const QString& text, qreal width, qreal smallest) {
    const qreal fullSize = uiSize(full);
    const qreal points = full.pointSizeF() > 0 ? full.pointSizeF() : QFontInfo(full).pointSizeF();
    QFont font = full;
    for (qreal size = fullSize; size >= fullSize * smallest; size -= 2) {
        font.setPointSizeF(points * size / fullSize);
        if (QFontMetricsF(font).horizontalAdvance(text) <= width + 0.01) return font;
    }
    font.setPointSizeF(points * smallest);
    return font;
}

void TextFit::drawLine(QPainter& painter, const QRectF& rect, int flags, const QString& text,
                       const QWidget* widget, Qt::TextElideMode mode) {
    const QFontMetricsF metrics(painter.font());
    painter.drawText(rect, flags | Qt::TextSingleLine, elided(metrics, text, rect.width(), widget, mode));
}

}  // namespace orv
