#pragma once
// The 7-pixel round badge of an app with unseen insights: blue, white on a selected row, red for an
// app with errors (red wins). Hidden when made; its owner sets the flags, calls updateColor() and
// shows it. The colour is resolved for the appearance at every paint. Decorative: no focus, skipped
// by assistive technology.
#include <QWidget>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class InsightUnseenDot : public QWidget {
    Q_OBJECT

public:
    static constexpr int diameter = 7;

    explicit InsightUnseenDot(QWidget* parent = nullptr);

    bool isOnSelectedBackground = false;
    bool isError = false;

    // Repaints with the current flags.
    void updateColor();
    // The fill for the current flags under an appearance.
    QColor color(Appearance appearance) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace orv
