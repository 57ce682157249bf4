/*
 * Lays out, paints and runs one insight card. Geometry::of turns the inputs and a width into a
 * rectangle for each part and a total height; measuring, child placement and painting share that
 * result, so a change to a font, gap or text has to be made in the measuring and the painting code
 * together. The constructor builds the child widgets the insight calls for, resizing places them,
 * and the remaining parts are painted by the card itself. Button clicks and keys leave as signals,
 * apart from the details popover and the context menu, which the card opens itself.
 */
#include "app/Views/Insights/InsightCardView.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "app/Models/Insights/InsightCardContent.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/CardTextDocument.h"
#include "app/Views/Insights/CircleSymbolButton.h"
#include "app/Views/Insights/ConfettiView.h"
#include "app/Views/Insights/InsightCategoryColors.h"
#include "app/Views/Insights/InsightChartView.h"
#include "app/Views/Insights/InsightGlyphs.h"
#include "app/Views/Insights/InsightQuietPeriodView.h"
#include "app/Views/Insights/InsightRecordTrendView.h"
#include "app/Views/Insights/InsightReportCoverView.h"

namespace orv {

namespace {

using Content = InsightCardContent;
constexpr double kCardCornerRadius = 12;
// The height reserved for the actions row; the text buttons in it are 22 high and the round ones
// 20, centred on the row's middle.
constexpr double kCardActionHeight = 24;

// Used both to measure the label's capsule and to draw its text. The letter spacing adds to the
// width, so measuring with a plain font would make the capsule too narrow.
QFont cardLabelFont(const InsightCardMetrics& m) {
    QFont font = uiFont(m.captionSize, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return font;
}

QFont cardFigureFont(const InsightCardMetrics& m) {
    return uiFont(64 * m.figureScale, QFont::Thin);
}

// The constructor and the static measuredHeight both take the body from here, so a card measured
// in advance gets the same text, escaping included, as the card shown later.
QString cardBodyMarkdown(const Insight& insight) {
    const QString text = Content::bodyText(insight);
    // Listing texts and AI wording are shown as written, never as Markdown.
    return Content::isListingFix(insight) ? CardTextDocument::escapedMarkdown(text) : text;
}

QPushButton* cardActionButton(const QString& title, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(uiFont(11));
    button->setFixedHeight(22);
    button->setAccessibleDescription(hint);
    button->setFocusPolicy(Qt::StrongFocus);
    // QPushButton reacts to Return and Enter only when it is an auto-default or default button;
    // without this, Space alone would press it from the keyboard.
    button->setAutoDefault(true);
    button->resize(button->sizeHint().width(), 22);
    return button;
}

// Draws three balloons on strings in `rect`.
void paintCardBalloons(QPainter& p, const QRectF& rect) {
    const QList<std::pair<QColor, QPointF>> balloons = {{QColor(255, 59, 48), {0.32, 0.3}},
                                                        {QColor(255, 204, 0), {0.7, 0.22}},
                                                        {QColor(52, 120, 246), {0.5, 0.42}}};
    // The scale follows the tighter side: in an 82 by 112 rectangle it is min(82, 81.76) = 81.76,
    // which makes a balloon about 36 wide and 47 high.
    const double s = std::min(rect.width(), rect.height() * 0.73);
    for (const auto& [color, at] : balloons) {
        const QPointF c(rect.left() + at.x() * rect.width(), rect.top() + at.y() * rect.height());
        p.setPen(QPen(QColor(150, 150, 150), 1));
        // The string starts at 0.3 s below the centre, just under the balloon's edge at 0.29 s.
        // The three strings meet at one point, 2 pixels above the bottom middle.
        QPainterPath string(c + QPointF(0, s * 0.3));
        string.cubicTo(c + QPointF(-s * 0.08, s * 0.55), c + QPointF(s * 0.08, s * 0.7),
                       QPointF(rect.center().x(), rect.bottom() - 2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(string);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(c, s * 0.22, s * 0.29);
        // A translucent white oval, up and to the left of the centre, serves as the highlight.
        p.setBrush(QColor(255, 255, 255, 90));
        p.drawEllipse(c + QPointF(-s * 0.07, -s * 0.1), s * 0.05, s * 0.08);
    }
}

}  // namespace

// Where every part of a card goes at a width, and the card's height.
struct InsightCardView::Geometry {
    // A whole number of pixels, because of() rounds it up; the casts to int elsewhere therefore
    // lose nothing.
    double height = 0;
    // A rectangle stays empty when its part is absent. The painting code relies on this for the
    // body and the balloons, and asks Content again for the other optional parts.
    QRectF header, icon, label, day, dismiss, title, body, waiting, platform, balloons, chart, bodyAfterChart,
        quiet, trend, figure, cover, actions;

    // Works without a widget, which lets a card be measured before it exists. It reads neither
    // isGenerating nor isHighlighted, so these two can change without making a stored result
    // stale.
    static Geometry of(const Inputs& inputs, const QString& bodyMarkdown, double width) {
        const Insight& insight = inputs.insight;
        const InsightCardMetrics& m = inputs.metrics;
        Geometry g;
        // Keeps the inner width positive when the card is narrower than its two paddings, so the
        // text measuring below never gets a zero or negative width.
        const double inner = std::max(1.0, width - 2 * m.padding);
        double y = m.padding;
        bool first = true;
        // Takes the next full-width strip and moves y past it, so the order of the calls is the
        // order on the card from top to bottom. Spacing goes before every strip but the first:
        // with padding 16, spacing 8 and heights 28 and 20, the strips start at 16 and 52 and y
        // ends at 72.
        const auto row = [&](double height) {
            if (!first) y += m.spacing;
            first = false;
            const QRectF rect(m.padding, y, inner, height);
            y += height;
            return rect;
        };
        const auto presentation = Content::usablePresentation(insight);
        const auto flags = Content::chartFlags(insight);
        const double iconSize = 28 * m.iconScale;
        const double labelHeight = PaintedText::lineHeight(cardLabelFont(m)) + 6;
        // The header is as tall as the tallest of the icon, the label's capsule and the 20 pixel
        // dismiss button; all three are then centred on its middle line.
        g.header = row(std::max({iconSize, labelHeight, 20.0}));
        g.icon = QRectF(g.header.left(), g.header.center().y() - iconSize / 2, iconSize, iconSize);
        double x = g.icon.right() + 8;
        if (const auto label = Content::categoryLabel(insight)) {
            // The text gets 8 pixels on either side. The painter takes off just these 16, so the
            // last 1 is left to the text as slack over its measured width.
            const double w = PaintedText::width(cardLabelFont(m), *label) + 16 + 1;
            g.label = QRectF(x, g.header.center().y() - labelHeight / 2, w, labelHeight);
        }
        g.dismiss = QRectF(g.header.right() - 20, g.header.center().y() - 10, 20, 20);
        const QFont dayFont = uiFont(m.captionSize);
        const double dayWidth =
            PaintedText::width(dayFont, Content::dayLabel(insight.createdAt, inputs.now, inputs.zone)) + 2;
        // The right half of the header is placed from the edge inwards: the dismiss button first,
        // then a gap of 8, then the day at its own width.
        g.day = QRectF(g.dismiss.left() - 8 - dayWidth, g.header.top(), dayWidth, g.header.height());

        // Called with a null painter, the function serves for its returned height only. paintEvent
        // repeats the call with a painter and must pass the same font, text and width, or the
        // title would run over the parts below.
        g.title = row(PaintedText::wrapped(nullptr, uiFont(m.titleSize, QFont::Bold), {},
                                           Content::titleText(insight), 0, 0, inner));
        const double bodyHeight = CardTextDocument::height(bodyMarkdown, m.isCompact, inner);
        // With the stopped downloads flag the body is held back here and placed under the chart
        // instead, so at most one of body and bodyAfterChart is set. An empty body takes no strip
        // and so no spacing either.
        if (!flags.showsStoppedDownloads && bodyHeight > 0) g.body = row(bodyHeight);
        if (const auto waiting = Content::waitingMessage(insight))
            g.waiting = row(PaintedText::wrapped(nullptr, uiFont(m.bodySize, QFont::Medium), {}, *waiting, 0,
                                                 0, inner - m.bodySize - 6));
        if (Content::launchPlatform(insight))
            g.platform = row(PaintedText::lineHeight(uiFont(m.bodySize, QFont::Medium)));
        if (Content::showsBalloons(insight)) g.balloons = row(112 * m.figureScale);
        if (presentation && presentation->chart) {
            g.chart = row(InsightChartView::measuredHeight(*presentation->chart, m, flags, inner));
            if (flags.showsStoppedDownloads && bodyHeight > 0) g.bodyAfterChart = row(bodyHeight);
        }
        if (presentation && presentation->quietPeriod)
            g.quiet = row(InsightQuietPeriodView::measuredHeight(*presentation->quietPeriod, m, inner));
        if (presentation && presentation->recordTrend)
            g.trend = row(InsightRecordTrendView::measuredHeight(m));
        if (Content::figure(insight)) {
            // The figure, a gap of 2 and the caption. The figure font counts at its full size
            // here; paintEvent may shrink it later, which leaves the strip's height as it is.
            const double content = PaintedText::lineHeight(cardFigureFont(m)) + 2 +
                                   PaintedText::lineHeight(uiFont(m.captionSize));
            g.figure = row(std::max(110 * m.figureScale, content));
        }
        if (Content::reportPeriod(insight)) {
            // The cover reaches 12 × figure scale into the spacing above and below.
            const double cover = InsightReportCoverView::coverSize(0.7 * m.figureScale).height();
            // The strip is 24 × figure scale shorter than the cover's area, which the next line
            // gives back. At scale 1 with a cover 180 high, the strip is 190 - 24 = 166 and the
            // area 166 + 24 = 190.
            const QRectF frame = row(std::max(190 * m.figureScale, cover) - 24 * m.figureScale);
            g.cover = frame.adjusted(0, -12 * m.figureScale, 0, 12 * m.figureScale);
        }
        // Has to name the same conditions under which build() creates a button for the actions
        // row. A button added there but not here would get an empty rectangle and land in the
        // card's top-left corner.
        const bool hasActions = presentation || inputs.chat || insight.kind() == Insight::Kind::reportOffer ||
                                inputs.fix || inputs.reviews || Content::isReport(insight) ||
                                Content::readMoreTopic(insight);
        double content = y + m.padding;
        if (hasActions) content += m.spacing + kCardActionHeight;
        // A card with little content is stretched to the minimum height for its insight.
        g.height = std::ceil(std::max(content, Content::minimumHeight(insight, m)));
        // Measured from the bottom edge, so the extra height of a stretched card falls above the
        // buttons. With height 200 and padding 16 the row starts at 200 - 16 - 24 = 160.
        if (hasActions)
            g.actions = QRectF(m.padding, g.height - m.padding - kCardActionHeight, inner, kCardActionHeight);
        return g;
    }
};

InsightCardView::InsightCardView(Inputs inputs, std::function<bool(const QString&)> claimConfetti,
                                 QWidget* parent)
    : SpokenWidget(parent), m_inputs(std::move(inputs)), m_claimConfetti(std::move(claimConfetti)) {
    // Must come before anything that asks for the card's height, since heightForWidth and parts()
    // measure this stored text.
    m_bodyMarkdown = cardBodyMarkdown(m_inputs.insight);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Tells a layout to ask heightForWidth; the wrapped texts make the height depend on the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(m_inputs.insight.title);
    // A click anywhere on a report opens it, so the whole card shows the hand; other cards react
    // to a left click only on their buttons.
    if (Content::isReport(m_inputs.insight)) setCursor(Qt::PointingHandCursor);
    build();
    updateAccessibleDescription();
}

// Defined in this file because destroying m_geometry needs the complete Geometry type, which is
// declared above and not in the header.
InsightCardView::~InsightCardView() {
    m_geometry.reset();
    if (m_popover) m_popover->deleteLater();
}

// Gives the height a card would have without creating one. It goes through the same function as a
// live card, so the two agree for equal inputs and width.
double InsightCardView::measuredHeight(const Inputs& inputs, double width) {
    return Geometry::of(inputs, cardBodyMarkdown(inputs.insight), width).height;
}

int InsightCardView::heightForWidth(int width) const {
    // A const method, so it reads the stored geometry when the width matches but does not store a
    // new one; other widths are measured afresh on every call.
    if (m_geometry && m_geometryWidth == width) return int(m_geometry->height);
    return int(Geometry::of(m_inputs, m_bodyMarkdown, width).height);
}

const InsightCardView::Geometry& InsightCardView::parts() {
    // The width is the only key of this cache. Code that changes another input used by
    // Geometry::of has to reset m_geometry as well, or the old layout stays in use.
    if (!m_geometry || m_geometryWidth != width()) {
        m_geometry = std::make_unique<Geometry>(Geometry::of(m_inputs, m_bodyMarkdown, width()));
        m_geometryWidth = width();
    }
    return *m_geometry;
}

QSize InsightCardView::sizeHint() const {
    // 300 is just a starting width; the height is the one that belongs to it, so the hint is
    // consistent in itself.
    return QSize(300, heightForWidth(300));
}

// Runs once, from the constructor. Widgets are created only for the parts this insight has, and
// applyLayout skips the pointers that are null. Nothing is positioned here; that waits for the
// first resize.
void InsightCardView::build() {
    const Insight& insight = m_inputs.insight;
    const InsightCardMetrics& m = m_inputs.metrics;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QColor tint = InsightCategoryColors::tint(insight, appearance);
    const auto presentation = Content::usablePresentation(insight);
    const auto flags = Content::chartFlags(insight);

    // Children in reading order, which is also the Tab order.
    m_dismiss = new CircleSymbolButton(QStringLiteral("xmark"), 10, QStringLiteral("Dismiss"),
                                       QStringLiteral("Dismiss insight"), this);
    connect(m_dismiss, &QAbstractButton::clicked, this, &InsightCardView::dismissRequested);
    if (presentation && presentation->chart)
        m_chartView = new InsightChartView(*presentation->chart, tint, m, flags, this);
    if (presentation && presentation->quietPeriod)
        m_quietView = new InsightQuietPeriodView(*presentation->quietPeriod, m, this);
    if (presentation && presentation->recordTrend)
        m_trendView = new InsightRecordTrendView(*presentation->recordTrend, tint, m, this);
    if (const auto period = Content::reportPeriod(insight))
        m_cover = new InsightReportCoverView(*period, 0.7 * m.figureScale, this);
    if (presentation) {
        m_details = new CircleSymbolButton(QStringLiteral("info"), 9, QStringLiteral("Full insight details"),
                                           QStringLiteral("Full insight details"), this);
        connect(m_details, &QAbstractButton::clicked, this, &InsightCardView::showDetails);
    }
    // The chat, fix and reviews inputs act as switches: they decide whether a button exists, and
    // the click itself goes out as a signal.
    if (m_inputs.chat) {
        m_chat = new CircleSymbolButton(QStringLiteral("bubble.left"), 9,
                                        QStringLiteral("Start a new chat about this insight"),
                                        QStringLiteral("Chat about insight"), this);
        connect(m_chat, &QAbstractButton::clicked, this, &InsightCardView::chatRequested);
    }
    if (insight.kind() == Insight::Kind::reportOffer) {
        m_spinner =
            new CircularSpinner(12, 1.5, ColorRoles::color(ColorRole::secondaryLabel, appearance), this);
        m_makeReport = cardActionButton(QStringLiteral("Make Report"), QString(), this);
        connect(m_makeReport, &QPushButton::clicked, this, &InsightCardView::generateRequested);
        // Comes after both the spinner and the button, which it changes. No geometry is stored at
        // this point, so the call sets text and state without laying anything out.
        setGenerating(m_inputs.isGenerating);
    }
    if (m_inputs.fix) {
        m_fix =
            cardActionButton(QStringLiteral("Fix\u2026"),
                             QStringLiteral("Shows the suggested change to your App Store listing"), this);
        connect(m_fix, &QPushButton::clicked, this, &InsightCardView::fixRequested);
    }
    if (m_inputs.reviews) {
        m_reviews = cardActionButton(QStringLiteral("Open Reviews"), Content::reviewsHint(insight), this);
        connect(m_reviews, &QPushButton::clicked, this, &InsightCardView::reviewsRequested);
    }
    if (Content::isReport(insight)) {
        m_readReport = cardActionButton(QStringLiteral("Read Report"),
                                        QStringLiteral("Opens the full report in a new window"), this);
        connect(m_readReport, &QPushButton::clicked, this, &InsightCardView::openRequested);
    }
    if (Content::readMoreTopic(insight)) {
        m_readMore = cardActionButton(QStringLiteral("Read More"), Content::readMoreHint(insight), this);
        connect(m_readMore, &QPushButton::clicked, this, &InsightCardView::readMoreRequested);
    }
    if (insight.severity == Insight::Severity::celebration) {
        // The insight's id is the seed, so a given insight gets the same burst whenever it plays.
        m_confetti = new ConfettiView(insight.id(), m_inputs.confettiKey, m_claimConfetti, this);
        m_confetti->raise();
    }
}

// May be called on any card; one without the report button just records the value. While a report
// is being made the button is disabled, so it cannot ask for a second one.
void InsightCardView::setGenerating(bool generating) {
    m_inputs.isGenerating = generating;
    if (!m_makeReport) return;
    m_makeReport->setText(generating ? QStringLiteral("Making Report\u2026") : QStringLiteral("Make Report"));
    m_makeReport->setEnabled(!generating);
    // The two titles differ in width, so the button is resized to the new one.
    m_makeReport->resize(m_makeReport->sizeHint().width(), 22);
    m_spinner->setVisible(generating);
    // Moves the button and the spinner to fit the new width, but only once the card has been laid
    // out; before that the first resize does it.
    if (m_geometry) applyLayout();
}

void InsightCardView::setHighlighted(bool highlighted) {
    // Skips the repaint when nothing changes. The ring takes no room in the layout, so a repaint
    // is enough otherwise.
    if (m_inputs.isHighlighted == highlighted) return;
    m_inputs.isHighlighted = highlighted;
    update();
}

void InsightCardView::resizeEvent(QResizeEvent* event) {
    SpokenWidget::resizeEvent(event);
    // The document was wrapped to the former width, so it is dropped here and made again by the
    // next paint that needs it.
    m_bodyDocument.reset();
    applyLayout();
}

// Positions the child widgets from the stored geometry. It runs after a resize and after
// setGenerating changes a button's width, so it must give the same result when repeated.
void InsightCardView::applyLayout() {
    const Geometry& g = parts();
    m_dismiss->setGeometry(g.dismiss.toRect());
    if (m_chartView) m_chartView->setGeometry(g.chart.toRect());
    if (m_quietView) m_quietView->setGeometry(g.quiet.toRect());
    if (m_trendView) m_trendView->setGeometry(g.trend.toRect());
    if (m_cover) {
        // The cover keeps the size it asks for and is centred in its area, while the views above
        // are stretched to theirs.
        const QSize size = m_cover->sizeHint();
        m_cover->setGeometry(QRect(QPoint(int(g.cover.center().x() - size.width() / 2.0),
                                          int(g.cover.center().y() - size.height() / 2.0)),
                                   size));
    }
    // The actions row: the round buttons on the left, the text buttons on the right.
    double left = g.actions.left();
    const double cy = g.actions.center().y();
    // A missing button leaves no gap: with a left edge of 16, details sits at 16 and chat at 44,
    // but chat moves to 16 when there is no details button.
    for (CircleSymbolButton* button : {m_details, m_chat}) {
        if (!button) continue;
        button->move(int(left), int(cy - 10));
        left += 20 + 8;
    }
    double right = g.actions.right();
    // Goes from right to left, in the reverse of the order in which build() creates the buttons,
    // so Tab still moves from left to right. From a right edge of 284, a button 90 wide starts at
    // 194 and the next one ends at 186.
    for (QPushButton* button : {m_readMore, m_readReport, m_reviews, m_fix, m_makeReport}) {
        if (!button) continue;
        const int w = button->sizeHint().width();
        button->setGeometry(int(right - w), int(cy - 11), w, 22);
        right -= w + 8;
        // The report button is the last in the list, so the spinner has free room to its left; the
        // + 2 narrows the gap between them from 8 to 6.
        if (button == m_makeReport && m_spinner && m_spinner->isVisible()) {
            const QSize s = m_spinner->sizeHint();
            m_spinner->setGeometry(int(right - s.width() + 2), int(cy - s.height() / 2.0), s.width(),
                                   s.height());
        }
    }
    if (m_confetti) {
        m_confetti->setGeometry(rect());
        // Raised again so that the pieces fall in front of the card's other child widgets.
        m_confetti->raise();
    }
}

void InsightCardView::paintEvent(QPaintEvent*) {
    QPainter outer(this);
    // The card's face is drawn inside the callback given to paintCached; the ring follows after it
    // with the outer painter, so highlight and focus stay out of that picture.
    paintCached(
        outer,
        [this](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            const Insight& insight = m_inputs.insight;
            const InsightCardMetrics& m = m_inputs.metrics;
            const Appearance appearance = ColorRoles::appearanceOf(this);
            const QColor tint = InsightCategoryColors::tint(insight, appearance);
            const QColor primary = ColorRoles::color(ColorRole::label, appearance);
            const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
            const QColor red = ColorRoles::color(ColorRole::systemRed, appearance);
            const bool error = insight.isError();
            const Geometry& g = parts();

            // Background: the control colour, a wash of the tint from the top-left, red for errors, a border.
            QPainterPath shape;
            // The half pixel inset centres the 1 pixel border on whole pixels, which keeps its
            // straight edges sharp. The same path serves the fills and the border.
            shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCardCornerRadius,
                                 kCardCornerRadius);
            p.setPen(Qt::NoPen);
            p.setBrush(ColorRoles::color(ColorRole::controlBackground, appearance));
            p.drawPath(shape);
            QLinearGradient wash(rect().topLeft(), rect().bottomRight());
            wash.setColorAt(0, ColorRoles::withAlphaScaled(tint, 0.09));
            wash.setColorAt(1, QColor(0, 0, 0, 0));
            p.setBrush(wash);
            p.drawPath(shape);
            // Lies over the tint wash and under the border, which is drawn last so that no fill
            // covers it.
            if (error) {
                p.setBrush(ColorRoles::withAlphaScaled(red, 0.1));
                p.drawPath(shape);
            }
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(error ? ColorRoles::withAlphaScaled(red, 0.32)
                                : ColorRoles::color(ColorRole::separator, appearance),
                          1));
            p.drawPath(shape);

            // Header: icon, category label with its badge, the day.
            if (const auto flag = Content::iconFlag(insight)) {
                // A flag takes the place of the disc and its glyph. Its box is 4 pixels wider on
                // either side than the icon, so it stays centred on the same point.
                PaintedText::line(&p, uiFont(22 * m.iconScale), primary, flag->first, g.icon.left() - 4,
                                  g.icon.top(), g.icon.width() + 8, Qt::AlignHCenter);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(tint);
                p.drawEllipse(g.icon);
                const auto category = insight.kind().category();
                // The glyphs of these two categories are drawn half a pixel higher. The category
                // is optional and is tested before it is read.
                const bool raised = category && (*category == Insight::Category::conversion ||
                                                 *category == Insight::Category::errors);
                const double glyph = 13 * m.iconScale;
                InsightGlyphs::paint(
                    p, Content::iconSymbolName(insight),
                    QRectF(g.icon.center().x() - glyph / 2,
                           g.icon.center().y() - glyph / 2 - (raised ? 0.5 : 0), glyph, glyph),
                    Qt::white, tint);
            }
            if (const auto label = Content::categoryLabel(insight)) {
                p.setPen(Qt::NoPen);
                p.setBrush(ColorRoles::withAlphaScaled(tint, 0.14));
                p.drawRoundedRect(g.label, g.label.height() / 2, g.label.height() / 2);
                PaintedText::line(&p, cardLabelFont(m), tint, *label, g.label.left() + 8, g.label.top() + 3,
                                  g.label.width() - 16);
                // The badge is 10 pixels square and centred 5 to the right of and 4 above the
                // label's top-right corner, so it sticks out of the capsule without widening it.
                if (Content::needsAttention(insight))
                    InsightGlyphs::paint(p, QStringLiteral("exclamationmark.triangle.fill"),
                                         QRectF(g.label.right() + 5 - 5, g.label.top() - 4 - 5, 10, 10),
                                         InsightCategoryColors::attentionYellow(appearance), Qt::black);
            }
            PaintedText::line(&p, uiFont(m.captionSize), secondary,
                              Content::dayLabel(insight.createdAt, m_inputs.now, m_inputs.zone), g.day.left(),
                              g.day.top(), g.day.width(), Qt::AlignRight);

            // Title and body.
            PaintedText::wrapped(&p, uiFont(m.titleSize, QFont::Bold), primary, Content::titleText(insight),
                                 g.title.left(), g.title.top(), g.title.width());
            // The body has one of two places, above or below the chart, and the other rectangle is
            // empty.
            const QRectF bodyRect = !g.body.isEmpty() ? g.body : g.bodyAfterChart;
            if (!bodyRect.isEmpty()) {
                // Made on the first paint that needs it and then kept. Width and text colour are
                // fixed when it is filled, which is why resizeEvent and changeEvent drop it.
                if (!m_bodyDocument) {
                    m_bodyDocument = std::make_unique<QTextDocument>();
                    CardTextDocument::fill(*m_bodyDocument, m_bodyMarkdown, m.isCompact, secondary,
                                           bodyRect.width());
                }
                p.save();
                // The document draws from its own origin, so the painter is moved to the body's
                // corner and put back afterwards for the parts that follow.
                p.translate(bodyRect.topLeft());
                m_bodyDocument->drawContents(&p);
                p.restore();
            }
            if (const auto waiting = Content::waitingMessage(insight)) {
                InsightGlyphs::paint(p, QStringLiteral("clock"),
                                     QRectF(g.waiting.left(), g.waiting.top() + 2, m.bodySize, m.bodySize),
                                     secondary);
                // The text starts after the clock and a gap of 6, and its width is the one used
                // when the strip was measured; another width could wrap into more lines than were
                // reserved.
                PaintedText::wrapped(&p, uiFont(m.bodySize, QFont::Medium), secondary, *waiting,
                                     g.waiting.left() + m.bodySize + 6, g.waiting.top(),
                                     g.waiting.width() - m.bodySize - 6);
            }
            if (const auto platform = Content::launchPlatform(insight)) {
                // The symbol is made for the painter's pixel ratio, so it stays sharp on dense
                // screens.
                const QPixmap symbol = SymbolIcons::tinted(platform->second, int(m.bodySize), secondary,
                                                           ColorRoles::devicePixelRatio(p));
                p.drawPixmap(QPointF(g.platform.left(), g.platform.center().y() - m.bodySize / 2), symbol);
                PaintedText::line(&p, uiFont(m.bodySize, QFont::Medium), secondary, platform->first,
                                  g.platform.left() + m.bodySize + 6, g.platform.top(),
                                  g.platform.width() - m.bodySize - 6);
            }
            if (!g.balloons.isEmpty()) {
                const QSizeF size(82 * m.figureScale, 112 * m.figureScale);
                paintCardBalloons(
                    p, QRectF(g.balloons.center() - QPointF(size.width() / 2, size.height() / 2), size));
            }
            if (const auto figure = Content::figure(insight)) {
                QFont font = cardFigureFont(m);
                const double captionHeight = PaintedText::lineHeight(uiFont(m.captionSize));
                // Shrinks to half its size when it does not fit.
                while (PaintedText::width(font, figure->text) > g.figure.width() &&
                       font.pixelSize() > 32 * m.figureScale)
                    font.setPixelSize(font.pixelSize() - 2);
                // The figure and its caption are centred as one block, using the font after
                // shrinking, so a smaller figure stays in the middle of its strip.
                const double h = PaintedText::lineHeight(font) + 2 + captionHeight;
                const double top = g.figure.center().y() - h / 2;
                const bool isFlag = insight.kind() == Insight::Kind::firstCountryDownload;
                // A flag does not use the thin and possibly shrunken figure font but one at the
                // full 64 × figure scale.
                PaintedText::line(&p, isFlag ? uiFont(64 * m.figureScale) : font, tint, figure->text,
                                  g.figure.left(), top, g.figure.width(), Qt::AlignHCenter);
                PaintedText::line(&p, uiFont(m.captionSize), secondary, figure->caption, g.figure.left(),
                                  top + PaintedText::lineHeight(font) + 2, g.figure.width(),
                                  Qt::AlignHCenter);
            }
        },
        ColorRoles::color(ColorRole::windowBackground, this));

    // The highlight ring (and the keyboard focus, in the same place), over the picture.
    const Appearance appearance = ColorRoles::appearanceOf(this);
    if (m_inputs.isHighlighted || hasFocus()) {
        outer.setRenderHint(QPainter::Antialiasing);
        QColor ring = ColorRoles::color(ColorRole::systemBlue, appearance);
        // Focus alone gives a thinner and paler ring; when both apply, the highlight's look wins.
        if (!m_inputs.isHighlighted) ring = ColorRoles::withAlphaScaled(ring, 0.6);
        outer.setPen(QPen(ring, m_inputs.isHighlighted ? 3 : 2));
        outer.setBrush(Qt::NoBrush);
        outer.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), kCardCornerRadius - 1,
                              kCardCornerRadius - 1);
    }
}

