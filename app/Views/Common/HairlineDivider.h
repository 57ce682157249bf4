#pragma once
// A divider one device pixel thick in the shared hairline colour (grey 237 light, 58 dark). A widget
// spans whole logical pixels, so the widget is one logical pixel across the line and the line is
// painted 1 / devicePixelRatio thick at its start (the ratio taken as at least 1); along the line the
// caller gives it its length.
#include <QWidget>

namespace orv {

class HairlineDivider : public QWidget {
    Q_OBJECT

public:
    enum class Orientation { horizontal, vertical };

    explicit HairlineDivider(Orientation orientation, QWidget* parent = nullptr);

    Orientation orientation() const { return m_orientation; }
    // The painted thickness in logical pixels.
    qreal thickness() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Orientation m_orientation;
};

}  // namespace orv
