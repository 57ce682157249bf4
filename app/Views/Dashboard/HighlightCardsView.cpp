/*
 * Shows the dashboard's highlight cards and lets the user open, explain, hover and reorder them.
 * The strip turns presentations into card widgets, reusing the widget already shown for an id; a
 * card paints its own panel and texts and leaves the bars to a chart child. Cards report clicks,
 * info requests and drags through signals and hooks, which the strip ties to an id or widget.
 * While a drag runs, the strip reorders its own list live; a drop reports the new order, and a
 * drag that ends without a move restores the order saved at its start. HighlightStripLayout
 * supplies the card rectangles for both placement and drag hit tests.
 */
#include "app/Views/Dashboard/HighlightCardsView.h"

#include <QApplication>
#include <QDrag>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/Models/Dashboard/HighlightStripLayout.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/InfoPopoverWindow.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Common/TextFit.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/HighlightCardPalette.h"
#include "app/Views/Dashboard/HighlightSparkline.h"

namespace orv {

namespace {

constexpr double kChartHeight = 64;

// dragData writes this form and acceptedSource compares against it, so both must go through this
// function: a difference in case or braces would make the ids unequal.
QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

}  // namespace

// ---- one card ----

namespace {

QFont titleFont() {
    return uiFont(14, QFont::DemiBold);
}

QFont dateFont() {
    return uiFont(12);
}

QFont amountFont() {
    return uiFont(36, QFont::Thin);
}

QFont changeFont() {
    return uiFont(13, QFont::Medium);
}

// Leaves its font and pen set on the painter, so text drawn afterwards has to set its own.
void drawElided(QPainter& p, const QRectF& rect, const QString& text, const QFont& font, const QColor& color,
                const QWidget* card) {
    p.setFont(font);
    p.setPen(color);
    TextFit::drawLine(p, rect, Qt::AlignLeft | Qt::AlignVCenter, text, card);
}

}  // namespace

HighlightCardView::HighlightCardView(const QUuid& cardID, QWidget* parent)
    : QAbstractButton(parent),
      m_cardID(cardID),
      m_infoButton(new QToolButton(this)),
      m_chart(new SparklineView(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Move events have to arrive with no button held, or updateHover would run only during a
    // press.
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    m_infoButton->setAutoRaise(true);
    m_infoButton->setFixedSize(15, 15);
    m_infoButton->setIconSize(QSize(13, 13));
    m_infoButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("info.circle"), 13, ColorRole::secondaryLabel, this));
    m_infoButton->setAccessibleName(QStringLiteral("About this metric"));
    // The button stays out of the Tab order, and clicking it does not take the focus.
    m_infoButton->setFocusPolicy(Qt::NoFocus);
    m_infoButton->setCursor(Qt::ArrowCursor);
    // The text is read at click time, so a later apply needs no new connection.
    connect(m_infoButton, &QToolButton::clicked, this, [this] {
        if (m_presentation && m_presentation->info) Q_EMIT infoRequested(*m_presentation->info);
    });
    // The default hook blocks until the drag is over and returns the action the drop target chose.
    // A replacement must return MoveAction for startDrag to count the drag as a move.
    runDrag = [](QDrag* drag) { return drag->exec(Qt::MoveAction); };
}

// An unset verdict differs from a bad one: without changeIsGood the change is drawn in the
// secondary label colour, while false gives red.
ColorRole HighlightCardView::changeRole() const {
    if (!m_presentation || !m_presentation->changeIsGood) return ColorRole::secondaryLabel;
    return *m_presentation->changeIsGood ? ColorRole::systemGreen : ColorRole::systemRed;
}

ColorRole HighlightCardView::dateRole() const {
    return m_presentation && m_presentation->picked ? ColorRole::systemBlue : ColorRole::secondaryLabel;
}

// Until the first apply, index 0 stands in, which is purple.
QColor HighlightCardView::tint() const {
    return highlightCardColor(m_presentation ? m_presentation->card.colorIndex : 0,
                              ColorRoles::appearanceOf(this));
}

