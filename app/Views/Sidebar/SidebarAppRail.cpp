/*
 * Builds the rail's widgets from the sections it is handed and turns clicks, keys and drags into
 * signals. update() stores the sections and the selection, and calls reload() to build new tiles
 * when the sections differ from those held. A drag runs through beginDrag(), continueDrag() and
 * endDrag() and rearranges only the widgets: m_sections keeps its order until the host answers
 * with a new update(). So during a drag the order on screen can differ from the one held, and
 * endDrag() settles it. Likewise a tile or shortcut only emits appSelected; the selection held
 * changes in update().
 */
#include "app/Views/Sidebar/SidebarAppRail.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/TabStops.h"
#include "app/Views/Sidebar/SidebarAppRailHeader.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "app/Views/Sidebar/SidebarAppRailSection.h"

namespace orv {

namespace {

// Tiles are buttons with a selected state, headers static text, the rail a list named "Apps".
class RailItemAccessible : public QAccessibleWidget {
public:
    explicit RailItemAccessible(SidebarAppRailItem* item) : QAccessibleWidget(item, QAccessible::Button) {
        addControllingSignal(QStringLiteral("destroyed()"));
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<SidebarAppRailItem*>(widget())->isSelected();
        return state;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    // A press from assistive technology runs the same activate() as a mouse release inside the
    // tile; other action names are ignored.
    void doAction(const QString& name) override {
        if (name == pressAction()) static_cast<SidebarAppRailItem*>(widget())->activate();
    }
};

// Qt asks the installed factories about objects of all kinds, so anything that is not a tile,
// header or rail must get nullptr to fall through to the others.
QAccessibleInterface* railAccessibleFactory(const QString&, QObject* object) {
    if (auto* item = qobject_cast<SidebarAppRailItem*>(object)) return new RailItemAccessible(item);
    if (auto* header = qobject_cast<SidebarAppRailHeader*>(object))
        return new QAccessibleWidget(header, QAccessible::StaticText);
    if (auto* rail = qobject_cast<SidebarAppRail*>(object))
        return new QAccessibleWidget(rail, QAccessible::List);
    return nullptr;
}

// The floating snapshot of a dragged tile or group: a card in the window's background colour with
// rounded corners, the snapshot drawn into it.
class RailDragGhost : public QLabel {
public:
    RailDragGhost(const QPixmap& snapshot, const QColor& background, QWidget* parent)
        : QLabel(parent), m_snapshot(snapshot), m_background(background) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(card, m_background);
        // The clip cuts the snapshot's square corners to the card's rounded ones.
        painter.setClipPath(card);
        painter.drawPixmap(rect(), m_snapshot);
    }

private:
    QPixmap m_snapshot;
    QColor m_background;
};

// The document view: content from the top, its height following the stack.
class RailDocument : public QWidget {
public:
    using QWidget::QWidget;
};

}  // namespace

SidebarAppRail::SidebarAppRail(QWidget* parent)
    : QWidget(parent),
      m_scroll(new QScrollArea(this)),
      m_document(new RailDocument),
      m_stack(new QVBoxLayout(m_document)),
      m_divider(new HairlineDivider(HairlineDivider::Orientation::vertical, this)),
      m_footer(new QWidget(this)),
      m_footerDivider(new HairlineDivider(HairlineDivider::Orientation::horizontal, m_footer)),
      m_addButton(new QToolButton(m_footer)) {
    // The factory is registered once per process, however many rails are made; the static's
    // initialiser runs only for the first.
    static const bool installed = [] {
        QAccessible::installFactory(railAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFixedWidth(width);
    setAccessibleName(QStringLiteral("Apps"));
    // The window's Tab goes through the tiles as they stand, then the add button: tiles made after the
    // window (the first apps of a session) come last in its focus chain, and Qt leaves a chain alone
    // that wraps round to the add button from there, so the chain cannot say their order.
    TabStops::followTree(*this);
    setAttribute(Qt::WA_StyledBackground, false);

    m_stack->setContentsMargins(0, 0, 0, 12);
    m_stack->setSpacing(8);
    m_stack->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    m_document->setAutoFillBackground(false);
    m_scroll->setWidget(m_document);
    // The document takes the viewport's width and at least its height, and grows with the stack
    // beyond that.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // A scroll area takes the keyboard focus by default, which would put an extra Tab stop before
    // the tiles.
    m_scroll->setFocusPolicy(Qt::NoFocus);

    m_footer->setFixedHeight(footerHeight);
    m_addButton->setAutoRaise(true);
    m_addButton->setFixedSize(28, 22);
    m_addButton->setIconSize(QSize(13, 13));
    m_addButton->setToolTip(QStringLiteral("Add Apps or an Account"));
    m_addButton->setAccessibleName(QStringLiteral("Add Apps"));
    // Tab reaches the button, but a click on it leaves the focus where it was.
    m_addButton->setFocusPolicy(Qt::TabFocus);
    // Return opens the menu too, as it presses the tiles.
    m_addButton->installEventFilter(this);
    connect(m_addButton, &QToolButton::clicked, this, &SidebarAppRail::addClicked);
    refreshAddIcon();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(m_footer);
    auto* footerLayout = new QVBoxLayout(m_footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->setSpacing(0);
    footerLayout->addWidget(m_footerDivider);
    footerLayout->addStretch(1);
    footerLayout->addWidget(m_addButton, 0, Qt::AlignHCenter);
    footerLayout->addStretch(1);
    // The divider is in no layout: showEvent() places it over the right edge, so it has to stay
    // above the scroll area and the footer.
    m_divider->raise();

    for (int digit = 1; digit <= 9; ++digit) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), this);
        shortcut->setContext(Qt::WindowShortcut);
        // Disabled until showEvent(), so that a rail not on screen does not claim Ctrl+digit in
        // its window. Ctrl+3 runs commandShortcut(2), the third tile.
        shortcut->setEnabled(false);
        connect(shortcut, &QShortcut::activated, this, [this, digit] { commandShortcut(digit - 1); });
        m_shortcuts.append(shortcut);
    }
}

SidebarAppRail::~SidebarAppRail() = default;

QWidget* SidebarAppRail::dragGhost() const {
    return m_drag ? m_drag->ghost : nullptr;
}

// The icon is tinted when it is made, so a palette change needs a new one; changeEvent() calls
// this again for that.
void SidebarAppRail::refreshAddIcon() {
    m_addButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("plus"), 13, ColorRole::secondaryLabel, this));
}

