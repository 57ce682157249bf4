/*
 * Computes window rectangles for the first fit, a restored frame, a cascaded window and a growing
 * sheet, and decides which resizes to undo. The placement functions first take the window frame's
 * margins off the visible area and then work on client rectangles, and most end in centred() or
 * constrained(). The size guard is the one part with state: it remembers an intended size, answers
 * before a resize with the size to allow and after it with a rectangle to put back, if one is
 * needed.
 */
#include "app/Models/Shell/MainWindowPlacement.h"

#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Halves away from zero, as the fit asks.
int roundedHalfAway(double value) {
    return static_cast<int>(std::round(value));
}

QString doubleText(double value) {
    // The shortest form that reads back as the same number; a whole one has no point in it, so
    // 1160 becomes "1160.0" while 1160.5 stays as it is.
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(u'.')) text += QStringLiteral(".0");
    return text;
}

}  // namespace

QRect MainWindowPlacement::clientArea(const QRect& area, const QMargins& frame) {
    // With a 30 pixel title bar as the only margin, an area of 1920 by 1080 at 0,0 becomes 1920 by
    // 1050 at 0,30.
    return area.marginsRemoved(frame);
}

QSize MainWindowPlacement::minimumSize(const QRect& visibleArea, const QMargins& frame) {
    const QRect inside = clientArea(visibleArea, frame);
    // The lower bound of 0 matters when the margins are larger than the area and the remaining
    // width or height is negative.
    return QSize(std::clamp(inside.width(), 0, minimumWidth), std::clamp(inside.height(), 0, minimumHeight));
}

QRect MainWindowPlacement::centred(const QSize& size, const QRect& area, const QMargins& frame) {
    const QRect inside = clientArea(area, frame);
    // Computed in doubles so that a half pixel survives until the rounding: a width of 500 in an
    // area 1001 wide from 0 gives 250.5, hence 251.
    const double x = inside.x() + inside.width() / 2.0 - size.width() / 2.0;
    const double y = inside.y() + inside.height() / 2.0 - size.height() / 2.0;
    return QRect(QPoint(roundedHalfAway(x), roundedHalfAway(y)), size);
}

QRect MainWindowPlacement::centredInside(const QSize& size, const QRect& area, const QMargins& frame) {
    const QRect inside = clientArea(area, frame);
    return centred(size.boundedTo(inside.size()), area, frame);
}

QRect MainWindowPlacement::fitted(const QRect& visibleArea, const QMargins& frame) {
    const QRect inside = clientArea(visibleArea, frame);
    const int width = std::min(inside.width(), contentWidth);
    // Inside heights of 1300, 900 and 700 give 1100, 820 and 780 here; the next line then cuts the
    // last one to 700, as contentHeight may exceed the room there is.
    const int wanted = std::min(std::max(inside.height() - fitMargin, contentHeight), maximumFittedHeight);
    const int height = std::min(inside.height(), wanted);
    return centred(QSize(width, height), visibleArea, frame);
}

QRect MainWindowPlacement::constrained(const QRect& client, const QRect& visibleArea, const QMargins& frame) {
    const QRect area = clientArea(visibleArea, frame);
    QRect result = client;
    result.setWidth(std::min(client.width(), area.width()));
    result.setHeight(std::min(client.height(), area.height()));
    // The size is already cut, so moving the right or bottom edge in cannot push the opposite edge
    // out of a non-empty area. Cutting after the moves could shift a window further than needed.
    if (result.right() > area.right()) result.moveRight(area.right());
    if (result.bottom() > area.bottom()) result.moveBottom(area.bottom());
    if (result.left() < area.left()) result.moveLeft(area.left());
    if (result.top() < area.top()) result.moveTop(area.top());
    return result;
}

int MainWindowPlacement::tallestGrownHeight(const QRect& visibleArea, const QMargins& frame, int margin) {
    return clientArea(visibleArea, frame).height() - 2 * margin;
}

QRect MainWindowPlacement::grownAboutItsMiddle(const QRect& client, int height, const QRect& visibleArea,
                                               const QMargins& frame, int margin) {
    const QRect area = clientArea(visibleArea, frame);
    height = std::min(height, tallestGrownHeight(visibleArea, frame, margin));
    QRect grown = client;
    // Half of the growth goes above: from top 100 and height 400 to height 600, the top becomes 0.
    // setTop keeps the bottom edge and so changes the height, which is why setHeight has to
    // follow.
    grown.setTop(client.top() - (height - client.height()) / 2);
    grown.setHeight(height);
    // The lowest top edge that leaves `margin` free below. QRect::bottom() is top + height - 1,
    // hence the + 1; std::clamp needs an upper bound that is not below the lower one.
    const int lowest = std::max(area.top() + margin, area.bottom() + 1 - margin - height);
    grown.moveTop(std::clamp(grown.top(), area.top() + margin, lowest));
    return grown;
}

QRect MainWindowPlacement::restored(const QRect& savedFrame, const QRect& visibleArea,
                                    const QMargins& frame) {
    QRect client = savedFrame;
    if (client.width() < restoredMinimumWidth)
        client = centred(QSize(contentWidth, contentHeight), visibleArea, frame);
    // The replacement frame passes this check too: in an area 1000 high it is centred at 110 with
    // height 780, then grows to 850 and ends at 960.
    const int lowest = std::min(clientArea(visibleArea, frame).height(), restoredMinimumHeight);
    if (client.height() < lowest) client.setHeight(lowest);  // the top edge stays; the window grows downwards
    // A frame saved on a larger screen, or at a smaller scale, is brought onto this one whole.
    return constrained(client, visibleArea, frame);
}

QRect MainWindowPlacement::cascaded(const QRect& reference, const std::optional<QRect>& visibleArea,
                                    const QMargins& frame) {
    const QRect client = reference.translated(cascadeOffset, cascadeOffset);
    return visibleArea ? constrained(client, *visibleArea, frame) : client;
}

QString MainWindowPlacement::sizeText(const QSizeF& size) {
    return QStringLiteral("(%1, %2)").arg(doubleText(size.width()), doubleText(size.height()));
}

bool WindowSizeGuard::isShrink(const QSize& size) const {
    // One dimension is enough, even if the other grew. With an intended width of 1160, 1159 passes
    // and 1158 is a shrink. A default QSize is -1 by -1, so nothing is a shrink until a size is
    // set.
    return size.width() < m_intended.width() - 1 || size.height() < m_intended.height() - 1;
}

QSize WindowSizeGuard::willResize(const QSize& proposed, const QSize& current, bool interactive) const {
    if (interactive || !isShrink(proposed)) return proposed;
    return current;
}

std::optional<QRect> WindowSizeGuard::didResize(const QRect& frame, bool interactive,
                                                const std::optional<QRect>& visibleArea,
                                                const QMargins& margins) {
    if (interactive) {
        // Only an interactive resize is recorded here. Growth from elsewhere leaves the intended
        // size alone, so going back from it to that size is no shrink.
        m_intended = frame.size();
        return std::nullopt;
    }
    if (!isShrink(frame.size())) return std::nullopt;
    const QRect target(frame.topLeft(), m_intended);
    // The answer can be smaller than the intended size where the area lacks room, but m_intended
    // itself stays, so the full size can come back on a larger screen.
    return visibleArea ? MainWindowPlacement::constrained(target, *visibleArea, margins) : target;
}

}  // namespace orv
