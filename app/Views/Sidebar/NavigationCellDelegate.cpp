/*
 * Draws the sidebar's group headers and view rows and turns clicks on them into signals. sizeHint
 * reserves the height, paint splits by kind of row, and painting, tooltips and clicks share one
 * close rectangle. Each group's triangle angle is kept here by group name: setExpanded changes it
 * and paintGroup reads it. Clicks change no state here, so a group's new state has to come back
 * through setExpanded before its triangle turns.
 */
#include "app/Views/Sidebar/NavigationCellDelegate.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>

#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Sidebar/InsightUnseenDot.h"

namespace orv {

namespace {

// Takes half the spacing off the top and the bottom, so neighbouring rows show a gap although
// their rectangles touch. sizeHint adds the whole spacing for this.
QRect contentRect(const QRect& row) {
    return row.adjusted(0, NavigationCellDelegate::rowSpacing / 2, 0,
                        -NavigationCellDelegate::rowSpacing / 2);
}

bool rowIsHovered(const QStyleOptionViewItem& option) {
    return option.state & QStyle::State_MouseOver;
}

// Measuring and painting both use this font; if they differed, the reserved height would no longer
// fit the lines.
QFont badgeFont() {
    return uiFont(10);
}

// Where a view row's title and badge start: after the 18-point symbol, 2 in and 9 after it.
constexpr int textInset = 2 + 18 + 9;

}  // namespace

NavigationCellDelegate::NavigationCellDelegate(QAbstractItemView* view)
    : QStyledItemDelegate(view), m_view(view) {}

int NavigationCellDelegate::height(bool isGroup, bool hasBadge) {
    return isGroup ? groupRowHeight : hasBadge ? badgeRowHeight : rowHeight;
}

// Expects the full row rectangle, spacing included. For a row starting at x 0 the area covers 1 to
// 20, one pixel more on each side than the symbol at 2 to 19.
QRect NavigationCellDelegate::closeRect(const QRect& row) {
    const QRect content = contentRect(row);
    // Centred on the symbol (2 in, 18 wide): 20 by 24.
    return {content.left() + 2 + 9 - 10, content.center().y() - 12 + 1, 20, 24};
}

QStringList NavigationCellDelegate::badgeLines(const QString& subtitle, int textWidth) {
    const QFont font = badgeFont();
    // The 12 is the badge's padding, 6 on each side: with 100 available, a subtitle up to 88 wide
    // stays on one line.
    if (TextFit::width(font, subtitle) + 12 <= textWidth) return {subtitle};
    // A comparison's two ranges take a line each rather than being cut.
    const qsizetype versus = subtitle.indexOf(QLatin1String(" vs "));
    // Without a separator the subtitle stays whole, and paintView cuts it in the middle if needed.
    if (versus < 0) return {subtitle};
    // The first line keeps the "vs" and the space after it is dropped: "Jan vs Feb" has its
    // separator at 3 and gives "Jan vs" and "Feb".
    return {subtitle.left(versus + 3), subtitle.mid(versus + 4)};
}

QSize NavigationCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool group = index.data(SidebarTreeModel::IsGroupRole).toBool();
    const QVariant subtitle = index.data(SidebarTreeModel::SubtitleRole);
    int rowHeight = height(group, !subtitle.isNull());
    if (!group && !subtitle.isNull()) {
        // The row may have no width yet, so the viewport's stands in. With neither, the width is 0
        // and a comparison counts as two lines.
        const int width =
            option.rect.width() > 0 ? option.rect.width() : (m_view ? m_view->viewport()->width() : 0);
        const qsizetype lines = badgeLines(subtitle.toString(), width - 3 - textInset).size();
        // The badge row height already covers one line, so only a second one adds to it.
        rowHeight += int(lines - 1) * QFontMetrics(badgeFont()).height();
    }
    return {option.rect.width(), rowHeight + rowSpacing};
}

double NavigationCellDelegate::disclosureAngle(const QString& group) const {
    return m_disclosures.value(group).angle;
}

void NavigationCellDelegate::setExpanded(const QString& group, bool expanded, bool animated) {
    Disclosure& disclosure = m_disclosures[group];
    const double target = expanded ? 90 : 0;
    // The running turn is ended first, so two animations do not write the same angle.
    if (disclosure.animation) {
        disclosure.animation->stop();
        delete disclosure.animation;
    }
    // Jumps straight to the end when no animation is wanted, motion is reduced or the angle is
    // already right.
    if (!animated || m_reducesMotion || disclosure.angle == target) {
        disclosure.angle = target;
        if (m_view) m_view->viewport()->update();
        return;
    }
    // A turn in flight goes on from where it is.
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(disclosure.angle);
    animation->setEndValue(target);
    // The time does not depend on the distance left: a turn reversed at 45 degrees takes as long
    // as one from 90.
    animation->setDuration(disclosureMs);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, group](const QVariant& value) {
        // Looked up by name for each value, so the lambda holds no reference into a container that
        // gains entries for other groups.
        m_disclosures[group].angle = value.toDouble();
        if (m_view) m_view->viewport()->update();
    });
    disclosure.animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NavigationCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    // paintGroup moves and rotates the painter without undoing it; unless restored, this would
    // shift whatever is painted next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (index.data(SidebarTreeModel::IsGroupRole).toBool())
        paintGroup(painter, option, index);
    else
        paintView(painter, option, index);
    painter->restore();
}

