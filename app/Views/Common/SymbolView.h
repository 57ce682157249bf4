#pragma once
// A themed symbol drawn in a colour that follows the appearance (resolved at every paint). Decorative:
// it takes no focus and assistive technology skips it.
#include <QWidget>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class SymbolView : public QWidget {
    Q_OBJECT

public:
    // `pixelSize` is the drawn symbol's size in logical pixels.
    SymbolView(const QString& symbol, int pixelSize, DynamicColor color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override { return QSize(m_pixelSize, m_pixelSize); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_pixelSize;
    DynamicColor m_color;
};

}  // namespace orv
