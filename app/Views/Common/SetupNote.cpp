/*
 * Sets a symbol beside a wrapping, selectable label; the label alone holds the text, and the
 * accessible name is updated along with it.
 */
#include "app/Views/Common/SetupNote.h"

#include <QFontMetrics>
#include <QHBoxLayout>

#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"

namespace orv {

SetupNote::SetupNote(const QString& symbol, ColorRole tint, const QString& text, qreal size, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QFont font = uiFont(size);
    const int lineHeight = QFontMetrics(font).height();
    const int symbolSize = int(size + 2);
    auto* icon = new SymbolView(symbol, symbolSize, ColorRoles::dynamic(tint), this);
    // The symbol sits on the middle of the text's first line.
    auto* iconColumn = new QVBoxLayout;
    // For size 13 and a line height of 19, the symbol is 15 and its top margin (19 - 15) / 2 = 2.
    // A symbol taller than the line gets 0 instead of a negative margin.
    iconColumn->setContentsMargins(0, std::max(0, (lineHeight - symbolSize) / 2), 0, 0);
    iconColumn->addWidget(icon);
    // The stretch takes up the extra height of wrapped text, so the symbol stays at the first
    // line.
    iconColumn->addStretch(1);
    layout->addLayout(iconColumn);
    m_label = new RoleLabel(text, font, ColorRoles::dynamic(ColorRole::label), this);
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_label, 1);
    setAccessibleName(text);
}

void SetupNote::setText(const QString& text) {
    m_label->setText(text);
    setAccessibleName(text);
}

QString SetupNote::text() const {
    return m_label->text();
}

}  // namespace orv
