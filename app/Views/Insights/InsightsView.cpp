/*
 * Builds the Insights tab: a header with filter pills, a sort menu and Clear All, above a stack
 * that shows either an empty state or the scrolling card grid. User actions go to the model as
 * requests, and its signals come back to refresh the widgets, so the view holds no list of its own
 * beyond the pills' filters. A changed list passes through shownListChanged, which updates the
 * header, the visible page, the measurements and then the grid. The view also supplies each card's
 * inputs, connects its signals, ties the scroll position to the current app and steers Tab through
 * widgets that come and go.
 */
#include "app/Views/Insights/InsightsView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Insights/InsightCardContent.h"
#include "app/Models/Insights/InsightsListLayout.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/FlowLayout.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/ScrollAreaMemory.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Insights/FilterPill.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Insights/InsightGlyphs.h"
#include "app/Views/Insights/InsightsGrid.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// The empty state's symbol, in the accent colour at 75 %.
class InsightsEmptySymbol : public QWidget {
public:
    // Wide enough to centre the 44-pixel glyph with 4 on each side; the 10 left below it add to
    // the gap above the title.
    explicit InsightsEmptySymbol(QWidget* parent) : QWidget(parent) { setFixedSize(52, 54); }
    void setSymbol(const QString& symbol) {
        m_symbol = symbol;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor color = ColorRoles::color(ColorRole::systemBlue, this);
        color.setAlphaF(0.75f);
        InsightGlyphs::paint(painter, m_symbol, QRectF(4, 0, 44, 44), color);
    }

private:
    QString m_symbol;
};

}  // namespace

