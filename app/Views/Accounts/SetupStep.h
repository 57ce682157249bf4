#pragma once
// One numbered instruction of a how-to list: the marker ("1.", 13 semibold, secondary, right-aligned
// in 18 points), and beside it the text (13, wrapping onto as many lines as it needs) with optional
// extra content (a button, a field, a file row) 6 points under it.
#include <QString>
#include <QWidget>

namespace orv {

class RoleLabel;

class SetupStep : public QWidget {
    Q_OBJECT

public:
    // The step takes `extra` (may be null) as its child.
    SetupStep(const QString& label, const QString& text, QWidget* extra = nullptr, QWidget* parent = nullptr);

    QString label() const;
    QString text() const;
    QWidget* extra() const { return m_extra; }

private:
    RoleLabel* m_label;
    RoleLabel* m_text;
    QWidget* m_extra;
};

}  // namespace orv
