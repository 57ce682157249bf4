#pragma once
// The small capsule above a chart that names the events of one placed label (GraphEventLabel): a dot
// in the first event's type colour, the names shown (a release that names its platform preceded by
// the platform's symbol, a comma after every name but the last), then the symbols of the hidden
// releases' platforms and the "+n" count. 9.5-pixel text in the secondary colour on one line, at most
// 200 pixels of content (texts elide beyond), 5 pixels in from the sides and 2 from top and bottom,
// on a capsule of the window background at 0.85 opacity. Accessibility reads it as one element whose
// name is the label's accessibility text.
//
// EventNameLabel names one event the same way, without the capsule: tooltips put it in their own
// font and colour.
#include <QWidget>

#include "app/Models/Charts/GraphEventMarks.h"
#include "app/Models/Common/Appearance.h"

namespace orv {

class EventLabelTag : public QWidget {
    Q_OBJECT
public:
    explicit EventLabelTag(GraphEventLabel label, QWidget* parent = nullptr);

    const GraphEventLabel& label() const { return m_label; }
    void setLabel(GraphEventLabel label);

    static constexpr int maximumContentWidth = 200;
    QSize sizeHint() const override;

    // The charts paint their tags without widgets: a label's size, and the tag painted into `rect`.
    static QSize sizeFor(const GraphEventLabel& label);
    static void paint(QPainter& painter, const QRect& rect, const GraphEventLabel& label,
                      Appearance appearance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    GraphEventLabel m_label;
};

class EventNameLabel : public QWidget {
    Q_OBJECT
public:
    explicit EventNameLabel(AppEvent event, QWidget* parent = nullptr);

    const AppEvent& event() const { return m_event; }
    QSize sizeHint() const override;

    // For the tooltips the charts paint: the name's width in a font, and the name painted into `rect`.
    static int widthFor(const AppEvent& event, const QFont& font);
    static void paint(QPainter& painter, const QRect& rect, const AppEvent& event, const QFont& font,
                      const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppEvent m_event;
};

}  // namespace orv
