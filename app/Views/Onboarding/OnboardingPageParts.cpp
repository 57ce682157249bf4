/*
 * Builds widgets without passing a parent, so each result belongs to the caller until a layout or
 * parent takes it. Label colours go through setColor(), which fixes them for one appearance, while
 * card() hands its view dynamic colours instead.
 */
#include "app/Views/Onboarding/OnboardingPageParts.h"

#include <QGridLayout>
#include <QLabel>

#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TintedView.h"
#include "utils/ui/PlainText.h"

namespace orv {

QWidget* OnboardingPageParts::centeringContainer(QWidget* column) {
    auto* container = new QWidget;
    auto* grid = new QGridLayout(container);
    grid->setContentsMargins(0, 0, 0, 0);
    // The empty outer rows and columns share the spare space equally, which keeps the middle cell
    // centred.
    grid->setRowStretch(0, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);
    // Adding the column also makes the container its parent, so deleting the container deletes it.
    grid->addWidget(column, 1, 1, Qt::AlignCenter);
    return container;
}

QLabel* OnboardingPageParts::headerSymbol(const QString& symbol, int pixelSize) {
    auto* view = new QLabel;
    view->setFixedSize(pixelSize, pixelSize);
    view->setAlignment(Qt::AlignCenter);
    SymbolIcons::setTintedPixmap(*view, symbol, pixelSize, ColorRole::systemBlue);
    view->setAccessibleName(symbol);
    view->setFocusPolicy(Qt::NoFocus);
    return view;
}

TintedView* OnboardingPageParts::card(qreal radius) {
    return new TintedView(ColorRoles::dynamic(ColorRole::controlBackground),
                          ColorRoles::dynamic(ColorRole::separator), radius);
}

// Edits a copy of the label's palette so its other roles survive; a change of appearance needs
// another call.
void OnboardingPageParts::setColor(QLabel* label, ColorRole color, Appearance appearance) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(color, appearance));
    label->setPalette(palette);
}

QLabel* OnboardingPageParts::label(const QString& text, const QFont& font, ColorRole color,
                                   Appearance appearance, int width) {
    auto* label = qsw::plainLabel(text);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setColor(label, color, appearance);
    // The height is measured last because it depends on the font and wrapping set before; changing
    // the text or font later leaves this minimum as it was.
    if (width > 0) {
        label->setWordWrap(true);
        label->setFixedWidth(width);
        // A layout that centres the label does not ask for its height at this width: give it.
        label->setMinimumHeight(label->heightForWidth(width));
    }
    return label;
}

}  // namespace orv
