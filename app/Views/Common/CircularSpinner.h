#pragma once
// An indeterminate progress ring: three quarters of a circle, `lineWidth` thick with round caps, whose
// outer edge fits `diameter`, turning once every 0.9 s clockwise. The angle comes from the wall clock
// (seconds since 2001-01-01 UTC), so every spinner on screen turns in phase and a late or skipping one
// stays in step. It repaints only while visible. Decorative: skipped by assistive technology.
#include <QDateTime>
#include <QWidget>

namespace orv {

class CircularSpinner : public QWidget {
    Q_OBJECT

public:
    static constexpr double secondsPerTurn = 0.9;

    CircularSpinner(qreal diameter, qreal lineWidth, QColor color, QWidget* parent = nullptr);

    // The rotation in degrees (0 up to 360) at a moment.
    static double angle(const QDateTime& moment);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    qreal m_diameter;
    qreal m_lineWidth;
    QColor m_color;
    int m_timer = 0;
};

}  // namespace orv
