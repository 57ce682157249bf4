#pragma once
// The building blocks every onboarding page is made of: a container that centres the page's column,
// the large header symbol, the rounded card that holds a page's controls, and the labels of the
// page's texts in their fonts and colours. Pages are built afresh each time they are shown; colours
// are resolved for the appearance the page is built in (the onboarding window is always light).
#include <QFont>
#include <QString>

#include "app/Models/Common/Appearance.h"
#include "app/Views/Common/ColorRoles.h"

class QLabel;
class QLayout;
class QWidget;

namespace orv {

class TintedView;

class OnboardingPageParts {
public:
    OnboardingPageParts() = delete;

    // A plain widget holding `column` centred both ways, never wider than itself.
    static QWidget* centeringContainer(QWidget* column);
    // The symbol at `pixelSize` in the accent colour, named for assistive technology after the
    // symbol. An unknown symbol leaves the space empty.
    static QLabel* headerSymbol(const QString& symbol, int pixelSize);
    // A card: control background, separator border of 1, corner radius `radius` (12, or 7 for a
    // chip).
    static TintedView* card(qreal radius);
    // A centred label in the font and colour; wrapping at `width` when it is above 0.
    static QLabel* label(const QString& text, const QFont& font, ColorRole color, Appearance appearance,
                         int width = 0);
    static void setColor(QLabel* label, ColorRole color, Appearance appearance);
};

}  // namespace orv
