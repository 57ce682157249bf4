#pragma once
// The small borderless "xmark" button that closes a card or banner: tinted secondary label, tooltip
// and accessible name "Dismiss", reachable with Tab and pressed with Space or Return.
#include <QAbstractButton>

namespace orv {

class DismissButton : public QAbstractButton {
    Q_OBJECT

public:
    // `symbolSize` is the drawn symbol's size in logical pixels; the button adds a small margin.
    explicit DismissButton(int symbolSize, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_symbolSize;
};

}  // namespace orv