// Painting and tooltips both take their rectangles from here, so a tip matches the text under the
// pointer. The rows stack downwards from y 14, each placed below the one before by its font's
// height. On a card 360 wide the text runs from x 16 to 344, which is 328 wide.
HighlightCardView::TextRects HighlightCardView::textRects() const {
    const double left = 16;
    const double right = width() - 16;
    const double titleHeight = QFontMetricsF(titleFont()).height();
    const double dateHeight = QFontMetricsF(dateFont()).height();
    const QFontMetricsF amountMetrics(amountFont());
    const QFontMetricsF changeMetrics(changeFont());
    const bool info = m_presentation && m_presentation->info;
    TextRects r;
    // The 19 points kept free hold the 15 point info button and a gap of 4, so at a width of 360
    // the title gets 309 instead of 328.
    r.title = QRectF(left, 14, std::max(0.0, right - left - (info ? 19 : 0)), titleHeight);
    r.date = QRectF(left, r.title.bottom() + 2, std::max(0.0, right - left), dateHeight);
    const double valueTop = r.date.bottom() + 4;
    const QString change = m_presentation ? m_presentation->change.value_or(QString()) : QString();
    // Rounding up and adding one keeps a fractional text width from causing a cut. An advance of
    // 49.3 gives 51.
    const double changeWidth = change.isEmpty() ? 0 : std::ceil(changeMetrics.horizontalAdvance(change)) + 1;
    // The change is never cut before the amount; both sit on the amount's baseline.
    r.change = QRectF(right - changeWidth, valueTop + amountMetrics.ascent() - changeMetrics.ascent(),
                      changeWidth, changeMetrics.height());
    // The amount gets what the change leaves, less a gap of 8: with 328 available and a change 51
    // wide, 269 remain. Without a change it gets the full width.
    r.amount = QRectF(left, valueTop, std::max(0.0, right - left - (changeWidth > 0 ? changeWidth + 8 : 0)),
                      amountMetrics.height());
    return r;
}

void HighlightCardView::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    const double titleHeight = QFontMetricsF(titleFont()).height();
    // The button ends at the same right edge as the texts and is centred on the title's line, so
    // its position depends on the title font.
    m_infoButton->move(width() - 16 - m_infoButton->width(),
                       int(14 + (titleHeight - m_infoButton->height()) / 2));
    // The chart is anchored to the bottom edge: on a card 200 high it runs from y 122 to 186,
    // leaving a margin of 14.
    m_chart->setGeometry(16, height() - 14 - int(kChartHeight), std::max(0, width() - 32), int(kChartHeight));
}

void HighlightCardView::apply(const HighlightCardPresentation& p) {
    m_presentation = p;
    m_infoButton->setVisible(p.info.has_value());
    m_chart->setVisible(HighlightSparkline::draws(p.card.chart));
    // A hovered bar survives new data as long as its index still exists; index 6 is dropped when
    // only 5 bars remain. This has to come before refreshChart, which hands the index to the
    // chart.
    if (m_hoveredBar && *m_hoveredBar >= p.bars.size()) m_hoveredBar.reset();
    setAccessibleName(p.accessibleName());
    // The layer's key does not contain the texts, so new texts need this call to be drawn.
    m_background.invalidate();
    refreshChart();
    update();
}

// Rebuilds the chart's whole input from the presentation, the tint and the hovered bar. Whoever
// changes one of these has to call it, since the chart receives a filled-in value and does not
// look back at the card.
void HighlightCardView::refreshChart() {
    if (!m_presentation) return;
    HighlightSparkline sparkline;
    sparkline.values = m_presentation->bars;
    sparkline.style = m_presentation->card.chart;
    sparkline.tint = tint();
    sparkline.labels = m_presentation->barLabels;
    sparkline.hovered = m_hoveredBar;
    m_chart->setSparkline(sparkline);
}