void InsightCardView::mouseReleaseEvent(QMouseEvent* event) {
    SpokenWidget::mouseReleaseEvent(event);
    // The release has to fall inside the card, so pressing, dragging out and letting go cancels
    // the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
        Content::isReport(m_inputs.insight))
        Q_EMIT openRequested();
}

// Qt passes a key that the focused child ignores on to its parent, so these keys can also work
// while a child of the card has the focus.
void InsightCardView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            Q_EMIT dismissRequested();
            return;
        case Qt::Key_Menu:
            // The menu key has no pointer position, so the menu opens near the card's top-left
            // corner.
            showContextMenu(QPoint(12, 12));
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (Content::isReport(m_inputs.insight)) {
                Q_EMIT openRequested();
                return;
            }
            // On other cards Return has no meaning here and goes on to the base class.
            break;
        default:
            break;
    }
    SpokenWidget::keyPressEvent(event);
}

void InsightCardView::contextMenuEvent(QContextMenuEvent* event) {
    showContextMenu(event->pos());
}

void InsightCardView::showContextMenu(const QPoint& at) {
    // The test sits here rather than in the callers, so the mouse and the menu key follow the same
    // rule: an insight whose kind cannot be hidden gets no menu.
    if (!Content::canHideKind(m_inputs.insight)) return;
    auto* menu = new QMenu(this);
    // popup() returns at once while the menu is still open, so the menu must outlive this
    // function; it deletes itself when closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* hide = menu->addAction(QStringLiteral("Stop Showing This Type of Insight"));
    connect(hide, &QAction::triggered, this, &InsightCardView::hideKindRequested);
    menu->popup(mapToGlobal(at));
}

