/*
 * Lays the marker and a column of text and extra content side by side, aligned at the top so that
 * the marker stays level with the first line when the text wraps.
 */
#include "app/Views/Accounts/SetupStep.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/Views/Accounts/SetupSheetParts.h"
#include "app/Views/Common/RoleLabel.h"

namespace orv {

// Adding `extra` to the layout makes it a child of the step, which then deletes it. With null the
// column holds just the text, and extra() returns null.
SetupStep::SetupStep(const QString& label, const QString& text, QWidget* extra, QWidget* parent)
    : QWidget(parent), m_extra(extra) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = SetupSheetParts::label(label, ColorRole::secondaryLabel, 13, QFont::DemiBold, this);
    // The same width in every step makes the texts of a list start at the same place, whatever the
    // marker says.
    m_label->setFixedWidth(18);
    m_label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    row->addWidget(m_label, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    m_text = SetupSheetParts::label(text, ColorRole::label, 13, QFont::Normal, this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_text);
    // A button keeps its own width; anything else (a panel, a field, a file row) takes the step's.
    if (qobject_cast<QAbstractButton*>(extra))
        column->addWidget(extra, 0, Qt::AlignLeft);
    else if (extra)
        column->addWidget(extra);
    row->addLayout(column, 1);
}

QString SetupStep::label() const {
    return m_label->text();
}

QString SetupStep::text() const {
    return m_text->text();
}

}  // namespace orv