InsightsView::InsightsView(InsightsModel& model, ScrollPositionTable& scrollPositions,
                           std::function<bool(const QString&)> claimConfetti, QWidget* parent)
    : QWidget(parent), m_model(model), m_claimConfetti(std::move(claimConfetti)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: pills, a divider, "Sort by:", the sort menu, a divider, "Clear All".
    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 38, 20, 28);
    headerRow->setSpacing(12);
    // The pills wrap onto further lines when the header is too narrow for all of them, so every
    // filter stays in sight.
    m_pillStrip = new QWidget(header);
    m_pillStrip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_pillRow = new FlowLayout(6, 6, m_pillStrip);
    m_pills = new QButtonGroup(this);
    m_pills->setExclusive(true);
    // The strip takes all spare width, which pushes the controls to the right edge.
    headerRow->addWidget(m_pillStrip, 1);
    auto* divider = new HairlineDivider(HairlineDivider::Orientation::vertical, header);
    divider->setFixedHeight(18);
    headerRow->addWidget(divider, 0, Qt::AlignTop);
    auto* controls = new QHBoxLayout;
    controls->setSpacing(6);
    auto* sortLabel = qsw::plainLabel(QStringLiteral("Sort by:"), header);
    sortLabel->setFont(uiFont(12));
    sortLabel->setForegroundRole(QPalette::PlaceholderText);
    controls->addWidget(sortLabel);
    m_sort = new QComboBox(header);
    m_sort->setAccessibleName(QStringLiteral("Sort by"));
    for (const InsightSort& sort : InsightSort::allCases()) {
        // The raw value with its first letter raised becomes the title, so "abc" would be listed
        // as "Abc". The untouched raw value is the item's data, which both the selection handler
        // and rebuildPills rely on. It must not be empty, as its first character is accessed.
        QString title = sort.rawValue();
        title[0] = title[0].toUpper();
        m_sort->addItem(title, sort.rawValue());
    }
    m_sort->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    sortLabel->setBuddy(m_sort);
    controls->addWidget(m_sort);
    // The separator between the sort menu and Clear All, in the separator colour like the hairline.
    auto* divider2 = new HairlineDivider(HairlineDivider::Orientation::vertical, header);
    divider2->setFixedHeight(14);
    controls->addWidget(divider2);
    m_clearAll = new QPushButton(QStringLiteral("Clear All"), header);
    m_clearAll->setFont(uiFont(11));
    m_clearAll->setFocusPolicy(Qt::StrongFocus);
    controls->addWidget(m_clearAll);
    headerRow->addLayout(controls);
    // On the first line of pills when they wrap.
    headerRow->setAlignment(controls, Qt::AlignTop);
    layout->addWidget(header);

    // Content: the empty state or the grid.
    m_content = new QStackedWidget(this);
    m_empty = new QWidget(m_content);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(20, 0, 20, 40);
    emptyLayout->setSpacing(8);
    // Equal stretches above and below centre the group, and the bottom margin of 40 lifts it
    // slightly.
    emptyLayout->addStretch(1);
    auto* symbol = new InsightsEmptySymbol(m_empty);
    m_emptySymbol = symbol;
    emptyLayout->addWidget(symbol, 0, Qt::AlignHCenter);
    m_emptyTitle = qsw::plainLabel({}, m_empty);
    m_emptyTitle->setFont(uiFont(16, QFont::DemiBold));
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyMessage = qsw::plainLabel({}, m_empty);
    m_emptyMessage->setFont(uiFont(12.5));
    m_emptyMessage->setAlignment(Qt::AlignCenter);
    m_emptyMessage->setWordWrap(true);
    // The same limit as in fitEmptyMessage, which later fixes the label's exact size.
    m_emptyMessage->setMaximumWidth(380);
    m_emptyMessage->setForegroundRole(QPalette::PlaceholderText);
    emptyLayout->addWidget(m_emptyMessage, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_content->addWidget(m_empty);

    m_scroll = new QScrollArea(m_content);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The grid follows the viewport's width but fixes its own height, and that height sets the
    // scroll range.
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Keeps the scroll area itself from being a stop between the header and the cards.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_grid = new InsightsGrid(
        m_scroll,
        [this](const Insight& insight) {
            // Called for measuring, building and refreshing flags alike, so it reads the model's
            // present state each time. The grid overwrites the metrics afterwards.
            InsightCardView::Inputs inputs;
            inputs.insight = insight;
            inputs.confettiKey = m_model.cardKey(insight);
            inputs.chat = insight.supportsChat() && m_model.chatAvailable() && m_model.offersChat();
            inputs.fix = InsightCardContent::isListingFix(insight) && m_model.offersFix();
            // The reviews a card is about are named by the Reviews tab's filter; no card has one yet.
            inputs.reviews = false;
            // Running generation is looked up by the card key set above, whereas the highlight is
            // compared by insight id.
            inputs.isGenerating = m_model.generating().contains(inputs.confettiKey);
            inputs.isHighlighted = m_model.highlightedID() == insight.id();
            return inputs;
        },
        [this](InsightCardView* card) { attach(card); }, m_claimConfetti);
    // The scroll area takes ownership of the grid, which was created without a parent.
    m_scroll->setWidget(m_grid);
    // The viewport can change size while the view does not, for example when the scroll bar
    // appears, so its resizes are watched separately.
    m_scroll->viewport()->installEventFilter(this);
    m_content->addWidget(m_scroll);
    layout->addWidget(m_content, 1);
    m_scrollMemory = new ScrollPositionFollower(m_scroll, scrollPositions);

    // Tab walks the pills, the sort menu, Clear All, then the cards and their buttons in reading
    // order (focusNextPrevChild: pills and cards are built and dropped over time).
    setTabOrder(m_sort, m_clearAll);

    // idClicked comes from a click, not from setChecked, so rebuildPills can mark the current pill
    // without choosing the filter again. The index is checked against the current filters.
    connect(m_pills, &QButtonGroup::idClicked, this, [this](int index) {
        if (index >= 0 && index < m_pillFilters.size()) m_model.chooseFilter(m_pillFilters[index]);
    });
    // activated is sent for the user's choice only, so setting the index from the model does not
    // come back as a new sort.
    connect(m_sort, &QComboBox::activated, this, [this](int index) {
        if (const auto sort = InsightSort::fromRawValue(m_sort->itemData(index).toString()))
            m_model.setSort(*sort);
    });
    connect(m_clearAll, &QPushButton::clicked, &m_model, &InsightsModel::requestClearAll);
    // The last card left with the focus: it stays in the tab, on its first header control.
    connect(m_grid, &InsightsGrid::focusLeft, this, [this] {
        // shownListChanged updates the header before the grid, so the pills and the state of Clear
        // All are already current when this looks for a place for the focus.
        QList<QWidget*> header;
        for (QAbstractButton* pill : m_pills->buttons()) header.append(pill);
        header << m_sort << m_clearAll;
        for (QWidget* control : std::as_const(header))
            if (control->isVisibleTo(this) && control->isEnabled()) {
                control->setFocus(Qt::OtherFocusReason);
                return;
            }
    });
    // A new list runs the full refresh. Generation and highlight only touch flags on built cards,
    // while changed offers alter which actions a card has and may alter its height, so those
    // rebuild the cards.
    connect(&m_model, &InsightsModel::shownListChanged, this, &InsightsView::shownListChanged);
    connect(&m_model, &InsightsModel::generatingChanged, this, [this] { m_grid->refreshFlags(); });
    connect(&m_model, &InsightsModel::highlightedIDChanged, this, [this] { m_grid->refreshFlags(); });
    connect(&m_model, &InsightsModel::offersChanged, this, [this] { m_grid->rebuildCards(); });
    connect(&m_model, &InsightsModel::revealRequested, this, &InsightsView::reveal);
    connect(&m_model, &InsightsModel::appIDChanged, this, &InsightsView::updateScrollTrigger);
    updateScrollTrigger();
    // Fills the view from the model's present state, without waiting for a first signal and
    // without animation.
    shownListChanged(InsightsModel::Animation::none);
}

