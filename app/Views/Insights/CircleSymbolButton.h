#pragma once
// A small round button of a card: a symbol on a faint circle (the quaternary label colour), 20 by 20
// pixels, with a tooltip and an accessible name. Reachable with Tab; Return or Space presses it.
#include <QAbstractButton>

namespace orv {

class CircleSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    CircleSymbolButton(QString symbol, double symbolSize, const QString& toolTip,
                       const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize;
};

}  // namespace orv
