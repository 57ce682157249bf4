/*
 * Builds a page that sets two ranges of days side by side, with a grid of cards below showing how
 * each metric changed. The ComparisonView constructor assembles it once from the snapshot, and
 * each card's graphRequested is passed on as the view's own signal. ComparisonGrid derives its
 * columns from its width and sets its minimum height to match, which is what the surrounding
 * scroll area scrolls over. Icons are tinted when they are made, so a palette change has to make
 * them again.
 */
#include "app/Views/Dashboard/ComparisonView.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "app/Views/Charts/MetricChartView.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "platform/ValueFormatting.h"
#include "utils/ui/AnchorLayout.h"
#include "utils/ui/LayoutAnchors.h"

namespace orv {

namespace {

ColorRole badgeRole(ChangeTone tone) {
    switch (tone) {
        case ChangeTone::good:
            return ColorRole::systemGreen;
        case ChangeTone::bad:
            return ColorRole::systemRed;
        case ChangeTone::neutral:
            return ColorRole::systemGray;
    }
    // Reached only by a value outside the listed tones, which is shown as neutral.
    return ColorRole::systemGray;
}

// A set's box: its title in the set's colour, its range, its length, on a tinted rounded panel.
class SetBox : public QWidget {
public:
    // Copies what it needs into the labels and keeps only the role, so the set need not outlive
    // the constructor. The labels get this box as their parent when they are added to the layout.
    SetBox(const QString& title, const SpanAggregate& set, ColorRole role) : m_role(role) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(14, 11, 14, 11);
        layout->setSpacing(4);
        auto* heading = new ToneLabel(title, role);
        heading->setFont(uiFont(10, QFont::DemiBold));
        auto* range = new ToneLabel(dayRangeLabel(set.start, set.end, std::nullopt), ColorRole::label);
        range->setFont(uiFont(16, QFont::DemiBold));
        auto* length = new ToneLabel(ComparisonCards::lengthText(set), ColorRole::secondaryLabel);
        length->setFont(uiFont(11));
        layout->addWidget(heading);
        layout->addWidget(range);
        layout->addWidget(length);
        // Joins the three labels so that assistive technology can read the box as one phrase.
        setAccessibleName(title + QStringLiteral(": ") + range->text() + QStringLiteral(", ") +
                          length->text());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The colour is looked up at each paint, so the panel follows a palette change without a
        // handler of its own.
        ChartCanvas::drawTintedPanel(p, QRectF(rect()), 10, ColorRoles::color(m_role, this), 0.1, 0.35);
    }

private:
    ColorRole m_role;
};

}  // namespace

// ---- a card ----

ComparisonCardView::ComparisonCardView(ComparisonCard card, QString currency, QWidget* parent)
    : QWidget(parent),
      m_card(std::move(card)),
      m_currency(std::move(currency)),
      m_expand(new QToolButton(this)) {
    // ComparisonGrid counts on this height when it works out its rows.
    setFixedHeight(cardHeight);
    setMinimumWidth(200);
    m_expand->setAutoRaise(true);
    m_expand->setIconSize(QSize(14, 14));
    m_expand->setFixedSize(22, 22);
    m_expand->setToolTip(m_card.expandHelp());
    m_expand->setAccessibleName(m_card.expandHelp());
    // The key tells the receiver which metric's graph is wanted.
    connect(m_expand, &QToolButton::clicked, this, [this] { Q_EMIT graphRequested(m_card.key); });
    new qsw::AnchorLayout(this);
    qsw::pinRightToSuperview(qsw::usingAutoLayout(m_expand), 12);
    // Kept so that changeEvent() can move the button when the font changes.
    m_expandTopConstraint = qsw::pinTopToSuperview(m_expand, expandTop());
    refreshIcon();
    setAccessibleName(m_card.title);
    setAccessibleDescription(m_card.valuesText + QStringLiteral(", ") + m_card.badgeText);
}

void ComparisonCardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcon();
    // The constraint is tested because a font change may come before the constructor has made it.
    if (event->type() == QEvent::FontChange && m_expandTopConstraint)
        m_expandTopConstraint->setConstant(expandTop());
}

int ComparisonCardView::expandTop() const {
    // Uses the same font and the same top inset of 16 as paintCard(), so the button is centred on
    // the title. A title 18 high and a button of 22 give 16 + (18 - 22) / 2 = 14. A change to
    // either must be made in both places.
    const double titleHeight = QFontMetricsF(uiFont(13, QFont::DemiBold)).height();
    return int(16 + (titleHeight - m_expand->height()) / 2);
}

void ComparisonCardView::refreshIcon() {
    m_expand->setIcon(SymbolIcons::tintedIcon(QStringLiteral("arrow.up.left.and.arrow.down.right"), 14,
                                              ColorRole::systemBlue, this));
}

void ComparisonCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // The appearance serves as the key because paintCard() takes its colours from it; another
    // appearance needs another picture.
    m_layer.draw(
        painter, size(), QString::number(int(appearance)),
        [&](QPainter& p, QImage&) { paintCard(p, appearance); },
        ColorRoles::color(ColorRole::windowBackground, appearance));
}

void ComparisonCardView::paintCard(QPainter& p, Appearance appearance) const {
    p.setRenderHint(QPainter::Antialiasing);
    const ChartStyle style = ChartStyle::of(appearance);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), 1));
    p.setBrush(ColorRoles::color(ColorRole::controlBackground, appearance));
    p.drawRoundedRect(box, 12, 12);

    const QRectF inner = QRectF(rect()).adjusted(16, 16, -16, -16);
    const QFont titleFont = uiFont(13, QFont::DemiBold);
    const double titleHeight = QFontMetricsF(titleFont).height();
    p.setFont(titleFont);
    p.setPen(style.label);
    // Ends the title before the button. In a card 320 wide the title has 288 - 22 - 4 = 262 and
    // stops at 278, while the button, 12 from the right edge, starts at 286.
    TextFit::drawLine(p,
                      QRectF(inner.left(), inner.top(), inner.width() - m_expand->width() - 4, titleHeight),
                      Qt::AlignLeft | Qt::AlignVCenter, m_card.title, this);

    double y = inner.top() + titleHeight + 10;
    const QFont valuesFont = uiFont(15, QFont::Medium);
    const QFontMetricsF valuesMetrics(valuesFont);
    const double valuesHeight = valuesMetrics.height();
    const QFont badgeFont = uiFont(11, QFont::DemiBold);
    const QFontMetricsF badgeMetrics(badgeFont);
    // Adds 9 on each side of the badge's text; rounding up keeps the text from being a fraction
    // too wide.
    const double badgeWidth = std::ceil(badgeMetrics.horizontalAdvance(m_card.badgeText)) + 18;
    // When space is short the values give way and the badge keeps its full width: with 288 inside
    // and a badge of 60, the values get at most 220. The lower bound of 0 covers a badge wider
    // than the card.
    const double valuesWidth = std::min(double(TextFit::width(valuesMetrics, m_card.valuesText)),
                                        std::max(0.0, inner.width() - badgeWidth - 8));
    p.setFont(valuesFont);
    TextFit::drawLine(p, QRectF(inner.left(), y, valuesWidth, valuesHeight), Qt::AlignLeft | Qt::AlignVCenter,
                      m_card.valuesText, this);
    const QColor badge = ColorRoles::color(badgeRole(m_card.badgeTone), appearance);
    QColor badgeFill = badge;
    badgeFill.setAlphaF(0.16f);
    const double badgeHeight = badgeMetrics.height() + 6;
    // Puts both texts on one baseline: the difference of the ascents lowers the smaller font, and
    // the 3 is half of the badge's extra height of 6.
    const QRectF badgeRect(inner.left() + valuesWidth + 8,
                           y + valuesMetrics.ascent() - badgeMetrics.ascent() - 3, badgeWidth, badgeHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(badgeFill);
    p.drawRoundedRect(badgeRect, badgeHeight / 2, badgeHeight / 2);
    p.setFont(badgeFont);
    // The pen was switched off so that the pill has no outline; the text needs it back.
    p.setPen(badge);
    p.drawText(badgeRect, Qt::AlignCenter, m_card.badgeText);

    y += valuesHeight + 10;
    MetricChartModel model;
    model.series = m_card.series;
    model.kind = m_card.kind;
    model.currency = m_currency;
    model.full = false;
    MetricChartPainter::paint(p, QRectF(inner.left(), y, inner.width(), 120), model, style);
}

// ---- the grid ----

ComparisonGrid::ComparisonGrid(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy says that height depends on
    // width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ComparisonGrid::setCards(const QList<ComparisonCardView*>& cards) {
    m_cards = cards;
    // Comes before the tab order, since setTabOrder() needs both widgets in the same window. The
    // grid becomes the owner of the cards.
    for (ComparisonCardView* card : cards) card->setParent(this);
    for (qsizetype i = 1; i < cards.size(); ++i) setTabOrder(cards[i - 1], cards[i]);
    updateGeometry();
}

