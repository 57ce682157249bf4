/*
 * Builds the dashboard for one tracked app and keeps its widgets in step with one
 * DashboardViewState, held in m_state. reload() has the model compute a whole new state from
 * modelInputs(), apply() puts it into the widgets, and then it replaces m_state. Smaller news
 * takes shorter paths that redo just the notices, the progress row, the cards or the action bar.
 * Row gestures change the selection in m_state and end in selectionDidChange(), while card and
 * column edits are written to the store. buildViews() has to run before observe() and setApp(),
 * which both rely on the widgets it makes.
 */
#include "app/ViewControllers/DashboardViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/NotificationName.h"
#include "Services/Storage/SyncStateStore.h"
#include "app/Models/EventsInTablesPreference.h"
#include "app/Models/HighlightCardList.h"
#include "app/Models/ScrollMemory.h"
#include "app/Models/TimelineColumnSpec.h"
#include "app/Models/ToastCenter.h"
#include "app/Models/UIState.h"
#include "app/Services/AccountSetupContext.h"
#include "app/Services/AgentClient.h"
#include "app/Services/HistoryDepthCache.h"
#include "app/ViewControllers/EventsEditorViewController.h"
#include "app/ViewControllers/ReportActivationView.h"
#include "app/ViewControllers/SalesImportOfferSheetController.h"
#include "app/ViewControllers/TimelineTableController.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/HairlineDivider.h"
#include "app/Views/HighlightCardPalette.h"
#include "app/Views/HighlightCardsView.h"
#include "app/Views/NoticeStackView.h"
#include "app/Views/SalesImportOfferView.h"
#include "app/Views/ScrollAreaMemory.h"
#include "app/Views/SelectionActionPanel.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/TimelineTableView.h"
#include "app/Views/ToneLabel.h"
#include "app/Views/Typography.h"
#include "platform/AppEnvironment.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

constexpr int dashboardInset = 20;
// Between the table and the action bar, and between the bar and the dashboard's edge.
constexpr int actionPanelGap = 12;

// A run of the comparison selection as the table takes it.
std::optional<TimelineTableController::Span> timelineSpan(
    const std::optional<ComparisonSelection::Span>& run) {
    // Both ends are row indexes and belong to the run, so {3, 5} stands for three rows. A missing
    // run stays missing and doesn't become an empty span.
    return run ? std::optional<TimelineTableController::Span>({run->lo, run->hi}) : std::nullopt;
}

// A row that holds one widget 20 pixels inside the content's left and right edges.
QWidget* insetRow(QWidget* child, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(dashboardInset, 0, dashboardInset, 0);
    layout->setSpacing(0);
    layout->addWidget(child);
    return row;
}

// Holds the card strip 20 pixels inside the content's edges and passes its height for a width on,
// again whenever the strip asks for a new layout (its rows change with its cards and width).
class DashboardInsetBox : public QWidget {
public:
    // Takes the child over as its Qt parent. There is no layout in this box: resizeEvent places
    // the child and event() passes its layout requests on, so both are needed for the strip to
    // follow a change.
    DashboardInsetBox(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
        child->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    // The child is asked for the width it will really get: at 800 that is 760, and the 8 pixel gap
    // is added to its answer. isHidden() looks at the child's own hidden flag, so a strip whose
    // parents aren't on screen yet still reports its height, while one hidden on purpose takes no
    // room, not even the gap.
    int heightForWidth(int width) const override {
        return m_child->isHidden()
                   ? 0
                   : m_child->heightForWidth(std::max(0, width - 2 * dashboardInset)) + bottomGap;
    }
    QSize sizeHint() const override {
        // The height depends on the width, so the hint uses the current width when there is one.
        // At zero width it falls back to the child's preferred width plus both insets.
        const int w = width() > 0 ? width() : m_child->sizeHint().width() + 2 * dashboardInset;
        return QSize(w, heightForWidth(w));
    }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The exact reverse of heightForWidth(): the same 40 pixels come off the width and the
        // same gap off the height. Change one and the other has to follow, or the cards are cut
        // off or leave a hole. The max() calls keep the size from going negative in a very small
        // window.
        m_child->setGeometry(dashboardInset, 0, std::max(0, width() - 2 * dashboardInset),
                             std::max(0, height() - bottomGap));
    }
    bool event(QEvent* event) override {
        // A child whose size hint changes posts a LayoutRequest to its parent. With no layout here
        // to answer it, the box has to invalidate its own geometry, or the column around it would
        // keep the old height when cards are added or wrap onto another line.
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QWidget::event(event);
    }

private:
    static constexpr int bottomGap = 8;
    QWidget* m_child;
};

// Draws at twice the logical size: the pixmap has 24 by 24 real pixels, but with the ratio set the
// painter works in 12 by 12 units. The circle of 10 leaves one unit free on each side so its
// smoothed edge isn't clipped.
QPixmap paletteDot(qint64 colorIndex, Appearance appearance) {
    const qreal ratio = 2;
    QPixmap pixmap(QSize(12, 12) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(highlightCardColor(colorIndex, appearance));
    painter.drawEllipse(QRectF(1, 1, 10, 10));
    return pixmap;
}

// Runs a menu item's work after the menu closed, guarded by the dashboard's life.
template <class F>
void addMenuItem(QMenu* menu, const QString& title, QObject* context, F&& work, bool checked = false,
                 bool enabled = true) {
    // Only the marked item is made checkable, so the others show no check box. The connection is
    // bound to `context` and ends with it, so an item picked after the context is gone does
    // nothing.
    QAction* action = menu->addAction(title);
    action->setCheckable(checked);
    action->setChecked(checked);
    action->setEnabled(enabled);
    QObject::connect(action, &QAction::triggered, context, std::forward<F>(work));
}

}  // namespace

