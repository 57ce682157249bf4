/*
 * Measures and paints the chooser's rows, with HeadingRole deciding between a one-line heading and
 * a two-line model row. sizeHint() and paint() take their fonts and line heights from the same
 * helpers, so the height reserved fits what is drawn; change them together. A model row is painted
 * from back to front: selection fill, checkmark, name, id. Text and checkmark are placed by one
 * helper that also mirrors them for right-to-left layouts.
 */
#include "app/Views/AI/OpenRouterModelCell.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QPainterPath>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

QFont chooserHeadingFont() {
    return uiFont(11, QFont::DemiBold);
}

QFont chooserNameFont() {
    return uiFont(bodySize);
}

QFont chooserIDFont() {
    return monospacedFont(11);
}

constexpr int chooserCheckmarkInset = 5;
// 5 + 14 + 7 = 26 from the leading edge, on rows with and without the checkmark alike, so the
// names line up.
constexpr int chooserTextInset = chooserCheckmarkInset + OpenRouterModelCell::checkmarkSize + 7;
constexpr int chooserTrailingInset = 6;
constexpr int chooserLineSpacing = 1;

// The two lines' height: the name's, the spacing and the id's.
int chooserLinesHeight() {
    return QFontMetrics(chooserNameFont()).height() + chooserLineSpacing +
           QFontMetrics(chooserIDFont()).height();
}

}  // namespace

// The view is the delegate's parent and is also kept in a QPointer, which turns null when the view
// is destroyed; paint() therefore tests it before each use.
OpenRouterModelCell::OpenRouterModelCell(QAbstractItemView* view) : QStyledItemDelegate(view), m_view(view) {}

QSize OpenRouterModelCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.data(HeadingRole).toBool())
        return {option.rect.width(),
                std::max(headingHeight, QFontMetrics(chooserHeadingFont()).height() + 3 + 4)};
    return {option.rect.width(), std::max(modelHeight, chooserLinesHeight() + 8)};
}

void OpenRouterModelCell::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const QWidget* widget = m_view ? m_view->viewport() : nullptr;
    const Appearance appearance =
        m_view ? ColorRoles::appearanceOf(m_view->window()) : ColorRoles::appearanceOf(option.palette);
    const QRect row = option.rect;
    const bool rightToLeft = option.direction == Qt::RightToLeft;
    // A box `inset` in from the leading edge and `trailing` short of the trailing edge.
    const auto span = [&](int inset, int trailing, int top, int height) {
        const int width = std::max(0, row.width() - inset - trailing);
        // QRect::right() is left + width - 1, hence the + 1. In a row 200 wide starting at 0,
        // inset 26 and trailing 6 give a width of 168, starting at 26, or at 200 - 26 - 168 = 6
        // when mirrored.
        const int left = rightToLeft ? row.right() + 1 - inset - width : row.left() + inset;
        return QRect(left, top, width, height);
    };
    // AlignAbsolute keeps Qt from swapping the side a second time in a right-to-left layout, as it
    // is already chosen here.
    const Qt::Alignment start = Qt::AlignAbsolute | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft);

    painter->save();
    if (index.data(HeadingRole).toBool()) {
        const QFont font = chooserHeadingFont();
        const int height = QFontMetrics(font).height();
        painter->setFont(font);
        painter->setPen(ColorRoles::color(ColorRole::secondaryLabel, appearance));
        // In a row 25 high starting at 0, a font 14 high starts at 24 + 1 - 3 - 14 = 8 and leaves
        // 3 free below.
        TextFit::drawLine(*painter, span(4, 4, row.bottom() + 1 - 3 - height, height),
                          start | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString(), widget);
        // This early return needs its own restore(), or the heading's font and pen would leak into
        // whatever is painted next.
        painter->restore();
        return;
    }

    const bool selected = option.state & QStyle::State_Selected;
    // The accent fill and the light text on it go together and need keyboard focus in the list. A
    // selected row without focus gets a faint fill and keeps the normal text colours.
    const bool emphasized = selected && m_view && m_view->hasFocus();
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(QRectF(row).adjusted(1, 1, -1, -1), 5, 5);
        painter->fillPath(path, emphasized ? option.palette.color(QPalette::Highlight)
                                           : ColorRoles::withAlphaScaled(
                                                 ColorRoles::color(ColorRole::label, appearance), 0.10));
    }
    const QColor onFill = option.palette.color(QPalette::HighlightedText);
    if (index.data(InUseRole).toBool()) {
        // The pixmap is rendered for the device's pixel ratio so that it stays sharp on a scaled
        // screen.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1;
        const QColor tint = emphasized ? onFill : option.palette.color(QPalette::Highlight);
        const QPixmap mark = SymbolIcons::tinted(QStringLiteral("checkmark"), checkmarkSize, tint, ratio);
        // The trailing value is whatever leaves the box checkmarkSize wide: in a row 200 wide, 200
        // - 5 - 14 = 181.
        painter->drawPixmap(span(chooserCheckmarkInset, row.width() - chooserCheckmarkInset - checkmarkSize,
                                 row.center().y() - checkmarkSize / 2 + 1, checkmarkSize),
                            mark);
    }
    const QFont name = chooserNameFont();
    const QFont id = chooserIDFont();
    const int nameHeight = QFontMetrics(name).height();
    const int idHeight = QFontMetrics(id).height();
    // Centres both lines as one block: 32 of text in a row of 44 starts 6 below its top.
    const int top = row.top() + (row.height() - chooserLinesHeight()) / 2;
    painter->setFont(name);
    painter->setPen(emphasized ? onFill : ColorRoles::color(ColorRole::label, appearance));
    TextFit::drawLine(*painter, span(chooserTextInset, chooserTrailingInset, top, nameHeight),
                      start | Qt::AlignVCenter, index.data(Qt::DisplayRole).toString(), widget);
    painter->setFont(id);
    painter->setPen(emphasized ? ColorRoles::withAlphaScaled(onFill, 0.8)
                               : ColorRoles::color(ColorRole::secondaryLabel, appearance));
    TextFit::drawLine(
        *painter,
        span(chooserTextInset, chooserTrailingInset, top + nameHeight + chooserLineSpacing, idHeight),
        start | Qt::AlignVCenter, index.data(IDRole).toString(), widget, Qt::ElideMiddle);
    painter->restore();
}

}  // namespace orv