// The date explains itself only for picked rows, and the amount's tip gives it in full, as the
// painted one may be shrunk or cut. Elsewhere the tip is empty, which hides a tip still showing
// from another spot.
bool HighlightCardView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && m_presentation) {
        const QPoint at = static_cast<QHelpEvent*>(event)->pos();
        const TextRects rects = textRects();
        QString tip;
        if (rects.date.contains(at) && m_presentation->picked)
            tip = QStringLiteral("Showing the rows selected in the table");
        else if (rects.change.contains(at))
            tip = m_presentation->changeToolTip.value_or(QString());
        else if (rects.amount.contains(at))
            tip = m_presentation->amount;
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), tip, this);
        return true;
    }
    return QAbstractButton::event(event);
}

void HighlightCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = tint();
    const bool focused = hasFocus();
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // The key names what can change without an apply: tint, focus and appearance. Anything else
    // the drawing comes to depend on must join the key or invalidate the layer. Hovering needs
    // neither, because the bars belong to the chart child.
    m_background.draw(
        painter, size(),
        QStringLiteral("%1|%2|%3").arg(color.name(QColor::HexArgb)).arg(focused).arg(int(appearance)),
        [&](QPainter& p, QImage&) {
            p.setRenderHint(QPainter::Antialiasing);
            ChartCanvas::drawTintedPanel(p, QRectF(rect()), 10, color, 0.07, 0.2);
            if (focused) {
                QColor ring = ColorRoles::color(ColorRole::systemBlue, appearance);
                ring.setAlphaF(0.6f);
                p.setPen(QPen(ring, 2));
                p.setBrush(Qt::NoBrush);
                // A pen 2 wide is centred on its path, so the inset of 1 keeps the whole ring
                // inside the widget.
                p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 10, 10);
            }
            if (!m_presentation) return;
            const TextRects rects = textRects();
            drawElided(p, rects.title, m_presentation->title, titleFont(),
                       ColorRoles::color(ColorRole::label, appearance), this);
            drawElided(p, rects.date, m_presentation->dateLine, dateFont(),
                       ColorRoles::color(dateRole(), appearance), this);
            // A smaller amount keeps the baseline of the full-size one.
            // Only an amount that does not fit even at half its size is cut.
            const QFont amount =
                TextFit::shrunkToFit(amountFont(), m_presentation->amount, rects.amount.width(), 0.5);
            QRectF amountRect = rects.amount;
            // With an ascent of 34 at full size and 20 after shrinking, the top moves down by 14.
            amountRect.setTop(amountRect.top() + QFontMetricsF(amountFont()).ascent() -
                              QFontMetricsF(amount).ascent());
            amountRect.setHeight(QFontMetricsF(amount).height());
            drawElided(p, amountRect, m_presentation->amount, amount,
                       ColorRoles::color(ColorRole::label, appearance), this);
            if (m_presentation->change)
                drawElided(p, rects.change, *m_presentation->change, changeFont(),
                           ColorRoles::color(changeRole(), appearance), this);
        });
}

bool HighlightCardView::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void HighlightCardView::updateHover(QPointF position) {
    std::optional<int> next;
    const qsizetype bars = m_presentation ? m_presentation->bars.size() : 0;
    const QRectF chart = QRectF(m_chart->geometry());
    if (m_chart->isVisible() && bars > 0 && chart.width() > 0 && chart.contains(position)) {
        const double x = position.x() - chart.left();
        // The chart's width is split evenly among the bars: with 7 bars over 280 points, x 100
        // gives 2.5 and so bar 2. The right edge counts as inside, and x 280 would give 7, so the
        // result is clamped to 6.
        next = int(std::min<qsizetype>(
            std::max<qsizetype>(0, qsizetype(std::floor(double(bars) * x / chart.width()))), bars - 1));
    }
    // Moves within one bar end here and do not rebuild the chart.
    if (next == m_hoveredBar) return;
    m_hoveredBar = next;
    refreshChart();
}

// The mouse handlers do not call the base class, so its pressed state and clicked signal play no
// part here. A press only records where it began; a later move or release decides between drag and
// click.
void HighlightCardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        showMenu(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    m_pressedAt = event->position();
    m_beganDrag = false;
}

