/*
 * Lays out insight cards in columns and keeps widgets mainly for those near the visible part of
 * the scroll area. Every change of the list or the measurements goes through relayout, which first
 * computes a target rectangle for each shown id, then removes departed cards, builds near ones and
 * finally places or animates them. The rectangles are the reference for the rest of the class:
 * scrolling, focus moves and animation frames read them, while the card table holds only what is
 * built. Scrolling alone runs materialize and leaves the layout as it is. Measurements have to
 * arrive through setMeasurements before the columns mean anything.
 */
#include "app/Views/Insights/InsightsGrid.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>
#include <optional>

#include "app/Models/Insights/InsightCardContent.h"
#include "app/Models/Insights/InsightsListLayout.h"
#include "utils/ui/SpringCurve.h"

namespace orv {

namespace {

constexpr double kGridSideMargin = 20;
constexpr double kGridBottomMargin = 20;

// Heights depend on the column width, so it is part of the key: id "a" at 312.5 in compact metrics
// gives "a|312.50|1". Of the metrics only the compact flag is included; any other change of them
// goes through rebuildCards, which empties the cache.
QString gridCacheKey(const QString& id, double width, const InsightCardMetrics& metrics) {
    return id + QStringLiteral("|%1|%2").arg(width, 0, 'f', 2).arg(metrics.isCompact ? 1 : 0);
}

// t is not clamped: a spring damped below 1 can run slightly past its target, and the rectangle
// then follows it a little beyond b.
QRectF lerpRect(const QRectF& a, const QRectF& b, double t) {
    return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
            a.height() + (b.height() - a.height()) * t};
}

// The picture of a card that left the list, fading out and shrinking to 0.9 about its centre. It
// takes no input and no focus: the card itself is gone.
class LeavingCardPicture : public QWidget {
public:
    LeavingCardPicture(const QPixmap& picture, const QRect& place, QWidget* parent)
        : QWidget(parent), m_picture(picture) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(place);
    }
    void setProgress(double t) {
        m_progress = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Clamped because the easing may pass 1. Halfway, at 0.5, the picture has opacity 0.5 and
        // scale 0.95.
        painter.setOpacity(std::clamp(1.0 - m_progress, 0.0, 1.0));
        const double scale = 1.0 - 0.1 * std::clamp(m_progress, 0.0, 1.0);
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        // Drawing into the widget's rectangle fits the picture to its logical size, whatever pixel
        // density it was grabbed at.
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
    double m_progress = 0;
};

// The card that takes the focus of `leaving`: the first card after it in the old order that is still
// shown, else the last one before it.
std::optional<QString> focusHeir(const QString& leaving, const QList<Insight>& previous,
                                 const QHash<QString, QRectF>& shown) {
    // With A, B, C, D before and only A and D still shown, a leaving B hands over to D; if only A
    // is left, to A. An id missing from the old list gives an index equal to its size, so the
    // first loop is skipped and the second searches from the end.
    const qsizetype at =
        std::find_if(previous.begin(), previous.end(), [&](const Insight& i) { return i.id() == leaving; }) -
        previous.begin();
    for (qsizetype i = at + 1; i < previous.size(); ++i)
        if (shown.contains(previous[i].id())) return previous[i].id();
    for (qsizetype i = std::min(at, previous.size()) - 1; i >= 0; --i)
        if (shown.contains(previous[i].id())) return previous[i].id();
    return std::nullopt;
}

}  // namespace

InsightsGrid::InsightsGrid(QScrollArea* area, MakeInputs makeInputs, Attach attach,
                           std::function<bool(const QString&)> claimConfetti, QWidget* parent)
    : QWidget(parent),
      m_area(area),
      m_makeInputs(std::move(makeInputs)),
      m_attach(std::move(attach)),
      m_claimConfetti(std::move(claimConfetti)) {
    setFocusPolicy(Qt::NoFocus);
    // Scrolling changes which cards are built, not where they sit, so no relayout is needed.
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { materialize(); });
}

