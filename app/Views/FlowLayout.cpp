/*
 * Places items left to right in rows and starts a new row when the next item would pass the right
 * edge. measure() and setGeometry() walk the items separately but by the same wrapping rule and
 * the same itemSize(), so a change to one must be made in the other or the reported size stops
 * matching the placement.
 */
#include "app/Views/FlowLayout.h"

#include <QWidget>
#include <algorithm>
#include <limits>

namespace orv {

FlowLayout::FlowLayout(int spacing, int lineSpacing, QWidget* parent)
    : QLayout(parent), m_spacing(spacing), m_lineSpacing(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::itemSize(const QLayoutItem* item, int limit) const {
    QSize size = item->sizeHint();
    // An item wider than the row is narrowed to it, and its height is asked again for that width,
    // so wrapping text grows taller.
    if (size.width() > limit) {
        size.setWidth(limit);
        if (item->hasHeightForWidth()) size.setHeight(item->heightForWidth(limit));
    }
    return size;
}

QSize FlowLayout::measure(int width) const {
    // A negative width means no limit; half the int maximum leaves room for x plus a width without
    // overflow.
    const int limit = width < 0 ? std::numeric_limits<int>::max() / 2 : width;
    int x = 0, y = 0, lineHeight = 0, widest = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = itemSize(item, limit);
        // With spacing 8 and limit 100, widths 40, 40 and 30 bring x to 96; 96 + 30 passes 100, so
        // the row closes at 96 - 8 = 88.
        if (x > 0 && x + size.width() > limit) {
            widest = std::max(widest, x - m_spacing);
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
            x = 0;
        }
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    return {std::min(limit, std::max(widest, std::max(0, x - m_spacing))), y + lineHeight};
}

QSize FlowLayout::minimumSize() const {
    QSize smallest;
    for (const QLayoutItem* item : m_items) smallest = smallest.expandedTo(item->minimumSize());
    return smallest;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int x = rect.x(), y = rect.y(), lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = itemSize(item, rect.width());
        if (x > rect.x() && x + size.width() > rect.x() + rect.width()) {
            x = rect.x();
            y += lineHeight + m_lineSpacing;
            lineHeight = 0;
        }
        item->setGeometry(QRect(QPoint(x, y), size));
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
}

}  // namespace orv