void InsightCardView::changeEvent(QEvent* event) {
    SpokenWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The text colour is stored in the document, so a repaint alone would keep the old one.
        // Colours do not alter sizes, so the geometry stays.
        m_bodyDocument.reset();
        update();
    }
}

void InsightCardView::focusInEvent(QFocusEvent* event) {
    SpokenWidget::focusInEvent(event);
    // The focus ring is part of the card's own painting, so gaining focus needs a repaint; losing
    // it does too.
    update();
}

void InsightCardView::focusOutEvent(QFocusEvent* event) {
    SpokenWidget::focusOutEvent(event);
    update();
}

void InsightCardView::updateAccessibleDescription() {
    const Insight& insight = m_inputs.insight;
    QStringList parts;
    // An error is read out as such without touching its category. For other insights the category
    // is read directly, so it must be present whenever there is a label.
    if (const auto label = Content::categoryLabel(insight))
        parts.append(insight.isError() ? QStringLiteral("Error") : insight.kind().category()->title());
    if (Content::needsAttention(insight)) parts.append(QStringLiteral("Needs attention"));
    parts.append(Content::dayLabel(insight.createdAt, m_inputs.now, m_inputs.zone));
    // Uses the plain body text and not m_bodyMarkdown, so a screen reader does not read out the
    // escape characters added for listing texts.
    parts.append(Content::bodyText(insight));
    setAccessibleDescription(parts.join(QStringLiteral(". ")));
}

