#include "app/Views/SidebarAppRailHeader.h"

#include <QPainter>

#include "app/Views/ColorRoles.h"
#include "app/Views/Typography.h"

namespace orv {

namespace {

QStringList railHeaderLines(const QString& text, const QFont& font, int lineWidth) {
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(text) <= lineWidth) return {text};
    // Break at the last space that fits; the rest goes on a second line, cut at its tail.
    qsizetype cut = text.size();
    while (cut > 0 && (text.at(cut - 1) != u' ' || metrics.horizontalAdvance(text.left(cut - 1)) > lineWidth))
        --cut;
    if (cut <= 0) return {metrics.elidedText(text, Qt::ElideRight, lineWidth)};
    return {text.left(cut - 1), metrics.elidedText(text.mid(cut), Qt::ElideRight, lineWidth)};
}

}  // namespace

SidebarAppRailHeader::SidebarAppRailHeader(const QString& accountName, QWidget* parent)
    : SidebarAppRailDraggable(parent), m_accountName(accountName) {
    setFixedWidth(width);
    const QFont font = uiFont(10, QFont::Medium);
    const int lines = int(railHeaderLines(accountName, font, width).size());
    // The group's spacing of 4 after the header reads as 2 under the label's line box.
    setFixedHeight(lines * QFontMetrics(font).height() - 2);
    setToolTip(accountName);
    setAccessibleName(accountName);
}

void SidebarAppRailHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = uiFont(10, QFont::Medium);
    painter.setFont(font);
    painter.setPen(ColorRoles::color(ColorRole::tertiaryLabel, this));
    const int lineHeight = QFontMetrics(font).height();
    int y = 0;
    for (const QString& line : railHeaderLines(m_accountName, font, width)) {
        painter.drawText(QRect(0, y, width, lineHeight), Qt::AlignHCenter, line);
        y += lineHeight;
    }
}

}  // namespace orv
