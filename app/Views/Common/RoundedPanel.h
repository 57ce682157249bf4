#pragma once
// A rounded fill (and an optional inner stroke) painted behind a widget's children, in the colours
// of the widget's appearance. Cheaper than a style sheet: children are polished by the plain style.
#include <QWidget>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class RoundedPanel : public QWidget {
public:
    RoundedPanel(qreal radius, DynamicColor fill, DynamicColor stroke = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    DynamicColor m_fill;
    DynamicColor m_stroke;
};

}  // namespace orv