// The order matters: the defaults get their fallback first because buildViews() dereferences them,
// the model and an empty state exist before a callback can ask for them, and setApp() comes last
// because it touches nearly every widget.
DashboardViewController::DashboardViewController(Services services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    if (!m_services.defaults) m_services.defaults = &AppEnvironment::defaults();
    setObjectName(QStringLiteral("dashboard"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Click focus lets a press on the blank area give the dashboard the keyboard, which
    // keyPressEvent() needs to hear Escape.
    setFocusPolicy(Qt::ClickFocus);

    // A cache handed in by the caller is used as it is. Without one, but with a store, the
    // dashboard makes its own as a child object; with neither, the model gets no history lookup at
    // all.
    HistoryDepthCache* depth = m_services.historyDepth;
    if (!depth && m_services.store)
        depth = m_ownHistoryDepth = new HistoryDepthCache(m_services.store->paths(), this);
    DashboardModel::Environment environment;
    environment.store = m_services.store;
    environment.defaults = m_services.defaults;
    if (depth) {
        // The model keeps this function, and a cache from outside may end before it does. The
        // QPointer then turns null and the lookup answers "nothing known" instead of reaching into
        // a deleted object.
        QPointer<HistoryDepthCache> cache(depth);
        environment.historyDepth =
            [cache](const QString& appID, const std::optional<QDateTime>& stamp,
                    std::function<void()> loaded) -> std::optional<QList<ReportHistoryDepth>> {
            if (!cache) return std::nullopt;
            return cache->depth(appID, stamp, std::move(loaded));
        };
    }
    m_model = std::make_unique<DashboardModel>(std::move(environment));
    m_state = std::make_unique<DashboardViewState>();

    // Loads the mode stored for each app once. From then on m_modeByApp is the working copy, and
    // modeChosen() writes to both it and the UI state.
    if (const auto modes = UIState::load(*m_services.defaults).timelineModeByApp)
        for (const auto& [appID, mode] : *modes) m_modeByApp.insert(appID, mode);

    QPointer<DashboardViewController> self(this);
    // The default way to ask for a refresh, kept in a replaceable function that refresh() calls.
    // `done` gets no error on success and an error in two cases: the call itself failed, or the
    // call went through but its result carries a message, which is wrapped as a failure.
    requestRefresh = [self](const QString& appID, QObject* context, RefreshDone done) {
        AgentClient* agent = self ? self->m_services.agent : nullptr;
        if (!agent) {
            // Even the immediate "no agent" answer is queued, so `done` never runs inside the
            // caller's own call, and it is dropped if `context` has been destroyed by then.
            QMetaObject::invokeMethod(
                context, [done] { done(AgentClientError::agentUnavailable()); }, Qt::QueuedConnection);
            return;
        }
        agent->refresh(appID, context, [done](const AgentCallResult<std::optional<QString>>& result) {
            if (!result.ok())
                done(result.error());
            else if (result.value())
                done(AgentClientError::failed(*result.value()));
            else
                done(std::nullopt);
        });
    };

    buildViews();
    observe();
    m_timeline->setShowsEvents(EventsInTablesPreference::showEventsInTables(*m_services.defaults));
    // Compares m_app with itself, so setApp() takes it as the same app: no scroll position is
    // remembered and no selection is reset, only the placeholder and the content are shown or
    // hidden to match.
    setApp(m_app);
}

// Qt deletes child objects in the order they were added, and m_outer, which by now holds the
// table, was added before the timeline controller. Left to Qt, the table would be gone by the time
// its controller is destroyed.
DashboardViewController::~DashboardViewController() {
    // Before the widget tree goes: the controller looks at its table when it ends.
    delete m_timeline;
    m_timeline = nullptr;
}

// ---- the view tree ----

void DashboardViewController::buildViews() {
    // The root layout holds the placeholder and m_outer, and setApp() shows exactly one of them.
    // Inside m_outer the notices sit above the content, which takes the remaining height.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_placeholder =
        new ToneLabel(QString::fromUtf8(DashboardModel::placeholderText), ColorRole::secondaryLabel, this);
    m_placeholder->setObjectName(QStringLiteral("dashboard.placeholder"));
    m_placeholder->setFont(uiFont(15));
    m_placeholder->setAlignment(Qt::AlignCenter);
    root->addWidget(m_placeholder);

    m_outer = new QWidget(this);
    m_outer->setObjectName(QStringLiteral("dashboard.outer"));
    root->addWidget(m_outer, 1);
    auto* outer = new QVBoxLayout(m_outer);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_noticeStack = new NoticeStackView(m_outer);
    outer->addWidget(m_noticeStack);
    m_content = new QWidget(m_outer);
    m_content->setObjectName(QStringLiteral("dashboard.content"));
    outer->addWidget(m_content, 1);

    m_contentLayout = new QVBoxLayout(m_content);
    // The bottom margin is only a starting value: applyProgress() replaces it with the inset of
    // the current progress state, and contentBottomInset() reads it back.
    m_contentLayout->setContentsMargins(0, 22, 0, 12);
    m_contentLayout->setSpacing(8);

    // The mode control, a spacer and the add-card button.
    m_segRow = new QWidget(m_content);
    m_segRow->setObjectName(QStringLiteral("dashboard.segRow"));
    auto* segRow = new QHBoxLayout(m_segRow);
    // With the column's spacing of 8, 14 below the row and 16 below the cards.
    segRow->setContentsMargins(dashboardInset, 0, dashboardInset, 6);
    segRow->setSpacing(12);
    auto* segmented = m_modeControl = new QWidget(m_segRow);
    segmented->setObjectName(QStringLiteral("dashboard.modeControl"));
    segmented->setAccessibleName(QStringLiteral("Timeline mode"));
    auto* segments = new QHBoxLayout(segmented);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modeGroup = new QButtonGroup(this);
    m_modeGroup->setExclusive(true);
    const QStringList labels = DashboardModel::segmentLabels();
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QToolButton(segmented);
        button->setText(labels[i]);
        button->setAccessibleName(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // styleModeControl() finds the first and last buttons by these names, segment0 and
        // segment4, to round the strip's outer corners. The strip therefore has to have five
        // labels; with another number its right end would lose the rounding.
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        // The button's index is also its group id, which modeOfSegment() and segmentOfMode()
        // translate to and from a mode. Reordering the labels means changing that mapping too.
        m_modeGroup->addButton(button, i);
        segments->addWidget(button);
    }
    styleModeControl();
    // idClicked comes from clicks and not from setChecked(). So setApp() and selectMode() can move
    // the check mark without running modeChosen() by accident.
    connect(m_modeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { modeChosen(DashboardModel::modeOfSegment(id)); });
    segRow->addWidget(segmented);
    segRow->addStretch(1);
    m_addCardButton = new QToolButton(m_segRow);
    m_addCardButton->setObjectName(QStringLiteral("dashboard.addCard"));
    m_addCardButton->setIcon(SymbolIcons::tintedIcon(QStringLiteral("plus"), 15,
                                                     ColorRoles::color(ColorRole::secondaryLabel, this)));
    m_addCardButton->setAutoRaise(true);
    m_addCardButton->setToolTip(QStringLiteral("Add Card"));
    m_addCardButton->setAccessibleName(QStringLiteral("Add Card"));
    connect(m_addCardButton, &QToolButton::clicked, this, [this] {
        QPointer<DashboardViewController> self(this);
        QMenu* menu = metricMenu(std::nullopt, [self](const QString& id) {
            if (self) self->saveHighlightCards(HighlightCardList::appending(id, self->storedCards()));
        });
        menu->popup(m_addCardButton->mapToGlobal(QPoint(0, m_addCardButton->height() + 4)));
        // popup() returns at once, so the menu has to delete itself. A menu hides before the
        // picked action's triggered signal goes out, and deleting it right then would lose the
        // pick; the queued deleteLater() leaves time for it.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
    });
    segRow->addWidget(m_addCardButton);
    m_contentLayout->addWidget(m_segRow);

    // The cards.
    m_cardsView = new HighlightCardsView(m_content);
    m_cardsView->setObjectName(QStringLiteral("dashboard.cards"));
    m_cardsRow = new DashboardInsetBox(m_cardsView, m_content);
    m_contentLayout->addWidget(m_cardsRow);
    // The callbacks below are kept by other objects and hold the dashboard through this QPointer.
    // It becomes null when the dashboard goes, and a late callback then does nothing.
    QPointer<DashboardViewController> self(this);
    m_cardsView->onOpen = [self](const QUuid& id) {
        if (self) self->openHighlightCard(id);
    };
    m_cardsView->onReorder = [self](const QList<QUuid>& ids) {
        if (self) self->saveHighlightCards(HighlightCardList::reordered(self->storedCards(), ids));
    };
    m_cardsView->menuForCard = [self](const QUuid& id) -> QMenu* {
        return self ? self->cardMenu(id) : nullptr;
    };

    m_sectionUnavailable = new ToneLabel(QString(), ColorRole::secondaryLabel, m_content);
    m_sectionUnavailable->setFont(uiFont(15));
    m_sectionUnavailable->setWordWrap(true);
    m_sectionUnavailable->setVisible(false);
    m_contentLayout->addWidget(m_sectionUnavailable);

    // The table under its divider, reaching the content's edges.
    m_timeline = new TimelineTableController(*m_services.defaults, this);
    m_timelineContainer = new QWidget(m_content);
    m_timelineContainer->setObjectName(QStringLiteral("dashboard.timeline"));
    auto* container = new QVBoxLayout(m_timelineContainer);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);
    container->addWidget(new HairlineDivider(HairlineDivider::Orientation::horizontal, m_timelineContainer));
    // Adding the table to this layout gives it the container as its parent, so from here on the
    // widget tree owns it and not the controller.
    container->addWidget(m_timeline->tableView(), 1);
    m_contentLayout->addWidget(m_timelineContainer, 1);
    m_scrollTarget = std::make_unique<ScrollAreaTarget>(m_timeline->tableView());
    // The scroll position store is dereferenced without a check, so Services must provide one, and
    // it must outlive the dashboard.
    m_scroll = std::make_unique<ScrollRestorer>(*m_services.scrollPositions, *m_scrollTarget);
    // The action bar isn't part of the table, so each scroll step has to move it along with its
    // row, or hide it once that row has left the screen.
    connect(m_timeline->tableView()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { updateActionPanel(); });

    m_timeline->onToggleRow = [self](int row, bool shift, bool command) {
        if (self) self->toggleRow(row, shift, command);
    };
    m_timeline->onDragRows = [self](int first, int current) {
        if (self) self->dragRows(first, current);
    };
    m_timeline->onBlankClick = [self] {
        if (self) self->clearSelection();
    };
    m_timeline->onGraphColumn = [self](const GraphableColumn& column) {
        if (self) self->openGraph(column);
    };
    m_timeline->onPinHighlight = [self](const QString& id) {
        if (self) self->saveHighlightCards(HighlightCardList::appending(id, self->storedCards()));
    };
    // Looks at the cards in m_state, the ones last loaded for the current section. A column with a
    // card in another section still counts as free here.
    m_timeline->isHighlightPinned = [self](const QString& id) {
        if (!self) return false;
        for (const HighlightCard& card : self->m_state->cards)
            if (card.columnID == id) return true;
        return false;
    };
    m_timeline->onColumnsChanged = [self](const QStringList& ids) {
        if (self) self->columnsChanged(ids);
    };
    m_timeline->onCreateEvent = [self](const QString& day) {
        if (self) self->editEvents(day);
    };

    // The empty state.
    m_emptyStateSpacer = new QWidget(m_content);
    m_emptyStateSpacer->setObjectName(QStringLiteral("dashboard.emptyState"));
    auto* spacer = new QVBoxLayout(m_emptyStateSpacer);
    spacer->setContentsMargins(dashboardInset, 0, dashboardInset, 0);
    spacer->addStretch(1);
    m_emptyStateStack = new QVBoxLayout;
    m_emptyStateStack->setSpacing(32);
    m_emptyStateStack->setAlignment(Qt::AlignHCenter);
    m_emptyStateLabel = new ToneLabel(QString(), ColorRole::secondaryLabel, m_emptyStateSpacer);
    m_emptyStateLabel->setObjectName(QStringLiteral("dashboard.emptyStateText"));
    m_emptyStateLabel->setFont(uiFont(15));
    m_emptyStateLabel->setAlignment(Qt::AlignCenter);
    m_emptyStateLabel->setWordWrap(true);
    m_emptyStateLabel->setVisible(false);
    m_emptyStateStack->addWidget(m_emptyStateLabel, 0, Qt::AlignHCenter);
    spacer->addLayout(m_emptyStateStack);
    spacer->addStretch(1);
    m_emptyStateSpacer->setVisible(false);
    m_contentLayout->addWidget(m_emptyStateSpacer, 1);

    // The progress row.
    m_progressStatus = new ToneLabel(QString(), ColorRole::secondaryLabel, m_content);
    m_progressStatus->setObjectName(QStringLiteral("dashboard.progressStatus"));
    m_progressStatus->setFont(uiFont(10.5));
    m_progressStatusRow = insetRow(m_progressStatus, m_content);
    m_progressStatusRow->setVisible(false);
    m_contentLayout->addWidget(m_progressStatusRow);
    m_progressBar = new QProgressBar(m_content);
    m_progressBar->setObjectName(QStringLiteral("dashboard.progressBar"));
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(6);
    m_progressBar->setAccessibleName(QString::fromLatin1(DashboardProgress::refreshingName));
    m_progressBarRow = insetRow(m_progressBar, m_content);
    m_progressBarRow->setVisible(false);
    m_contentLayout->addWidget(m_progressBarRow);

    // The action bar floats over the dashboard, beside the selection.
    m_actionPanel = new SelectionActionPanel(this);
    m_actionPanel->setObjectName(QStringLiteral("dashboard.actionPanel"));
    m_actionPanel->hide();
    m_actionPanel->onCompareWith = [self] {
        if (self) self->beginCompareMode();
    };
    m_actionPanel->onCancelCompare = [self] {
        if (self) self->cancelCompare();
    };
    m_actionPanel->onCompare = [self] {
        if (self) self->compare();
    };
    m_actionPanel->onGraph = [self](QWidget* anchor) {
        if (!self) return;
        QMenu* menu = self->graphMenu();
        // With no column to graph, the menu is deleted at once. It would never be shown, so
        // aboutToHide would never come to clean it up.
        if (menu->isEmpty()) {
            delete menu;
            return;
        }
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater, Qt::QueuedConnection);
        menu->popup(anchor->mapToGlobal(QPoint(0, anchor->height() + 4)));
    };
    m_actionPanel->onDismiss = [self] {
        if (!self) return;
        // The flag keeps the bar closed through later scrolls, resizes and reloads, which all call
        // updateActionPanel(). The next selection change resets it, so the bar returns with a new
        // selection and not before.
        self->m_actionPanelDismissed = true;
        self->m_actionPanel->hide();
        self->setActionMargin(0);
    };

    m_noticeStack->onDismiss = [self](const Notice& notice) {
        if (self) self->noticeDismissed(notice);
    };
    m_noticeStack->onAction = [self](const Notice& notice) {
        if (self) self->noticeAction(notice);
    };
}

