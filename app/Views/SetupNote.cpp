/*
 * Puts a symbol and a wrapping, selectable text in one row. The text also serves as the widget's
 * accessible name.
 */
#include "app/Views/SetupNote.h"

#include <QHBoxLayout>

#include "app/Views/RoleLabel.h"
#include "app/Views/SymbolView.h"

namespace orv {

SetupNote::SetupNote(const QString& symbol, DynamicColor tint, const QString& text, qreal size,
                     QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The symbol is one larger than the text, cut to a whole number: a text of 12.5 gives 13.
    auto* icon = new SymbolView(symbol, int(size + 1), std::move(tint), this);
    row->addWidget(icon, 0, Qt::AlignTop);
    m_text = new RoleLabel(text, ColorRole::label, size, QFont::Normal, this);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_text, 1);
    setAccessibleName(text);
}

QString SetupNote::text() const {
    return m_text->text();
}

void SetupNote::setText(const QString& text) {
    m_text->setText(text);
    // The name is a copy, so without this line the old text would still be announced.
    setAccessibleName(text);
}

}  // namespace orv
