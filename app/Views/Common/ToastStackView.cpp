#include "app/Views/Common/ToastStackView.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <algorithm>

#include "app/Models/Common/ToastCenter.h"
#include "app/Views/Common/LayerCache.h"
#include "app/Views/Common/NoticeView.h"
#include "app/Views/Common/ToastView.h"
#include "app/Views/Common/WrappedText.h"

namespace orv {

namespace {
// Room around the column for the cards' shadows (radius 8, 2 pixels down).
constexpr int kShadowPad = 10;
constexpr int kShadowRadius = 8;
constexpr int kShadowOffset = 2;
constexpr double kShadowOpacity = 0.12;

QRect withShadow(const QRect& card) {
    return card.adjusted(-kShadowPad, -kShadowPad, kShadowPad, kShadowPad);
}

// The shadow of a card of `size` at full opacity, with its room around it: rings of falling alpha,
// offset 2 pixels down. Black in either appearance, so only the size and the ratio tell shadows apart.
QPixmap cardShadow(QSize size, qreal ratio) {
    const QSize room = withShadow(QRect(QPoint(0, 0), size)).size();
    return LayerCache::keptPicture(
        QStringLiteral("orv_toast_shadow"), room, ratio, [size](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const QRectF base(kShadowPad, kShadowPad + kShadowOffset, size.width(), size.height());
            for (int i = kShadowRadius; i >= 1; --i) {
                const double weight =
                    double(kShadowRadius - i + 1) / (kShadowRadius * (kShadowRadius + 1) / 2.0);
                painter.setBrush(QColor::fromRgbF(0, 0, 0, float(kShadowOpacity * weight)));
                const qreal grow = i - kShadowRadius / 2.0;
                painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow),
                                        ToastView::cornerRadius + grow, ToastView::cornerRadius + grow);
            }
        });
}
}  // namespace

ToastStackView::ToastStackView(ToastCenter* center, QWidget* parent)
    : QWidget(parent), m_center(center), m_refit(this, [this] {
          // The layouts that wait first, so every control beneath stands where it is shown.
          QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
          fitToParent();
      }) {
    setAttribute(Qt::WA_TranslucentBackground);
    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(animationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyMotion(value.toDouble()); });
    connect(m_animation, &QVariantAnimation::finished, this, [this] { applyMotion(1.0); });
    if (parent) parent->installEventFilter(this);
    connect(center, &ToastCenter::didChange, this, &ToastStackView::sync);
    sync();
}

ToastStackView::~ToastStackView() = default;

bool ToastStackView::isAnimating() const {
    return m_animation->state() == QAbstractAnimation::Running;
}

bool ToastStackView::eventFilter(QObject* watched, QEvent* event) {
    // A fading card and its parts paint nothing of their own: the overlay paints the card's picture.
    if (event->type() == QEvent::Paint && !m_fades.isEmpty())
        for (QObject* o = watched; o && o != this; o = o->parent())
            if (auto* card = qobject_cast<ToastView*>(o))
                return o->parent() == this && m_fades.contains(card);
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitToParent();
    // A layout inside the area ran again (its tab's header wrapped, an error state came with its
    // button, another tab shows): the controls beneath may have moved.
    if (event->type() == QEvent::LayoutRequest && m_area && watched->isWidgetType() &&
        (watched == m_area || m_area->isAncestorOf(static_cast<QWidget*>(watched))))
        refit();
    return QWidget::eventFilter(watched, event);
}

void ToastStackView::setContentArea(QWidget* area) {
    m_area = area;
    showWhileACardShows();
    refit();
}