void DashboardViewController::observe() {
    NotificationCenter* center = m_services.notifications;
    if (!center) return;
    // Gives the notification's app id, or nothing when it is missing or not a string. What nothing
    // means is up to each observer: for changed metrics it may concern this app, so they reload,
    // while the sync observers ignore it.
    const auto appIDOf = [](const NotificationCenter::Notification& n) -> std::optional<QString> {
        const auto it = n.userInfo.constFind(QStringLiteral("appID"));
        if (it == n.userInfo.constEnd() || it->typeId() != QMetaType::QString) return std::nullopt;
        return it->toString();
    };
    center->addObserver(NotificationName::dataStoreMetricsDidChange, this,
                        [this, appIDOf](const NotificationCenter::Notification& n) {
                            if (!m_app) return;
                            const std::optional<QString> appID = appIDOf(n);
                            if (appID && *appID != m_app->id) return;
                            reload();
                        });
    for (QLatin1String name :
         {NotificationName::dataStoreAppsDidChange, NotificationName::dataStoreEventsDidChange,
          NotificationName::dataStoreAccountsDidChange}) {
        center->addObserver(name, this, [this](const NotificationCenter::Notification&) {
            if (!m_app) return;
            // m_app is a copy of the stored record, so it has to be fetched again before the
            // reload, or the model would compute from the old name, columns and cards.
            m_app = m_services.store->app(m_app->id);
            reload();
        });
    }
    center->addObserver(
        EventsInTablesPreference::didChange, this, [this](const NotificationCenter::Notification&) {
            m_timeline->setShowsEvents(EventsInTablesPreference::showEventsInTables(*m_services.defaults));
            reload();
        });
    center->addObserver(NotificationName::syncStateDidChange, this,
                        [this, appIDOf](const NotificationCenter::Notification& n) {
                            const std::optional<QString> appID = appIDOf(n);
                            if (m_app && appID && *appID == m_app->id) refreshDataStatus();
                        });
    center->addObserver(AgentClient::availabilityDidChange, this,
                        [this](const NotificationCenter::Notification&) { refreshDataStatus(); });
    center->addObserver(NotificationName::syncProgressDidChange, this,
                        [this, appIDOf](const NotificationCenter::Notification& n) {
                            const std::optional<QString> appID = appIDOf(n);
                            if (!m_app || !appID || *appID != m_app->id) return;
                            // Moves only the bar, as progress arrives often and a reload for each
                            // step would be wasteful. The bar runs from 0 to 1000, so a fraction
                            // of 0.425 becomes 425.
                            m_progressBar->setValue(
                                int(std::lround(DashboardModel::syncFraction(agentState().progress) * 1000)));
                        });
    center->addObserver(
        NotificationName::ratingsFetchStateDidChange, this, [this](const NotificationCenter::Notification&) {
            updateProgressOnly(m_app && !m_services.store->dailyMetrics(m_app->id, true).empty());
        });
    center->addObserver(NotificationName::ratingsFetchProgressDidChange, this,
                        [this](const NotificationCenter::Notification&) {
                            const DashboardAgentState agent = agentState();
                            // One bar serves two jobs, and the app's sync goes first: ratings
                            // progress is ignored while it runs, or the bar would jump between two
                            // unrelated fractions.
                            if (agent.syncing || !agent.ratingsFetch) return;
                            m_progressBar->setValue(int(std::lround(agent.ratingsFetch->fraction * 1000)));
                        });
    // updateActionPanel() hides the bar while another application is in front, so it has to run
    // again on each switch, in both directions.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { updateActionPanel(); });
}

