/*
 * Builds one card from a toast's fields and fixes its size at construction. The title label and
 * the action button are created only when the toast has them, so both pointers may be null and the
 * measuring and layout code tests them. contentHeight() and layoutContent() walk the same column
 * from top to bottom and must add the same heights and gaps, or the last element no longer fits
 * the card. The buttons only emit a signal with the toast's id; the card does not close itself.
 */
#include "app/Views/Common/ToastView.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/DismissButton.h"
#include "app/Views/Common/ElidedLabel.h"
#include "app/Views/Common/SymbolView.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {
constexpr int kIconLeft = 14;
constexpr int kIconTop = 12;
constexpr int kIconSize = 15;
// 14 + 15 + 10 = 39. The 380-pixel text column then ends at 419 and the close button starts at
// 429, 26 pixels before the card's right edge.
constexpr int kTextLeft = kIconLeft + kIconSize + 10;
constexpr int kTextWidth = 380;
constexpr int kTextTop = 11;
constexpr int kTextBottom = 11;
constexpr int kTitleSpacing = 3;
constexpr int kActionSpacing = 9;
constexpr int kCloseSymbol = 10;
constexpr int kCloseTop = 12;
}  // namespace

ToastView::ToastView(const Toast& toast, QWidget* parent) : QWidget(parent), m_toast(toast) {
    setAccessibleName(toast.accessibleName());
    m_iconView = new SymbolView(QStringLiteral("exclamationmark.octagon.fill"), kIconSize,
                                ColorRoles::dynamic(ColorRole::systemRed), this);
    if (toast.title) {
        m_titleLabel = new ElidedLabel(*toast.title, ColorRoles::dynamic(ColorRole::label), this);
        m_titleLabel->setFont(uiFont(12.5, QFont::DemiBold));
    }
    m_messageLabel = qsw::plainLabel(toast.message, this);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setFont(uiFont(12));
    m_messageLabel->setFixedWidth(kTextWidth);
    if (toast.action) {
        // A button reads "&" as the mark of its shortcut letter: double it to show it.
        m_actionButton = new QPushButton(
            QString(toast.action->title).replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        m_actionButton->setAccessibleName(toast.action->title);
        m_actionButton->setFont(uiFont(11));
        // Inside a dialog, an auto-default button could be pressed by Enter.
        m_actionButton->setAutoDefault(false);
        connect(m_actionButton, &QPushButton::clicked, this, &ToastView::runAction);
    }
    m_closeButton = new DismissButton(kCloseSymbol, this);
    connect(m_closeButton, &DismissButton::clicked, this, &ToastView::dismiss);
    // Measured only now, because contentHeight() needs the children with their final fonts. The
    // explicit layout is needed because a hidden widget gets its resize event only when it is
    // shown.
    setFixedWidth(cardWidth);
    setFixedHeight(contentHeight());
    layoutContent();
}

void ToastView::dismiss() {
    Q_EMIT dismissRequested(m_toast.id);
}

void ToastView::runAction() {
    Q_EMIT actionRequested(m_toast.id);
}

// The text column with its insets, but never less than the icon needs: 12 + 15 + 11 = 38. A lone
// message 15 high gives 11 + 15 + 11 = 37, so the card is 38 high.
int ToastView::contentHeight() const {
    int h = 0;
    if (m_titleLabel) h += m_titleLabel->sizeHint().height() + kTitleSpacing;
    h += m_messageLabel->heightForWidth(kTextWidth);
    if (m_actionButton) h += kActionSpacing + m_actionButton->sizeHint().height();
    return std::max(kTextTop + h + kTextBottom, kIconTop + kIconSize + kTextBottom);
}

QSize ToastView::sizeHint() const {
    return QSize(cardWidth, contentHeight());
}

void ToastView::layoutContent() {
    m_iconView->move(kIconLeft, kIconTop);
    int y = kTextTop;
    if (m_titleLabel) {
        const int h = m_titleLabel->sizeHint().height();
        m_titleLabel->setGeometry(kTextLeft, y, kTextWidth, h);
        y += h + kTitleSpacing;
    }
    const int messageHeight = m_messageLabel->heightForWidth(kTextWidth);
    m_messageLabel->setGeometry(kTextLeft, y, kTextWidth, messageHeight);
    y += messageHeight;
    if (m_actionButton) {
        y += kActionSpacing;
        m_actionButton->setGeometry(QRect(QPoint(kTextLeft, y), m_actionButton->sizeHint()));
    }
    m_closeButton->move(kTextLeft + kTextWidth + 10, kCloseTop);
}

void ToastView::resizeEvent(QResizeEvent*) {
    layoutContent();
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    painter.setPen(
        QPen(ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 0.6), 1));
    painter.setBrush(ColorRoles::color(ColorRole::windowBackground, appearance));
    // The half-pixel inset centres the 1-pixel pen on whole pixels; without it the outline would
    // blur and lose its outer half at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}

}  // namespace orv
