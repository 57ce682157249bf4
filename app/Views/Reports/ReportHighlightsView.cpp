/*
 * Lays out and paints the highlights: an optional banner with icon, titles and chat button, then a
 * heading and rows of metric cards. The same functions measure and paint: given a null painter,
 * highlightsHeader and highlightsContent walk the identical layout and just return the height, so
 * the size and the drawing cannot drift apart. The constructor fixes the view's size from such a
 * measuring pass, and resizeEvent uses another to place the live chat button. paintEvent and image
 * both go through paint, so the view and the picture look alike.
 */
#include "app/Views/Reports/ReportHighlightsView.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPushButton>
#include <cmath>

#include "app/Models/Reports/ReportHighlightPlot.h"
#include "app/Models/Reports/ReportHighlightsLayout.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/PaintedText.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/InsightGlyphs.h"
#include "app/Views/Reports/ReportBannerPalette.h"

namespace orv {

namespace {

using Layout = ReportHighlightsLayout;
using Item = ReportHighlights::Item;

// The two width classes the layout depends on. small tightens the outer padding and the heading,
// while narrow changes the arrangement and the sizes inside the banner and the cards.
struct HighlightSizes {
    bool small;
    bool narrow;
    explicit HighlightSizes(double width) : small(Layout::isSmall(width)), narrow(Layout::isNarrow(width)) {}
};

// Shared by measuring and painting, because the letter spacing adds to the width of the line.
QFont highlightSubtitleFont() {
    QFont font = uiFont(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    return font;
}

// The subtitle block, right-aligned at `right`; answers its height.
double paintSubtitleBlock(QPainter* p, const QString& subtitle, double right, double y, double width,
                          const QColor& color) {
    const auto [first, second] = Layout::splitSubtitle(subtitle);
    // With a null painter the line is only measured; its height is returned either way.
    double h =
        PaintedText::line(p, highlightSubtitleFont(), color, first, right - width, y, width, Qt::AlignRight);
    // The second line starts 4 below the first. While the argument is evaluated, h still holds the
    // first line's height alone.
    if (second)
        h += 4 + PaintedText::line(p, uiFont(12), color, *second, right - width, y + h + 4, width,
                                   Qt::AlignRight);
    return h;
}

double highlightSubtitleWidth(const QString& subtitle) {
    const auto [first, second] = Layout::splitSubtitle(subtitle);
    // The wider of the two lines decides. Rounding up and adding 2 leaves a little room beyond the
    // measured text.
    double w = PaintedText::width(highlightSubtitleFont(), first);
    if (second) w = std::max(w, PaintedText::width(uiFont(12), *second));
    return std::ceil(w) + 2;
}

const QString kHighlightsChatTitle = QStringLiteral("Chat About This");

QSizeF highlightsChatButtonSize() {
    // The 44 is 32 before the title (12 of padding, a glyph of 14 and a gap of 6) and 12 after it.
    // highlightsHeader paints the button with the same offsets.
    return {PaintedText::width(uiFont(13), kHighlightsChatTitle) + 44, 28};
}

// The banner's waves in the palette's colours.
void paintBannerArtwork(QPainter& p, const QRectF& r, const ReportBannerPalette& palette,
                        Appearance appearance) {
    const double w = r.width();
    const double h = r.height();
    QLinearGradient wash(r.topLeft(), r.bottomRight());
    wash.setColorAt(0, ColorRoles::withAlphaScaled(palette.secondary, 0.045));
    wash.setColorAt(0.5, ColorRoles::withAlphaScaled(palette.primary, 0.035));
    wash.setColorAt(1, ColorRoles::withAlphaScaled(palette.primary, 0.12));
    p.fillRect(r, wash);
    const double a = appearance == Appearance::dark ? 0.22 : 0.16;
    // Maps fractions of the banner to points, so the waves stretch with its size. Some control
    // points lie outside 0 to 1 and may carry a curve beyond the banner; the clip set in paint
    // cuts it off.
    const auto at = [&](double x, double y) { return QPointF(r.left() + x * w, r.top() + y * h); };
    QPainterPath back(at(0.22, 1));
    back.cubicTo(at(0.62, -0.75), at(0.68, 1.2), at(1, 0.55));
    back.lineTo(at(1, 1));
    back.closeSubpath();
    QLinearGradient across(r.topLeft(), r.topRight());
    across.setColorAt(0, ColorRoles::withAlphaScaled(palette.secondary, a));
    across.setColorAt(1, ColorRoles::withAlphaScaled(palette.primary, a));
    p.setPen(Qt::NoPen);
    p.setBrush(across);
    p.drawPath(back);
    QPainterPath front(at(0.55, 1));
    front.cubicTo(at(0.62, 0.8), at(0.68, 1.2), at(1, 0.05));
    front.lineTo(at(1, 1));
    front.closeSubpath();
    p.setBrush(ColorRoles::withAlphaScaled(palette.primary, a));
    p.drawPath(front);
}

// Returns the banner's height with its padding. A null p measures without drawing, and chatButton,
// when given, receives the button's rectangle in both cases. y runs down through the sections, so
// whatever takes up height must move it whether or not it is painted.
double highlightsHeader(QPainter* p, const ReportHighlightsView::Content& content, double width,
                        Appearance appearance, QRectF* chatButton) {
    const HighlightSizes s(width);
    const double padding = s.small ? 16 : 24;
    const double spacing = s.narrow ? 10 : 18;
    const QColor primary = ColorRoles::color(ColorRole::label, appearance);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    const double inner = width - 2 * padding;
    double y = padding;
    bool first = true;
    // Adds the spacing before a section unless it is the first, so the banner starts with its
    // padding alone.
    const auto next = [&] {
        if (!first) y += spacing;
        first = false;
    };
    // In a narrow banner the subtitle is a section of its own above the titles and takes up
    // height. Otherwise it goes into the top right corner at the end and takes none.
    if (s.narrow && content.reportSubtitle) {
        next();
        y += paintSubtitleBlock(p, *content.reportSubtitle, padding + inner, y, inner, secondary);
    }
    next();
    const double rowPadding = s.narrow ? 0 : 12;
    // The row stays within 72 % of the banner, which leaves room for the subtitle at the right. At
    // a width of 800 that is neither small nor narrow, the row is 576 wide, and an icon of 96 with
    // its gap of 24 leaves 456 for the titles.
    const double rowWidth = s.narrow ? inner : std::min(inner, 0.72 * width);
    // Without an icon the gap goes too, so the titles start at the padding.
    const double iconSize = content.appIcon.isNull() ? 0 : (s.narrow ? 64 : 96);
    const double gap = iconSize > 0 ? (s.small ? 18 : 24) : 0;
    const double titleWidth = std::max(1.0, rowWidth - iconSize - gap);
    const auto [title, tagline] = Layout::splitAppTitle(content.appName.value_or(QString()));
    const QFont titleFont = uiFont(s.narrow ? 30 : 44, QFont::Bold);
    const QFont taglineFont = uiFont(s.narrow ? 16 : 22, QFont::Medium);
    // Measured before anything is drawn, because the icon and the titles are centred on each other
    // and the taller one sets the row's height.
    double titlesHeight = PaintedText::wrapped(nullptr, titleFont, {}, title, 0, 0, titleWidth);
    if (tagline)
        titlesHeight += 4 + PaintedText::wrapped(nullptr, taglineFont, {}, *tagline, 0, 0, titleWidth);
    const double rowHeight = std::max(iconSize, titlesHeight);
    const double rowTop = y + rowPadding;
    if (p) {
        if (iconSize > 0) {
            const QRectF icon(padding, rowTop + (rowHeight - iconSize) / 2, iconSize, iconSize);
            // A soft shadow made of four rounded rectangles, from 10 down to 2.5 larger than the
            // icon on each side and moved down by 4. Their alpha is int(5.1) = 5 of 255, and where
            // they overlap towards the icon it adds up.
            for (int i = 4; i >= 1; --i) {
                p->setPen(Qt::NoPen);
                p->setBrush(QColor(0, 0, 0, int(255 * 0.08 / 4)));
                p->drawRoundedRect(icon.translated(0, 4).adjusted(-i * 2.5, -i * 2.5, i * 2.5, i * 2.5),
                                   iconSize * 0.22 + i * 2.5, iconSize * 0.22 + i * 2.5);
            }
            p->save();
            p->setRenderHint(QPainter::SmoothPixmapTransform);
            p->drawImage(icon, content.appIcon);
            p->restore();
        }
        const double tx = padding + iconSize + gap;
        double ty = rowTop + (rowHeight - titlesHeight) / 2;
        ty += PaintedText::wrapped(p, titleFont, primary, title, tx, ty, titleWidth);
        if (tagline) PaintedText::wrapped(p, taglineFont, primary, *tagline, tx, ty + 4, titleWidth);
    }
    y = rowTop + rowHeight + rowPadding;
    if (content.hasChat) {
        next();
        const QRectF button(QPointF(padding, y), highlightsChatButtonSize());
        // Reported when measuring as well; resizeEvent depends on that to place the live button.
        if (chatButton) *chatButton = button;
        if (p) {
            p->setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), 1));
            p->setBrush(ColorRoles::color(ColorRole::controlBackground, appearance));
            // The half-unit inset keeps the 1-unit outline inside the button's rectangle.
            p->drawRoundedRect(button.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
            InsightGlyphs::paint(*p, QStringLiteral("bubble.left"),
                                 QRectF(button.left() + 12, button.top() + 7, 14, 14), primary);
            PaintedText::line(p, uiFont(13), primary, kHighlightsChatTitle, button.left() + 32,
                              button.top() + 5, button.width() - 40);
        }
        y += button.height();
    }
    y += padding;
    // Painted after y is final, because this subtitle does not count towards the height. Its width
    // is at most 40 % of the inner width, about 300 of 752.
    if (p && !s.narrow && content.reportSubtitle) {
        const double w = std::min(inner * 0.4, highlightSubtitleWidth(*content.reportSubtitle));
        paintSubtitleBlock(p, *content.reportSubtitle, width - 24, 24, w, secondary);
    }
    return y;
}

// The heights of a card's four bands from top to bottom. Each includes the gap above its content.
struct HighlightCardParts {
    double label;
    double value;
    double change;
    double graph;
};

// The gaps are 4 or 6 above the value and the change, and 0 or 8 above the graph.
// paintHighlightCard repeats these numbers when it places the content, so a change here has to be
// made there too.
HighlightCardParts highlightCardParts(bool narrow) {
    return {narrow ? 24.0 : 26.0,
            (narrow ? 4.0 : 6.0) + PaintedText::lineHeight(uiFont(narrow ? 25 : 30, QFont::DemiBold)),
            (narrow ? 4.0 : 6.0) + (narrow ? 26.0 : 32.0), (narrow ? 0.0 : 8.0) + (narrow ? 32.0 : 64.0)};
}

// Without the value's band, which depends on the font, a wide card comes to 32 + 26 + 38 + 72 =
// 168 and a narrow one to 24 + 24 + 30 + 32 = 110. A card with a partial marker is taller by that
// line and its gap of 5.
double highlightCardHeight(const Item& item, bool narrow) {
    const HighlightCardParts parts = highlightCardParts(narrow);
    double h = 2 * (narrow ? 12 : 16) + parts.label + parts.value + parts.change + parts.graph;
    if (Layout::partialMarker(item)) h += 5 + PaintedText::lineHeight(uiFont(10));
    return h;
}

// Draws from back to front: baseline, dotted bridges over gaps, filled area, solid line, dots.
// Horizontal positions come from a sample's index and not from its place in the list, so missing
// days keep their width.
void paintHighlightGraph(QPainter& p, const Item& item, const QRectF& r,
                         std::optional<ReportHighlights::TrendInterval> interval, Appearance appearance) {
    const QColor tint = ColorRoles::color(ColorRole::systemBlue, appearance);
    // A text in the middle takes the place of the whole graph.
    if (const auto empty = Layout::emptyTrendText(item, interval)) {
        PaintedText::line(&p, uiFont(9), ColorRoles::color(ColorRole::secondaryLabel, appearance), *empty,
                          r.left(), r.center().y() - PaintedText::lineHeight(uiFont(9)) / 2, r.width(),
                          Qt::AlignHCenter);
        return;
    }
    const ReportHighlightPlot plot(item.trend.value_or(QList<ReportHighlights::TrendPoint>{}));
    const bool anchored = Layout::anchorsAtZero(item);
    const auto [lo, hi] = ReportHighlightPlot::valueDomain(plot.values(), anchored);
    // With 30 days the span is 29, so index 29 falls on the right edge. For a single day the lower
    // limit of 1 avoids a division by zero, and index 0 lies at the left edge.
    const double span = std::max(1.0, double(plot.dayCount - 1));
    const auto px = [&](qsizetype index) { return r.left() + r.width() * double(index) / span; };
    const auto py = [&](double v) { return r.bottom() - (v - lo) / (hi - lo) * r.height(); };
    // An anchored graph stands on zero, held inside the range, which may lie above the bottom when
    // there are negative values. Any other graph stands on the bottom edge.
    const double base = anchored ? py(std::clamp(0.0, lo, hi)) : r.bottom();
    p.setPen(QPen(ColorRoles::withAlphaScaled(tint, 0.15), 1));
    p.drawLine(QPointF(r.left(), base), QPointF(r.right(), base));
    QPen dotted(ColorRoles::withAlphaScaled(tint, 0.8), 1.5, Qt::SolidLine, Qt::RoundCap);
    // Qt measures dashes in pen widths, so dividing by 1.5 gives dashes of 1 and spaces of 4 in
    // points. The round caps turn the short dashes into dots.
    dotted.setDashPattern({1 / 1.5, 4 / 1.5});
    p.setPen(dotted);
    for (const auto& gap : plot.gaps)
        p.drawLine(QPointF(px(gap.start.index), py(gap.start.value)),
                   QPointF(px(gap.end.index), py(gap.end.value)));
    // The area is filled for an unbroken series only, because a single closed shape would also
    // cover the gaps. The path goes from the baseline through the samples and back down to it.
    if (!plot.hasGaps && !plot.samples.isEmpty()) {
        QPainterPath fill(QPointF(px(plot.samples.first().index), base));
        for (const auto& sample : plot.samples) fill.lineTo(px(sample.index), py(sample.value));
        fill.lineTo(px(plot.samples.last().index), base);
        fill.closeSubpath();
        QLinearGradient gradient(0, r.top(), 0, r.bottom());
        gradient.setColorAt(0, ColorRoles::withAlphaScaled(tint, 0.25));
        gradient.setColorAt(1, ColorRoles::withAlphaScaled(tint, 0.02));
        p.setPen(Qt::NoPen);
        p.setBrush(gradient);
        p.drawPath(fill);
    }
    p.setPen(QPen(tint, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (qsizetype i = 1; i < plot.samples.size(); ++i) {
        const auto& a = plot.samples[i - 1];
        const auto& b = plot.samples[i];
        // Neighbours from different segments have a gap between them, which the dotted line above
        // already bridges.
        if (a.segment == b.segment)
            p.drawLine(QPointF(px(a.index), py(a.value)), QPointF(px(b.index), py(b.value)));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    const double radius = std::sqrt(12.0) / 2;
    // Dots mark measured samples when the series has gaps, and a lone sample, which has no line to
    // show it. Estimated samples get none.
    for (const auto& sample : plot.samples)
        if (!sample.estimated && (plot.hasGaps || plot.samples.size() == 1))
            p.drawEllipse(QPointF(px(sample.index), py(sample.value)), radius, radius);
}

// `widget`: the view painted on, which hears the cards' cut lines (none for a picture).
void paintHighlightCard(QPainter& p, const Item& item, const ReportHighlights& snapshot, const QRectF& r,
                        bool narrow, Appearance appearance, const QWidget* widget) {
    const QColor primary = ColorRoles::color(ColorRole::label, appearance);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    p.setPen(Qt::NoPen);
    p.setBrush(ColorRoles::withAlphaScaled(primary, appearance == Appearance::dark ? 0.045 : 0.022));
    p.drawRoundedRect(r, 18, 18);
    const double pad = narrow ? 12 : 16;
    const double x = r.left() + pad;
    const double w = r.width() - 2 * pad;
    double y = r.top() + pad;
    // y moves down by these bands, the same ones highlightCardHeight adds up, so the content ends
    // where the card does.
    const HighlightCardParts parts = highlightCardParts(narrow);
    const double iconSize = narrow ? 20 : 24;
    // The glyph takes half of the icon square and sits in its middle: in a square of 24 it is 12
    // wide and 6 from the edges.
    InsightGlyphs::paint(
        p, Layout::metricSymbol(item, snapshot.currency),
        QRectF(x, y, iconSize * 0.5, iconSize * 0.5).translated(iconSize * 0.25, iconSize * 0.25),
        ColorRoles::withAlphaScaled(primary, 0.6));
    PaintedText::line(&p, uiFont(12), ColorRoles::withAlphaScaled(primary, 0.6), item.metric.label(),
                      x + iconSize + 5, y + 2, w - iconSize - 5, Qt::AlignLeft, widget);
    y += parts.label;
    // The value takes a smaller font before it is cut, as the dashboard's cards do.
    const QString value = Layout::valueText(item, snapshot.currency);
    const QFont fullFont = uiFont(narrow ? 25 : 30, QFont::DemiBold);
    const QFont valueFont = TextFit::shrunkToFit(fullFont, value, w, 0.65);
    // A smaller value keeps the baseline of the full-size one.
    const double drop = QFontMetricsF(fullFont).ascent() - QFontMetricsF(valueFont).ascent();
    PaintedText::line(&p, valueFont, primary, value, x, y + (narrow ? 4 : 6) + drop, w, Qt::AlignLeft,
                      widget);
    y += parts.value;
    QColor changeColor = secondary;
    // Subscriptions keep the neutral colour whatever the direction of their change.
    if (item.metric != ReportHighlights::Metric::subscriptions) {
        switch (Layout::changeTone(item)) {
            case Layout::Tone::positive:
                changeColor = ColorRoles::color(ColorRole::systemGreen, appearance);
                break;
            case Layout::Tone::negative:
                changeColor = ColorRoles::color(ColorRole::systemRed, appearance);
                break;
            case Layout::Tone::secondary:
                break;
        }
    }
    PaintedText::line(&p, uiFont(12, QFont::DemiBold), changeColor,
                      Layout::changeLine(item, snapshot.currency), x, y + (narrow ? 4 : 6), w, Qt::AlignLeft,
                      widget);
    y += parts.change;
    const double graphHeight = narrow ? 32 : 64;
    // A snapshot without an interval is treated as daily.
    paintHighlightGraph(p, item, QRectF(x, y + (narrow ? 0 : 8), w, graphHeight),
                        snapshot.trendInterval.value_or(ReportHighlights::TrendInterval::daily), appearance);
    y += parts.graph;
    if (const auto marker = Layout::partialMarker(item))
        PaintedText::line(&p, uiFont(10), secondary, *marker, x, y + 5, w, Qt::AlignLeft, widget);
}

// Starts at top but returns its own height, not the y it reached, so measuredHeight can add it to
// the header's. The heading and the cards use the full width from x 0; the padding is vertical
// only.
double highlightsContent(QPainter* p, const ReportHighlightsView::Content& content, double width, double top,
                         Appearance appearance, const QWidget* widget) {
    const HighlightSizes s(width);
    const QColor primary = ColorRoles::color(ColorRole::label, appearance);
    const QColor secondary = ColorRoles::color(ColorRole::secondaryLabel, appearance);
    double y = top + (s.small ? 16 : 24) + 4;
    y += PaintedText::wrapped(p, uiFont(s.small ? 28 : 32, QFont::Bold), primary,
                              QStringLiteral("At a Glance"), 0, y, width);
    y += 6;
    y += PaintedText::wrapped(p, uiFont(13), secondary, Layout::description(content.snapshot), 0, y, width);
    y += 20;
    const auto rows = Layout::rows(content.snapshot.items, width);
    const int columns = Layout::columnCount(width, content.snapshot.items.size());
    const double cardWidth = Layout::cardWidth(width, columns);
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0) y += 12;
        double rowHeight = 0;
        // The tallest card sets the distance to the next row. Cards keep their own height and line
        // up at the top.
        for (const Item& item : rows[r]) rowHeight = std::max(rowHeight, highlightCardHeight(item, s.narrow));
        // The cards stand 12 apart, as the rows do: cards 200 wide start at 0, 212 and 424.
        for (qsizetype c = 0; c < rows[r].size(); ++c)
            if (p)
                paintHighlightCard(*p, rows[r][c], content.snapshot,
                                   QRectF(double(c) * (cardWidth + 12), y, cardWidth,
                                          highlightCardHeight(rows[r][c], s.narrow)),
                                   s.narrow, appearance, widget);
        y += rowHeight;
    }
    return y + (s.small ? 16 : 24) - top;
}

}  // namespace

ReportHighlightsView::ReportHighlightsView(Content content, double width, QWidget* parent)
    : SpokenWidget(parent), m_content(std::move(content)), m_width(width) {
    // Measures the member, because the parameter has been moved from. The size is final, since the
    // layout depends on the given width and not on the widget's.
    setFixedSize(int(std::ceil(width)), int(std::ceil(measuredHeight(m_content, width))));
    // The button belongs to the banner, and there is no banner without an app name. It gets no
    // position here: Qt delivers the resize event before the view is first shown, and by then
    // m_chat is set.
    if (m_content.hasChat && m_content.appName) {
        m_chat = new QPushButton(kHighlightsChatTitle, this);
        m_chat->setToolTip(QStringLiteral("Start a new chat about this report"));
        m_chat->setAccessibleName(kHighlightsChatTitle);
        m_chat->setIconSize(QSize(14, 14));
        updateChatGlyph();
        connect(m_chat, &QPushButton::clicked, this, &ReportHighlightsView::chatRequested);
    }
}

// The appearance passed on has no effect on the result, as it only chooses colours. The height is
// rounded up to a whole point.
double ReportHighlightsView::measuredHeight(const Content& content, double width) {
    const double header =
        content.appName ? highlightsHeader(nullptr, content, width, Appearance::light, nullptr) : 0;
    return std::ceil(header + highlightsContent(nullptr, content, width, header, Appearance::light, nullptr));
}

void ReportHighlightsView::paint(QPainter* painter, const Content& content, double width,
                                 Appearance appearance, QRectF* chatButton, const QWidget* widget) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    double header = 0;
    if (content.appName) {
        // The artwork lies under the text and needs the banner's height, so the header is measured
        // first and painted second.
        header = highlightsHeader(nullptr, content, width, appearance, nullptr);
        const QRectF banner(0, 0, width, header);
        QPainterPath clip;
        clip.addRoundedRect(banner, 22, 22);
        // This inner pair takes the rounded clip off again, or the cards below the banner would be
        // cut away.
        painter->save();
        painter->setClipPath(clip);
        paintBannerArtwork(*painter, banner, ReportBannerPalette(content.appIcon), appearance);
        highlightsHeader(painter, content, width, appearance, chatButton);
        painter->restore();
    }
    highlightsContent(painter, content, width, header, appearance, widget);
    painter->restore();
}