// ---- state ----

const DashboardViewState& DashboardViewController::viewState() const {
    return *m_state;
}

const ComparisonSelection& DashboardViewController::selection() const {
    return m_state->selection;
}

QList<QAbstractButton*> DashboardViewController::modeButtons() const {
    return m_modeGroup->buttons();
}

QWidget* DashboardViewController::salesOfferView() const {
    return m_salesOffer;
}

int DashboardViewController::contentBottomInset() const {
    return m_contentLayout->contentsMargins().bottom();
}

// Takes a snapshot of the agent at the moment of the call. Without an agent everything keeps its
// default value; without an app the sync fields do, but the ratings fetch is still filled in
// because it isn't tied to the app shown.
DashboardAgentState DashboardViewController::agentState() const {
    DashboardAgentState state;
    AgentClient* agent = m_services.agent;
    if (!agent) return state;
    if (agent->availability().kind() == AgentClient::Availability::Kind::unavailable)
        state.unavailableReason = agent->availability().text();
    if (m_app) {
        state.syncing = agent->syncingAppIDs().contains(m_app->id);
        const auto it = agent->syncProgress().constFind(m_app->id);
        if (it != agent->syncProgress().constEnd()) state.progress = *it;
    }
    state.ratingsFetch = agent->ratingsFetch();
    return state;
}

DashboardModel::Inputs DashboardViewController::modelInputs() const {
    DashboardModel::Inputs inputs;
    inputs.app = m_app;
    inputs.section = m_section;
    inputs.mode = m_mode;
    inputs.selection = m_state->selection;
    inputs.sessionDismissed = m_sessionDismissed;
    inputs.agent = agentState();
    inputs.showEventsInTables = EventsInTablesPreference::showEventsInTables(*m_services.defaults);
    QPointer<DashboardViewController> self(const_cast<DashboardViewController*>(this));
    const std::optional<QString> appID = m_app ? std::optional<QString>(m_app->id) : std::nullopt;
    // Runs when history that was still loading has arrived, perhaps much later. The app id is
    // captured at the time of asking: if the user has moved from app A to app B meanwhile, the
    // answer for A no longer matches and is dropped.
    inputs.historyLoaded = [self, appID] {
        if (self && self->m_app && appID && self->m_app->id == *appID) self->refreshDataStatus();
    };
    return inputs;
}

std::optional<QString> DashboardViewController::currentScrollKey() const {
    // The key is made from the mode and the app but not the section, so all sections of an app
    // share one scroll position per mode. Callers that switch app or mode must remember the old
    // position before they change either member.
    return DashboardModel::scrollKey(m_mode, m_app ? std::optional<QString>(m_app->id) : std::nullopt);
}

void DashboardViewController::restoreScroll() {
    // The new rows must be in the scroll range first. A scroll bar clamps its value to its range,
    // so restoring row 300's position against a range left from a short table would end up too
    // high.
    m_timeline->tableView()->updateScrollRange();
    m_scroll->pendingKey = currentScrollKey();
    m_scroll->restoreIfPending();
}

// ---- the detail pane's calls ----

void DashboardViewController::setApp(const std::optional<TrackedApp>& app) {
    // Two empty values count as the same, and so do two records with equal ids. In that case the
    // call only takes over the new record and reloads, leaving mode, selection and scroll position
    // alone.
    const bool same = (!app && !m_app) || (app && m_app && app->id == m_app->id);
    if (!same) {
        // Has to come before m_mode and m_app change, since the key is built from both. The
        // selections of all sections are dropped afterwards because their row indexes belong to
        // the old app's rows.
        m_scroll->remember(currentScrollKey());
        m_state->selection = ComparisonSelection();
        m_selectionBySection.clear();
        m_mode = app ? m_modeByApp.value(app->id, TimelineMode::weekly) : TimelineMode(TimelineMode::weekly);
        if (QAbstractButton* button = m_modeGroup->button(DashboardModel::segmentOfMode(m_mode)))
            button->setChecked(true);
    }
    m_app = app;
    m_outer->setVisible(m_app.has_value());
    m_placeholder->setVisible(!m_app.has_value());
    if (!m_app) {
        // Resets the state without going through the model. The cards and the action bar are
        // cleared by hand, as reload() returns at once when there is no app.
        m_state = std::make_unique<DashboardViewState>();
        m_cardsView->setCards({});
        m_actionPanel->hide();
        setActionMargin(0);
    }
    if (onContextDidChange) onContextDidChange();
    if (!m_app) return;
    reload();
    if (!same) restoreScroll();
}

void DashboardViewController::showSection(TimelineSection section) {
    if (section == m_section) return;
    // Each section keeps its own selection while the app and mode stay the same. Select rows 2 to
    // 4, look at another section and come back, and 2 to 4 are selected again. take() removes the
    // stored entry and gives an empty selection for a section that has none.
    m_selectionBySection.insert(m_section, m_state->selection);
    m_section = section;
    m_state->selection = m_selectionBySection.take(section);
    m_timeline->tableView()->clearSelection();
    reload();
    if (onContextDidChange) onContextDidChange();
}

void DashboardViewController::selectMode(TimelineMode mode) {
    // Moving the check mark doesn't signal a click, so modeChosen() is called explicitly and runs
    // exactly once.
    if (QAbstractButton* button = m_modeGroup->button(DashboardModel::segmentOfMode(mode)))
        button->setChecked(true);
    modeChosen(mode);
}

void DashboardViewController::modeChosen(TimelineMode mode) {
    // Stores the position under the old mode's key, so it must come before m_mode is set. The
    // selections are cleared for every section: row 5 of a weekly table is a different period from
    // row 5 of a monthly one.
    m_scroll->remember(currentScrollKey());
    m_mode = mode;
    if (m_app) {
        m_modeByApp.insert(m_app->id, mode);
        UIState::setTimelineMode(mode, m_app->id, *m_services.defaults);
    }
    m_state->selection = ComparisonSelection();
    m_selectionBySection.clear();
    reload();
    restoreScroll();
    if (onContextDidChange) onContextDidChange();
}

