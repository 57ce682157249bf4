/*
 * Resolves the stored preference and the desktop's color scheme into one appearance and applies it
 * to the whole application. Scheme and preference changes both run through apply(), which installs
 * the palette before it signals.
 */
#include "app/ViewControllers/AppearanceController.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "app/Services/DesktopSettings.h"
#include "app/Views/ColorRoles.h"

namespace orv {

AppearanceController::AppearanceController(DesktopSettings& desktop, qsw::UserDefaults& defaults,
                                           QObject* parent)
    : QObject(parent), m_desktop(desktop), m_defaults(defaults) {
    // Must be read before apply() installs our own palette, which would otherwise be measured in
    // place of the desktop's.
    m_desktopPaletteIsDark = ColorRoles::appearanceOf(QApplication::palette()) == Appearance::dark;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    connect(&desktop, &DesktopSettings::colorSchemeChanged, this, [this] { apply(false); });
    // Forced, since the first result may equal m_appearance's initial value and the palette would
    // then never be installed.
    apply(true);
}

void AppearanceController::preferenceDidChange() {
    apply(false);
}

void AppearanceController::apply(bool force) {
    const Appearance next = resolveAppearance(AppearancePreference::stored(m_defaults),
                                              m_desktop.colorScheme(), m_desktopPaletteIsDark);
    if (!force && next == m_appearance) return;
    m_appearance = next;
    install(next);
    Q_EMIT appearanceChanged(next);
}

void AppearanceController::install(Appearance appearance) {
    QApplication::setPalette(ColorRoles::palette(appearance));
    for (QWidget* widget : QApplication::allWidgets()) {
        // Widgets with their own style sheet are polished again so that their rules are evaluated
        // against the new palette.
        if (widget->styleSheet().isEmpty()) continue;
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}

}  // namespace orv