QImage ReportHighlightsView::image(const Content& content, double width, Appearance appearance, qreal scale,
                                   const QColor& background) {
    const double height = measuredHeight(content, width);
    QImage image(QSize(int(std::ceil(width * scale)), int(std::ceil(height * scale))),
                 background.isValid() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    // ReportDocument checks for this and inserts the digest text instead.
    if (image.isNull()) return image;
    image.setDevicePixelRatio(scale);
    image.fill(background.isValid() ? background : QColor(Qt::transparent));
    QPainter painter(&image);
    // No widget is passed, so the picture reports no cut lines, and its chat button is the painted
    // one.
    paint(&painter, content, width, appearance);
    return image;
}

QString ReportHighlightsView::spokenName() const {
    return QStringLiteral("At a Glance");
}

QSize ReportHighlightsView::sizeHint() const {
    // The size is fixed in the constructor, so the hint is simply that size.
    return size();
}

void ReportHighlightsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The live chat button covers the painted one.
    paint(&painter, m_content, m_width, ColorRoles::appearanceOf(this), nullptr, this);
}

void ReportHighlightsView::updateChatGlyph() {
    // A view without a chat button also gets palette changes.
    if (!m_chat) return;
    // The symbol the picture draws beside the title, in the label colour.
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels, 28 by 28 at ratio 2. With the ratio set on the pixmap, the
    // painter still works in units of 14.
    QPixmap glyph(QSize(14, 14) * ratio);
    glyph.setDevicePixelRatio(ratio);
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    InsightGlyphs::paint(painter, QStringLiteral("bubble.left"), QRectF(0, 0, 14, 14),
                         ColorRoles::color(ColorRole::label, ColorRoles::appearanceOf(this)));
    // Ended before the icon is made, so that nothing is still painting on the pixmap when it is
    // copied.
    painter.end();
    m_chat->setIcon(QIcon(glyph));
}

void ReportHighlightsView::changeEvent(QEvent* event) {
    SpokenWidget::changeEvent(event);
    // The label colour is fixed in the icon's pixels, so a new palette needs a new icon.
    if (event->type() == QEvent::PaletteChange) updateChatGlyph();
}

void ReportHighlightsView::resizeEvent(QResizeEvent* event) {
    SpokenWidget::resizeEvent(event);
    if (!m_chat) return;
    QRectF button;
    // A measuring pass just for the button's rectangle. m_chat exists only with both hasChat and
    // an app name, so the header does fill it in, and the live button lands exactly where paint
    // draws its counterpart.
    highlightsHeader(nullptr, m_content, m_width, Appearance::light, &button);
    m_chat->setGeometry(button.toRect());
}

}  // namespace orv