void NavigationCellDelegate::paintGroup(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const QRect row = contentRect(option.rect);
    const Appearance appearance =
        m_view ? ColorRoles::appearanceOf(m_view->window()) : ColorRoles::appearanceOf(option.palette);
    const QColor tertiary = ColorRoles::color(ColorRole::tertiaryLabel, appearance);
    const QFont font = uiFont(13, QFont::Medium);
    painter->setFont(font);
    painter->setPen(tertiary);
    const QString title = index.data(Qt::DisplayRole).toString();
    const int titleWidth = QFontMetrics(font).horizontalAdvance(title);
    painter->drawText(QRect(row.left(), row.top(), row.width(), row.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, title);
    const QString group = index.data(SidebarTreeModel::GroupRole).toString();
    const bool collapsible = index.data(SidebarTreeModel::CollapsibleRole).toBool();
    // The first paint takes the angle from the model, so a group that starts expanded shows no
    // turn. This comes before the return below so that an unhovered group is recorded too.
    if (!m_disclosures.contains(group))
        m_disclosures[group].angle = index.data(SidebarTreeModel::ExpandedRole).toBool() ? 90 : 0;
    if (!collapsible || !rowIsHovered(option)) return;
    // The triangle's centre lies 13 past the title: with the row at x 0 and a title 40 wide, at
    // 53.
    const QPointF centre(row.left() + titleWidth + 8 + 5, row.center().y() + 0.5);
    painter->translate(centre);
    painter->rotate(m_disclosures.value(group).angle);
    QPainterPath triangle;
    // Subtracting 4 puts the middle of the shape at the origin, the point it rotates about. The
    // corners (-3, -4), (3, 0) and (-3, 4) point right at 0 degrees and down at 90.
    triangle.moveTo(1 - 4, 0 - 4);
    triangle.lineTo(7 - 4, 4 - 4);
    triangle.lineTo(1 - 4, 8 - 4);
    triangle.closeSubpath();
    painter->fillPath(triangle, tertiary);
}

void NavigationCellDelegate::paintView(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    const QRect row = contentRect(option.rect);
    const Appearance appearance =
        m_view ? ColorRoles::appearanceOf(m_view->window()) : ColorRoles::appearanceOf(option.palette);
    const bool selected = option.state & QStyle::State_Selected;
    // Focus on either the row or the view counts. This one flag then picks the fill, symbol, text
    // and dot colours together, so they stay readable on each other.
    const bool emphasized =
        selected && (option.state & QStyle::State_HasFocus || (m_view && m_view->hasFocus()));
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row), 6, 6);
        painter->fillPath(path, emphasized ? option.palette.color(QPalette::Highlight)
                                           : ColorRoles::withAlphaScaled(
                                                 ColorRoles::color(ColorRole::label, appearance), 0.10));
    }
    // The offscreen platform counts as active, so icon colours there do not depend on the
    // application's state.
    const bool appActive = QGuiApplication::applicationState() == Qt::ApplicationActive ||
                           QGuiApplication::platformName() == QLatin1String("offscreen");
    const QColor alternate = option.palette.color(QPalette::HighlightedText);
    // On the focused selection's accent fill the symbol takes the highlighted-text colour, as the
    // title does; elsewhere (the unfocused grey fill included) the accent while the application is
    // active.
    const QColor iconColor = emphasized  ? alternate
                             : appActive ? option.palette.color(QPalette::Highlight)
                                         : ColorRoles::color(ColorRole::secondaryLabel, appearance);
    const QColor quiet = emphasized ? alternate : ColorRoles::color(ColorRole::tertiaryLabel, appearance);
    const bool closeable = index.data(SidebarTreeModel::CloseableRole).toBool();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
    // Under the pointer the close mark replaces the symbol. The mark is 9 wide, but the area that
    // takes the click is the larger closeRect.
    if (closeable && rowIsHovered(option)) {
        const QRect close = closeRect(option.rect);
        const QPixmap mark = SymbolIcons::tinted(QStringLiteral("xmark"), 9, quiet, ratio);
        painter->drawPixmap(QRect(close.center().x() - 4, close.center().y() - 4, 9, 9), mark);
    } else {
        const QPixmap symbol =
            SymbolIcons::tinted(index.data(SidebarTreeModel::SymbolRole).toString(), 18, iconColor, ratio);
        // The added 1 makes up for center() rounding down: a row 28 high from y 0 has its centre
        // at 13, so the symbol covers 5 to 22 with 5 free above and below.
        painter->drawPixmap(QRect(row.left() + 2, row.center().y() - 9 + 1, 18, 18), symbol);
    }
    const int textLeft = row.left() + textInset;
    const int textWidth = row.right() - 3 - textLeft;
    const QFont font = uiFont(13);
    const QFontMetrics metrics(font);
    painter->setFont(font);
    painter->setPen(emphasized ? alternate : ColorRoles::color(ColorRole::label, appearance));
    const QString title = TextFit::elided(font, index.data(Qt::DisplayRole).toString(), textWidth, m_view);
    const QVariant subtitle = index.data(SidebarTreeModel::SubtitleRole);
    if (subtitle.isNull()) {
        painter->drawText(QRect(textLeft, row.top(), textWidth, row.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, title);
    } else {
        // With a badge the title sits near the top instead of in the middle, leaving room below.
        const QRect titleRect(textLeft, row.top() + 4, textWidth, metrics.height());
        painter->drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
        const QFont font = badgeFont();
        const QFontMetrics badgeMetrics(font);
        const QStringList lines = badgeLines(subtitle.toString(), textWidth);
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, TextFit::width(font, line));
        // As wide as the longest line plus padding, at least 44, but not beyond the text column: a
        // line of 20 gives 44 and one of 60 gives 72.
        const int badgeWidth = std::min(textWidth, std::max(44, widest + 12));
        // bottom() is the last pixel inside the title, so 1 steps past it and 2 is the gap: a
        // title from 4 with height 16 ends at 19 and the badge starts at 22.
        const QRect badge(textLeft, titleRect.bottom() + 1 + 2, badgeWidth,
                          int(lines.size()) * badgeMetrics.height() + 4);
        QPainterPath path;
        path.addRoundedRect(QRectF(badge), 8, 8);
        QColor badgeFill = ColorRoles::color(ColorRole::secondaryLabel, appearance);
        badgeFill.setAlphaF(0.05);
        painter->fillPath(path, badgeFill);
        painter->setFont(font);
        painter->setPen(quiet);
        // Each line starts one font height below the last. Cutting in the middle keeps both ends
        // of a range visible.
        for (qsizetype i = 0; i < lines.size(); ++i)
            TextFit::drawLine(*painter,
                              QRect(badge.left() + 6, badge.top() + 2 + int(i) * badgeMetrics.height(),
                                    badge.width() - 12, badgeMetrics.height()),
                              Qt::AlignLeft | Qt::AlignVCenter, lines.at(i), m_view, Qt::ElideMiddle);
    }
    if (index.data(SidebarTreeModel::DotRole).toBool()) {
        // This dot is not shown; it only supplies the colour, so the rule for it stays in one
        // place.
        InsightUnseenDot dot;
        dot.isError = index.data(SidebarTreeModel::DotErrorRole).toBool();
        dot.isOnSelectedBackground = emphasized;
        const int d = InsightUnseenDot::diameter;
        painter->setPen(Qt::NoPen);
        painter->setBrush(dot.color(appearance));
        // With the row's right at 200, the 7-wide circle runs from 183.5 to 190.5.
        painter->drawEllipse(QRectF(row.right() - 13 - d / 2.0, row.center().y() - d / 2.0 + 0.5, d, d));
    }
}

