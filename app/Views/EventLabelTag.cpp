/*
 * Draws the capsule tag of an event label, a coloured dot followed by symbols and texts, and a
 * plainer label for a single event's name. For the tag, piecesOf flattens the label into a list of
 * pieces that sizeHint measures and drawPieces paints, so both must use the same font, spacing and
 * width cap. The name label uses its widget's own font and palette instead.
 */
#include "app/Views/EventLabelTag.h"

#include <QPainter>
#include <QPainterPath>

#include "app/Views/ColorRoles.h"
#include "app/Views/EventColors.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"

namespace orv {

namespace {

constexpr int kSpacing = 4;
constexpr int kDot = 6;
constexpr int kPadX = 5;
constexpr int kPadY = 2;

// Built on first use, because fonts need the application object, which does not exist during
// static initialisation.
const QFont& tagFont() {
    static const QFont font = uiFont(9.5);
    return font;
}

// One piece of a tag's line: a symbol or a text.
struct Piece {
    // A non-empty symbol makes this a symbol piece and its text is ignored.
    QString symbol;
    QString text;
};

// A platform version labelled 2.0 followed by an event labelled Sale gives three pieces: the
// platform's symbol, "2.0," and "Sale". The comma is part of the text, so no spacing comes before
// it.
QList<Piece> piecesOf(const GraphEventLabel& label) {
    QList<Piece> pieces;
    const QList<AppEvent> shown = label.visibleItems();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const AppEvent& e = shown[i];
        if (e.type == EventType::version && e.platform)
            pieces.append({AppStorePlatform::presentation(*e.platform).symbolName, {}});
        pieces.append({{}, e.label + (i + 1 < shown.size() ? QStringLiteral(",") : QString())});
    }
    // Hidden items are summed up by their platforms' symbols and one closing text.
    if (const auto overflow = label.overflowText()) {
        for (const auto& platform : label.hiddenPlatforms()) pieces.append({platform.symbolName, {}});
        pieces.append({{}, *overflow});
    }
    return pieces;
}

// A symbol is measured as a square of the line height but drawn 2 pixels smaller, so the hint
// leaves a little room to spare.
int pieceWidth(const Piece& p, const QFontMetrics& metrics) {
    return p.symbol.isEmpty() ? metrics.horizontalAdvance(p.text) : metrics.height();
}

// Draws the pieces from `x` on a line of `lineHeight` at `top`, eliding the texts at `right`.
void drawPieces(QPainter& p, const QList<Piece>& pieces, int x, int top, int lineHeight, int right,
                const QColor& color) {
    const QFontMetrics metrics(tagFont());
    p.setFont(tagFont());
    p.setPen(color);
    for (const Piece& piece : pieces) {
        // Once the line is full, the remaining pieces are dropped.
        if (x >= right) break;
        if (!piece.symbol.isEmpty()) {
            const int size = metrics.height() - 2;
            p.drawPixmap(QRect(x, top + (lineHeight - size) / 2, size, size),
                         SymbolIcons::tinted(piece.symbol, size, color, p.device()->devicePixelRatioF()));
            x += size + kSpacing;
            continue;
        }
        const int available = right - x;
        const QString text = metrics.elidedText(piece.text, Qt::ElideRight, available);
        p.drawText(QRect(x, top, available, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += metrics.horizontalAdvance(text) + kSpacing;
    }
}

}  // namespace

EventLabelTag::EventLabelTag(GraphEventLabel label, QWidget* parent) : QWidget(parent) {
    setLabel(std::move(label));
}

void EventLabelTag::setLabel(GraphEventLabel label) {
    m_label = std::move(label);
    setAccessibleName(m_label.accessibilityText());
    updateGeometry();
    update();
}

// Starts from the 6-pixel dot and adds 4 pixels before each piece. Texts 30 and 20 wide give 6 +
// 34 + 24 = 64, or 74 with the padding, if the cap is not reached. The cap covers the content
// without its padding.
QSize EventLabelTag::sizeHint() const {
    const QFontMetrics metrics(tagFont());
    int content = kDot;
    for (const Piece& piece : piecesOf(m_label)) content += kSpacing + pieceWidth(piece, metrics);
    return QSize(std::min(content, maximumContentWidth) + 2 * kPadX, metrics.height() + 2 * kPadY);
}

void EventLabelTag::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QRectF bounds = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    QColor fill = ColorRoles::color(ColorRole::windowBackground, appearance);
    fill.setAlphaF(0.85f);
    p.fillPath(capsule, fill);

    const int lineHeight = height() - 2 * kPadY;
    const int left = kPadX;
    p.setPen(Qt::NoPen);
    p.setBrush(eventTypeColor(m_label.primaryType(), appearance));
    // Centres the dot in the line: with a line height of 12 its top is at 2 + 3 = 5.
    p.drawEllipse(QRectF(left, kPadY + (lineHeight - kDot) / 2.0, kDot, kDot));
    // The right limit repeats the cap from sizeHint, so a tag stretched wider by its layout still
    // cuts its text at the same place.
    drawPieces(p, piecesOf(m_label), left + kDot + kSpacing, kPadY, lineHeight,
               std::min(width() - kPadX, kPadX + maximumContentWidth),
               ColorRoles::color(ColorRole::secondaryLabel, appearance));
}

EventNameLabel::EventNameLabel(AppEvent event, QWidget* parent) : QWidget(parent), m_event(std::move(event)) {
    setAccessibleName(m_event.displayLabel());
}

// Reserves the symbol's room under the same condition that paintEvent uses to draw it; change both
// together, or the name is cut.
QSize EventNameLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = metrics.horizontalAdvance(m_event.label);
    if (m_event.type == EventType::version && m_event.platform) width += metrics.height() + kSpacing;
    return QSize(width, metrics.height());
}

void EventNameLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics metrics(font());
    const QColor color = palette().color(foregroundRole());
    int x = 0;
    if (m_event.type == EventType::version && m_event.platform) {
        const int size = metrics.height() - 2;
        p.drawPixmap(QRect(0, (height() - size) / 2, size, size),
                     SymbolIcons::tinted(AppStorePlatform::presentation(*m_event.platform).symbolName, size,
                                         color, devicePixelRatioF()));
        // The name starts after the symbol and is elided to what is left of the width.
        x = size + kSpacing;
    }
    p.setFont(font());
    p.setPen(color);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(m_event.label, Qt::ElideRight, width() - x));
}

}  // namespace orv