namespace {

// The list's spring: a response of 0.35 s with a damping ratio of 0.85, as stiffness (2π / response)²
// and damping 4π · ratio / response for a mass of 1. It is within half a percent of its target when
// the animation ends, and the last frame lands on it.
qreal listSpringProgress(qreal progress) {
    constexpr double response = InsightsGrid::animationMs / 1000.0;
    constexpr double dampingRatio = 0.85;
    // Built once, on first use. For 0.35 s the stiffness is about 322 and the damping about 30.5.
    static const qsw::SpringCurve spring(4.0 * M_PI * dampingRatio / response,
                                         (2.0 * M_PI / response) * (2.0 * M_PI / response));
    if (progress >= 1.0) return 1.0;
    // Progress becomes seconds on the spring's clock: 0.5 stands for 0.175 s. Response and
    // duration come from the same constant, so changing animationMs stretches the motion without
    // changing its shape.
    return spring.fraction(progress * response);
}

}  // namespace

QEasingCurve InsightsGrid::listEasing() {
    QEasingCurve curve;
    curve.setCustomType(&listSpringProgress);
    return curve;
}

void InsightsGrid::setMeasurements(double gridWidth, double viewportHeight) {
    const InsightCardMetrics metrics = InsightsListLayout::metrics(false, gridWidth, viewportHeight);
    const bool metricsChanged = !(metrics == m_metrics);
    // Repeated resize notices with the same numbers stop here, before any measuring or layout.
    if (gridWidth == m_gridWidth && viewportHeight == m_viewportHeight && !metricsChanged) return;
    m_gridWidth = gridWidth;
    m_viewportHeight = viewportHeight;
    m_metrics = metrics;
    // The new values are stored first because rebuildCards lays out from them itself.
    if (metricsChanged) rebuildCards();
    relayout(false);
}

void InsightsGrid::setInsights(const QList<Insight>& shown, bool animated) {
    // The old order is kept for removeLeavingCards, which needs it to find who inherits the focus.
    const QList<Insight> previous = m_shown;
    m_shown = shown;
    relayout(animated, previous);
}

