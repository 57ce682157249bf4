/*
 * Measures and paints event names, either as a capsule tag or as a bare name. A tag's label is
 * first broken into a flat list of symbols and texts, and both the size calculation and the
 * painting walk that same list, so the spacing constants and rounding must stay the same on both
 * sides or texts get cut. The static size and paint functions hold all the drawing logic; the
 * widgets only feed them their stored label or event, so a tag looks alike as a widget and on a
 * chart's own painter.
 */
#include "app/Views/Charts/EventLabelTag.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/EventColors.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

constexpr int kSpacing = 4;
constexpr int kDot = 6;
constexpr int kPadX = 5;
constexpr int kPadY = 2;

// Built on the first call and not at program start, because Qt fonts need the application object
// to exist.
const QFont& tagFont() {
    static const QFont font = uiFont(9.5);
    return font;
}

// One piece of a tag's line: a symbol or a text.
struct Piece {
    QString symbol;
    QString text;
};

// Two shown names "Beta" and "Sale" give "Beta," and "Sale": the comma belongs to the text before
// it, so it is measured and elided with that text. Hidden events add only their platform symbols
// and the overflow text, and nothing at all when there is no overflow text.
QList<Piece> piecesOf(const GraphEventLabel& label) {
    QList<Piece> pieces;
    const QList<AppEvent> shown = label.visibleItems();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const AppEvent& e = shown[i];
        if (e.type == EventType::version && e.platform)
            pieces.append({AppStorePlatform::presentation(*e.platform).symbolName, {}});
        pieces.append({{}, e.label + (i + 1 < shown.size() ? QStringLiteral(",") : QString())});
    }
    if (const auto overflow = label.overflowText()) {
        for (const auto& platform : label.hiddenPlatforms()) pieces.append({platform.symbolName, {}});
        pieces.append({{}, *overflow});
    }
    return pieces;
}

// Text widths are rounded up: the rounded-down integer advance is narrower than the text, and a
// text drawn into exactly that width would be cut with an ellipsis.
int pieceWidth(const Piece& p, const QFontMetrics& metrics) {
    // A symbol is counted at the full line height, although drawPieces() draws it 2 pixels
    // smaller.
    if (!p.symbol.isEmpty()) return metrics.height();
    return int(std::ceil(QFontMetricsF(tagFont()).horizontalAdvance(p.text)));
}

// Draws the pieces from `x` on a line of `lineHeight` at `top`, eliding the texts at `right`.
void drawPieces(QPainter& p, const QList<Piece>& pieces, int x, int top, int lineHeight, int right,
                const QColor& color) {
    const QFontMetrics metrics(tagFont());
    p.setFont(tagFont());
    p.setPen(color);
    for (const Piece& piece : pieces) {
        // Pieces that would start at or past the edge are dropped whole, which also keeps
        // `available` below positive.
        if (x >= right) break;
        if (!piece.symbol.isEmpty()) {
            const int size = metrics.height() - 2;
            p.drawPixmap(QRect(x, top + (lineHeight - size) / 2, size, size),
                         SymbolIcons::tinted(piece.symbol, size, color, ColorRoles::devicePixelRatio(p)));
            x += size + kSpacing;
            continue;
        }
        const int available = right - x;
        const QString text = metrics.elidedText(piece.text, Qt::ElideRight, available);
        p.drawText(QRect(x, top, available, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Advances by the text as drawn, which may be the elided one, and rounds up just as
        // sizeFor() does.
        x += pieceWidth(Piece{{}, text}, metrics) + kSpacing;
    }
}

}  // namespace

EventLabelTag::EventLabelTag(GraphEventLabel label, QWidget* parent) : QWidget(parent) {
    setLabel(std::move(label));
}

void EventLabelTag::setLabel(GraphEventLabel label) {
    // The label is stored first because the accessible name is read from it. A new label can
    // change sizeHint(), so the parent layout is told as well as a repaint requested.
    m_label = std::move(label);
    setAccessibleName(m_label.accessibilityText());
    updateGeometry();
    update();
}

QSize EventLabelTag::sizeHint() const {
    return sizeFor(m_label);
}

QSize EventLabelTag::sizeFor(const GraphEventLabel& label) {
    const QFontMetrics metrics(tagFont());
    int content = kDot;
    for (const Piece& piece : piecesOf(label)) content += kSpacing + pieceWidth(piece, metrics);
    // One name 41.2 pixels wide counts as 42: content is 6 + 4 + 42 = 52 and the tag 62 wide. In
    // paint(), with the rectangle at 0, the text starts at 5 + 6 + 4 = 15 and ends at 62 - 5 = 57,
    // which leaves exactly those 42 pixels.
    return QSize(std::min(content, maximumContentWidth) + 2 * kPadX, metrics.height() + 2 * kPadY);
}

void EventLabelTag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_label, ColorRoles::appearanceOf(this));
}