bool NavigationCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() == QEvent::ToolTip && index.data(SidebarTreeModel::CloseableRole).toBool() &&
        closeRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(),
                           QStringLiteral("Close view (Shift-click to close this app’s views)"), view);
        // Reports the event as handled, so the base class does not put the row's own tooltip in
        // its place.
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool NavigationCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    if (index.data(SidebarTreeModel::IsGroupRole).toBool()) {
        if (!index.data(SidebarTreeModel::CollapsibleRole).toBool()) return false;
        // The whole header reacts, not just the triangle. The press is claimed as well, but only
        // the release sends the signal.
        if (event->type() == QEvent::MouseButtonRelease) {
            const QString group = index.data(SidebarTreeModel::GroupRole).toString();
            Q_EMIT toggleRequested(group);
        }
        return true;
    }
    if (!index.data(SidebarTreeModel::CloseableRole).toBool()) return false;
    // A click elsewhere on the row is reported as unhandled here.
    if (!closeRect(option.rect).contains(mouse->position().toPoint())) return false;
    // The Shift state goes along with the signal, so the receiver can tell closing one view from
    // closing all of the app's views.
    if (event->type() == QEvent::MouseButtonRelease)
        Q_EMIT closeRequested(index.data(SidebarTreeModel::IDRole).toString(),
                              mouse->modifiers() & Qt::ShiftModifier);
    return true;
}

}  // namespace orv
