/*
 * Lays out and paints one rail tile by hand: an icon, one or two centred lines of name and a child
 * dot. The constructor fixes the size from sizeHint(), which counts the lines nameLines() breaks
 * the name into; paintEvent() steps down through the same constants and lines, so the measured and
 * the drawn heights agree. Selection, hover and press only choose a fill and a text colour.
 * activate() emits pressed() and leaves the selection as it is; that changes through
 * setSelected().
 */
#include "app/Views/Sidebar/SidebarAppRailItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Sidebar/InsightUnseenDot.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The tile's vertical budget from the top: 8, the icon's 36, a gap of 4, the lines of the name,
// then 7. The inset applies on both sides, so a line of the name is 86 - 2 * 4 = 78 wide.
constexpr int railIconTop = 8;
constexpr int railNameGap = 4;
constexpr int railNameInset = 4;
constexpr int railNameBottom = 7;
constexpr qreal railNameSize = 11;

}  // namespace

SidebarAppRailItem::SidebarAppRailItem(const SidebarAppRail::Entry& entry,
                                       const std::optional<QString>& accountName, QWidget* parent)
    : SidebarAppRailDraggable(parent), m_entry(entry), m_dot(new InsightUnseenDot(this)) {
    setAttribute(Qt::WA_Hover);
    setFixedWidth(width);
    // sizeHint() breaks m_entry.name into lines, so the entry has to be stored before this; the
    // initialiser list sees to that.
    setFixedHeight(sizeHint().height());
    // The dot is a child widget lying on the tile, so without this it would take the clicks that
    // land on it.
    m_dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dot->setVisible(entry.hasUnseenInsights);
    m_dot->isError = entry.hasErrors;
    m_dot->updateColor();
    // (86 - 36) / 2 = 25, which puts the dot's centre at x = 25 + 36 + 3 = 64 and y = 8 + 1 = 9;
    // half the diameter is taken off because move() wants the top left corner.
    const int iconLeft = (width - iconSize) / 2;
    // The dot's centre: 3 right of the icon's trailing edge, 1 below its top.
    m_dot->move(iconLeft + iconSize + 3 - InsightUnseenDot::diameter / 2,
                railIconTop + 1 - InsightUnseenDot::diameter / 2);

    QStringList tip{entry.fullName};
    if (accountName) tip.append(*accountName);
    // The index counts from 0, so 0 to 8 read as Ctrl+1 to Ctrl+9; a tile outside that range gets
    // no shortcut line.
    if (entry.index >= 0 && entry.index <= 8) tip.append(QStringLiteral("Ctrl+%1").arg(entry.index + 1));
    setToolTip(qsw::plainToolTip(tip.join(u'\n')));

    // The dot says its news by being there and by its colour alone, so the accessible name puts
    // the same into words.
    QString name = entry.fullName;
    if (entry.hasUnseenInsights)
        name += entry.hasErrors ? QStringLiteral(", new errors") : QStringLiteral(", new insights");
    setAccessibleName(name);
    // A Tab stop; a click selects without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    applySelectionStyle();
}