void ToastStackView::showWhileACardShows() {
    const bool shows =
        std::any_of(m_order.begin(), m_order.end(), [this](const ToastView* c) { return isShown(c); });
    setVisible(shows);
    // The area's layouts are watched only while a card stands over it.
    if (shows && m_area)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void ToastStackView::refit() {
    m_refit.schedule();
}

void ToastStackView::setShownApp(const std::optional<QString>& appID) {
    m_filtersByApp = true;
    if (m_shownApp == appID) return;
    m_shownApp = appID;
    // Cards of the app that went stay where they were in the column; those of the new one take
    // their places without moving in.
    if (isAnimating()) m_animation->stop();
    m_motions.clear();
    endFades();
    showWhileACardShows();
    fitToParent();
    updateMask();
    update();
}

bool ToastStackView::isShown(const ToastView* card) const {
    const std::optional<QString>& app = card->toast().appID;
    return !app || !m_filtersByApp || app == m_shownApp;
}

namespace {

// Where the controls of `widget`'s shown tree lie in `host`: its buttons and the other widgets Tab
// stops at (a text that can be selected is no control), each clipped to `clip` (the part of a
// scrolling area's viewport that shows). A scrolling area is no control itself; what it shows is.
void shownControls(const QWidget& widget, const QWidget& host, const QRect& clip, QList<QRect>& out) {
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !child->isVisible()) continue;
        const QRect rect = QRect(child->mapTo(&host, QPoint(0, 0)), child->size()) & clip;
        if (rect.isEmpty()) continue;
        if (auto* area = qobject_cast<QAbstractScrollArea*>(child)) {
            // Its viewport shows a part of its content; what floats over the area beside it shows whole.
            for (QObject* part : area->children()) {
                auto* widget = qobject_cast<QWidget*>(part);
                if (!widget || !widget->isVisible()) continue;
                const QRect within = widget == area->viewport()
                                         ? QRect(widget->mapTo(&host, QPoint(0, 0)), widget->size()) & clip
                                         : clip;
                shownControls(*widget, host, within, out);
            }
            continue;
        }
        // A notice is kept clear whole: its message is what its buttons act on.
        if (qobject_cast<QAbstractButton*>(child) || qobject_cast<NoticeView*>(child) ||
            ((child->focusPolicy() & Qt::TabFocus) && !qobject_cast<QLabel*>(child) &&
             !qobject_cast<WrappedText*>(child))) {
            out.append(rect);
            continue;
        }
        shownControls(*child, host, clip, out);
    }
}

}  // namespace

int ToastStackView::columnTop(int left, int right, int height) const {
    QWidget* host = parentWidget();
    if (!m_area || !m_area->isVisible()) return topInset;
    int top = m_area->mapTo(host, QPoint(0, 0)).y() + topInset;
    QList<QRect> controls;
    shownControls(*m_area, *host, QRect(m_area->mapTo(host, QPoint(0, 0)), m_area->size()), controls);
    for (bool moved = true; moved;) {
        moved = false;
        for (const QRect& control : std::as_const(controls))
            if (control.right() >= left && control.left() <= right && control.bottom() >= top &&
                control.top() < top + height) {
                top = control.bottom() + 1 + topInset;
                moved = true;
            }
    }
    return top;
}

void ToastStackView::fitToParent() {
    QWidget* host = parentWidget();
    if (!host) return;
    const int width = host->width();
    int centre = width / 2;
    if (m_area && m_area->isVisible()) centre = m_area->mapTo(host, QPoint(m_area->width() / 2, 0)).x();
    // The column with every shown card, and its newest card alone where that one is all that fits.
    int cardWidth = 0;
    int columnHeight = 0;
    int firstHeight = -1;
    for (const ToastView* card : std::as_const(m_order)) {
        if (!isShown(card)) continue;
        const QSize size = card->sizeHint();
        cardWidth = std::max(cardWidth, size.width());
        columnHeight += (firstHeight < 0 ? 0 : spacing) + size.height();
        if (firstHeight < 0) firstHeight = size.height();
    }
    int top = topInset;
    if (firstHeight >= 0) {
        const int left = centre - cardWidth / 2;
        const int right = left + cardWidth - 1;
        top = columnTop(left, right, columnHeight);
        if (top + firstHeight > host->height()) top = columnTop(left, right, firstHeight);
        if (top + firstHeight > host->height()) top = columnTop(left, right, 0);
        if (top + firstHeight > host->height()) top = topInset;
    }
    const auto places = [this] {
        QList<QRect> rects;
        for (ToastView* card : std::as_const(m_order))
            rects.append(m_finalY.contains(card) ? card->geometry() : QRect());
        return rects;
    };
    const QList<QRect> before = places();
    // The column first, then the overlay around it: an overlay sized to the column of the last sync
    // would cut a card that has just joined it.
    layoutCards(centre, host->height() - top);
    setGeometry(0, top - kShadowPad, width, m_columnHeight + 2 * kShadowPad);
    applyMotion(isAnimating() ? m_animation->currentValue().toDouble() : 1.0);
    updateMask();
    // Shadows of cards placed anew lie outside the cards, where a card's own move repaints nothing;
    // a column that stays as it was (most layouts beneath it) repaints nothing, nor what shows through.
    if (places() != before) update();
}

