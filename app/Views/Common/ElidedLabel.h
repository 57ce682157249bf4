#pragma once
// A one-line label that cuts its text at the tail with an ellipsis when it does not fit, in a colour
// that follows the appearance. Its minimum width is small, so a row gives up this label's space first;
// assistive technology reads the whole text.
#include <QLabel>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    ElidedLabel(const QString& text, DynamicColor color, QWidget* parent = nullptr);

    void setColor(DynamicColor color);

    // The text as drawn at the current width (with the ellipsis when cut).
    QString displayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_color;
};

}  // namespace orv