void EventLabelTag::paint(QPainter& p, const QRect& rect, const GraphEventLabel& label,
                          Appearance appearance) {
    // Charts pass in their own painter, so the hint, pen, brush and font changed here and in
    // drawPieces() are put back at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = ColorRoles::color(ColorRole::windowBackground, appearance);
    fill.setAlphaF(0.85f);
    p.fillPath(capsule, fill);

    const int lineHeight = rect.height() - 2 * kPadY;
    const int left = rect.left() + kPadX;
    p.setPen(Qt::NoPen);
    p.setBrush(eventTypeColor(label.primaryType(), appearance));
    p.drawEllipse(QRectF(left, rect.top() + kPadY + (lineHeight - kDot) / 2.0, kDot, kDot));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. The second bound holds
    // the content to its maximum even in a wider rectangle.
    drawPieces(p, piecesOf(label), left + kDot + kSpacing, rect.top() + kPadY, lineHeight,
               std::min(rect.right() + 1 - kPadX, left + maximumContentWidth),
               ColorRoles::color(ColorRole::secondaryLabel, appearance));
    p.restore();
}

EventNameLabel::EventNameLabel(AppEvent event, QWidget* parent) : QWidget(parent), m_event(std::move(event)) {
    setAccessibleName(m_event.displayLabel());
}

QSize EventNameLabel::sizeHint() const {
    return QSize(widthFor(m_event, font()), QFontMetrics(font()).height());
}

int EventNameLabel::widthFor(const AppEvent& event, const QFont& font) {
    const QFontMetrics metrics(font);
    int width = int(std::ceil(QFontMetricsF(font).horizontalAdvance(event.label)));
    // Must match the advance in paint(): at a line height of 15 the symbol takes 13 and the gap 4,
    // so 17 pixels are added.
    if (event.type == EventType::version && event.platform) width += metrics.height() - 2 + kSpacing;
    return width;
}

void EventNameLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), m_event, font(), palette().color(foregroundRole()));
}

void EventNameLabel::paint(QPainter& p, const QRect& rect, const AppEvent& event, const QFont& font,
                           const QColor& color) {
    // The painter's state is not saved here: the font and pen set below remain in force for the
    // caller.
    const QFontMetrics metrics(font);
    int x = rect.left();
    if (event.type == EventType::version && event.platform) {
        const int size = metrics.height() - 2;
        p.drawPixmap(QRect(x, rect.top() + (rect.height() - size) / 2, size, size),
                     SymbolIcons::tinted(AppStorePlatform::presentation(*event.platform).symbolName, size,
                                         color, ColorRoles::devicePixelRatio(p)));
        x += size + kSpacing;
    }
    p.setFont(font);
    p.setPen(color);
    const int available = rect.right() + 1 - x;
    p.drawText(QRect(x, rect.top(), available, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(event.label, Qt::ElideRight, available));
}

}  // namespace orv