int ToastStackView::layoutCards(int centre, int room) {
    int y = kShadowPad;
    bool fits = true;
    bool first = true;
    m_columnHeight = 0;
    for (ToastView* card : std::as_const(m_order)) {
        if (!isShown(card)) {
            card->setVisible(false);
            m_finalY.remove(card);
            continue;
        }
        const QSize size = card->sizeHint();
        // A card that would not fit whole waits, with the ones after it, until cards above it go;
        // the newest card always shows.
        fits = fits && (first || y - kShadowPad + size.height() <= room);
        first = false;
        card->setVisible(fits);
        if (!fits) {
            m_finalY.remove(card);
            continue;
        }
        m_finalY[card] = y;
        card->setGeometry(centre - size.width() / 2, y, size.width(), size.height());
        m_columnHeight = y + size.height() - kShadowPad;
        y += size.height() + spacing;
    }
    return m_columnHeight;
}

void ToastStackView::sync() {
    if (!m_center) return;
    // 1. Where every card sits now (its final place from the last sync), by card.
    QHash<ToastView*, int> oldY = m_finalY;
    if (isAnimating()) m_animation->stop();
    m_motions.clear();

    // 2. Cards whose toast left the centre go at once.
    QSet<QString> ids;
    for (const Toast& toast : m_center->toasts()) ids.insert(toast.id);
    for (auto it = m_cardsByID.begin(); it != m_cardsByID.end();) {
        if (ids.contains(it.key())) {
            ++it;
            continue;
        }
        dropCard(it.value());
        it = m_cardsByID.erase(it);
    }

    // 3. New or changed toasts get a new card at their index.
    struct Made {
        ToastView* card;
        bool replacement;
    };
    QList<Made> made;
    const QList<Toast> toasts = m_center->toasts();
    for (qsizetype i = 0; i < toasts.size(); ++i) {
        const Toast& toast = toasts[i];
        ToastView* existing = m_cardsByID.value(toast.id);
        if (existing && existing->toast() == toast) continue;
        if (existing) {
            oldY.remove(existing);
            dropCard(existing);
        }
        auto* card = new ToastView(toast, this);
        connect(card, &ToastView::dismissRequested, this, [this](const QString& id) {
            if (m_center) m_center->dismiss(id);
        });
        connect(card, &ToastView::actionRequested, this, [this](const QString& id) {
            if (m_center) m_center->runAction(id);
        });
        m_cardsByID.insert(toast.id, card);
        m_order.insert(std::min<qsizetype>(i, m_order.size()), card);
        made.append({card, existing != nullptr});
    }

    // Fades this sync interrupts go on from where they are.
    QHash<ToastView*, double> fading;
    for (auto it = m_fades.cbegin(); it != m_fades.cend(); ++it) fading.insert(it.key(), it->opacity);

    // 4. Final places.
    showWhileACardShows();
    fitToParent();

    // 5-7. Shifts of the cards that stayed, then the arrivals.
    int largestShift = 0;
    for (ToastView* card : m_order) {
        if (!oldY.contains(card) || !m_finalY.contains(card)) continue;
        const int shift = m_finalY.value(card) - oldY.value(card);
        if (shift == 0) continue;
        largestShift = std::max(largestShift, shift);
        if (!m_reducesMotion) m_motions.append({card, -shift, false});
    }
    if (!m_reducesMotion) {
        for (const Made& m : made)
            if (m_finalY.contains(m.card))
                m_motions.append({m.card, m.replacement ? 0 : -std::max(10, largestShift), true});
        // A waiting card that now has room fades in at its place.
        for (ToastView* card : std::as_const(m_order))
            if (m_finalY.contains(card) && !oldY.contains(card) &&
                std::none_of(made.begin(), made.end(), [card](const Made& m) { return m.card == card; }))
                m_motions.append({card, 0, true});
    }
    if (!m_reducesMotion)
        for (auto it = fading.cbegin(); it != fading.cend(); ++it) {
            if (!m_finalY.contains(it.key())) continue;
            auto motion = std::find_if(m_motions.begin(), m_motions.end(),
                                       [&](const Motion& m) { return m.card == it.key(); });
            if (motion == m_motions.end()) motion = m_motions.insert(m_motions.end(), {it.key(), 0, true});
            motion->fades = true;
            motion->startOpacity = it.value();
        }
    // Cards that no longer fade show themselves; those that do are painted from their picture.
    const QList<ToastView*> pictured = m_fades.keys();
    for (ToastView* card : pictured)
        if (std::none_of(m_motions.begin(), m_motions.end(),
                         [card](const Motion& m) { return m.card == card && m.fades; }))
            endFade(card);
    for (const Motion& motion : std::as_const(m_motions))
        if (motion.fades) startFade(motion.card, motion.startOpacity);
    if (!m_motions.isEmpty()) {
        applyMotion(0.0);
        m_animation->start();
    }
    updateMask();
    update();
    // What the toast's poster changes beneath it (an error state with its own button) is laid out
    // after this turn: the column is placed again then.
    refit();
}