// Lets QTextLayout find the first break, then gives everything after it to the second line, so the
// result has two lines at most. A word wider than the line is broken inside, as the wrap mode
// allows.
QStringList SidebarAppRailItem::nameLines(const QWidget* painted) const {
    const QFont font = uiFont(railNameSize);
    const QFontMetricsF metrics(font);
    const qreal lineWidth = width - 2 * railNameInset;
    QTextLayout layout(m_entry.name, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's text is read: that is what decides how many
        // characters the line takes.
        line.setLineWidth(lineWidth);
        if (lines.size() == 1) {
            // The second line takes the rest, cut at its tail.
            lines.append(TextFit::elided(metrics, m_entry.name.mid(line.textStart()), lineWidth, painted));
            break;
        }
        // Trimming drops the space at the break, which would otherwise count in the width and push
        // the centred text to one side.
        lines.append(m_entry.name.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize SidebarAppRailItem::sizeHint() const {
    const QFontMetrics metrics(uiFont(railNameSize));
    // Measuring passes no widget, so a cut is not reported from here. Room for one line is kept
    // even if the name gives none; with two lines of height h the tile is 55 + 2h high.
    const int lines = std::max<qsizetype>(1, nameLines(nullptr).size());
    return {width, railIconTop + iconSize + railNameGap + lines * metrics.height() + railNameBottom};
}

void SidebarAppRailItem::setSelected(bool selected) {
    if (m_isSelected == selected) return;
    m_isSelected = selected;
    applySelectionStyle();
}

void SidebarAppRailItem::applySelectionStyle() {
    update();
}

void SidebarAppRailItem::activate() {
    Q_EMIT pressed();
}

void SidebarAppRailItem::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // Enter on the keypad carries KeypadModifier, which is masked out so that it activates
            // too. With another modifier, such as Ctrl, the key goes on to the base class.
            if (event->modifiers() & ~Qt::KeypadModifier) break;
            activate();
            return;
        default:
            break;
    }
    SidebarAppRailDraggable::keyPressEvent(event);
}

void SidebarAppRailItem::enterEvent(QEnterEvent* event) {
    m_isHovering = true;
    update();
    SidebarAppRailDraggable::enterEvent(event);
}

void SidebarAppRailItem::leaveEvent(QEvent* event) {
    m_isHovering = false;
    update();
    SidebarAppRailDraggable::leaveEvent(event);
}

void SidebarAppRailItem::contextMenuEvent(QContextMenuEvent* event) {
    // An unset std::function throws when called, hence the test first.
    QMenu* menu = menuProvider ? menuProvider() : nullptr;
    if (!menu) return;
    // popup() returns at once, so the menu has to delete itself when it closes. The provider must
    // therefore return a heap menu that it does not use again afterwards.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SidebarAppRailItem::changeEvent(QEvent* event) {
    // The tile reads its colours at each paint, but the dot has to be told.
    if (event->type() == QEvent::PaletteChange) m_dot->updateColor();
    SidebarAppRailDraggable::changeEvent(event);
}

void SidebarAppRailItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QColor label = ColorRoles::color(ColorRole::label, appearance);
    // The strongest state wins and the fills do not add up: a selected tile that is pressed is
    // filled at 0.14, not 0.24.
    const double alpha = isPressed() ? 0.14 : m_isSelected ? 0.10 : m_isHovering ? 0.05 : 0;
    if (alpha > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, ColorRoles::withAlphaScaled(label, alpha));
    }
    if (hasFocus()) {
        QColor ring = ColorRoles::color(ColorRole::systemBlue, appearance);
        ring.setAlphaF(0.6f);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        // A pen 2 wide reaches 1 to each side of its path, so an inset of 1 keeps the whole ring
        // inside the tile; the radius shrinks from 10 to 9 with it.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
    const QRect iconRect((width - iconSize) / 2, railIconTop, iconSize, iconSize);
    const qreal ratio = devicePixelRatioF();
    if (!m_entry.icon.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scaled to device pixels to stay sharp: at a ratio of 2, a 200 by 100 icon becomes 72 by
        // 36 pixels and is shown at 36 by 18, centred in the square.
        const QImage scaled = m_entry.icon.scaled(QSize(iconSize, iconSize) * ratio, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation);
        const QSizeF shown = QSizeF(scaled.size()) / ratio;
        // QRect::center() rounds down for an even size: x from 25 to 60 gives 42, and the 1 added
        // makes it 43, the true middle of the 86.
        painter.drawImage(
            QRectF(iconRect.center().x() + 1 - shown.width() / 2,
                   iconRect.center().y() + 1 - shown.height() / 2, shown.width(), shown.height()),
            scaled);
    } else {
        const QPixmap symbol = SymbolIcons::tinted(
            QStringLiteral("app"), iconSize, ColorRoles::color(ColorRole::secondaryLabel, appearance), ratio);
        painter.drawPixmap(iconRect, symbol);
    }
    const QFont font = uiFont(railNameSize);
    painter.setFont(font);
    painter.setPen(m_isSelected ? label : ColorRoles::color(ColorRole::secondaryLabel, appearance));
    const QFontMetrics metrics(font);
    int y = railIconTop + iconSize + railNameGap;
    for (const QString& line : nameLines(this)) {
        painter.drawText(QRect(railNameInset, y, width - 2 * railNameInset, metrics.height()),
                         Qt::AlignHCenter, line);
        y += metrics.height();
    }
}

}  // namespace orv
