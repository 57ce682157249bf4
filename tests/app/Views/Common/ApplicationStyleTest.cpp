// The application style's check boxes and radio buttons show on both appearances.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <cmath>

#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"

namespace {

using orv::Appearance;
using orv::ColorRoles;

double luminance(const QColor& color) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An unchecked indicator stands out from what it is drawn on at least as much as Fusion's outline
// does on the light window, in both appearances: on the window (check box, radio button) and on an
// item view's field (the app picker's column of check boxes).
TEST(ApplicationStyle, UncheckedIndicatorsStandOutInBothAppearances) {
    orv::ApplicationStyle style;
    struct Case {
        const char* name;
        QStyle::PrimitiveElement element;
        QPalette::ColorRole background;
    };
    const Case cases[] = {
        {"check box", QStyle::PE_IndicatorCheckBox, QPalette::Window},
        {"radio button", QStyle::PE_IndicatorRadioButton, QPalette::Window},
        {"item view check", QStyle::PE_IndicatorItemViewItemCheck, QPalette::Base},
    };
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QPalette palette = ColorRoles::palette(appearance);
        for (const Case& c : cases) {
            for (const bool enabled : {true, false}) {
                QStyleOptionButton button;
                QStyleOptionViewItem item;
                QStyleOption& option = c.element == QStyle::PE_IndicatorItemViewItemCheck
                                           ? static_cast<QStyleOption&>(item)
                                           : static_cast<QStyleOption&>(button);
                option.palette = palette;
                option.palette.setCurrentColorGroup(enabled ? QPalette::Active : QPalette::Disabled);
                option.rect = QRect(4, 4, 16, 16);
                option.state = QStyle::State_Off | (enabled ? QStyle::State_Enabled : QStyle::State_None);
                const QColor background = option.palette.color(c.background);
                QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
                image.fill(background);
                QPainter painter(&image);
                style.drawPrimitive(c.element, &option, &painter);
                painter.end();
                double strongest = 1;
                for (int y = 0; y < image.height(); ++y)
                    for (int x = 0; x < image.width(); ++x)
                        strongest = std::max(strongest, contrast(image.pixelColor(x, y), background));
                EXPECT_GE(strongest, enabled ? 1.5 : 1.2)
                    << c.name << (appearance == Appearance::dark ? ", dark" : ", light")
                    << (enabled ? "" : ", disabled");
            }
        }
    }
}

}  // namespace
