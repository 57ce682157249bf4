#pragma once
// A QLabel (wrapping or not, as the caller sets it) whose text colour is a colour role resolved for
// the label's own appearance, again whenever the palette changes (a switch between light and dark).
// Main thread.
#include <QLabel>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class ToneLabel : public QLabel {
    Q_OBJECT
public:
    ToneLabel(const QString& text, ColorRole role, QWidget* parent = nullptr);
    void setRole(ColorRole role);
    ColorRole role() const { return m_role; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    ColorRole m_role;
    bool m_applying = false;
};

}  // namespace orv