void SidebarAppRail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = ColorRoles::appearanceOf(this) == Appearance::dark;
    // The tint is black with an alpha of 36 in the dark appearance (255 * 0.14) and 7 in the light
    // one (255 * 0.028), so what lies behind shows through.
    painter.fillRect(rect(), QColor(0, 0, 0, qRound(255 * (dark ? 0.14 : 0.028))));
}

void SidebarAppRail::chainTabStops() {
    // The tiles in the rail's order, then the add button (the tiles are made after it). Only within
    // one window: the rail may be filled before it joins the main window, and again once shown.
    QList<QWidget*> stops(m_items.begin(), m_items.end());
    stops.append(m_addButton);
    // Each pair is linked from front to back, as setTabOrder() places its second widget right
    // after its first.
    for (qsizetype i = 1; i < stops.size(); ++i)
        if (stops[i - 1]->window() == stops[i]->window()) setTabOrder(stops[i - 1], stops[i]);
}

// Steps through a list made afresh from the visible, enabled tiles and the add button. With three
// tiles, Tab on the third (at 2) goes to 3, the add button, and Shift+Tab there goes back to 2.
// Shift+Tab on the first tile, Tab on the add button, or a focus outside the list (at -1) goes to
// QWidget's own handling, which can leave the rail.
bool SidebarAppRail::focusNextPrevChild(bool next) {
    QList<QWidget*> stops;
    for (SidebarAppRailItem* item : m_items)
        if (item->isVisible() && item->isEnabled()) stops.append(item);
    stops.append(m_addButton);
    QWidget* focused = QApplication::focusWidget();
    const qsizetype at = stops.indexOf(focused);
    const qsizetype to = next ? at + 1 : at - 1;
    if (at < 0 || to < 0 || to >= stops.size() || (next && focused == m_addButton))
        return QWidget::focusNextPrevChild(next);
    stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SidebarAppRail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    chainTabStops();
    // Inside the class `width` is the rail's constant 98, not QWidget::width(), so the divider
    // fills the last pixel column, x = 97.
    m_divider->setGeometry(width - 1, 0, 1, height());
    for (QShortcut* shortcut : m_shortcuts) shortcut->setEnabled(true);
}

