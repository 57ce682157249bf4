#pragma once
// A label whose text colour follows the appearance: the colour is resolved from a dynamic colour
// whenever the palette changes (light to dark and back). Plain text; it wraps when asked.
#include <QLabel>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class RoleLabel : public QLabel {
    Q_OBJECT
public:
    RoleLabel(const QString& text, const QFont& font, DynamicColor color, QWidget* parent = nullptr);

    void setColor(DynamicColor color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    DynamicColor m_color;
};

}  // namespace orv