InsightsView::~InsightsView() = default;

bool InsightsView::showsEmptyState() const {
    return m_content->currentWidget() == m_empty;
}

void InsightsView::updateScrollTrigger() {
    ScrollPositionKeeper::Trigger trigger;
    // Each app has its own scroll position: an app id of 42 gives the key "insights|42". Without
    // an app the key stays at its default.
    if (m_model.appID()) trigger.key = QStringLiteral("insights|") + *m_model.appID();
    // The serial goes along as cancelRestore, so the trigger reflects the current reveal request
    // as well as the app.
    if (m_model.revealRequest()) trigger.cancelRestore = m_model.revealRequest()->serial;
    m_scrollMemory->setTrigger(trigger);
}

void InsightsView::shownListChanged(InsightsModel::Animation animation) {
    // The order matters: updateControls picks the visible page, measure then gives the grid its
    // present width, and only then does the grid lay out the new list. A view that is not visible
    // takes the change at once.
    const QList<Insight> shown = m_model.shownInsights();
    rebuildPills();
    updateControls(shown);
    measure();
    m_grid->setInsights(shown, animation == InsightsModel::Animation::spring && isVisible());
}

void InsightsView::rebuildPills() {
    const QList<Insight::Filter> filters = m_model.availableFilters();
    // Unchanged filters keep their pills, and with them any focus on a pill; only the checked
    // state and the sort are refreshed.
    if (filters != m_pillFilters) {
        // Read before the pills hide, because hiding the focused one moves the focus away.
        const bool hadFocus = m_pillStrip->isAncestorOf(QWidget::focusWidget());
        // buttons() returns a copy of the list, so removing pills from the group does not disturb
        // the loop.
        for (QAbstractButton* pill : m_pills->buttons()) {
            m_pills->removeButton(pill);
            m_pillRow->removeWidget(pill);
            pill->hide();
            pill->deleteLater();
        }
        m_pillFilters = filters;
        for (qsizetype i = 0; i < filters.size(); ++i) {
            auto* pill = new FilterPill(filters[i].title(), m_pillStrip);
            // The group id is the index into m_pillFilters, which is how the click handler finds
            // the filter.
            m_pills->addButton(pill, int(i));
            m_pillRow->addWidget(pill);
            // Shown now, not on the layout's next turn, so that the focus can go to it at once.
            pill->show();
        }
        if (hadFocus && !m_pills->buttons().isEmpty()) m_pills->buttons().first()->setFocus();
    }
    // A filter without a pill gives -1, for which the group has no button, so nothing gets
    // checked. Otherwise the exclusive group unchecks the previous pill itself.
    const qsizetype selected = m_pillFilters.indexOf(m_model.filter());
    if (QAbstractButton* pill = m_pills->button(int(selected))) pill->setChecked(true);
    int sortIndex = m_sort->findData(m_model.sort().rawValue());
    if (sortIndex >= 0 && m_sort->currentIndex() != sortIndex) m_sort->setCurrentIndex(sortIndex);
}