void SidebarAppRail::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    for (QShortcut* shortcut : m_shortcuts) shortcut->setEnabled(false);
}

bool SidebarAppRail::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_addButton && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addClicked();
            // Returning true ends the event here, so the button does not handle the key as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarAppRail::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) refreshAddIcon();
    QWidget::changeEvent(event);
}

// Counts through the tiles of all sections as one list, without the headers. m_items is filled
// only by reload(), so a digit pressed during a drag still goes by the order from before it.
bool SidebarAppRail::commandShortcut(int index) {
    if (!isVisible() || index < 0 || index > 8 || index >= m_items.size()) return false;
    Q_EMIT appSelected(m_items.at(index)->appID());
    return true;
}

void SidebarAppRail::addClicked() {
    QMenu* menu = addMenuProvider ? addMenuProvider() : nullptr;
    if (!menu) return;
    // The menu deletes itself when it closes, so addMenuProvider has to return a new one for each
    // call and must not delete it too. popup() returns at once, while the menu is still open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height() + 4)));
}

// With equal sections only the selected flags change, so tiles, focus, scroll position and a
// running drag survive; different sections rebuild everything and cancel the drag. The name hides
// QWidget::update(), so a repaint request on a SidebarAppRail has to be written with the QWidget::
// prefix.
void SidebarAppRail::update(const QList<Section>& sections, const std::optional<QString>& selectedAppID) {
    // Compared before the next line overwrites the old selection.
    const bool selectionChanged = selectedAppID != m_selectedAppID;
    m_selectedAppID = selectedAppID;
    if (sections == m_sections) {
        for (SidebarAppRailItem* item : m_items)
            item->setSelected(selectedAppID && *selectedAppID == item->appID());
    } else {
        m_sections = sections;
        reload();
    }
    // Scrolls only for a new selection; otherwise each refresh of the sections would pull the
    // user's scroll position back to the selected tile.
    if (selectionChanged) {
        m_stack->activate();
        for (SidebarAppRailItem* item : m_items)
            if (item->isSelected()) {
                const QRect frame = frameInDocument(item);
                // The point is the tile's centre and the vertical margin half its height, so the
                // whole tile comes into view: for one 60 high, 30 above and 30 below the centre.
                m_scroll->ensureVisible(frame.center().x(), frame.center().y(), 0, frame.height() / 2);
                break;
            }
    }
    if (m_divider) m_divider->raise();
}

// Removes the ghost and makes the dragged view visible again, as clearing the effect also deletes
// it. The widgets stay in the order the drag gave them; the callers deal with that.
void SidebarAppRail::cancelDrag() {
    if (!m_drag) return;
    delete m_drag->ghost;
    if (m_drag->view) m_drag->view->setGraphicsEffect(nullptr);
    m_drag.reset();
}

