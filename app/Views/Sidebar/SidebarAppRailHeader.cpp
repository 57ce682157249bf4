#include "app/Views/Sidebar/SidebarAppRailHeader.h"

#include <QPainter>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// `painted`: the header the lines are drawn for, which hears of a cut (null while measuring).
QStringList railHeaderLines(const QString& text, const QFont& font, int lineWidth, const QWidget* painted) {
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(text) <= lineWidth + 0.01) return {text};
    // Break at the last space that fits; the rest goes on a second line, cut at its tail.
    qsizetype cut = text.size();
    while (cut > 0 &&
           (text.at(cut - 1) != u' ' || metrics.horizontalAdvance(text.left(cut - 1)) > lineWidth + 0.01))
        --cut;
    if (cut <= 0) return {TextFit::elided(metrics, text, lineWidth, painted)};
    return {text.left(cut - 1), TextFit::elided(metrics, text.mid(cut), lineWidth, painted)};
}

}  // namespace

SidebarAppRailHeader::SidebarAppRailHeader(const QString& accountName, QWidget* parent)
    : SidebarAppRailDraggable(parent), m_accountName(accountName) {
    setFixedWidth(width);
    const QFont font = uiFont(10, QFont::Medium);
    const int lines = int(railHeaderLines(accountName, font, width, nullptr).size());
    // Every line's whole box, descents included, so a second line never reaches under the tile below.
    setFixedHeight(lines * QFontMetrics(font).height());
    setToolTip(qsw::plainToolTip(accountName));
    setAccessibleName(accountName);
}

void SidebarAppRailHeader::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFont font = uiFont(10, QFont::Medium);
    painter.setFont(font);
    painter.setPen(ColorRoles::color(ColorRole::tertiaryLabel, this));
    const int lineHeight = QFontMetrics(font).height();
    int y = 0;
    for (const QString& line : railHeaderLines(m_accountName, font, width, this)) {
        painter.drawText(QRect(0, y, width, lineHeight), Qt::AlignHCenter, line);
        y += lineHeight;
    }
}

}  // namespace orv
