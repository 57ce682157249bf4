#pragma once
// A label whose text colour is a colour role, resolved again whenever the appearance changes (a
// palette change), in a font given in logical pixels. Wrapping is the caller's choice.
#include <QFont>
#include <QLabel>

#include "app/Views/ColorRoles.h"

namespace orv {

class RoleLabel : public QLabel {
    Q_OBJECT

public:
    RoleLabel(const QString& text, ColorRole role, qreal pixelSize, QFont::Weight weight = QFont::Normal,
              QWidget* parent = nullptr);

    ColorRole role() const { return m_role; }
    void setRole(ColorRole role);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    ColorRole m_role;
};

}  // namespace orv
