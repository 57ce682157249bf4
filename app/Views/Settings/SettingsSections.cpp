/*
 * Builds the parts of a settings page and keeps no state of its own. The column from makePage() is
 * what addGroup() appends to, while the label, separator and button makers only return a widget
 * that the caller still has to place in a layout. Square buttons take two steps:
 * makeSquareButton() stores the symbol's name as a property, and tintSymbols() reads it back to
 * draw the icon.
 */
#include "app/Views/Settings/SettingsSections.h"

#include <QFrame>
#include <QToolButton>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

QVBoxLayout* SettingsSections::makePage(QWidget* page) {
    page->setMinimumSize(pageWidth, pageHeight);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    // The page may grow past its minimum size; this keeps the items together at the top instead of
    // spreading them over the spare height.
    column->setAlignment(Qt::AlignTop);
    return column;
}

QLabel* SettingsSections::makeNoteLabel(const QString& text, QWidget* parent) {
    auto* label = new ToneLabel(text, ColorRole::secondaryLabel, parent);
    label->setFont(uiFont(11));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

QLabel* SettingsSections::makeHeader(const QString& text, QWidget* parent) {
    auto* label = qsw::plainLabel(text, parent);
    label->setFont(uiFont(bodySize, QFont::Bold));
    label->setAccessibleName(text);
    return label;
}

QWidget* SettingsSections::makeSeparator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QVBoxLayout* SettingsSections::addGroup(QVBoxLayout* column, int spacing, int trailing) {
    auto* group = new QVBoxLayout;
    group->setContentsMargins(indent, 0, 0, 0);
    group->setSpacing(spacing);
    column->addLayout(group);
    // The layout's own spacing already separates the group from the next item, so only the
    // difference is added: 24 wanted, 10 present, 14 added.
    if (trailing > 0) column->addSpacing(trailing - column->spacing());
    return group;
}

QToolButton* SettingsSections::makeSquareButton(const QString& symbol, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setProperty("symbol", symbol);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFixedSize(28, 24);
    return button;
}

void SettingsSections::tintSymbols(const QList<QToolButton*>& buttons, const QWidget* owner) {
    for (QToolButton* button : buttons)
        button->setIcon(
            SymbolIcons::tintedIcon(button->property("symbol").toString(), 14, ColorRole::label, owner));
}

}  // namespace orv