// Replaces all sections, tiles and separators by new ones built from m_sections, which also undoes
// an order left by a drag.
void SidebarAppRail::reload() {
    cancelDrag();
    // A tile that has the keyboard focus keeps it across the rebuild.
    std::optional<QString> focusedAppID;
    // Read before the old sections are hidden below, since hiding a widget takes its focus away.
    for (const SidebarAppRailItem* item : m_items)
        if (item->hasFocus()) focusedAppID = item->appID();
    while (QLayoutItem* item = m_stack->takeAt(0)) delete item;
    // Deleted later, not now: a tile's own signal or mouse release can lead here through the
    // host's update(), and that tile's handler is still running. The tiles and headers go with the
    // section that holds them.
    for (SidebarAppRailSection* section : m_sectionViews) section->deleteLater();
    for (HairlineDivider* separator : m_separators) separator->deleteLater();
    // The old widgets live until the event loop runs again, so they are hidden to keep them from
    // showing beside the new ones.
    for (SidebarAppRailSection* section : m_sectionViews) section->hide();
    for (HairlineDivider* separator : m_separators) separator->hide();
    m_items.clear();
    m_headers.clear();
    m_sectionViews.clear();
    m_separators.clear();
    // With a single account there is no header, and the tiles get no account name.
    const bool several = m_sections.size() >= 2;
    for (const Section& section : m_sections) {
        auto* group = new SidebarAppRailSection(section.accountID, m_document);
        if (several) {
            auto* header = new SidebarAppRailHeader(section.accountName, group);
            header->rail = this;
            group->stack()->addWidget(header, 0, Qt::AlignHCenter);
            m_headers.append(header);
        }
        for (const Entry& entry : section.entries) {
            auto* item = new SidebarAppRailItem(
                entry, several ? std::optional(section.accountName) : std::nullopt, group);
            item->rail = this;
            item->setSelected(m_selectedAppID && *m_selectedAppID == entry.appID);
            const QPointer<SidebarAppRail> rail(this);
            const QString appID = entry.appID;
            connect(item, &SidebarAppRailItem::pressed, this, [this, appID] { Q_EMIT appSelected(appID); });
            // The rail's menuProvider is looked up when the menu is asked for, so it may be set or
            // replaced after the tiles are made.
            item->menuProvider = [rail, appID]() -> QMenu* {
                return rail && rail->menuProvider ? rail->menuProvider(appID) : nullptr;
            };
            group->stack()->addWidget(item, 0, Qt::AlignHCenter);
            m_items.append(item);
        }
        // Made for every section but the first: three sections have two separators, and
        // arrangeSections() puts number i - 1 above section i.
        if (!m_sectionViews.isEmpty()) {
            auto* separator = new HairlineDivider(HairlineDivider::Orientation::horizontal, m_document);
            separator->setFixedWidth(36);
            m_separators.append(separator);
        }
        m_sectionViews.append(group);
    }
    arrangeSections();
    chainTabStops();
    // Comes last, when the new tiles are in place; if the focused app is gone, no tile takes the
    // focus.
    for (SidebarAppRailItem* item : m_items)
        if (focusedAppID && item->appID() == *focusedAppID) item->setFocus(Qt::OtherFocusReason);
}

// Lays the sections out in the order of m_sectionViews, for reload() and for each step of an
// account drag. The separators look alike, so they keep their own order while the sections change
// places. Deleting a layout item leaves its widget alone.
void SidebarAppRail::arrangeSections() {
    while (QLayoutItem* item = m_stack->takeAt(0)) delete item;
    for (qsizetype i = 0; i < m_sectionViews.size(); ++i) {
        if (i > 0) {
            m_stack->addWidget(m_separators.at(i - 1), 0, Qt::AlignHCenter);
            m_separators.at(i - 1)->show();
        }
        m_stack->addWidget(m_sectionViews.at(i), 0, Qt::AlignHCenter);
        m_sectionViews.at(i)->show();
    }
    m_stack->activate();
}

QRect SidebarAppRail::frameInDocument(QWidget* view) const {
    return QRect(view->mapTo(m_document, QPoint(0, 0)), view->size());
}

// Reads the section's layout and not m_items, because a drag reorders only the layout. A header
// fails the cast and is left out.
QList<SidebarAppRailItem*> SidebarAppRail::itemViews(SidebarAppRailSection* section) const {
    QList<SidebarAppRailItem*> items;
    for (int i = 0; i < section->stack()->count(); ++i)
        if (auto* item = qobject_cast<SidebarAppRailItem*>(section->stack()->itemAt(i)->widget()))
            items.append(item);
    return items;
}

// The views a drag may change places with, in their order on screen and including the view itself:
// all sections for a section, the tiles of the same account for a tile, none for another widget.
// An app therefore cannot be dragged into another account.
QList<QWidget*> SidebarAppRail::dragSiblings(QWidget* view) const {
    QList<QWidget*> siblings;
    if (auto* section = qobject_cast<SidebarAppRailSection*>(view)) {
        for (SidebarAppRailSection* each : m_sectionViews) siblings.append(each);
        Q_UNUSED(section);
    } else if (auto* section = qobject_cast<SidebarAppRailSection*>(view->parentWidget())) {
        for (SidebarAppRailItem* item : itemViews(section)) siblings.append(item);
    }
    return siblings;
}