QString DashboardViewController::chatViewDescription() const {
    DashboardModel::DescriptionInputs in;
    in.hasApp = m_app.has_value();
    in.hasData = m_state->hasData;
    in.hasColumns = !m_state->sectionColumns.isEmpty();
    in.section = m_section;
    in.mode = m_mode;
    in.selection = m_state->selection;
    in.rows = m_state->rows;
    return DashboardModel::chatViewDescription(in);
}

// ---- reload ----

void DashboardViewController::reload() {
    // apply() works on the new state while m_state still holds the old one. updateActionPanel()
    // has to wait until after the move, because it reads the selection and the table's new rows
    // from what is in place by then.
    if (!m_app) return;
    DashboardViewState state = m_model->reload(modelInputs());
    apply(state);
    *m_state = std::move(state);
    updateActionPanel();
}

void DashboardViewController::apply(const DashboardViewState& state) {
    m_noticeStack->setNotices(state.notices);
    m_emptyStateLabel->setText(state.emptyStateText);
    updateSalesOffer(state.salesOfferAccountID);
    m_emptyStateLabel->setVisible(!state.emptyStateLabelHidden);
    m_sectionUnavailable->setVisible(state.sectionUnavailableShown);
    m_segRow->setVisible(state.segRowShown);
    m_timelineContainer->setVisible(state.timelineShown);
    m_emptyStateSpacer->setVisible(!state.emptyStateSpacerHidden);
    applyProgress(state.progress);
    m_cardsRow->setVisible(!state.cardsHidden);
    // With no data the cards are emptied and the table is left as it was, since the remaining
    // calls would only feed it an empty state.
    if (!state.hasData) {
        m_cardsView->setCards({});
        return;
    }
    m_timeline->setSelectionSpans(timelineSpan(state.selection.setA), timelineSpan(state.selection.setB));
    m_timeline->setMode(m_mode);
    m_timeline->setCurrency(state.currency);
    m_timeline->setAvailableColumns(state.sectionColumns);
    m_timeline->setSection(m_section);
    m_timeline->setRows(state.rows);
    // setVisibleColumns() reports nothing back, so showing the stored columns doesn't call
    // columnsChanged() and write them to the store again on every reload.
    m_timeline->setVisibleColumns(state.visibleColumns);
    m_cardsView->setCards(state.presentations);
    // The new cards may need another number of lines, so the box's height for its width has to be
    // asked for again.
    m_cardsRow->updateGeometry();
}

void DashboardViewController::applyProgress(const DashboardProgress& progress) {
    m_progressStatusRow->setVisible(progress.statusShown);
    m_progressBarRow->setVisible(progress.barShown);
    QMargins margins = m_contentLayout->contentsMargins();
    margins.setBottom(progress.bottomInset);
    m_contentLayout->setContentsMargins(margins);
    m_progressBar->setAccessibleName(progress.barAccessibleName);
    m_progressBar->setValue(int(std::lround(progress.value * 1000)));
    // The text is left alone when the row is hidden and there is nothing new to say; a shown row
    // always takes the new text, even an empty one.
    if (progress.statusShown || !progress.statusText.isEmpty())
        m_progressStatus->setText(progress.statusText);
}

void DashboardViewController::updateProgressOnly(bool hasData) {
    if (!m_app) return;
    const DashboardProgress progress =
        DashboardModel::progress(true, hasData, !m_state->timelineShown, agentState());
    m_state->progress = progress;
    applyProgress(progress);
}

void DashboardViewController::refreshDataStatus() {
    if (!m_app) return;
    // The short path for news about the sync, the agent or the history: notices and progress are
    // made anew, while rows, cards and selection stay as they are.
    const QList<Notice> notices = m_model->notices(modelInputs());
    m_state->notices = notices;
    m_noticeStack->setNotices(notices);
    updateProgressOnly(DataStore::hasAnyReportData(m_services.store->dailyMetrics(m_app->id, true)));
}

void DashboardViewController::updateSalesOffer(const std::optional<QUuid>& accountID) {
    if (!m_services.setup) return;
    // An offer for the same account is kept, so repeated reloads don't throw away a view the user
    // may be working in. For another account, or none, the old one is removed first.
    if (accountID && m_salesOffer && m_salesOfferAccount == accountID) return;
    if (m_salesOffer) {
        // Hidden at once so the layout gives up its room, but deleted later, because this can run
        // while the offer view is still handling an event of its own.
        m_salesOffer->hide();
        m_salesOffer->deleteLater();
        m_salesOffer = nullptr;
        m_salesOfferAccount.reset();
    }
    if (!accountID) return;
    auto* offer = new SalesImportOfferView(*m_services.setup, *accountID, true, m_emptyStateSpacer);
    m_emptyStateStack->addWidget(offer, 0, Qt::AlignHCenter);
    m_salesOffer = offer;
    m_salesOfferAccount = accountID;
}

// ---- notices ----

void DashboardViewController::noticeDismissed(const Notice& notice) {
    // This dismissal lives only in memory: it holds for every app until the dashboard is
    // destroyed. The other kinds are stored with the app and stay dismissed after that.
    if (notice.kind == Notice::Kind::agentUnavailable) {
        m_sessionDismissed.insert(notice.kind);
        reload();
        return;
    }
    if (!m_app) return;
    m_services.store->dismissNotices({notice.kind}, m_app->id);
    reload();
}

void DashboardViewController::noticeAction(const Notice& notice) {
    if (!m_app || !notice.action || !m_services.setup) return;
    switch (*notice.action) {
        case Notice::Action::showSalesImport:
            SalesImportOfferSheetController::present(*m_services.setup, m_app->accountID, this);
            break;
        case Notice::Action::activateReports: {
            const std::optional<Account> account = m_services.store->account(m_app->accountID);
            if (!account) return;
            // The current app always comes first, needed or not, followed by the account's other
            // apps whose reports or history are known to need switching on. An unset flag counts
            // as no: with B flagged and C unknown, A's notice offers A and B.
            QStringList ids{m_app->id};
            for (const TrackedApp& other : m_services.store->apps(account->id)) {
                if (other.id == m_app->id) continue;
                const AppSyncState sync = m_services.store->syncState().state(other.id, &other);
                if (sync.reportsNeedSwitchingOn.value_or(false) ||
                    sync.historyNeedsSwitchingOn.value_or(false))
                    ids.append(other.id);
            }
            ReportActivationView::presentSheet(*m_services.setup, *account, ids, this);
            break;
        }
    }
}

void DashboardViewController::columnsChanged(const QStringList& ids) {
    if (!m_app) return;
    TrackedApp changed = *m_app;
    // The table reports only this section's columns, while the record keeps one list for the app.
    // combinedColumns() therefore gets the whole record along with the new ids, and its result
    // replaces the stored list.
    changed.timelineColumns =
        TimelineColumnSpec::combinedColumns(changed, m_section, ids, m_state->hasActiveUsers);
    m_app = changed;
    m_services.store->updateApp(changed);
}

// ---- refresh ----

void DashboardViewController::refresh() {
    if (m_app) refresh(*m_app);
}

