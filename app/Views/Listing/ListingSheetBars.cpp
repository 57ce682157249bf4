/*
 * Builds the bars at the top and bottom of a sheet, each drawing its separator through one shared
 * helper. The header keeps the full subtitle apart from the label, which shows only as much as
 * fits, and cuts it anew whenever the text or the width changes. The window's title follows the
 * header's title when the header is shown and when its texts change while it is visible.
 */
#include "app/Views/Listing/ListingSheetBars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

void drawSeparator(QWidget* widget, bool top) {
    QPainter painter(widget);
    const qreal width = ColorRoles::hairlineWidth(widget);
    // The line lies wholly inside the widget: with a height of 60 and a hairline of 0.5, the lower
    // one starts at 59.5.
    const qreal y = top ? 0 : widget->height() - width;
    painter.fillRect(QRectF(0, y, widget->width(), width), ColorRoles::color(ColorRole::separator, widget));
}

}  // namespace

ListingSheetHeader::ListingSheetHeader(const QImage& icon, const QString& title, const QString& subtitle,
                                       QWidget* trailing, QWidget* parent)
    : QWidget(parent),
      m_title(qsw::plainLabel(title)),
      m_subtitle(qsw::plainLabel()),
      m_fullSubtitle(subtitle) {
    setObjectName(QStringLiteral("listingSheet.header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    if (!icon.isNull()) {
        auto* image = new QLabel;
        image->setFixedSize(34, 34);
        image->setScaledContents(true);
        image->setPixmap(QPixmap::fromImage(icon));
        row->addWidget(image);
    }
    m_title->setFont(uiFont(15, QFont::DemiBold));
    m_title->setWordWrap(true);
    m_subtitle->setFont(uiFont(11));
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    // Without its own minimum, the label would ask for the width of its current text, and the
    // header could not be made narrower than that.
    m_subtitle->setMinimumWidth(40);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    row->addLayout(column, 1);
    if (trailing) row->addWidget(trailing);
    elide();
}

void ListingSheetHeader::setTexts(const QString& title, const QString& subtitle) {
    m_title->setText(title);
    m_fullSubtitle = subtitle;
    elide();
    // A header not yet visible is left alone here, since showEvent() names the window later.
    if (isVisible()) nameWindow();
}

// Without a parent, window() returns the header itself, and then nothing is renamed.
void ListingSheetHeader::nameWindow() {
    // The title bar and the window list name the sheet as its header does, not the tab it came from.
    if (QWidget* sheet = window(); sheet != this) sheet->setWindowTitle(m_title->text());
}

void ListingSheetHeader::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    nameWindow();
}

// Always cuts from m_fullSubtitle, never from the label's text, so a header that grows wider gets
// its words back. The tooltip carries the whole subtitle even when nothing is cut.
void ListingSheetHeader::elide() {
    m_subtitle->setText(m_subtitle->fontMetrics().elidedText(m_fullSubtitle, Qt::ElideRight,
                                                             std::max(40, m_subtitle->width())));
    m_subtitle->setToolTip(qsw::plainToolTip(m_fullSubtitle));
}

void ListingSheetHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

void ListingSheetHeader::paintEvent(QPaintEvent*) {
    drawSeparator(this, false);
}

// Giving the layout this widget as parent installs it; sheets add their buttons and stretches
// through row().
ListingSheetFooter::ListingSheetFooter(QWidget* parent) : QWidget(parent), m_row(new QHBoxLayout(this)) {
    setObjectName(QStringLiteral("listingSheet.footer"));
    m_row->setContentsMargins(20, 14, 20, 14);
    m_row->setSpacing(8);
}

void ListingSheetFooter::paintEvent(QPaintEvent*) {
    drawSeparator(this, true);
}

}  // namespace orv