void HighlightCardView::mouseMoveEvent(QMouseEvent* event) {
    updateHover(event->position());
    if (!(event->buttons() & Qt::LeftButton) || !m_pressedAt || m_beganDrag) return;
    // A shorter movement is not yet a drag, and releasing then still counts as a click.
    if (QLineF(*m_pressedAt, event->position()).length() < dragDistance) return;
    startDrag();
}

// Runs one drag from start to end. Needs a recorded press position, which mouseMoveEvent checks
// before calling.
void HighlightCardView::startDrag() {
    // Set before the drag runs, since move events handled meanwhile must not start a second one.
    m_beganDrag = true;
    auto* drag = new QDrag(this);
    drag->setMimeData(makeDragData ? makeDragData() : new QMimeData);
    drag->setPixmap(grab());
    // The pixmap shows the whole card, so the press position in card coordinates is also the grip
    // point in the picture.
    drag->setHotSpot(m_pressedAt->toPoint());
    // Sent before the drag runs, because the strip has to save its order before the first move
    // changes it.
    Q_EMIT dragStarted();
    const Qt::DropAction result = runDrag ? runDrag(drag) : Qt::IgnoreAction;
    drag->deleteLater();
    m_beganDrag = false;
    // With the press forgotten, a release arriving after the drag does not open the card.
    m_pressedAt.reset();
    Q_EMIT dragFinished(result == Qt::MoveAction);
}

void HighlightCardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Worked out before the press is cleared below. Releasing outside the card calls the click
    // off.
    const bool click = m_pressedAt && !m_beganDrag && rect().contains(event->position().toPoint());
    m_pressedAt.reset();
    if (click) Q_EMIT openRequested();
}

void HighlightCardView::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!m_hoveredBar) return;
    m_hoveredBar.reset();
    refreshChart();
}

// The opening keys act on press, not on release as a plain button does with Space. Other keys go
// to the base class.
void HighlightCardView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Q_EMIT openRequested();
            return;
        case Qt::Key_Menu:
            showMenu(mapToGlobal(rect().center()));
            return;
        default:
            QAbstractButton::keyPressEvent(event);
    }
}

void HighlightCardView::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() != QEvent::PaletteChange) return;
    // The icon is tinted when it is made, so it has to be made again for new colours. The
    // background needs no call, as its key holds tint and appearance.
    m_infoButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("info.circle"), 13, ColorRole::secondaryLabel, this));
    refreshChart();
}

void HighlightCardView::contextMenuEvent(QContextMenuEvent* event) {
    showMenu(event->globalPos());
}

// The popup call returns at once, so the menu deletes itself on closing. The hook must therefore
// build a new menu for each call; null shows nothing.
void HighlightCardView::showMenu(const QPoint& globalPosition) {
    QMenu* menu = contextMenu ? contextMenu() : nullptr;
    if (!menu) return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPosition);
}

// ---- the strip ----