// Refuses a second drag, and a view with nothing to change places with. A header stands for its
// whole section, so the ghost shows the header with its tiles.
bool SidebarAppRail::beginDrag(SidebarAppRailDraggable* draggable, const QPoint& mouseDown) {
    if (m_drag || !draggable) return false;
    QWidget* view = draggable;
    if (qobject_cast<SidebarAppRailHeader*>(draggable)) {
        view = qobject_cast<SidebarAppRailSection*>(draggable->parentWidget());
        if (!view) return false;
    }
    if (dragSiblings(view).size() < 2) return false;
    const QRect frame = frameInDocument(view);
    // The snapshot is taken here, before the opacity effect below makes the view invisible.
    auto* ghost =
        new RailDragGhost(view->grab(), ColorRoles::color(ColorRole::windowBackground, view), m_document);
    ghost->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* shadow = new QGraphicsDropShadowEffect(ghost);
    shadow->setColor(QColor(0, 0, 0, 64));
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    ghost->setGraphicsEffect(shadow);
    ghost->setGeometry(frame);
    ghost->show();
    ghost->raise();
    // The dragged view keeps its place, unseen.
    auto* hidden = new QGraphicsOpacityEffect(view);
    // Zero opacity instead of hide(), as a layout gives a hidden widget's place to the others.
    hidden->setOpacity(0);
    view->setGraphicsEffect(hidden);
    const QPoint inDocument = m_document->mapFrom(window(), mouseDown);
    // The distance from the view's top to the point of the press, not to the pointer's present
    // place. Pressed at 130 on a view whose top is 100, the offset is 30, and a pointer at 180
    // asks for a ghost top of 150.
    m_drag = Drag{view, ghost, inDocument.y() - frame.top()};
    return true;
}

void SidebarAppRail::continueDrag(const QPoint& location) {
    if (!m_drag || !m_drag->view) return;
    const QPoint inViewport = m_scroll->viewport()->mapFrom(window(), location);
    // A pointer above or below the viewport scrolls by as much as it is outside: 12 pixels above
    // scrolls up by 12, and the scroll bar stops at its ends. This comes first because the
    // positions below are taken in the scrolled document.
    if (inViewport.y() < 0)
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + inViewport.y());
    else if (inViewport.y() > m_scroll->viewport()->height())
        m_scroll->verticalScrollBar()->setValue(m_scroll->verticalScrollBar()->value() + inViewport.y() -
                                                m_scroll->viewport()->height());
    const QList<QWidget*> siblings = dragSiblings(m_drag->view);
    const qsizetype current = siblings.indexOf(m_drag->view.data());
    if (current < 0) return;
    const int top = frameInDocument(siblings.first()).top();
    const QRect last = frameInDocument(siblings.last());
    const int ghostHeight = m_drag->ghost->height();
    const int bottomLimit = last.top() + last.height() - ghostHeight;
    const int y = m_document->mapFrom(window(), location).y() - m_drag->grabOffset;
    // Keeps the ghost within its siblings' span. With the first at 40, the last at 200 and all 60
    // high, bottomLimit is 200: a wanted 230 becomes 200, and 10 becomes 40. Should bottomLimit
    // lie above top, top wins.
    const int ghostTop = std::min(std::max(top, bottomLimit), std::max(y, top));
    m_drag->ghost->move(m_drag->ghost->x(), ghostTop);
    QList<double> midpoints;
    // The frames are those of this moment, so a sibling still sliding counts where it is now.
    for (QWidget* sibling : siblings) {
        const QRect frame = frameInDocument(sibling);
        midpoints.append(frame.top() + frame.height() / 2.0);
    }
    const int target = dropIndex(int(current), midpoints, ghostTop, ghostTop + ghostHeight);
    if (target != current) moveDraggedView(m_drag->view, target);
}

// With midpoints 30, 98 and 166, current 0 and a ghost from 45 to 105, the bottom edge has passed
// 98 but not 166, so the result is 1.
int SidebarAppRail::dropIndex(int current, const QList<double>& midpoints, double ghostTop,
                              double ghostBottom) {
    const int n = int(midpoints.size());
    int t = current;
    while (t > 0 && midpoints.at(t - 1) > ghostTop) --t;
    while (t < n - 1 && ghostBottom > midpoints.at(t + 1)) ++t;
    return t;
}

