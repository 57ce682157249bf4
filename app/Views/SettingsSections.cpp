/*
 * Makes the column, groups, headers, notes and separator lines of a settings page without keeping
 * state; addGroup() extends the column that makePage() returned.
 */
#include "app/Views/SettingsSections.h"

#include <QFrame>

#include "app/Views/ToneLabel.h"
#include "app/Views/Typography.h"

namespace orv {

QVBoxLayout* SettingsSections::makePage(QWidget* page) {
    page->setMinimumSize(pageWidth, pageHeight);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(10);
    // Spare height in a page larger than its minimum stays below the last item.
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
    auto* label = new QLabel(text, parent);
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
    // The column takes ownership of the group here, so widgets the caller adds to it later become
    // children of the column's page.
    column->addLayout(group);
    // With the default 24 and a spacing of 10 this adds 14; a trailing of 0 leaves just the
    // column's 10.
    if (trailing > 0) column->addSpacing(trailing - column->spacing());
    return group;
}

}  // namespace orv