void DashboardViewController::refresh(const TrackedApp& app) {
    // An app that is already syncing needs no request. Once the sync set lists the app this check
    // catches further presses; until then m_refreshInFlight does.
    if (m_services.agent && m_services.agent->syncingAppIDs().contains(app.id)) return;
    // One request per app until the agent answered: a second press sends nothing.
    if (m_refreshInFlight.contains(app.id)) return;
    if (!requestRefresh) return;
    // Marked before the call, because requestRefresh may be replaced by a function that answers
    // right away. Marking afterwards would then leave the id in the set for good and block every
    // later refresh of this app.
    m_refreshInFlight.insert(app.id);
    QPointer<DashboardViewController> self(this);
    // The app is captured by value, since another one may be on screen when the answer comes. The
    // error toast then still names the app that failed, and Try Again refreshes that one. The id
    // leaves the set before anything else so that the retry can get through.
    requestRefresh(app.id, this, [self, app](const std::optional<AgentClientError>& error) {
        if (!self) return;
        self->m_refreshInFlight.remove(app.id);
        if (!error || !self->m_services.toasts) return;
        Toast toast;
        toast.id = QStringLiteral("refresh-") + app.id;
        toast.title = QStringLiteral("Couldn’t refresh ") + app.name;
        toast.message = error->description();
        toast.action = Toast::Action{QStringLiteral("Try Again"), [self, app] {
                                         if (self) self->refresh(app);
                                     }};
        self->m_services.toasts->show(toast);
    });
}

// ---- events ----

void DashboardViewController::editEvents(const std::optional<QString>& initialDate) {
    if (!m_app || !m_services.store) return;
    // Prefers the store's current record and falls back to the copy held here if the store no
    // longer has the app.
    const TrackedApp app = m_services.store->app(m_app->id).value_or(*m_app);
    EventsEditorViewController::present(*m_services.store, app, initialDate, m_services.icons,
                                        m_services.analytics, this);
}

// ---- selection ----

void DashboardViewController::toggleRow(int rowIndex, bool shift, bool command) {
    // Command is tested first, so with both keys held the row is removed and not extended to.
    if (command)
        m_state->selection.remove(rowIndex);
    else if (shift)
        m_state->selection.extend(rowIndex);
    else
        m_state->selection.begin(rowIndex);
    selectionDidChange(true);
}

void DashboardViewController::dragRows(int firstRowIndex, int currentRowIndex) {
    // Each step of a drag starts over from the first row. Dragging from row 4 to 7 and back to 5
    // ends with begin(4) and extend(5), so nothing of the longer run is carried over. Only the
    // tint is refreshed, as reloading the rows on every mouse move would cost far more.
    m_state->selection.begin(firstRowIndex);
    m_state->selection.extend(currentRowIndex);
    selectionDidChange(false);
}

void DashboardViewController::clearSelection() {
    // Does nothing without a run, so a click on the blank area doesn't cause a needless reload.
    // Otherwise both selections go: the runs kept here and the table widget's own.
    if (!m_state->selection.setA && !m_state->selection.setB) return;
    m_state->selection = ComparisonSelection();
    m_timeline->tableView()->clearSelection();
    selectionDidChange(true);
}

void DashboardViewController::beginCompareMode() {
    // Comparing needs a first run. The flag alone makes updateActionPanel() show the bar in its
    // waiting form until a second run exists.
    if (m_state->selection.setA) m_state->selection.comparing = true;
    selectionDidChange(true);
}

void DashboardViewController::cancelCompare() {
    // Only the second run and its anchor go. The first stays selected, so the bar returns to
    // offering a comparison and doesn't disappear.
    m_state->selection.setB.reset();
    m_state->selection.anchorB.reset();
    m_state->selection.comparing = false;
    selectionDidChange(true);
}

void DashboardViewController::selectionDidChange(bool reloadTable) {
    // The common end of every selection gesture. The table must have the new spans before it is
    // redrawn, or it would tint the old rows. Switching the app, mode or section doesn't come
    // through here, because those reload everything.
    m_timeline->setSelectionSpans(timelineSpan(m_state->selection.setA),
                                  timelineSpan(m_state->selection.setB));
    if (reloadTable)
        m_timeline->reloadKeepingSelection();
    else
        m_timeline->refreshSelectionTint();
    m_actionPanelDismissed = false;
    updateActionPanel();
    refreshHighlightCards();
    if (onContextDidChange) onContextDidChange();
}

void DashboardViewController::refreshHighlightCards() {
    // Updates the cards in m_state for the new selection without touching the rows. reloadCards()
    // may change cardsHidden, which is why the row's visibility is set again after it.
    if (!m_app || m_state->cardsHidden || !m_state->hasData) return;
    m_model->reloadCards(*m_state, modelInputs());
    m_cardsRow->setVisible(!m_state->cardsHidden);
    m_cardsView->setCards(m_state->presentations);
}

void DashboardViewController::setActionMargin(int width) {
    // The cast relies on buildViews() giving this container a QVBoxLayout. An unchanged width
    // returns early, which spares a layout pass on each scroll step.
    auto* layout = static_cast<QVBoxLayout*>(m_timelineContainer->layout());
    const QMargins margins = layout->contentsMargins();
    if (margins.right() == width) return;
    layout->setContentsMargins(margins.left(), margins.top(), width, margins.bottom());
    // The table takes its new width now, so the bar is placed against the rows where they are.
    layout->activate();
}

void DashboardViewController::updateActionPanel() {
    const bool hasRun = m_state->selection.setA || m_state->selection.setB;
    QWidget* table = m_timeline->tableView();
    // On the offscreen platform the application counts as active whatever state it reports, so the
    // bar can show there too.
    const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive ||
                        QGuiApplication::platformName() == QLatin1String("offscreen");
    // isVisibleTo() tells whether the table itself is hidden inside the dashboard, and isVisible()
    // whether the dashboard is on screen. In all these cases the table also gets back the width
    // kept for the bar.
    if (!hasRun || m_actionPanelDismissed || !table->isVisibleTo(this) || !isVisible()) {
        m_actionPanel->hide();
        setActionMargin(0);
        return;
    }
    // Finds the lowest and highest row of both runs together: 3 to 5 and 8 to 9 give lo 3 and hi
    // 9. As the table shows the newest row first, hi is the topmost selected row on screen, and
    // the bar is placed beside it.
    int lo = INT_MAX;
    int hi = -1;
    for (const auto& run : {m_state->selection.setA, m_state->selection.setB}) {
        if (!run) continue;
        lo = std::min(lo, run->lo);
        hi = std::max(hi, run->hi);
    }
    SelectionActionPanel::Mode mode = SelectionActionPanel::Mode::chooseCompare;
    if (m_state->selection.setA && m_state->selection.setB)
        mode = SelectionActionPanel::Mode::ready;
    else if (m_state->selection.comparing)
        mode = SelectionActionPanel::Mode::awaitingSecond;
    // The flag tells whether more than one row is covered, from the lowest to the highest: row 6
    // alone gives 1 and false, while 3 to 5 with 8 to 9 gives 7 and true. The size hint must be
    // read after this, as the bar's contents depend on the mode.
    m_actionPanel->configure(mode, hi - lo + 1 > 1);
    const QSize size = m_actionPanel->sizeHint();
    // The bar has a margin of its own right of the table, so it never covers the rows it acts on: the
    // table gives up that width while the bar shows.
    setActionMargin(size.width() + 2 * actionPanelGap);
    // While another application is active the bar goes, its margin stays: the table keeps its width.
    const std::optional<QRect> anchor = m_timeline->rectOfRow(hi, this);
    // No rectangle means the anchor row is scrolled out of view. The margin was set before this
    // test and stays, so the table doesn't change width as the row comes and goes.
    if (!anchor || !active) {
        m_actionPanel->hide();
        return;
    }
    // Centred on the anchor row, kept within the table's height.
    const QRect tableRect(table->mapTo(this, QPoint(0, 0)), table->size());
    // right() is the last pixel inside a QRect, hence the + 1. If the table ends at pixel 799 and
    // the bar is 200 wide, the margin is 224 and the bar starts at 812, leaving 12 pixels on
    // either side.
    const int x = tableRect.right() + 1 + actionPanelGap;
    // With a table from 100 to 499 and a bar 40 high, a row centred at 110 would put the bar at
    // 90; it is held at 100, and 460 is the lowest start. The max() keeps the upper limit from
    // falling below the lower one when the table is shorter than the bar, which std::clamp doesn't
    // allow.
    const int y = std::clamp(anchor->center().y() - size.height() / 2, tableRect.top(),
                             std::max(tableRect.top(), tableRect.bottom() + 1 - size.height()));
    m_actionPanel->setGeometry(QRect(QPoint(x, y), size));
    m_actionPanel->show();
    m_actionPanel->raise();
}