void InsightCardView::showDetails() {
    // The details button works as a switch: a second call closes the open popover. This test and
    // the one in the destructor need m_popover to become null once the closed popover has been
    // deleted.
    if (m_popover) {
        m_popover->close();
        return;
    }
    auto* popover = new QWidget(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setAccessibleName(QStringLiteral("Full insight details"));
    popover->resize(360, 280);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QTextEdit(popover);
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    QTextDocument* document = text->document();
    // Shows the insight's full detail, where the card shows bodyText. Listing texts are escaped
    // here as on the card. The width of 320 is the popover's 360 less the document's margin of 20
    // on either side.
    CardTextDocument::fill(*document,
                           Content::isListingFix(m_inputs.insight)
                               ? CardTextDocument::escapedMarkdown(m_inputs.insight.detail)
                               : m_inputs.insight.detail,
                           false, ColorRoles::color(ColorRole::label, appearance), 320);
    document->setDocumentMargin(20);
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::Start);
    QTextBlockFormat titleBlock;
    titleBlock.setBottomMargin(10);
    // The title goes in after the detail has been filled in. The new block at the start leaves an
    // empty one ahead of the detail, and the cursor steps back into it to write the title there.
    cursor.insertBlock(titleBlock);
    cursor.movePosition(QTextCursor::PreviousBlock);
    QTextCharFormat titleFormat;
    titleFormat.setFont(uiFont(13, QFont::DemiBold));
    titleFormat.setForeground(ColorRoles::color(ColorRole::label, appearance));
    // Inserted as plain text with its own format, so Markdown characters in a title appear as they
    // are.
    cursor.insertText(m_inputs.insight.title, titleFormat);
    text->setAccessibleName(m_inputs.insight.title);
    layout->addWidget(text);
    m_popover = popover;
    // Opens 4 pixels below the details button, or at the card's top-left corner if there is none.
    // A popup is a window of its own, hence the global coordinates.
    const QPoint below =
        m_details ? m_details->mapToGlobal(QPoint(0, m_details->height() + 4)) : mapToGlobal(QPoint());
    popover->move(below);
    popover->show();
    // Gives the text the focus once the popover is shown, so the keyboard can scroll and select at
    // once.
    text->setFocus();
}

}  // namespace orv
