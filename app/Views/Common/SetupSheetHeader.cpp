/*
 * Stacks a title and an optional subtitle above a separator line. setTitle() serves construction
 * and later changes alike, and the presence of a subtitle is kept only in its label's hidden
 * state, from which subtitle() reads it back.
 */
#include "app/Views/Common/SetupSheetHeader.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/RoleLabel.h"
#include "app/Views/Common/Typography.h"

namespace orv {

SetupSheetHeader::SetupSheetHeader(const QString& title, const std::optional<QString>& subtitle,
                                   QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(2);
    m_title = new RoleLabel(title, uiFont(15, QFont::DemiBold), ColorRoles::dynamic(ColorRole::label), this);
    m_title->setAccessibleName(title);
    m_subtitle = new ElidedLabel(QString(), ColorRoles::dynamic(ColorRole::secondaryLabel), this);
    m_subtitle->setFont(uiFont(11));
    layout->addWidget(m_title);
    layout->addWidget(m_subtitle);
    setTitle(title, subtitle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SetupSheetHeader::setTitle(const QString& title, const std::optional<QString>& subtitle) {
    m_title->setText(title);
    m_title->setAccessibleName(title);
    m_subtitle->setText(subtitle.value_or(QString()));
    m_subtitle->setAccessibleName(subtitle.value_or(QString()));
    // Only nullopt hides the row; a subtitle that is given but empty stays shown and keeps its
    // height.
    m_subtitle->setVisible(subtitle.has_value());
}

QString SetupSheetHeader::title() const {
    return m_title->text();
}

std::optional<QString> SetupSheetHeader::subtitle() const {
    // isHidden() tells whether the label itself was hidden. isVisible() would also be false while
    // the enclosing window is not shown, and a subtitle that was set would read as absent.
    if (m_subtitle->isHidden()) return std::nullopt;
    return m_subtitle->text();
}

void SetupSheetHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, height() - 1, width(), 1), ColorRoles::color(ColorRole::separator, this));
}

}  // namespace orv