// Moves the view to `target` among its siblings and animates the change. Positions are noted
// first, then the layouts are settled at once, so that each sibling's old and new place are both
// known.
void SidebarAppRail::moveDraggedView(QWidget* view, int target) {
    QHash<QWidget*, QPoint> before;
    const QList<QWidget*> siblings = dragSiblings(view);
    for (QWidget* sibling : siblings) before.insert(sibling, sibling->pos());
    if (auto* section = qobject_cast<SidebarAppRailSection*>(view)) {
        m_sectionViews.removeOne(section);
        // `target` counts in the list without the moved section, which is why the removal comes
        // first.
        m_sectionViews.insert(target, section);
        arrangeSections();
    } else if (auto* group = qobject_cast<SidebarAppRailSection*>(view->parentWidget())) {
        QVBoxLayout* stack = group->stack();
        // A header takes the first place in the layout, so tile index 0 is layout index 1 when
        // there is one and 0 otherwise.
        int offset = 0;
        for (int i = 0; i < stack->count(); ++i)
            if (stack->itemAt(i)->widget() && qobject_cast<SidebarAppRailHeader*>(stack->itemAt(i)->widget()))
                offset = 1;
        stack->removeWidget(view);
        stack->insertWidget(offset + target, view, 0, Qt::AlignHCenter);
        stack->activate();
    }
    // Without activate() the layout would wait for the event loop, and the pos() read below could
    // still be the old place.
    m_stack->activate();
    // The siblings slide from where they were to their new places.
    auto* group = new QParallelAnimationGroup(this);
    for (QWidget* sibling : siblings) {
        const QPoint end = sibling->pos();
        const QPoint start = before.value(sibling, end);
        if (start == end) continue;
        auto* slide = new QPropertyAnimation(sibling, "pos", group);
        slide->setDuration(relayoutMs);
        slide->setStartValue(start);
        slide->setEndValue(end);
        slide->setEasingCurve(QEasingCurve::InOutQuad);
        group->addAnimation(slide);
    }
    // The group owns its slides, so they go with it when it stops.
    group->start(QAbstractAnimation::DeleteWhenStopped);
    if (m_drag && m_drag->ghost) m_drag->ghost->raise();
}

// Compares account and app ids only, place by place; names, icons and dots play no part.
bool SidebarAppRail::visibleOrderMatchesModel() const {
    if (m_sectionViews.size() != m_sections.size()) return false;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        if (m_sectionViews.at(i)->accountID() != m_sections.at(i).accountID) return false;
        const QList<SidebarAppRailItem*> items = itemViews(m_sectionViews.at(i));
        const QList<Entry>& entries = m_sections.at(i).entries;
        if (items.size() != entries.size()) return false;
        for (qsizetype j = 0; j < items.size(); ++j)
            if (items.at(j)->appID() != entries.at(j).appID) return false;
    }
    return true;
}

// Ends the drag and reports the new order, if there is one. A view dropped back at its starting
// place emits nothing.
void SidebarAppRail::endDrag() {
    if (!m_drag) return;
    // Copied first, since cancelDrag() empties m_drag.
    const QPointer<QWidget> view = m_drag->view;
    cancelDrag();
    if (!view || visibleOrderMatchesModel()) return;
    if (auto* section = qobject_cast<SidebarAppRailSection*>(view.data())) {
        Q_UNUSED(section);
        QList<QUuid> order;
        for (SidebarAppRailSection* each : m_sectionViews) order.append(each->accountID());
        Q_EMIT accountsReordered(order);
    } else if (auto* group = qobject_cast<SidebarAppRailSection*>(view->parentWidget())) {
        QStringList order;
        for (SidebarAppRailItem* item : itemViews(group)) order.append(item->appID());
        Q_EMIT appsReordered(order);
    }
    // A host that calls update() with the new order from within the signal has made both orders
    // equal by now. If it did nothing, or will answer later, the tiles go back to the order held.
    if (!visibleOrderMatchesModel()) reload();
}

}  // namespace orv
