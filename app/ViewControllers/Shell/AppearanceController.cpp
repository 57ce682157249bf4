#include "app/ViewControllers/Shell/AppearanceController.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include "app/Services/Shell/DesktopSettings.h"
#include "app/Views/Common/ApplicationStyle.h"
#include "app/Views/Common/ColorRoles.h"

namespace orv {

AppearanceController::AppearanceController(DesktopSettings& desktop, qsw::UserDefaults& defaults,
                                           QObject* parent)
    : QObject(parent), m_desktop(desktop), m_defaults(defaults) {
    m_desktopPaletteIsDark = ColorRoles::appearanceOf(QApplication::palette()) == Appearance::dark;
    ApplicationStyle::install();
    connect(&desktop, &DesktopSettings::colorSchemeChanged, this, [this] { apply(false); });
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
    // A style sheet fixes the palette of the widget it is set on and of every widget under it when
    // they are polished, so those take the new palette only when polished again: parents before
    // children, since a child's palette starts from its parent's.
    const bool applicationSheet = !qApp->styleSheet().isEmpty();
    const auto underStyleSheet = [applicationSheet](const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (applicationSheet || !w->styleSheet().isEmpty()) return true;
        return false;
    };
    for (QWidget* window : QApplication::topLevelWidgets()) {
        QList<QWidget*> tree{window};
        tree += window->findChildren<QWidget*>();  // each parent before its children
        for (QWidget* widget : std::as_const(tree)) {
            if (auto* label = qobject_cast<QLabel*>(widget)) recolorLinks(*label);
            if (!underStyleSheet(widget)) continue;
            widget->style()->unpolish(widget);
            widget->style()->polish(widget);
        }
    }
}

void AppearanceController::recolorLinks(QLabel& label) {
    // The rich-text parser writes the palette's link colour into the document when the text is set,
    // so a label keeps the old appearance's links until its text is set again.
    const QString text = label.text();
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich || !text.contains(QLatin1String("<a "), Qt::CaseInsensitive)) return;
    label.clear();
    label.setText(text);
}

}  // namespace orv
