/*
 * Computes window rectangles without touching a window: a first fit, a restored frame and a
 * cascaded one, the latter two brought inside the screen area by constrained(). WindowSizeGuard
 * remembers the size the user last chose and uses it to refuse or undo shrinking that did not come
 * from the user.
 */
#include "app/Models/MainWindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Halves away from zero, as the fit asks.
int roundedHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

// Uses the shortest digits that read back as the same value and keeps a decimal part: 1200 becomes
// "1200.0", while 820.5 stays as it is.
QString doubleText(double value) {
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

}  // namespace

QRect MainWindowPlacement::centred(const QSize& size, const QRect& area) {
    // Dividing by 2.0 keeps the half pixel for the rounding: an area from 0 with width 1001 and a
    // size of 800 give 100.5, hence x = 101.
    const double x = area.x() + area.width() / 2.0 - size.width() / 2.0;
    const double y = area.y() + area.height() / 2.0 - size.height() / 2.0;
    return QRect(QPoint(roundedHalfAway(x), roundedHalfAway(y)), size);
}

QRect MainWindowPlacement::fitted(const QRect& visibleArea) {
    const int width = std::min(visibleArea.width(), contentWidth);
    const int wanted =
        std::min(std::max(visibleArea.height() - fitMargin, contentHeight), maximumFittedHeight);
    // The screen's height has the last word, even below contentHeight.
    const int height = std::min(visibleArea.height(), wanted);
    return centred(QSize(width, height), visibleArea);
}

QRect MainWindowPlacement::constrained(const QRect& frame, const QRect& area) {
    QRect result = frame;
    // The size is cut first, so that the moves below can bring all edges inside. In an area 1000
    // wide starting at 0, a frame at x = 900 with width 300 has its right edge at 1199, beyond
    // 999, and moves to x = 700.
    result.setWidth(std::min(frame.width(), area.width()));
    result.setHeight(std::min(frame.height(), area.height()));
    if (result.right() > area.right()) result.moveRight(area.right());
    if (result.bottom() > area.bottom()) result.moveBottom(area.bottom());
    if (result.left() < area.left()) result.moveLeft(area.left());
    if (result.top() < area.top()) result.moveTop(area.top());
    return result;
}

QRect MainWindowPlacement::restored(const QRect& savedFrame, const QRect& visibleArea) {
    QRect frame = savedFrame;
    // A frame that is too narrow is discarded whole, position and height included.
    if (frame.width() < restoredMinimumWidth)
        frame = centred(QSize(contentWidth, contentHeight), visibleArea);
    const int lowest = std::min(visibleArea.height(), restoredMinimumHeight);
    if (frame.height() < lowest) frame.setHeight(lowest);  // the top edge stays; the window grows downwards
    // A frame saved on a larger screen, or at a smaller scale, is brought onto this one whole.
    return constrained(frame, visibleArea);
}

QRect MainWindowPlacement::cascaded(const QRect& reference, const std::optional<QRect>& visibleArea) {
    const QRect frame = reference.translated(cascadeOffset, cascadeOffset);
    return visibleArea ? constrained(frame, *visibleArea) : frame;
}

QString MainWindowPlacement::sizeText(const QSizeF& size) {
    return QStringLiteral("(%1, %2)").arg(doubleText(size.width()), doubleText(size.height()));
}

bool WindowSizeGuard::isShrink(const QSize& size) const {
    // One pixel of difference is tolerated: with an intended width of 1000, 999 is no shrink but
    // 998 is.
    return size.width() < m_intended.width() - 1 || size.height() < m_intended.height() - 1;
}

QSize WindowSizeGuard::willResize(const QSize& proposed, const QSize& current, bool interactive) const {
    if (interactive || !isShrink(proposed)) return proposed;
    return current;
}

std::optional<QRect> WindowSizeGuard::didResize(const QRect& frame, bool interactive,
                                                const std::optional<QRect>& visibleArea) {
    // Only an interactive resize changes the intended size here; growth from elsewhere is accepted
    // without being remembered.
    if (interactive) {
        m_intended = frame.size();
        return std::nullopt;
    }
    if (!isShrink(frame.size())) return std::nullopt;
    const QRect target(frame.topLeft(), m_intended);
    return visibleArea ? MainWindowPlacement::constrained(target, *visibleArea) : target;
}

}  // namespace orv
