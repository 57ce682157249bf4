#pragma once
// The title bar of a setup sheet: the title (15, semibold), an optional subtitle cut to one line
// (11, secondary), padded 20 left and right and 14 above and below, with a one-point separator
// along its bottom edge.
#include <QString>
#include <QWidget>
#include <optional>

namespace orv {

class RoleLabel;

class SetupSheetHeader : public QWidget {
    Q_OBJECT

public:
    explicit SetupSheetHeader(const QString& title, const std::optional<QString>& subtitle = std::nullopt,
                              QWidget* parent = nullptr);

    QString title() const;
    // The subtitle as drawn (with an ellipsis when cut); empty without one.
    QString displayedSubtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RoleLabel* m_title;
    class ElidedLabel* m_subtitle = nullptr;
};

}  // namespace orv
