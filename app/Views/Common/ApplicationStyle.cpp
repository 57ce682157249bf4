#include "app/Views/Common/ApplicationStyle.h"

#include <QApplication>
#include <QStyleFactory>
#include <QStyleOption>

#include "app/Views/Common/ColorRoles.h"

namespace orv {

namespace {

// The window colour from which Fusion makes `outline`: a check box's is the window colour darker by
// 140 % and then lighter by 110 %, a radio button's the window colour darker by 150 %.
QColor windowGiving(const QColor& outline, QStyle::PrimitiveElement element) {
    return outline.lighter(element == QStyle::PE_IndicatorRadioButton ? 150 : 140 * 100 / 110);
}

}  // namespace

ApplicationStyle::ApplicationStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ApplicationStyle::install() {
    QApplication::setStyle(new ApplicationStyle);
}

void ApplicationStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
    if (!indicator || !option || ColorRoles::appearanceOf(option->palette) != Appearance::dark) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    // Fusion takes the outline from the window colour alone, so the copy carries the one wanted.
    QStyleOptionButton edged;
    if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option))
        edged = *button;
    else
        edged.QStyleOption::operator=(*option);
    const QColor field = option->palette.color(QPalette::Base);
    const QColor enabled =
        windowGiving(ColorRoles::over(ColorRole::tertiaryLabel, field, Appearance::dark), element);
    const QColor disabled =
        windowGiving(ColorRoles::over(ColorRole::quaternaryLabel, field, Appearance::dark), element);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        edged.palette.setColor(group, QPalette::Window, enabled);
    edged.palette.setColor(QPalette::Disabled, QPalette::Window, disabled);
    QProxyStyle::drawPrimitive(element, &edged, painter, widget);
}

}  // namespace orv