int ComparisonGrid::columns(int width) {
    // One spacing is added to the width because n columns have only n - 1 gaps. With a minimum of,
    // say, 300 and a gap of 20, a width of 620 gives 640 / 320 = 2 columns and 619 gives 1. A
    // narrower grid still has one column.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

int ComparisonGrid::heightForWidth(int width) const {
    const int n = int(m_cards.size());
    // Without cards there are no rows, and the sum below would come out negative by one gap.
    if (n == 0) return 0;
    // Rounds up: 7 cards in 3 columns give (7 + 2) / 3 = 3 rows, with 2 gaps between them.
    const int rows = (n + columns(width) - 1) / columns(width);
    return rows * ComparisonCardView::cardHeight + (rows - 1) * spacing;
}

QSize ComparisonGrid::sizeHint() const {
    const int w = 2 * minimumColumnWidth + spacing;
    return QSize(w, heightForWidth(w));
}

QSize ComparisonGrid::minimumSizeHint() const {
    return QSize(200, heightForWidth(width() > 0 ? width() : minimumColumnWidth));
}

void ComparisonGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int n = columns(width());
    // Whole pixels only: a width of 1000 with 3 columns and gaps of, say, 16 gives cards of 322
    // and leaves 2 pixels free at the right.
    const int cardWidth = (width() - spacing * (n - 1)) / n;
    // Fills row by row: with 3 columns, the card at index 4 goes to column 1 of row 1, counted
    // from 0.
    for (qsizetype i = 0; i < m_cards.size(); ++i)
        m_cards[i]->setGeometry(int(i % n) * (cardWidth + spacing),
                                int(i / n) * (ComparisonCardView::cardHeight + spacing), cardWidth,
                                ComparisonCardView::cardHeight);
    // The height depends on the width alone, so setting it only when it differs lets the resize it
    // causes settle instead of repeating.
    if (minimumHeight() != heightForWidth(width())) setMinimumHeight(heightForWidth(width()));
}

// ---- the view ----

ComparisonView::ComparisonView(const ComparisonSnapshot& snapshot, const DailyMetricsByDay& daily,
                               const QString& currency, const std::optional<QString>& backDestinationTitle,
                               QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (backDestinationTitle) {
        const QString text = QStringLiteral("Back to ") + *backDestinationTitle;
        m_back = new QPushButton(text);
        m_back->setToolTip(text);
        connect(m_back, &QPushButton::clicked, this, &ComparisonView::backRequested);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(28, 28, 28, 0);
        row->addWidget(m_back);
        row->addStretch(1);
        // The row belongs to the outer layout and not to the scrolled content, so the button stays
        // in view while the cards scroll.
        layout->addLayout(row);
    }

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(22);
    auto* header = new QHBoxLayout;
    header->setSpacing(18);
    // Each run in the colour the timeline table gave it: the run picked first blue, the other pink.
    const ColorRole first = TimelineTableView::setARole;
    const ColorRole second = TimelineTableView::setBRole;
    // The order on screen is by date but the colours go by picking order: when the later run was
    // picked first, it takes the first colour and the earlier run the second.
    m_earlierRole = snapshot.laterPickedFirst ? second : first;
    m_laterRole = snapshot.laterPickedFirst ? first : second;
    header->addWidget(new SetBox(QStringLiteral("EARLIER"), snapshot.before, m_earlierRole));
    m_arrow = new QLabel;
    m_arrow->setAccessibleName(QStringLiteral("compared with"));
    header->addWidget(m_arrow);
    header->addWidget(new SetBox(QStringLiteral("LATER"), snapshot.after, m_laterRole));
    header->addStretch(1);
    column->addLayout(header);
    column->addWidget(new HairlineDivider(HairlineDivider::Orientation::horizontal));

    m_grid = new ComparisonGrid;
    for (const ComparisonCard& card : ComparisonCards::make(snapshot, daily, currency)) {
        auto* view = new ComparisonCardView(card, currency);
        connect(view, &ComparisonCardView::graphRequested, this, &ComparisonView::graphRequested);
        m_cards.append(view);
    }
    // Done once all cards exist, because the grid chains their tab order from the whole list.
    m_grid->setCards(m_cards);
    column->addWidget(m_grid);
    auto* note = new ToneLabel(ComparisonCards::note(snapshot), ColorRole::tertiaryLabel);
    note->setFont(uiFont(11));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    m_scroll = new QScrollArea;
    m_scroll->setAccessibleName(QStringLiteral("Comparison"));
    // The content follows the width of the viewport, so the grid gets a resize and arranges its
    // columns again; with no horizontal bar, it has to fit that width.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    layout->addWidget(m_scroll, 1);
    // Comes last because it needs the arrow and, where there is one, the back button.
    refreshIcons();
}

void ComparisonView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void ComparisonView::refreshIcons() {
    // The back button exists only when a destination title was given.
    if (m_back)
        m_back->setIcon(
            SymbolIcons::tintedIcon(QStringLiteral("chevron.backward"), 14, ColorRole::label, this));
    SymbolIcons::setTintedPixmap(*m_arrow, QStringLiteral("arrow.right"), 22, ColorRole::tertiaryLabel);
}

}  // namespace orv