// ---- graph and compare ----

QMenu* DashboardViewController::graphMenu() {
    // The caller has to show the menu or delete it. It is empty when no visible column can be
    // graphed, and the Graph button's handler tests for that.
    auto* menu = new QMenu(this);
    for (const auto& [title, column] : m_timeline->visibleGraphableColumns()) {
        const GraphableColumn graphed = column;
        addMenuItem(menu, title, this, [this, graphed] { openGraph(graphed); });
    }
    return menu;
}

void DashboardViewController::openGraph(const GraphableColumn& column) {
    if (!m_app) return;
    // The range comes from the selection or the rows, and fromSelection passes on which. Without a
    // range nothing opens.
    const std::optional<DashboardModel::GraphRange> range =
        DashboardModel::graphRange(m_mode, m_state->selection, m_state->rows);
    if (!range || !onOpenGraph) return;
    onOpenGraph(*m_app, column, range->start, range->end, range->granularity, range->fromSelection);
}

void DashboardViewController::compare() {
    if (!m_app) return;
    // Tries the next number without using it up: with the counter at 4 the snapshot is made as 5,
    // and the counter moves only if there was something to compare. The snapshot is made before
    // the selection is cleared below, since it is built from it.
    const std::optional<ComparisonSnapshot> snapshot =
        DashboardModel::comparison(m_comparisonSeq + 1, m_mode, *m_app, m_state->selection, m_state->rows);
    if (!snapshot) return;
    ++m_comparisonSeq;
    if (onOpenComparison) onOpenComparison(*m_app, *snapshot);
    m_state->selection = ComparisonSelection();
    m_timeline->tableView()->clearSelection();
    selectionDidChange(true);
}

// ---- cards ----

QList<HighlightCard> DashboardViewController::storedCards() const {
    if (!m_app) return {};
    return HighlightCardList::storedCards(*m_app, m_section,
                                          UIState::headerHighlights(m_section, *m_services.defaults));
}

void DashboardViewController::saveHighlightCards(const QList<HighlightCard>& cards) {
    // Replaces only the current section's entry in the app's map and leaves the other sections'
    // cards alone. An unchanged list writes nothing. m_app isn't updated here: the new cards show
    // once the store announces the change and observe() fetches the record again.
    if (!m_app || cards == storedCards()) return;
    TrackedApp copy = *m_app;
    QMap<QString, QList<HighlightCard>> map =
        copy.highlightCards.value_or(QMap<QString, QList<HighlightCard>>());
    map.insert(m_section.rawValue(), cards);
    copy.highlightCards = map;
    m_services.store->updateApp(copy);
}

void DashboardViewController::openHighlightCard(const QUuid& cardID) {
    if (!m_app) return;
    // Looks in the cards on screen and not in the store, because the graph needs the reading
    // computed for that card. A card without a reading, or with a column the catalogue doesn't
    // know, opens nothing.
    const auto card = std::find_if(m_state->cards.begin(), m_state->cards.end(),
                                   [&](const HighlightCard& c) { return c.id == cardID; });
    if (card == m_state->cards.end()) return;
    const TimelineColumnSpec* spec = TimelineColumnSpec::spec(card->columnID);
    const auto reading = m_state->readings.constFind(cardID);
    if (!spec || reading == m_state->readings.constEnd()) return;
    if (onOpenGraph)
        onOpenGraph(*m_app, spec->column, reading->start, reading->end, reading->granularity, false);
}

QMenu* DashboardViewController::metricMenu(const std::optional<QString>& selectedColumn,
                                           std::function<void(const QString&)> onPick) {
    auto* menu = new QMenu(this);
    // Adds one section's metrics to a menu, skipping ids without a spec. This helper captures by
    // reference and may only run inside this function; the items it makes outlive the call, so
    // they hold copies of onPick and the id.
    const auto fill = [&](QMenu* target, TimelineSection section) {
        for (const QString& id : TimelineColumnSpec::columns(section, m_state->hasActiveUsers)) {
            const TimelineColumnSpec* spec = TimelineColumnSpec::spec(id);
            if (!spec) continue;
            addMenuItem(
                target, spec->column.cardTitle(), this, [onPick, id] { onPick(id); },
                selectedColumn && *selectedColumn == id);
        }
    };
    // The current section's metrics go straight into the menu. Every other section with columns
    // gets a submenu, so an empty one is never offered.
    fill(menu, m_section);
    menu->addSeparator();
    for (TimelineSection section : TimelineSection::allCases()) {
        if (section == m_section || TimelineColumnSpec::columns(section, m_state->hasActiveUsers).isEmpty())
            continue;
        QMenu* sub = menu->addMenu(TimelineSection(section).title());
        fill(sub, section);
    }
    return menu;
}

void DashboardViewController::setCardField(const QUuid& cardID,
                                           const std::function<void(HighlightCard&)>& change) {
    // Reads the stored cards at the time of the pick, as they may have changed while the menu was
    // open. A card removed meanwhile isn't found and nothing is saved; picking the value it
    // already has ends in saveHighlightCards() without a write.
    const QList<HighlightCard> cards = storedCards();
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const HighlightCard& c) { return c.id == cardID; });
    if (it == cards.end()) return;
    HighlightCard card = *it;
    change(card);
    saveHighlightCards(HighlightCardList::replacing(card, cards));
}

