/*
 * Stacks a title and an optional subtitle in a padded column and paints the separator itself. The
 * subtitle label is made only in the constructor, so a header built without one stays without.
 */
#include "app/Views/SetupSheetHeader.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/Views/ElidedLabel.h"
#include "app/Views/RoleLabel.h"
#include "app/Views/Typography.h"

namespace orv {

SetupSheetHeader::SetupSheetHeader(const QString& title, const std::optional<QString>& subtitle,
                                   QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(2);
    m_title = new RoleLabel(title, ColorRole::label, 15, QFont::DemiBold, this);
    m_title->setAccessibleName(title);
    column->addWidget(m_title);
    // Only nullopt leaves the label out; a present but blank subtitle still takes up its line.
    if (subtitle) {
        m_subtitle = new ElidedLabel(*subtitle, ColorRoles::dynamic(ColorRole::secondaryLabel), this);
        m_subtitle->setFont(uiFont(11));
        // An ignored width keeps a long subtitle from widening the sheet.
        m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        column->addWidget(m_subtitle);
    }
}

QString SetupSheetHeader::title() const {
    return m_title->text();
}

QString SetupSheetHeader::displayedSubtitle() const {
    return m_subtitle ? m_subtitle->displayedText() : QString();
}

void SetupSheetHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // At a height of 60 this fills y 59 to 60, within the bottom padding.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), ColorRoles::color(ColorRole::separator, this));
}

}  // namespace orv
