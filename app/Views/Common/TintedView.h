#pragma once
// A coloured background: a fill, an optional one-pixel border and rounded corners, painted from
// dynamic colours so it follows light and dark without being rebuilt. With the tint hidden it paints
// nothing.
#include <QWidget>
#include <optional>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

class TintedView : public QWidget {
    Q_OBJECT

public:
    TintedView(DynamicColor fill, std::optional<DynamicColor> border, qreal cornerRadius,
               QWidget* parent = nullptr);

    static constexpr qreal borderWidth = 1;

    void setFill(DynamicColor fill);
    void setBorder(std::optional<DynamicColor> border);
    bool isTintHidden() const { return m_tintHidden; }
    void setTintHidden(bool hidden);

    // What a paint under an appearance draws: the fill (transparent while hidden), and the border's
    // width (0 without a border or while hidden) and colour.
    QColor resolvedFill(Appearance appearance) const;
    qreal resolvedBorderWidth() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor m_fill;
    std::optional<DynamicColor> m_border;
    qreal m_cornerRadius;
    bool m_tintHidden = false;
};

}  // namespace orv
