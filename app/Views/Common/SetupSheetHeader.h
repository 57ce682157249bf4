#pragma once
// The title band of a sheet or form: the title (15 pixels, semibold) and, when given, a one-line
// subtitle under it (11 pixels, secondary colour, cut at the tail when too long), padded 20 pixels
// left and right and 14 top and bottom, with a one-pixel line in the separator colour along the
// bottom edge.
#include <QWidget>
#include <optional>

namespace orv {

class ElidedLabel;
class RoleLabel;

class SetupSheetHeader : public QWidget {
    Q_OBJECT
public:
    SetupSheetHeader(const QString& title, const std::optional<QString>& subtitle, QWidget* parent = nullptr);

    void setTitle(const QString& title, const std::optional<QString>& subtitle);
    QString title() const;
    std::optional<QString> subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoleLabel* m_title;
    ElidedLabel* m_subtitle;
};

}  // namespace orv
