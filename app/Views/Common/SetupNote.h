#pragma once
// A coloured symbol followed by a short text (a confirmation, a warning, a hint): the symbol as tall
// as the text's first line, 8 pixels before the text, which wraps onto as many lines as it needs.
#include <QWidget>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class RoleLabel;
class SymbolView;

class SetupNote : public QWidget {
    Q_OBJECT
public:
    SetupNote(const QString& symbol, ColorRole tint, const QString& text, qreal size,
              QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;

private:
    RoleLabel* m_label;
};

}  // namespace orv