HighlightCardsView::HighlightCardsView(QWidget* parent)
    : QWidget(parent), m_token(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    setAcceptDrops(true);
    setAccessibleName(QStringLiteral("Cards"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height follows from the width through heightForWidth, as a narrower strip may need more
    // rows.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

HighlightCardsView::~HighlightCardsView() {
    // The popover is created without a parent, so it would not go away with the strip by itself.
    if (m_info) m_info->dismiss();
}

HighlightCardView* HighlightCardsView::cardView(const QUuid& id) const {
    for (HighlightCardView* view : m_cardViews)
        if (view->cardID() == id) return view;
    return nullptr;
}

// Brings the strip in line with the given list, in its order. A known id keeps its widget, and
// with it focus and hover; an unknown one gets a new widget, and widgets no longer listed go.
void HighlightCardsView::setCards(const QList<HighlightCardPresentation>& presentations) {
    QList<HighlightCardView*> next;
    for (const HighlightCardPresentation& p : presentations) {
        HighlightCardView* view = cardView(p.card.id);
        // A repeated id must not put one widget into the list twice, so the second occurrence gets
        // its own.
        if (!view || next.contains(view)) {
            view = new HighlightCardView(p.card.id, this);
            // The lambdas outlive the loop, so they capture a copy of the id and not the
            // presentation.
            const QUuid id = p.card.id;
            connect(view, &HighlightCardView::openRequested, this, [this, id] { Q_EMIT openRequested(id); });
            connect(view, &HighlightCardView::infoRequested, this,
                    [this, view](const QString& text) { showInfo(view, text); });
            view->contextMenu = [this, id]() -> QMenu* { return menuForCard ? menuForCard(id) : nullptr; };
            view->makeDragData = [this, id] { return dragData(id); };
            connect(view, &HighlightCardView::dragStarted, this, &HighlightCardsView::dragBegan);
            connect(view, &HighlightCardView::dragFinished, this, &HighlightCardsView::dragEnded);
            // A child added to a parent already on screen stays hidden until it is shown.
            view->show();
        }
        view->apply(p);
        next.append(view);
    }
    // Deletion waits for the event loop, because this call may come from inside one of the card's
    // own signals.
    for (HighlightCardView* old : m_cardViews)
        if (!next.contains(old)) old->deleteLater();
    // Hidden at once, so that a dropped card does not stay visible until its deletion.
    for (HighlightCardView* old : m_cardViews)
        if (!next.contains(old)) old->hide();
    m_cardViews = next;
    chainCardsInPlace();
    updateGeometry();
    relayout(false);
}

// The payload is the strip's token, a bar and the card's id. A UUID contains no bar, so splitting
// gives exactly two parts.
QMimeData* HighlightCardsView::dragData(const QUuid& id) const {
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(mimeType), (m_token + u'|' + idText(id)).toUtf8());
    return data;
}

HighlightCardView* HighlightCardsView::acceptedSource(const QMimeData* data, QObject* source) const {
    if (!data || !data->hasFormat(QString::fromLatin1(mimeType))) return nullptr;
    const QStringList parts = QString::fromUtf8(data->data(QString::fromLatin1(mimeType))).split(u'|');
    // The token is made anew for each strip, so a card from another strip is turned away even if
    // its id also exists here.
    if (parts.size() != 2 || parts[0] != m_token) return nullptr;
    // A null source is accepted on the payload alone; a source that is given must be the very card
    // named in it.
    for (HighlightCardView* view : m_cardViews)
        if (idText(view->cardID()) == parts[1]) return !source || source == view ? view : nullptr;
    return nullptr;
}

// Guarded pointers, because setCards may delete a card while the drag is still running.
void HighlightCardsView::dragBegan() {
    QList<QPointer<HighlightCardView>> order;
    for (HighlightCardView* view : m_cardViews) order.append(view);
    m_orderBeforeDrag = order;
}

// Moves the dragged card into the slot under the pointer and shifts those between. Dragging A over
// C turns A, B, C, D into B, C, A, D. Nothing is reported until the drop.
void HighlightCardsView::dragMoved(HighlightCardView* source, QPointF position) {
    const qsizetype from = m_cardViews.indexOf(source);
    if (from < 0) return;
    qsizetype to = -1;
    // The test uses the layout's slots and not the widgets' geometry, which may be in
    // mid-animation. In a gap between slots the order stays as it is.
    for (qsizetype j = 0; j < m_cardViews.size() && to < 0; ++j)
        if (HighlightStripLayout::cardRect(width(), int(m_cardViews.size()), int(j)).contains(position))
            to = j;
    if (to < 0 || to == from) return;
    m_cardViews.move(from, to);
    relayout(true);
}

// After a move the live order simply stays. Otherwise the saved order comes back, without cards
// removed meanwhile and with new ones at the end: saved A, B, C and current C, A, D give A, C, D.
void HighlightCardsView::dragEnded(bool moved) {
    if (!m_orderBeforeDrag) return;
    if (!moved) {
        QList<HighlightCardView*> restored;
        for (const auto& view : *m_orderBeforeDrag)
            if (view && m_cardViews.contains(view.data())) restored.append(view.data());
        for (HighlightCardView* view : m_cardViews)
            if (!restored.contains(view)) restored.append(view);
        m_cardViews = restored;
        relayout(false);
    }
    m_orderBeforeDrag.reset();
}

void HighlightCardsView::dragEnterEvent(QDragEnterEvent* event) {
    if (acceptedSource(event->mimeData(), event->source())) {
        // The action is set explicitly, because the drag's result must be MoveAction for the card
        // to report a move.
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void HighlightCardsView::dragMoveEvent(QDragMoveEvent* event) {
    HighlightCardView* source = acceptedSource(event->mimeData(), event->source());
    if (!source) {
        event->ignore();
        return;
    }
    // The order already changes while hovering, so the drop has nothing left to rearrange.
    dragMoved(source, event->position());
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

void HighlightCardsView::dropEvent(QDropEvent* event) {
    if (!acceptedSource(event->mimeData(), event->source())) {
        event->ignore();
        return;
    }
    QList<QUuid> ids;
    for (HighlightCardView* view : m_cardViews) ids.append(view->cardID());
    // This is sent while the drag is still running, before dragEnded clears the saved order.
    Q_EMIT reordered(ids);
    event->setDropAction(Qt::MoveAction);
    event->accept();
}

int HighlightCardsView::heightForWidth(int width) const {
    // Rounded up, so a fractional height does not cut off the last row.
    return int(std::ceil(HighlightStripLayout::height(width, int(m_cardViews.size()))));
}

QSize HighlightCardsView::sizeHint() const {
    // Before the first layout the width is 0, so 560 serves as an assumed width.
    const int w = width() > 0 ? width() : 560;
    return QSize(w, heightForWidth(w));
}

void HighlightCardsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Not animated, so the cards keep up with the window as it is resized.
    relayout(false);
}

void HighlightCardsView::relayout(bool animated) {
    const int n = int(m_cardViews.size());
    for (int i = 0; i < n; ++i) {
        const QRect target = HighlightStripLayout::cardRect(width(), n, i).toAlignedRect();
        HighlightCardView* view = m_cardViews[i];
        // Animates only visible cards whose place changes; the others are set directly.
        if (animated && view->geometry() != target && view->isVisible()) {
            // No start value is set, so the movement begins at the card's current place. The card
            // owns the animation, which therefore cannot outlive it.
            auto* animation = new QPropertyAnimation(view, "geometry", view);
            animation->setDuration(150);
            animation->setEndValue(target);
            animation->start(QAbstractAnimation::DeleteWhenStopped);
        } else {
            view->setGeometry(target);
        }
    }
    const int height = heightForWidth(width());
    // Asking the parent layout only when the height changes keeps resizing and relayout from
    // triggering each other without end.
    if (height != m_laidOutHeight) {
        m_laidOutHeight = height;
        updateGeometry();
    }
}

// A second click on the same card's button closes its popover; a click on another card's button
// replaces it.
void HighlightCardsView::showInfo(HighlightCardView* card, const QString& text) {
    if (m_info) {
        const bool sameCard = m_infoCard == card;
        m_info->dismiss();
        m_info = nullptr;
        if (sameCard) return;
    }
    if (!window()) return;
    auto* popover = new InfoPopoverWindow(text);
    QToolButton* button = card->infoButton();
    // The button's place in global coordinates, taken once at opening, both positions the popover
    // and tells a click on the button from one elsewhere.
    const QRect anchor(button->mapToGlobal(QPoint(0, 0)), button->size());
    QPointer<InfoPopoverWindow> weak(popover);
    popover->isAnchorClick = [anchor](const QPoint& global) { return anchor.contains(global); };
    connect(popover, &InfoPopoverWindow::closed, this, [this, weak] {
        // A newer popover may already have taken the place of the one now closing, so the member
        // is cleared only if it does not point to another.
        if (m_info == weak || !m_info) m_info = nullptr;
        if (weak) weak->deleteLater();
    });
    m_info = popover;
    m_infoCard = card;
    popover->show(window(), anchor);
}

void HighlightCardsView::chainCardsInPlace() {
    // Cards are made after the window was built: Tab follows the grid's reading order from where the
    // grid stands, before the table under it and the chat panel.
    TabStops::placeInContainer(*this, {m_cardViews.begin(), m_cardViews.end()});
}

}  // namespace orv
