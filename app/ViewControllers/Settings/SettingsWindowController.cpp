/*
 * Turns the rows of `panes()` into pages, each in its own scroll area in a stack, with one
 * checkable toolbar action per page. A row's number is also its index in `m_actions` and in the
 * stack, so the three must keep the same order; `m_current` holds the selected one. Toolbar
 * clicks, shortcuts and `showAccounts` all go through `selectTab`, which tells the pages that they
 * appear or disappear. Showing and hiding the window tells the current page the same.
 */
#include "app/ViewControllers/Settings/SettingsWindowController.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>

#include "app/ViewControllers/Settings/AccountsViewController.h"
#include "app/ViewControllers/Settings/AgentsSettingsViewController.h"
#include "app/ViewControllers/Settings/ConnectionsSettingsViewController.h"
#include "app/ViewControllers/Settings/GeneralSettingsViewController.h"
#include "app/ViewControllers/Settings/InsightsSettingsViewController.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SecondaryWindow.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "app/Views/Settings/SettingsSections.h"

namespace orv {

namespace {

// Maker for pages that report nothing to the window. The unnamed window parameter is there only to
// match the signature of `Pane::make`.
template <class Page>
SettingsTab* makePage(SettingsContext& context, SettingsWindowController&) {
    return new Page(context);
}

// The page's signal is connected straight to the window's signal of the same name, so the owner
// listens to the window alone and needs no access to the page. `makeAccounts` and `makeAgents` do
// the same.
SettingsTab* makeGeneral(SettingsContext& context, SettingsWindowController& window) {
    auto* general = new GeneralSettingsViewController(context);
    QObject::connect(general, &GeneralSettingsViewController::appearancePreferenceChanged, &window,
                     &SettingsWindowController::appearancePreferenceChanged);
    return general;
}

SettingsTab* makeAccounts(SettingsContext& context, SettingsWindowController& window) {
    auto* accounts = new AccountsViewController(context);
    QObject::connect(accounts, &AccountsViewController::accountRemoved, &window,
                     &SettingsWindowController::accountRemoved);
    return accounts;
}

SettingsTab* makeAgents(SettingsContext& context, SettingsWindowController& window) {
    auto* agents = new AgentsSettingsViewController(context);
    QObject::connect(agents, &AgentsSettingsViewController::aiBackendChosen, &window,
                     &SettingsWindowController::aiBackendChosen);
    return agents;
}

}  // namespace

// Built once, on the first call. The order counts: the constructor selects row 0, and
// `updateIcons` takes the symbol for action i from row i.
const QList<SettingsWindowController::Pane>& SettingsWindowController::panes() {
    static const QList<Pane> rows{
        {QStringLiteral("General"), QStringLiteral("gearshape"), &makeGeneral},
        {QStringLiteral("Accounts"), QStringLiteral("person.crop.circle"), &makeAccounts},
        {QStringLiteral("Insights"), QStringLiteral("lightbulb.max"),
         &makePage<InsightsSettingsViewController>},
        {QStringLiteral("Agents"), QStringLiteral("terminal"), &makeAgents},
        {QStringLiteral("Connections"), QStringLiteral("point.3.connected.trianglepath.dotted"),
         &makePage<ConnectionsSettingsViewController>},
    };
    return rows;
}

SettingsWindowController::SettingsWindowController(SettingsContext context, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint),
      m_context(std::move(context)) {
    setWindowTitle(QStringLiteral("Settings"));
    setObjectName(QStringLiteral("SettingsWindow"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_toolbar = new QToolBar(QStringLiteral("Settings tabs"), this);
    m_toolbar->setObjectName(QStringLiteral("SettingsTabs"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_toolbar->setIconSize(QSize(24, 24));
    // A main window's own context menu lists its toolbars so they can be hidden. Disabling this
    // action and the menu below keeps the tab buttons on screen.
    m_toolbar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_group = new QActionGroup(this);
    m_group->setExclusive(true);
    m_stack = new QStackedWidget(this);
    setCentralWidget(m_stack);

    // The actions must exist before `updateIcons`, which walks `m_actions`, and the pages before
    // `selectTab(0)` below.
    for (const Pane& pane : panes()) addTab(pane);
    updateIcons();

    SecondaryWindow::addCloseShortcuts(*this, true);
    // The keys of the desktop's tabbed windows, wherever the focus is in the window. Shift+Tab
    // arrives as Backtab on some keyboards.
    auto* next = new QShortcut(this);
    next->setKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    connect(next, &QShortcut::activated, this, [this] { selectAdjacent(1); });
    auto* previous = new QShortcut(this);
    previous->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                       QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    connect(previous, &QShortcut::activated, this, [this] { selectAdjacent(-1); });

    // `m_current` is still -1 here, so `tab(-1)` gives null and no page is told to disappear.
    // General gets its first `willAppear()` now, before the window is shown.
    selectTab(0);
    // The content area is 600 by 520 once, at construction, whatever a page's size hint asks for: a
    // page that needs more (a larger desktop font) scrolls in it. The user may resize it later.
    // The pages span the window's width; the toolbar stands above them. Room is kept beside the page
    // for the scroll bar a taller page shows, which would otherwise take its width from the page and
    // scroll it sideways by as much.
    const int toolbarHeight = sizeHint().height() - m_stack->sizeHint().height();
    // The first page's scroller stands for all of them, since `addTab` sets each one up alike.
    const auto* scroller = qobject_cast<const QScrollArea*>(m_stack->widget(0));
    const int scrollBarWidth = scroller ? scroller->verticalScrollBar()->sizeHint().width() : 0;
    // With a scroll bar 14 wide and a toolbar 60 high, the 600 by 520 content area makes a window
    // of 614 by 580.
    resize(SettingsSections::pageWidth + scrollBarWidth, SettingsSections::pageHeight + toolbarHeight);
    WindowFrameFit::centre(*this);
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::addTab(const Pane& pane) {
    // The page gets a reference to the window's own `m_context`, not a copy. Pages are child
    // widgets, deleted by the base class after that member is gone, so a page's destructor must
    // not use the context.
    SettingsTab* tab = pane.make(m_context, *this);
    tab->setObjectName(pane.title + QStringLiteral("Tab"));
    tab->setAccessibleName(pane.title);
    // Each page in a scroller of its own: what does not fit the window scrolls, never widens it.
    auto* scroller = new QScrollArea;
    scroller->setObjectName(pane.title + QStringLiteral("Scroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // Keeps the scroller out of the Tab order, so the focus moves straight between the page's
    // controls.
    scroller->setFocusPolicy(Qt::NoFocus);
    // Lets the page stretch to the viewport; otherwise it would keep its own size when the window
    // is resized.
    scroller->setWidgetResizable(true);
    scroller->setWidget(tab);
    m_stack->addWidget(scroller);
    auto* action = new QAction(pane.title, m_group);
    action->setCheckable(true);
    action->setToolTip(pane.title);
    // Read before the append below, so it equals the new action's position: 0 for the first tab, 4
    // for the fifth.
    const int index = int(m_actions.size());
    // `triggered` comes from the user's click and not from `setChecked`, so `selectTab` can check
    // the action without calling itself again.
    connect(action, &QAction::triggered, this, [this, index] { selectTab(index); });
    m_toolbar->addAction(action);
    m_actions.append(action);
}

int SettingsWindowController::tabCount() const {
    return int(m_actions.size());
}

int SettingsWindowController::currentTab() const {
    return m_current;
}

// An index outside the stack gives a null widget, and the cast passes the null on. `selectTab`
// relies on this for the initial -1.
SettingsTab* SettingsWindowController::tab(int index) const {
    auto* scroller = qobject_cast<QScrollArea*>(m_stack->widget(index));
    return scroller ? qobject_cast<SettingsTab*>(scroller->widget()) : nullptr;
}

QString SettingsWindowController::tabTitle(int index) const {
    return index >= 0 && index < m_actions.size() ? m_actions.at(index)->text() : QString();
}

void SettingsWindowController::selectTab(int index) {
    if (index < 0 || index >= tabCount()) return;
    // Checked before the early return, so the button agrees with the selection even when the tab
    // stays the same. The exclusive group unchecks the others.
    m_actions.at(index)->setChecked(true);
    if (index == m_current) return;
    // In a hidden window the old page was already told by `hideEvent`, so it is not told twice.
    if (SettingsTab* old = tab(m_current); old && isVisible()) old->willDisappear();
    m_current = index;
    // Runs before the stack switches, so the page has read the stored settings again by the time
    // it is seen.
    tab(index)->willAppear();
    m_stack->setCurrentIndex(index);
}

// Adding the count keeps the sum from going negative: from tab 0 back, (0 - 1 + 5) % 5 = 4.
// Without it the remainder would be -1, which `selectTab` ignores.
void SettingsWindowController::selectAdjacent(int step) {
    selectTab((m_current + step + tabCount()) % tabCount());
}

// Finds the page by its type, so the rows can be reordered freely. The tab is selected first
// because `willAppear()` may reload the page, and the row is picked after that.
void SettingsWindowController::showAccounts(const std::optional<QUuid>& accountID) {
    for (int index = 0; index < tabCount(); ++index) {
        if (auto* accounts = qobject_cast<AccountsViewController*>(tab(index))) {
            selectTab(index);
            accounts->select(accountID);
            return;
        }
    }
}

// The first show repeats the `willAppear()` the constructor already caused, so a page must bear
// the call twice in a row.
void SettingsWindowController::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (SettingsTab* current = tab(m_current)) current->willAppear();
}

void SettingsWindowController::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    if (SettingsTab* current = tab(m_current)) current->willDisappear();
}

void SettingsWindowController::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The icons are drawn in the label colour of the moment, so a new palette needs new ones.
    if (event->type() == QEvent::PaletteChange) updateIcons();
}

void SettingsWindowController::updateIcons() {
    for (qsizetype index = 0; index < m_actions.size(); ++index)
        m_actions.at(index)->setIcon(
            SymbolIcons::tintedIcon(panes().at(index).symbol, 24, ColorRole::label, this));
}

}  // namespace orv