QMenu* DashboardViewController::cardMenu(const QUuid& cardID) {
    const auto found = std::find_if(m_state->cards.begin(), m_state->cards.end(),
                                    [&](const HighlightCard& c) { return c.id == cardID; });
    if (found == m_state->cards.end()) return nullptr;
    // A copy, because a reload can replace m_state's cards while the menu is being used. It only
    // decides which items are marked; the items themselves find the card again by its id.
    const HighlightCard card = *found;
    QPointer<DashboardViewController> self(this);
    auto* menu = new QMenu(this);

    QMenu* metric = metricMenu(card.columnID, [self, cardID](const QString& id) {
        if (self) self->setCardField(cardID, [id](HighlightCard& c) { c.columnID = id; });
    });
    metric->setTitle(QStringLiteral("Metric"));
    menu->addMenu(metric);

    QMenu* span = menu->addMenu(QStringLiteral("Time Span"));
    for (HighlightCard::Span value :
         {HighlightCard::Span::last7, HighlightCard::Span::last28, HighlightCard::Span::last30,
          HighlightCard::Span::last90, HighlightCard::Span::thisMonth, HighlightCard::Span::lastMonth,
          HighlightCard::Span::thisYear, HighlightCard::Span::allTime})
        addMenuItem(
            span, HighlightCardPresentation::spanName(value), this,
            [self, cardID, value] {
                if (self) self->setCardField(cardID, [value](HighlightCard& c) { c.span = value; });
            },
            card.span == value);

    QMenu* comparison = menu->addMenu(QStringLiteral("Compare With"));
    // All time leaves no earlier period to compare with, so the submenu is switched off for that
    // span. The stored comparison isn't changed and applies again when another span is picked.
    comparison->menuAction()->setEnabled(card.span != HighlightCard::Span::allTime);
    const QList<std::pair<HighlightCard::Comparison, QString>> comparisons{
        {HighlightCard::Comparison::previousPeriod, QStringLiteral("Previous Period")},
        {HighlightCard::Comparison::previousYear, QStringLiteral("Same Period Last Year")},
        {HighlightCard::Comparison::none, QStringLiteral("Nothing")}};
    for (const auto& [value, title] : comparisons)
        addMenuItem(
            comparison, title, this,
            [self, cardID, value] {
                if (self) self->setCardField(cardID, [value](HighlightCard& c) { c.comparison = value; });
            },
            card.comparison == value);

    QMenu* chart = menu->addMenu(QStringLiteral("Chart"));
    const QList<std::pair<HighlightCard::ChartStyle, QString>> charts{
        {HighlightCard::ChartStyle::bars, QStringLiteral("Bars")},
        {HighlightCard::ChartStyle::line, QStringLiteral("Line")},
        {HighlightCard::ChartStyle::none, QStringLiteral("None")}};
    for (const auto& [value, title] : charts)
        addMenuItem(
            chart, title, this,
            [self, cardID, value] {
                if (self) self->setCardField(cardID, [value](HighlightCard& c) { c.chart = value; });
            },
            card.chart == value);

    QMenu* color = menu->addMenu(QStringLiteral("Color"));
    const int marked = HighlightCardList::paletteIndex(card.colorIndex);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    for (int i = 0; i < HighlightCardList::paletteSize; ++i) {
        // Made directly and not through addMenuItem(), since these items need an icon and all of
        // them are checkable here. The stored index goes through paletteIndex() before it is
        // matched against the positions.
        QAction* action =
            color->addAction(QIcon(paletteDot(i, appearance)), HighlightCardList::paletteNames()[i]);
        action->setCheckable(true);
        action->setChecked(i == marked);
        connect(action, &QAction::triggered, this, [self, cardID, i] {
            if (self) self->setCardField(cardID, [i](HighlightCard& c) { c.colorIndex = i; });
        });
    }

    menu->addSeparator();
    addMenuItem(menu, QStringLiteral("Duplicate"), this, [self, cardID] {
        if (self) self->saveHighlightCards(HighlightCardList::duplicating(cardID, self->storedCards()));
    });
    addMenuItem(menu, QStringLiteral("Remove Card"), this, [self, cardID] {
        if (self) self->saveHighlightCards(HighlightCardList::removing(cardID, self->storedCards()));
    });
    menu->addSeparator();
    // Offered only when more than one app is stored, as there is nothing to copy to otherwise. The
    // `false` before it is the check mark, passed just to reach the enabled argument.
    addMenuItem(
        menu, QStringLiteral("Use These Cards for All Apps…"), this,
        [self] {
            if (self) self->confirmUseCardsForAllApps();
        },
        false, m_services.store->storedApps().size() > 1);
    return menu;
}

void DashboardViewController::confirmUseCardsForAllApps() {
    if (!window()) return;
    // Cards and section are fixed when the question is asked. Should the dashboard change section
    // or app before the answer, what gets written is still what the alert was about.
    const QList<HighlightCard> cards = storedCards();
    const TimelineSection section = m_section;
    qsw::Alert alert;
    alert.message = QStringLiteral("Use these cards for all apps?");
    alert.informativeText = QStringLiteral("Every app’s ") + TimelineSection(section).title() +
                            QStringLiteral(" cards will be replaced with these.");
    alert.buttons = {{QStringLiteral("Use for All Apps"), qsw::Alert::Button::Role::accept},
                     {QStringLiteral("Cancel"), qsw::Alert::Button::Role::reject}};
    qsw::showAlert(alert, window(), this, [this, cards, section](int button) {
        // The number is the button's position in the list above, so 0 is the accepting one.
        // Reordering the buttons means changing this test.
        if (button == 0) useCardsForAllApps(cards, section);
    });
}

void DashboardViewController::useCardsForAllApps(const QList<HighlightCard>& cards, TimelineSection section) {
    // The list is taken once before the loop, so the updates don't change what is being walked.
    // Each app has only this section's entry replaced, and the current app is written like the
    // others.
    const QList<TrackedApp> apps = m_services.store->storedApps();
    for (TrackedApp app : apps) {
        QMap<QString, QList<HighlightCard>> map =
            app.highlightCards.value_or(QMap<QString, QList<HighlightCard>>());
        map.insert(section.rawValue(), cards);
        app.highlightCards = map;
        m_services.store->updateApp(app);
    }
}

// ---- events of the widget ----

void DashboardViewController::keyPressEvent(QKeyEvent* event) {
    // Escape is taken only when there is a run to clear. Otherwise it goes on to the base class,
    // which leaves it for a parent such as a sheet or window.
    if (event->key() == Qt::Key_Escape && (m_state->selection.setA || m_state->selection.setB)) {
        clearSelection();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardViewController::mousePressEvent(QMouseEvent* event) {
    // A press that no control took: a click on the dashboard's blank area clears the selection.
    if (m_state->selection.setA || m_state->selection.setB) clearSelection();
    QWidget::mousePressEvent(event);
}

void DashboardViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The bar belongs to no layout, so a resize wouldn't move it by itself.
    updateActionPanel();
}

// One bordered strip of five segments, the chosen one filled, in the colours of the appearance.
void DashboardViewController::styleModeControl() {
    // changeEvent() can come in before buildViews() has made the control, hence the null test. The
    // flag stops a second run from starting inside the first, should setting the style sheet cause
    // another palette change.
    if (!m_modeControl || m_stylingModeControl) return;
    m_stylingModeControl = true;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // HexArgb writes the alpha into the colour's name. The plain form would drop it, and the
    // chosen segment's light tint at 0.18 would turn into solid blue.
    const auto name = [](const QColor& c) { return c.name(QColor::HexArgb); };
    const QColor border =
        ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 1.0);
    const QColor fill = ColorRoles::color(ColorRole::controlBackground, appearance);
    const QColor chosen =
        ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::systemBlue, appearance), 0.18);
    const QColor text = ColorRoles::color(ColorRole::label, appearance);
    // Each button leaves out its left border so that neighbours share one line and not two; only
    // segment0 draws its own. Its rule wins over the general one because an id selector is more
    // specific.
    m_modeControl->setStyleSheet(
        QStringLiteral(
            "QToolButton { border: 1px solid %1; border-left: none; background: %2; color: %3;"
            " padding: 3px 11px; }"
            "QToolButton#segment0 { border-left: 1px solid %1; border-top-left-radius: 5px;"
            " border-bottom-left-radius: 5px; }"
            "QToolButton#segment4 { border-top-right-radius: 5px; border-bottom-right-radius: 5px; }"
            "QToolButton:checked { background: %4; }"
            "QToolButton:focus { border-color: %5; }")
            .arg(name(border), name(fill), name(text), name(chosen),
                 name(ColorRoles::color(ColorRole::systemBlue, appearance))));
    m_stylingModeControl = false;
}

void DashboardViewController::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The style sheet holds fixed colours, so a switch between light and dark has to build it
    // again.
    if (event->type() == QEvent::PaletteChange) styleModeControl();
}

void DashboardViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The layout may not have its final sizes while the show event is running, so the bar is
    // placed on the next turn of the event loop. Bound to the dashboard, the call is dropped if it
    // goes first.
    QTimer::singleShot(0, this, [this] { updateActionPanel(); });
}

void DashboardViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // An explicit hide, so that the bar doesn't come back at its old place when the dashboard is
    // shown again; the delayed call in showEvent() decides whether and where it appears.
    m_actionPanel->hide();
}

}  // namespace orv