void InsightsView::updateControls(const QList<Insight>& shown) {
    const Insight::Filter filter = m_model.filter();
    m_clearAll->setEnabled(!shown.isEmpty());
    m_clearAll->setToolTip(InsightsListLayout::clearAllTip(filter));
    m_clearAll->setAccessibleDescription(InsightsListLayout::clearAllTip(filter));
    // The cast holds because the constructor stores an InsightsEmptySymbol here; its class is
    // private to this source file.
    static_cast<InsightsEmptySymbol*>(m_emptySymbol)->setSymbol(InsightsListLayout::emptySymbol(filter));
    m_emptyTitle->setText(InsightsListLayout::emptyTitle(filter));
    m_emptyMessage->setText(InsightsListLayout::emptyMessage(filter));
    // After the new text is set, because the label's size is computed from it.
    fitEmptyMessage();
    m_content->setCurrentWidget(shown.isEmpty() ? m_empty : static_cast<QWidget*>(m_scroll));
}

void InsightsView::attach(InsightCardView* card) {
    const QPointer<InsightCardView> guard(card);
    // Turns a model request into a handler for this card. The insight is read when the signal
    // arrives, not when it is connected, and a card that is already gone is ignored.
    const auto with = [this, guard](void (InsightsModel::*request)(const Insight&)) {
        return [this, guard, request] {
            if (guard) std::invoke(request, m_model, guard->insight());
        };
    };
    connect(card, &InsightCardView::dismissRequested, this, with(&InsightsModel::requestDismiss));
    connect(card, &InsightCardView::chatRequested, this, with(&InsightsModel::requestChat));
    connect(card, &InsightCardView::openRequested, this, with(&InsightsModel::requestOpen));
    connect(card, &InsightCardView::generateRequested, this, with(&InsightsModel::requestGenerate));
    connect(card, &InsightCardView::fixRequested, this, with(&InsightsModel::requestFix));
    connect(card, &InsightCardView::reviewsRequested, this, with(&InsightsModel::requestShowReviews));
    connect(card, &InsightCardView::hideKindRequested, this, with(&InsightsModel::requestHideKind));
    connect(card, &InsightCardView::readMoreRequested, this, [this, guard] {
        if (!guard) return;
        // An insight without a topic to read more about sends no request.
        if (const auto topic = InsightCardContent::readMoreTopic(guard->insight()))
            m_model.requestReadMore(*topic);
    });
}

void InsightsView::reveal(const InsightsModel::RevealRequest& request) {
    // Comes before the early return, so the trigger is updated even when the id is not in the
    // grid.
    updateScrollTrigger();
    const QRectF rect = m_grid->cardRect(request.id);
    if (rect.isEmpty()) return;
    // Puts the card's centre in the middle of the viewport: a centre at 900 with a height of 600
    // gives 600. A centre at 100 gives -200, which the clamp turns into the top of the list.
    const int target = int(rect.center().y() - m_scroll->viewport()->height() / 2.0);
    QScrollBar* bar = m_scroll->verticalScrollBar();
    const int clamped = std::clamp(target, bar->minimum(), bar->maximum());
    if (isVisible()) {
        // No start value is set, so the animation begins at the bar's present position, even in
        // the middle of a scroll.
        auto* animation = new QPropertyAnimation(bar, "value", this);
        animation->setDuration(InsightsGrid::animationMs);
        animation->setEasingCurve(InsightsGrid::listEasing());
        animation->setEndValue(clamped);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else {
        bar->setValue(clamped);
    }
    m_grid->materialize();
    // The bar may still be on its way, so the card is built by id wherever it lies. With the focus
    // on it, materialize does not drop it as too far off.
    if (InsightCardView* card = m_grid->card(request.id, true)) card->setFocus(Qt::OtherFocusReason);
}

void InsightsView::measure() {
    // 40 is twice the grid's side margin of 20 and has to follow it: a viewport of 700 leaves 660
    // for the columns.
    const double width = std::max(0, m_scroll->viewport()->width() - 40);
    m_grid->setMeasurements(width, m_scroll->viewport()->height());
}

void InsightsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitEmptyMessage();
    measure();
}