void ToastStackView::applyMotion(double progress) {
    for (const Motion& motion : std::as_const(m_motions)) {
        if (!motion.card) continue;
        const QRect before = motion.card->geometry();
        const int y =
            m_finalY.value(motion.card) + int(std::lround(motion.startDisplacement * (1.0 - progress)));
        motion.card->move(motion.card->x(), y);
        if (motion.fades) {
            if (progress >= 1.0)
                endFade(motion.card);
            else if (auto fade = m_fades.find(motion.card); fade != m_fades.end())
                fade->opacity = motion.startOpacity + (1.0 - motion.startOpacity) * progress;
        }
        // What this card covers, with its shadow, before and after: the rest of the overlay (and what
        // shows through it) stays as it is.
        update(withShadow(before.united(motion.card->geometry())));
    }
    if (progress >= 1.0 && !m_motions.isEmpty()) {
        m_motions.clear();
        updateMask();
    }
}

void ToastStackView::startFade(ToastView* card, double opacity) {
    if (!card) return;
    auto fade = m_fades.find(card);
    if (fade == m_fades.end()) {
        // The picture first: the card's painting is held back once it fades.
        const qreal ratio = devicePixelRatioF();
        QPixmap picture(card->size() * ratio);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        card->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        fade = m_fades.insert(card, {picture, opacity});
        card->installEventFilter(this);
        for (QWidget* part : card->findChildren<QWidget*>()) part->installEventFilter(this);
    }
    fade->opacity = opacity;
}

void ToastStackView::endFade(ToastView* card) {
    if (!m_fades.remove(card)) return;
    card->removeEventFilter(this);
    for (QWidget* part : card->findChildren<QWidget*>()) part->removeEventFilter(this);
    card->update();
}

void ToastStackView::endFades() {
    const QList<ToastView*> cards = m_fades.keys();
    for (ToastView* card : cards) endFade(card);
}

void ToastStackView::dropCard(ToastView* card) {
    m_fades.remove(card);
    m_order.removeOne(card);
    m_finalY.remove(card);
    delete card;
}

void ToastStackView::updateMask() {
    QRegion region;
    for (ToastView* card : std::as_const(m_order))
        if (m_finalY.contains(card))
            region += withShadow(QRect(QPoint(card->x(), m_finalY.value(card)), card->size()));
    for (const Motion& motion : std::as_const(m_motions))
        if (motion.card && m_finalY.contains(motion.card)) {
            const QRect place(QPoint(motion.card->x(), m_finalY.value(motion.card)), motion.card->size());
            region += withShadow(place.united(place.translated(0, motion.startDisplacement)));
        }
    // A changed mask repaints what lies beneath the overlay outside it: only when it does change.
    if (region == mask()) return;
    if (region.isEmpty())
        clearMask();
    else
        setMask(region);
}

void ToastStackView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    for (ToastView* card : std::as_const(m_order)) {
        if (!m_finalY.contains(card)) continue;
        const QRect place = card->geometry();
        if (!event->region().intersects(withShadow(place))) continue;
        const auto fade = m_fades.constFind(card);
        painter.setOpacity(fade == m_fades.cend() ? 1.0 : fade->opacity);
        painter.drawPixmap(withShadow(place).topLeft(), cardShadow(place.size(), ratio));
        if (fade != m_fades.cend()) painter.drawPixmap(place.topLeft(), fade->picture);
    }
}

}  // namespace orv