void InsightsGrid::relayout(bool animated, const QList<Insight>& previous) {
    const double width = std::max(0.0, m_gridWidth);
    m_columns = InsightsListLayout::columnCount(width, InsightsListLayout::minimumColumnWidth(width));
    m_columnWidth = InsightsListLayout::columnWidth(width, m_columns);
    // Used below only to tell ids that were already laid out from new ones; moves start from the
    // cards' live geometry instead.
    const QHash<QString, QRectF> before = m_rects;
    m_rects.clear();
    double y = 0;
    // One pass per row. The column count must be at least 1, since the loop advances by it.
    for (qsizetype i = 0; i < m_shown.size(); i += m_columns) {
        double rowHeight = 0;
        for (qsizetype c = 0; c < m_columns && i + c < m_shown.size(); ++c) {
            const Insight& insight = m_shown[i + c];
            const QString key = gridCacheKey(insight.id(), m_columnWidth, m_metrics);
            auto cached = m_heightCache.constFind(key);
            double height = 0;
            if (cached != m_heightCache.constEnd()) {
                height = *cached;
            } else {
                // Measured from the same inputs and metrics that build uses, so a card built later
                // fits the height reserved for it.
                InsightCardView::Inputs inputs = m_makeInputs(insight);
                inputs.metrics = m_metrics;
                height = InsightCardView::measuredHeight(inputs, m_columnWidth);
                m_heightCache.insert(key, height);
            }
            m_rects.insert(
                insight.id(),
                QRectF(kGridSideMargin + double(c) * (m_columnWidth + InsightsListLayout::columnSpacing), y,
                       m_columnWidth, height));
            rowHeight = std::max(rowHeight, height);
        }
        // A row is as tall as its tallest card, and spacing is added only when another row
        // follows: five cards in two columns make three rows and two gaps.
        y += rowHeight + (i + m_columns < m_shown.size() ? InsightsListLayout::rowSpacing : 0);
    }
    // Rounded up so that a fractional last row is not cut. An empty list leaves just the bottom
    // margin.
    setFixedHeight(int(std::ceil(y + kGridBottomMargin)));

    // A change that was still moving ends where it was going: no live card keeps a fade.
    if (m_animation) m_animation->stop();
    // An animation stopped before its end does not emit finished, so the clean-up in that handler
    // has not run and the effects are taken off here.
    for (const QPointer<InsightCardView>& card : std::as_const(m_cards))
        if (card && card->graphicsEffect()) card->setGraphicsEffect(nullptr);
    // The new rectangles must be complete by now: they decide which cards leave, and an heir to
    // the focus may be built from them.
    removeLeavingCards(animated, previous);
    materialize();
    if (!animated) {
        for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
            if (it.value()) it.value()->setGeometry(m_rects.value(it.key()).toRect());
        return;
    }
    // Kept cards move from where they were, new ones fade in, leaving ones fade out.
    QHash<QString, QRectF> from;
    QList<QPointer<InsightCardView>> entering;
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        if (!it.value()) continue;
        // A kept card starts from where it stands at this moment, so a change that interrupts
        // another continues without a jump. A card materialize has just built for an old id
        // already sits at its target and stays still.
        if (before.contains(it.key()) && it.value()->isVisible()) {
            from.insert(it.key(), QRectF(it.value()->geometry()));
        } else {
            it.value()->setGeometry(m_rects.value(it.key()).toRect());
            auto* effect = new QGraphicsOpacityEffect(it.value());
            // Opacity is 0 before the first frame, so a new card does not flash at full strength.
            // The card owns the effect and deletes it when it is replaced or cleared.
            effect->setOpacity(0);
            it.value()->setGraphicsEffect(effect);
            entering.append(it.value());
        }
    }
    auto* animation = new QVariantAnimation(this);
    m_animation = animation;
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(animationMs);
    animation->setEasingCurve(listEasing());
    // Scrolling may drop cards while this runs, so kept cards are looked up by id on each frame
    // and entering ones are held by guarded pointers.
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, entering](const QVariant& value) {
        const double t = value.toDouble();
        for (auto it = from.begin(); it != from.end(); ++it)
            if (InsightCardView* card = m_cards.value(it.key()))
                card->setGeometry(lerpRect(it.value(), m_rects.value(it.key()), t).toRect());
        for (const QPointer<InsightCardView>& card : entering)
            if (card)
                if (auto* effect = qobject_cast<QGraphicsOpacityEffect*>(card->graphicsEffect()))
                    effect->setOpacity(t);
    });
    // Removes the finished fades and sets each built card exactly on its rectangle, including any
    // built during the animation.
    connect(animation, &QVariantAnimation::finished, this, [this, entering] {
        for (const QPointer<InsightCardView>& card : entering)
            if (card) card->setGraphicsEffect(nullptr);
        for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
            if (it.value()) it.value()->setGeometry(m_rects.value(it.key()).toRect());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void InsightsGrid::removeLeavingCards(bool animated, const QList<Insight>& previous) {
    // Leaving cards are collected before anything else happens to them, because handing on the
    // focus can build a card and insert it into m_cards, which must not happen during the walk
    // over it.
    QList<InsightCardView*> leaving;
    for (auto it = m_cards.begin(); it != m_cards.end();) {
        if (m_rects.contains(it.key()) || !it.value()) {
            ++it;
            continue;
        }
        leaving.append(it.value());
        it = m_cards.erase(it);
    }
    // A change made at once takes the pictures still fading with it.
    if (!animated) {
        for (const QPointer<QWidget>& picture : std::as_const(m_leaving))
            if (picture) {
                picture->hide();
                picture->deleteLater();
            }
        m_leaving.clear();
    }
    bool focusLost = false;
    for (InsightCardView* card : std::as_const(leaving)) {
        // Hand the focus on before the card hides: hiding a focused widget would pass it along the
        // window's focus chain, out of the grid.
        if (card->hasFocus() || card->isAncestorOf(QWidget::focusWidget())) {
            InsightCardView* heir = nullptr;
            // The heir may be far from the visible part and not built yet, so it is built on
            // demand.
            if (const auto id = focusHeir(card->insight().id(), previous, m_rects))
                heir = this->card(*id, true);
            if (heir)
                heir->setFocus(Qt::OtherFocusReason);
            else
                focusLost = true;
        }
        // The picture has to be taken before the card hides. Deletion is deferred because one of
        // the card's own signals may have led here.
        if (animated && card->isVisible()) fadeOut(card);
        card->hide();
        card->deleteLater();
    }
    // Sent once, after all leaving cards are hidden, so the receiver does not move the focus in
    // the middle of the removal.
    if (focusLost) Q_EMIT focusLeft();
}

void InsightsGrid::fadeOut(InsightCardView* card) {
    // Placed at the card's present geometry, which may be partway through a move.
    auto* picture = new LeavingCardPicture(card->grab(), card->geometry(), this);
    picture->show();
    // Below the live cards, so that those moving into the gap pass over the fading picture.
    picture->lower();
    m_leaving.append(picture);
    // The fade is a child of the picture, so deleting the picture early ends it too, and the plain
    // pointer in its handlers does not outlive its target.
    auto* fade = new QVariantAnimation(picture);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setDuration(animationMs);
    fade->setEasingCurve(listEasing());
    connect(fade, &QVariantAnimation::valueChanged, picture,
            [picture](const QVariant& value) { picture->setProgress(value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, this, [this, picture] {
        m_leaving.removeAll(picture);
        picture->hide();
        picture->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

QList<QWidget*> InsightsGrid::leavingPictures() const {
    QList<QWidget*> pictures;
    for (const QPointer<QWidget>& picture : m_leaving)
        if (picture) pictures.append(picture);
    return pictures;
}

void InsightsGrid::materialize() {
    const double top = m_area->verticalScrollBar()->value();
    // At least 1, so that the bands below have some height even before the viewport has a size.
    const double height = std::max(1, m_area->viewport()->height());
    // Only the vertical distance counts: the grid may not have its final width yet.
    const QRectF near(-1e6, top - height, 2e6, 3 * height);
    // The drop band is wider than the build band, so small scrolls back and forth do not build and
    // drop the same card. At position 1000 with a viewport of 600, cards touching 400 to 2200 are
    // built, and built ones are dropped only outside -200 to 2800.
    const QRectF far(-1e6, top - 2 * height, 2e6, 5 * height);
    for (const Insight& insight : std::as_const(m_shown)) {
        const QString id = insight.id();
        const QRectF rect = m_rects.value(id);
        InsightCardView* card = m_cards.value(id);
        if (!card && rect.intersects(near)) {
            card = build(insight);
            card->setGeometry(rect.toRect());
            // A child added to a parent that is already visible stays hidden until it is shown.
            card->show();
        } else if (card && !rect.intersects(far) && !card->isAncestorOf(QWidget::focusWidget()) &&
                   !card->hasFocus()) {
            // The focusWidget() tested above is the grid's own member, which gives the last
            // descendant that was given the focus, not the application's current focus widget.
            m_cards.remove(id);
            card->hide();
            card->deleteLater();
        }
    }
    schedulePrerender();
}

void InsightsGrid::schedulePrerender() {
    // Several requests within one turn share one timer. A hidden grid returns without setting the
    // flag, so showEvent can start the work later.
    if (m_prerenderScheduled || !isVisible()) return;
    m_prerenderScheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, because prerenderOne schedules the next turn through the same flag.
        m_prerenderScheduled = false;
        prerenderOne();
    });
}

void InsightsGrid::prerenderOne() {
    if (!isVisible()) return;
    const qreal ratio = devicePixelRatioF();
    for (const QPointer<InsightCardView>& card : std::as_const(m_cards)) {
        if (!card || card->hasCachedPicture(ratio) || card->width() <= 0) continue;
        // The pixmap is thrown away: the card is rendered for the picture it keeps, which
        // hasCachedPicture asks about. A card of 300 by 200 at ratio 2 needs 600 by 400 pixels.
        QPixmap scratch(card->size() * ratio);
        scratch.setDevicePixelRatio(ratio);
        scratch.fill(Qt::transparent);
        card->render(&scratch);
        // One card per turn, so input and painting get their chance in between. The chain ends
        // when no card lacks a picture at this ratio.
        schedulePrerender();
        return;
    }
}

void InsightsGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    schedulePrerender();
}

// Creates and registers the card but neither places nor shows it; the caller does both.
InsightCardView* InsightsGrid::build(const Insight& insight) {
    InsightCardView::Inputs inputs = m_makeInputs(insight);
    inputs.metrics = m_metrics;
    auto* card = new InsightCardView(std::move(inputs), m_claimConfetti, this);
    card->installEventFilter(this);
    if (m_attach) m_attach(card);
    m_cards.insert(insight.id(), card);
    return card;
}

bool InsightsGrid::eventFilter(QObject* watched, QEvent* event) {
    // Scrolls a newly focused card into view with 20 pixels to spare above or below. The event is
    // only observed and goes on to the card.
    if (event->type() == QEvent::FocusIn)
        if (auto* card = qobject_cast<InsightCardView*>(watched)) m_area->ensureWidgetVisible(card, 0, 20);
    return QWidget::eventFilter(watched, event);
}

QRectF InsightsGrid::cardRect(const QString& id) const {
    return m_rects.value(id);
}

InsightCardView* InsightsGrid::card(const QString& id, bool buildIt) {
    InsightCardView* card = m_cards.value(id);
    // Only shown ids can be built. The result may lie beyond the far band, where the next
    // materialize drops it unless it holds the focus, so it should be focused promptly.
    if (card || !buildIt || !m_rects.contains(id)) return card;
    for (const Insight& insight : std::as_const(m_shown)) {
        if (insight.id() != id) continue;
        card = build(insight);
        card->setGeometry(m_rects.value(id).toRect());
        card->show();
    }
    return card;
}

QList<QWidget*> InsightsGrid::focusStops(InsightCardView* card) {
    QList<QWidget*> stops{card};
    // Follows the focus chain once round, back to the card, and keeps its own descendants.
    // Visibility is judged relative to the card, so this also works while the grid is hidden.
    for (QWidget* widget = card->nextInFocusChain(); widget && widget != card;
         widget = widget->nextInFocusChain())
        if (card->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->isVisibleTo(card) && widget->isEnabled())
            stops.append(widget);
    return stops;
}

QWidget* InsightsGrid::focusStop(QWidget* from, bool next) {
    for (qsizetype index = 0; index < m_shown.size(); ++index) {
        InsightCardView* current = m_cards.value(m_shown[index].id());
        if (!current || (current != from && !current->isAncestorOf(from))) continue;
        const QList<QWidget*> stops = focusStops(current);
        // A widget that is not a stop itself counts as its card, index 0. With three stops, going
        // on from index 2 gives 3 and leads to the next card, while going back from index 0 gives
        // -1 and leads to the previous card's last stop.
        const qsizetype to = std::max<qsizetype>(0, stops.indexOf(from)) + (next ? 1 : -1);
        if (to >= 0 && to < stops.size()) return stops[to];
        const qsizetype neighbour = index + (next ? 1 : -1);
        if (neighbour < 0 || neighbour >= m_shown.size()) return nullptr;
        InsightCardView* target = card(m_shown[neighbour].id(), true);
        if (!target) return nullptr;
        return next ? target : focusStops(target).constLast();
    }
    return nullptr;
}

QWidget* InsightsGrid::edgeStop(bool first) {
    if (m_shown.isEmpty()) return nullptr;
    InsightCardView* target = card((first ? m_shown.constFirst() : m_shown.constLast()).id(), true);
    if (!target) return nullptr;
    return first ? target : focusStops(target).constLast();
}

QList<InsightCardView*> InsightsGrid::builtCards() const {
    QList<InsightCardView*> cards;
    // Walks the shown list because the hash of cards has no reading order.
    for (const Insight& insight : m_shown)
        if (InsightCardView* card = m_cards.value(insight.id())) cards.append(card);
    return cards;
}

void InsightsGrid::rebuildCards() {
    m_heightCache.clear();
    // The focused id is noted before any card hides, since hiding moves the focus away. If a
    // button had it, the focus comes back to the card as a whole.
    const QString focused = [&] {
        for (auto it = m_cards.begin(); it != m_cards.end(); ++it)
            if (it.value() && (it.value()->hasFocus() || it.value()->isAncestorOf(QWidget::focusWidget())))
                return it.key();
        return QString();
    }();
    for (const QPointer<InsightCardView>& card : std::as_const(m_cards))
        if (card) {
            card->hide();
            card->deleteLater();
        }
    m_cards.clear();
    relayout(false);
    if (!focused.isEmpty())
        if (InsightCardView* card = this->card(focused, true)) card->setFocus();
}

void InsightsGrid::refreshFlags() {
    for (auto it = m_cards.begin(); it != m_cards.end(); ++it) {
        if (!it.value()) continue;
        // Copies just these two flags and measures nothing, so a change of any other input needs
        // rebuildCards.
        const InsightCardView::Inputs inputs = m_makeInputs(it.value()->insight());
        it.value()->setGenerating(inputs.isGenerating);
        it.value()->setHighlighted(inputs.isHighlighted);
    }
}

}  // namespace orv
