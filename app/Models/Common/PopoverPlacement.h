#pragma once
// Where an info bubble goes beside its anchor, in screen coordinates with y growing downwards. The
// panel is the bubble plus a transparent 10-pixel margin on every side (its shadow).
//
// The bubble's top edge sits 4 pixels below the anchor, centred under it; when its bottom edge would
// fall below the visible frame it opens above instead, its bottom edge 4 pixels over the anchor. Then
// it is moved right to the frame's left edge and left to the frame's right edge. Without a screen it
// is neither flipped nor clamped.
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

namespace orv {

struct PopoverPlacement {
    static constexpr qreal margin = 10;
    static constexpr qreal gap = 4;

    // The panel's size for a bubble of `bubbleSize`.
    static QSizeF panelSize(const QSizeF& bubbleSize);
    // The panel's top-left corner.
    static QPointF origin(const QRectF& anchor, const QSizeF& panel,
                          const std::optional<QRectF>& visibleFrame);
};

}  // namespace orv
