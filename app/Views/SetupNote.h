#pragma once
// A coloured symbol followed by a short text that wraps onto as many lines as it needs: a
// confirmation, a warning or a hint in a setup sheet. The text can be replaced (a problem that
// changes keeps its note).
#include <QString>
#include <QWidget>

#include "app/Views/ColorRoles.h"

namespace orv {

class RoleLabel;

class SetupNote : public QWidget {
    Q_OBJECT

public:
    SetupNote(const QString& symbol, DynamicColor tint, const QString& text, qreal size,
              QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

private:
    RoleLabel* m_text;
};

}  // namespace orv
