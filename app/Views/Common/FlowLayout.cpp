/*
 * Arranges items in wrapped lines, optionally headed by a leading item. Measuring and placing are
 * separate passes over the same items: measure answers Qt's size questions, and setGeometry moves
 * the items. Both split off the leading item, make the same one-line test and share flow for
 * wrapping, so a change to one pass must be matched in the other or the reserved height will not
 * fit the lines placed.
 */
#include "app/Views/Common/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <limits>

namespace orv {

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing) {
    // Neither pass subtracts margins, so the layout relies on these being zero.
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items; takeAt returns null once the list is empty, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

// The caller owns the item it gets back.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

// Caps the width at the limit. The height is asked for again just when the width was cut, since
// wrapped content grows taller as it narrows.
QSize FlowLayout::itemSize(const QLayoutItem* item, int limit) const {
    QSize size = item->sizeHint();
    if (size.width() > limit) {
        size.setWidth(limit);
        if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(limit));
    }
    return size;
}

// With spacing 8, line spacing 6 and width 100, items 40, 40 and 30 wide and 20 high fill x 0 and
// 48; the third would end at 126 and wraps to y 26. The result is 88 by 46.
QSize FlowLayout::flow(const QList<QLayoutItem*>& items, const QRect& rect, bool place) const {
    const int limit = rect.width();
    int x = 0, y = 0, lineHeight = 0, widest = 0;
    // The items of the line being filled, with their places on it; set when the line is full.
    QList<std::pair<QLayoutItem*, QRect>> line;
    // Items wait until their line is full because centring needs the height of its tallest item.
    const auto placeLine = [&] {
        if (!place) return;
        for (const auto& [item, at] : line) {
            const int down = m_centresLines ? (lineHeight - at.height()) / 2 : 0;
            item->setGeometry(at.translated(rect.topLeft() + QPoint(0, down)));
        }
        line.clear();
    };
    for (QLayoutItem* item : items) {
        const QSize size = itemSize(item, limit);
        // The test on x keeps an item at the start of a line there, so a wide one never leaves an
        // empty line above it.
        if (x > 0 && x + size.width() > limit) {
            placeLine();
            // x already includes the gap after the last item, which is not part of the line's
            // width.
            widest = std::max(widest, x - m_spacing);
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
            x = 0;
        }
        line.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    placeLine();
    if (items.isEmpty()) return {0, 0};
    return {std::min(limit, std::max(widest, std::max(0, x - m_spacing))), y + lineHeight};
}

QLayoutItem* FlowLayout::leadingItem() const {
    if (!m_leading || m_items.isEmpty() || m_items.first()->isEmpty()) return nullptr;
    return m_items.first();
}

// Hidden items are dropped here, so they leave no gap.
QList<QLayoutItem*> FlowLayout::shownAfter(const QLayoutItem* lead) const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : m_items)
        if (item != lead && !item->isEmpty()) shown.append(item);
    return shown;
}

int FlowLayout::oneLineWidth(const QList<QLayoutItem*>& items) const {
    int width = 0;
    for (const QLayoutItem* item : items) width += item->sizeHint().width() + m_spacing;
    return std::max(0, width - m_spacing);
}

QSize FlowLayout::measure(int width) const {
    // Half the integer range stands for no limit, leaving headroom for the additions to x in flow.
    const int limit = width < 0 ? std::numeric_limits<int>::max() / 2 : width;
    QLayoutItem* lead = leadingItem();
    const QList<QLayoutItem*> rest = shownAfter(lead);
    if (!lead) return flow(rest, QRect(0, 0, limit, 0), false);
    const QSize head = itemSize(lead, limit);
    if (rest.isEmpty()) return head;
    // Natural widths suffice here: if the sum fits, no single item exceeds the limit.
    const int together = head.width() + m_spacing + oneLineWidth(rest);
    if (together <= limit) {
        int high = head.height();
        for (const QLayoutItem* item : rest) high = std::max(high, item->sizeHint().height());
        return {together, high};
    }
    const QSize below = flow(rest, QRect(0, 0, limit, 0), false);
    return {std::max(head.width(), below.width()), head.height() + m_lineSpacing + below.height()};
}

// Width and height are maximised separately, as the items can wrap down to one per line.
QSize FlowLayout::minimumSize() const {
    QSize smallest;
    for (const QLayoutItem* item : m_items) smallest = smallest.expandedTo(item->minimumSize());
    return smallest;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    QLayoutItem* lead = leadingItem();
    const QList<QLayoutItem*> rest = shownAfter(lead);
    if (!lead) {
        flow(rest, rect, true);
        return;
    }
    const QSize head = itemSize(lead, rect.width());
    if (head.width() + m_spacing + oneLineWidth(rest) > rect.width()) {
        lead->setGeometry(QRect(rect.topLeft(), head));
        flow(rest, rect.adjusted(0, head.height() + m_lineSpacing, 0, 0), true);
        return;
    }
    // One line: the leading item at the start, the others at the end, all centred on the line.
    int high = head.height();
    for (const QLayoutItem* item : rest) high = std::max(high, item->sizeHint().height());
    lead->setGeometry(QRect(QPoint(rect.x(), rect.y() + (high - head.height()) / 2), head));
    // QRect::right() is the last pixel inside, hence the 1. In a rect from 0 with width 300,
    // others needing 120 start at 180.
    int x = rect.right() + 1 - oneLineWidth(rest);
    for (QLayoutItem* item : rest) {
        const QSize size = item->sizeHint();
        item->setGeometry(QRect(QPoint(x, rect.y() + (high - size.height()) / 2), size));
        x += size.width() + m_spacing;
    }
}

}  // namespace orv
