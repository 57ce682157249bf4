#pragma once
// One filter button of the Insights header: its title in a capsule, white on the accent colour
// when selected, the label colour on a faint capsule otherwise. Checkable, so the pills form one
// exclusive button group; reachable with Tab, pressed with Space or Return.
#include <QAbstractButton>

namespace orv {

class FilterPill : public QAbstractButton {
    Q_OBJECT
public:
    explicit FilterPill(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace orv