void InsightsView::fitEmptyMessage() {
    // The empty state's message wraps at 380 pixels, or at the view's width inside the margins, and
    // takes the height of all its lines (a centred label would get its one-line hint).
    const int messageWidth = std::clamp(width() - 40, 0, 380);
    // The rectangle is so tall that only the width limits the text; the height that comes back
    // covers every wrapped line.
    const QRect lines = m_emptyMessage->fontMetrics().boundingRect(
        QRect(0, 0, messageWidth, 1 << 20), Qt::AlignHCenter | Qt::TextWordWrap, m_emptyMessage->text());
    m_emptyMessage->setFixedSize(messageWidth, lines.height() + 2);
}

void InsightsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
    // Another font breaks the lines elsewhere, so the fixed size has to be computed again.
    if (event->type() == QEvent::FontChange) fitEmptyMessage();
}

bool InsightsView::eventFilter(QObject* watched, QEvent* event) {
    // Watches only for resizes of the viewport and passes each event on.
    if (event->type() == QEvent::Resize) {
        if (watched == m_scroll->viewport()) {
            measure();
            m_grid->materialize();
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool InsightsView::focusNextPrevChild(bool next) {
    QWidget* focused = QApplication::focusWidget();
    // Focus that is not inside this view is left to Qt's own handling.
    if (!focused || !isAncestorOf(focused)) return QWidget::focusNextPrevChild(next);
    QList<QWidget*> header;
    for (QAbstractButton* pill : m_pills->buttons()) header.append(pill);
    header.append(m_sort);
    header.append(m_clearAll);
    // Stops that cannot take the focus are left out, such as Clear All while the list is empty.
    header.removeIf([](const QWidget* widget) { return !widget->isVisible() || !widget->isEnabled(); });
    const bool gridShown = m_content->currentWidget() == m_scroll;
    QWidget* target = nullptr;
    if (const qsizetype at = header.indexOf(focused); at >= 0) {
        // Forward goes to the next control, from the last one to the first card, and out of the
        // view when the empty state is shown. Backward from the first control leaves the target
        // null, which also leads out.
        if (next)
            target = at + 1 < header.size() ? header[at + 1] : gridShown ? m_grid->edgeStop(true) : nullptr;
        else if (at > 0)
            target = header[at - 1];
    } else if (m_grid->isAncestorOf(focused)) {
        target = m_grid->focusStop(focused, next);
        // Going back from the first card lands on the last usable header control.
        if (!target && !next && !header.isEmpty()) target = header.constLast();
    } else {
        return QWidget::focusNextPrevChild(next);
    }
    if (!target) target = outsideStop(focused, next);
    // Nothing outside can take the focus either, so it stays where it is and Qt is told that no
    // move was made.
    if (!target) return false;
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Gives null when neither way finds a stop.
QWidget* InsightsView::outsideStop(QWidget* from, bool next) const {
    // The nearest stop of the window outside this view: in the window's reading order where it has
    // one, else in its focus chain.
    if (QWidget* stop = TabStops::nextOutside(*this, next)) return stop;
    // Walks the chain at most once round, back to the starting widget, passing over this view, its
    // descendants and other windows.
    for (QWidget* widget = next ? from->nextInFocusChain() : from->previousInFocusChain();
         widget && widget != from;
         widget = next ? widget->nextInFocusChain() : widget->previousInFocusChain()) {
        if (widget == this || isAncestorOf(widget) || widget->window() != window()) continue;
        // The same conditions a Tab stop has to meet: it accepts Tab, is visible and is enabled.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled())
            return widget;
    }
    return nullptr;
}

}  // namespace orv
