#pragma once
// Places its items left to right in lines, starting a new line when the next item would cross the
// width, like words in a paragraph (the listing page's keyword chips). Every item sits at the top of
// its line, or in its middle when the layout centres its lines; a line is as tall as its tallest item. An
// item wider than the line is measured again against the width (heightForWidth) and placed alone on its line.
// Keeps no cache between passes.
//
// With a leading item (a title before its controls) the first item heads the layout: the others
// share its line, at the line's end and centred on its height, while they all fit there, and
// otherwise start on the lines below it, flowing from the leading edge.
//
// Main thread.
#include <QLayout>
#include <QList>

namespace orv {

class FlowLayout : public QLayout {
public:
    FlowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The size the items need within `width` (no limit when negative); empty without items.
    QSize measure(int width) const;
    void setLeadingItem(bool leading) {
        m_leading = leading;
        invalidate();
    }
    // Items of unlike heights (a text beside buttons) centred on the height of their line.
    void setCentresLines(bool centres) {
        m_centresLines = centres;
        invalidate();
    }

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override { return measure(-1); }
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return measure(width).height(); }
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    QSize itemSize(const QLayoutItem* item, int limit) const;
    // Lays out (when `place`) or measures `items` in lines within `rect`'s width from its top-left;
    // the size they took.
    QSize flow(const QList<QLayoutItem*>& items, const QRect& rect, bool place) const;
    // The leading item and the shown ones after it; no leading item when it is hidden or absent.
    QLayoutItem* leadingItem() const;
    QList<QLayoutItem*> shownAfter(const QLayoutItem* lead) const;
    // The width the shown items after the leading one need on one line.
    int oneLineWidth(const QList<QLayoutItem*>& items) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
    bool m_leading = false;
    bool m_centresLines = false;
};

}  // namespace orv
