/*
 * Shows one app's timeline, highlight cards, notices and progress, and keeps them in step with the
 * data store, the agent and the user's choices. reload() reads the app's files on a worker and
 * readLanded() keeps the result in m_data; redisplay() then has DashboardModel turn that data and
 * the current inputs into a DashboardViewState, which apply() pushes into the widgets. Changes
 * that leave the files as they were start at redisplay() or at a narrower refresh. m_state holds
 * what is displayed, including the row selection that DashboardSelection edits.
 */
#include "app/ViewControllers/Dashboard/DashboardViewController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/SyncStateStore.h"
#include "app/Models/Common/AppRefresher.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Dashboard/EventsInTablesPreference.h"
#include "app/Models/Dashboard/TimelineColumnSpec.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Agent/AppRefreshOperations.h"
#include "app/Services/Dashboard/HistoryDepthCache.h"
#include "app/ViewControllers/Accounts/ReportActivationView.h"
#include "app/ViewControllers/Accounts/SalesImportOfferSheetController.h"
#include "app/ViewControllers/Dashboard/DashboardSelection.h"
#include "app/ViewControllers/Dashboard/EventsEditorViewController.h"
#include "app/ViewControllers/Dashboard/HighlightCardEditor.h"
#include "app/ViewControllers/Dashboard/TimelineTableController.h"
#include "app/Views/Accounts/SalesImportOfferView.h"
#include "app/Views/Common/ChoiceButtonAccessible.h"
#include "app/Views/Common/CircularSpinner.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/NoticeStackView.h"
#include "app/Views/Common/ScrollAreaMemory.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/ToneLabel.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Dashboard/HighlightCardsView.h"
#include "app/Views/Dashboard/SelectionActionPanel.h"
#include "app/Views/Dashboard/TimelineTableView.h"
#include "platform/AppEnvironment.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr int dashboardInset = 20;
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
    // The box takes the strip over as its child but gives it no layout; resizeEvent() places it by
    // hand, and the size functions below answer for it.
    DashboardInsetBox(QWidget* child, QWidget* parent) : QWidget(parent), m_child(child) {
        child->setParent(this);
    }
    bool hasHeightForWidth() const override { return true; }
    // For a width of 600 the strip is asked about 560, and an answer of 120 becomes 128 with the
    // gap. A hidden strip takes no height, not even the gap.
    int heightForWidth(int width) const override {
        return m_child->isHidden()
                   ? 0
                   : m_child->heightForWidth(std::max(0, width - 2 * dashboardInset)) + bottomGap;
    }
    QSize sizeHint() const override {
        // Before the first layout the width is 0, which would ask the strip for its height at no
        // width at all, so its own preferred width plus both insets stands in.
        const int w = width() > 0 ? width() : m_child->sizeHint().width() + 2 * dashboardInset;
        return QSize(w, heightForWidth(w));
    }
    // A minimum width of 0 lets the page get narrower than the cards would like, while the height
    // still follows from the present width.
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Below a width of 40 the insets alone are wider than the box; the max calls keep the
        // strip's size from going negative.
        m_child->setGeometry(dashboardInset, 0, std::max(0, width() - 2 * dashboardInset),
                             std::max(0, height() - bottomGap));
    }
    bool event(QEvent* event) override {
        // A child without a layout around it reports a changed size by a LayoutRequest to its
        // parent. Passing it on with updateGeometry() makes the content's layout ask
        // heightForWidth() again; without this the strip would keep its old height.
        if (event->type() == QEvent::LayoutRequest) updateGeometry();
        return QWidget::event(event);
    }

private:
    static constexpr int bottomGap = 8;
    QWidget* m_child;
};

}  // namespace

DashboardViewController::DashboardViewController(Services services, QWidget* parent)
    : QWidget(parent), m_services(services) {
    if (!m_services.defaults) m_services.defaults = &AppEnvironment::defaults();
    setObjectName(QStringLiteral("dashboard"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::ClickFocus);

    HistoryDepthCache* depth = m_services.historyDepth;
    // A cache of its own is made when none was handed in and there is a store to read from. As a
    // child of this widget it goes with the dashboard.
    if (!depth && m_services.store)
        depth = m_ownHistoryDepth = new HistoryDepthCache(m_services.store->paths(), this);
    DashboardModel::Environment environment;
    environment.store = m_services.store;
    environment.defaults = m_services.defaults;
    if (depth) {
        // The model keeps this function, so the cache is held through a QPointer: once the cache
        // is gone the answer is nothing instead of a call on a deleted object.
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

    // The saved modes are put into memory once here; modeChosen() later updates both this map and
    // the saved state, so the two stay equal for the apps used in this window.
    if (const auto modes = UIState::load(*m_services.defaults).timelineModeByApp)
        for (const auto& [appID, mode] : *modes) m_modeByApp.insert(appID, mode);

    if (!m_services.refresher)
        m_services.refresher =
            new AppRefresher(appRefreshOperations(m_services.agent), m_services.toasts, this);

    // The parts have to exist before observe() connects signals to them, and both come before
    // setApp(), which writes into the widgets and the view state straight away.
    buildViews();
    observe();
    m_timeline->setShowsEvents(EventsInTablesPreference::showEventsInTables(*m_services.defaults));
    setApp(m_app);
}

DashboardViewController::~DashboardViewController() {
    // The cancel comes before the wait, and the wait blocks until the reads still listed have
    // finished, so none of them runs on while the dashboard is being taken apart.
    m_read.cancel();
    for (QFuture<void>& read : m_reads) read.waitForFinished();
    // Before the widget tree goes: the selection reads the table's controller, and the controller looks
    // at its table when it ends.
    delete m_selection;
    m_selection = nullptr;
    delete m_timeline;
    m_timeline = nullptr;
}

// ---- the view tree ----

void DashboardViewController::buildViews() {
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
    // The placeholder and this widget share the root layout, and setApp() shows one of the two
    // depending on whether there is an app.
    root->addWidget(m_outer, 1);
    auto* outer = new QVBoxLayout(m_outer);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_noticeStack = new NoticeStackView(m_outer);
    m_noticeStack->setObjectName(QStringLiteral("dashboard.notices"));
    outer->addWidget(m_noticeStack);
    m_content = new QWidget(m_outer);
    m_content->setObjectName(QStringLiteral("dashboard.content"));
    outer->addWidget(m_content, 1);

    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 22, 0, 12);
    m_contentLayout->setSpacing(8);

    // Each builder appends to m_contentLayout, so the order of these calls is the order on the
    // page from top to bottom. It also carries dependencies: buildTimeline() captures the card
    // editor that buildCards() makes, the selection needs the timeline and its container, and
    // connectParts() needs them all.
    m_contentLayout->addWidget(buildModeRow(m_content));
    buildCards();
    buildSectionUnavailable();
    buildTimeline();
    buildEmptyState();
    buildProgress();
    // The action bar floats over the dashboard, beside the selection.
    m_selection = new DashboardSelection(*this, *m_timeline, *m_timelineContainer);
    m_selection->setObjectName(QStringLiteral("dashboard.selection"));
    connectParts();
}

// The mode control, a spacer and the add-card button.
QWidget* DashboardViewController::buildModeRow(QWidget* parent) {
    m_segRow = new QWidget(parent);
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
        ChoiceButtonAccessible::markAsOneChoice(*button);
        button->setText(labels[i]);
        button->setAccessibleName(labels[i]);
        button->setCheckable(true);
        button->setAutoRaise(false);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // styleModeControl() picks the first and the last segment by the names segment0 and
        // segment4 to round their outer corners, so the names and the number of segments have to
        // stay in step with its style sheet.
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        // The index serves as the button's id in the group, and modeOfSegment() turns it back into
        // a mode on a click.
        m_modeGroup->addButton(button, i);
        segments->addWidget(button);
    }
    styleModeControl();
    segRow->addWidget(segmented);
    segRow->addStretch(1);
    m_addCardButton = new QToolButton(m_segRow);
    m_addCardButton->setObjectName(QStringLiteral("dashboard.addCard"));
    m_addCardButton->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("plus"), 15, ColorRole::secondaryLabel, this));
    m_addCardButton->setAutoRaise(true);
    m_addCardButton->setToolTip(QStringLiteral("Add Card"));
    m_addCardButton->setAccessibleName(QStringLiteral("Add Card"));
    segRow->addWidget(m_addCardButton);
    return m_segRow;
}

void DashboardViewController::buildCards() {
    m_cardsView = new HighlightCardsView(m_content);
    m_cardsView->setObjectName(QStringLiteral("dashboard.cards"));
    // The box becomes the strip's parent and is what the layout holds, so showing and hiding the
    // cards is done on the row and not on the strip.
    m_cardsRow = new DashboardInsetBox(m_cardsView, m_content);
    m_contentLayout->addWidget(m_cardsRow);
    m_cardEditor = new HighlightCardEditor(*this, *m_services.store, *m_services.defaults);
    m_cardEditor->setObjectName(QStringLiteral("dashboard.cardEditor"));
    m_cardsView->menuForCard = [editor = m_cardEditor](const QUuid& id) { return editor->cardMenu(id); };
}

void DashboardViewController::buildSectionUnavailable() {
    m_sectionUnavailable = new ToneLabel(QString(), ColorRole::secondaryLabel, m_content);
    m_sectionUnavailable->setFont(uiFont(15));
    m_sectionUnavailable->setWordWrap(true);
    m_sectionUnavailable->setVisible(false);
    m_contentLayout->addWidget(m_sectionUnavailable);
}

// The table under its divider, reaching the content's edges.
void DashboardViewController::buildTimeline() {
    m_timeline = new TimelineTableController(*m_services.defaults, this);
    m_timeline->setObjectName(QStringLiteral("dashboard.timelineController"));
    m_timelineContainer = new QWidget(m_content);
    m_timelineContainer->setObjectName(QStringLiteral("dashboard.timeline"));
    // DashboardSelection::setActionMargin() casts this container's layout to QVBoxLayout without a
    // check and changes its right margin to make room for the action bar. Another kind of layout
    // here would break that cast.
    auto* container = new QVBoxLayout(m_timelineContainer);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);
    container->addWidget(new HairlineDivider(HairlineDivider::Orientation::horizontal, m_timelineContainer));
    container->addWidget(m_timeline->tableView(), 1);
    m_contentLayout->addWidget(m_timelineContainer, 1);
    // The restorer is given a reference to the scroll target, so the target is made first and has
    // to stay for as long as the restorer is used.
    m_scrollTarget = std::make_unique<ScrollAreaTarget>(m_timeline->tableView());
    m_scroll = std::make_unique<ScrollRestorer>(*m_services.scrollPositions, *m_scrollTarget);
    // The editor's pointer is captured by value at this moment, which is why the cards are built
    // before the timeline.
    m_timeline->isHighlightPinned = [editor = m_cardEditor](const QString& id) {
        return editor->isShown(id);
    };
}

void DashboardViewController::buildEmptyState() {
    m_emptyStateSpacer = new QWidget(m_content);
    m_emptyStateSpacer->setObjectName(QStringLiteral("dashboard.emptyState"));
    auto* spacer = new QVBoxLayout(m_emptyStateSpacer);
    spacer->setContentsMargins(dashboardInset, 0, dashboardInset, 0);
    spacer->addStretch(1);
    // The stack takes the spacer's width and its items centre themselves in it: an item laid out
    // with an alignment of its own gets the width of its size hint but the height its lines need at
    // the stack's whole width, which cuts a wrapped text's lines.
    m_emptyStateStack = new QVBoxLayout;
    m_emptyStateStack->setSpacing(32);
    m_emptyStateLabel = new ToneLabel(QString(), ColorRole::secondaryLabel, m_emptyStateSpacer);
    m_emptyStateLabel->setObjectName(QStringLiteral("dashboard.emptyStateText"));
    m_emptyStateLabel->setFont(uiFont(15));
    m_emptyStateLabel->setAlignment(Qt::AlignCenter);
    m_emptyStateLabel->setWordWrap(true);
    m_emptyStateLabel->setVisible(false);
    // Centred by stretches beside it, as wide as its lines want where there is the room.
    auto* labelRow = new QHBoxLayout;
    labelRow->addStretch(1);
    labelRow->addWidget(m_emptyStateLabel);
    labelRow->addStretch(1);
    m_emptyStateStack->addLayout(labelRow);
    spacer->addLayout(m_emptyStateStack);
    spacer->addStretch(1);
    m_emptyStateSpacer->setVisible(false);
    m_contentLayout->addWidget(m_emptyStateSpacer, 1);

    // In the content's place while the app's files are first read.
    m_loadingState = new QWidget(m_content);
    m_loadingState->setObjectName(QStringLiteral("dashboard.loading"));
    m_loadingState->setAccessibleName(QStringLiteral("Reading the app’s data"));
    auto* loading = new QVBoxLayout(m_loadingState);
    loading->addStretch(1);
    loading->addWidget(
        new CircularSpinner(16, 1.6, ColorRoles::color(ColorRole::secondaryLabel, this), m_loadingState), 0,
        Qt::AlignHCenter);
    loading->addStretch(1);
    m_loadingState->setVisible(false);
    m_contentLayout->addWidget(m_loadingState, 1);
}

void DashboardViewController::buildProgress() {
    m_progressStatus = new ToneLabel(QString(), ColorRole::secondaryLabel, m_content);
    m_progressStatus->setObjectName(QStringLiteral("dashboard.progressStatus"));
    m_progressStatus->setFont(uiFont(10.5));
    m_progressStatusRow = insetRow(m_progressStatus, m_content);
    m_progressStatusRow->setVisible(false);
    m_contentLayout->addWidget(m_progressStatusRow);
    m_progressBar = new QProgressBar(m_content);
    m_progressBar->setObjectName(QStringLiteral("dashboard.progressBar"));
    // The bar counts in thousandths so that small steps show: a fraction of 0.4237 is rounded to
    // 424.
    m_progressBar->setRange(0, 1000);
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumHeight(6);
    m_progressBar->setAccessibleName(QString::fromLatin1(DashboardProgress::refreshingName));
    m_progressBarRow = insetRow(m_progressBar, m_content);
    m_progressBarRow->setVisible(false);
    m_contentLayout->addWidget(m_progressBarRow);
}

// What the parts report, each to the one that answers it.
void DashboardViewController::connectParts() {
    // idClicked comes from a click and not from setChecked(), so setApp() and selectMode() can
    // move the checked segment without setting off modeChosen() a second time.
    connect(m_modeGroup, &QButtonGroup::idClicked, this,
            [this](int id) { modeChosen(DashboardModel::modeOfSegment(id)); });
    connect(m_addCardButton, &QToolButton::clicked, m_cardEditor,
            [this] { m_cardEditor->showAddMenu(m_addCardButton); });

    connect(m_cardsView, &HighlightCardsView::openRequested, this,
            &DashboardViewController::openHighlightCard);
    connect(m_cardsView, &HighlightCardsView::reordered, m_cardEditor, &HighlightCardEditor::reorder);

    // The bar stands beside a row but isn't part of the scrolling table, so each scroll step has
    // to place it again.
    connect(m_timeline->tableView()->verticalScrollBar(), &QScrollBar::valueChanged, m_selection,
            &DashboardSelection::updateActionPanel);
    connect(m_timeline, &TimelineTableController::rowToggled, m_selection, &DashboardSelection::toggleRow);
    connect(m_timeline, &TimelineTableController::rowsDragged, m_selection, &DashboardSelection::dragRows);
    connect(m_timeline, &TimelineTableController::blankClicked, m_selection, &DashboardSelection::clear);
    connect(m_timeline, &TimelineTableController::graphRequested, m_selection,
            &DashboardSelection::openGraph);
    connect(m_timeline, &TimelineTableController::pinHighlightRequested, m_cardEditor,
            &HighlightCardEditor::addCard);
    connect(m_timeline, &TimelineTableController::columnsChanged, this,
            &DashboardViewController::columnsChanged);
    connect(m_timeline, &TimelineTableController::createEventRequested, this,
            [this](const QString& day) { editEvents(day); });

    connect(m_selection, &DashboardSelection::selectionChanged, this,
            &DashboardViewController::selectionDidChange);
    // The selection knows just the column and the range; the app is added here, and a request that
    // comes with no app shown is dropped.
    connect(m_selection, &DashboardSelection::graphRequested, this,
            [this](const GraphableColumn& column, const QString& start, const QString& end,
                   GraphGranularity granularity, bool fromSelection) {
                if (m_app) Q_EMIT openGraphRequested(*m_app, column, start, end, granularity, fromSelection);
            });
    connect(m_selection, &DashboardSelection::comparisonRequested, this,
            [this](const ComparisonSnapshot& snapshot) {
                if (m_app) Q_EMIT openComparisonRequested(*m_app, snapshot);
            });

    connect(m_noticeStack, &NoticeStackView::dismissRequested, this,
            &DashboardViewController::noticeDismissed);
    connect(m_noticeStack, &NoticeStackView::actionRequested, this, &DashboardViewController::noticeAction);
}

void DashboardViewController::observe() {
    if (!m_services.notifications) return;
    // The changes are sorted by how much work they need. New metrics or accounts read the files
    // again, a changed app record or event redraws from the data already read, a changed sync
    // state renews notices and progress, and the progress signals move the bar alone.
    if (const DataStoreChanges* changes = m_services.store ? &m_services.store->changes() : nullptr) {
        connect(changes, &DataStoreChanges::metricsChanged, this,
                [this](const std::optional<QString>& appID) {
                    // A change without an app id concerns all apps, so it reloads this page as
                    // well; a change naming another app is ignored.
                    if (!m_app || (appID && *appID != m_app->id)) return;
                    reload();
                });
        // The app's record and the configuration: what was read of its files still stands, but for the
        // sales-import state an account's change can bring.
        const auto recordChanged = [this](bool readAgain) {
            // The app's record is fetched anew because m_app is a copy. If the store no longer has
            // the app, m_app becomes empty and both calls below return at once, which leaves the
            // page to the next setApp().
            if (!m_app) return;
            m_app = m_services.store->app(m_app->id);
            if (readAgain)
                reload();
            else
                redisplay();
        };
        connect(changes, &DataStoreChanges::appsChanged, this, [recordChanged] { recordChanged(false); });
        connect(changes, &DataStoreChanges::eventsChanged, this, [recordChanged] { recordChanged(false); });
        connect(changes, &DataStoreChanges::accountsChanged, this, [recordChanged] { recordChanged(true); });
        connect(changes, &DataStoreChanges::syncStateChanged, this,
                [this](const std::optional<QString>& appID) {
                    if (m_app && appID && *appID == m_app->id) refreshDataStatus();
                });
        connect(changes, &DataStoreChanges::syncProgressChanged, this, [this](const QString& appID) {
            if (!m_app || appID != m_app->id) return;
            // Progress can arrive often, so just the bar's value is set, without going through the
            // model or the layout.
            m_progressBar->setValue(
                int(std::lround(DashboardModel::syncFraction(agentState().progress) * 1000)));
        });
        connect(changes, &DataStoreChanges::ratingsFetchStateChanged, this, [this] {
            const DashboardData* data = shownData();
            updateProgressOnly(data && !data->daily.empty());
        });
        connect(changes, &DataStoreChanges::ratingsFetchProgressChanged, this, [this] {
            const DashboardAgentState agent = agentState();
            // A sync of the shown app takes precedence over a ratings fetch: both would write to
            // the same bar, so the fetch's progress is left out while the sync runs.
            if (agent.syncing || !agent.ratingsFetch) return;
            m_progressBar->setValue(int(std::lround(agent.ratingsFetch->fraction * 1000)));
        });
    }
    if (m_services.uiState)
        connect(m_services.uiState, &UIStateChanges::eventsInTablesPreferenceDidChange, this, [this] {
            m_timeline->setShowsEvents(EventsInTablesPreference::showEventsInTables(*m_services.defaults));
            redisplay();
        });
    if (m_services.agent)
        connect(m_services.agent, &AgentClient::availabilityDidChange, this,
                &DashboardViewController::refreshDataStatus);
    connect(qApp, &QGuiApplication::applicationStateChanged, m_selection,
            &DashboardSelection::updateActionPanel);
}

// ---- state ----

const DashboardViewState& DashboardViewController::viewState() const {
    return *m_state;
}

const ComparisonSelection& DashboardViewController::selection() const {
    return m_state->selection;
}

const DashboardData* DashboardViewController::shownData() const {
    // This is the one gate to the data read: it answers null with no app, before the first read
    // has landed, or when the data belongs to another app. Callers take null to mean that there is
    // nothing to draw yet.
    return m_app && m_data && m_data->appID == m_app->id ? m_data.get() : nullptr;
}

DashboardAgentState DashboardViewController::agentState() const {
    DashboardAgentState state;
    AgentClient* agent = m_services.agent;
    // Without an agent the default state goes back, so the callers need no check of their own.
    if (!agent) return state;
    if (agent->availability().kind() == AgentClient::Availability::Kind::unavailable)
        state.unavailableReason = agent->availability().text();
    if (m_app) {
        state.syncing = agent->syncingAppIDs().contains(m_app->id);
        // An app can be syncing before any progress is known for it; progress then keeps its
        // default value.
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
    // The method is const but the callback below has to call refreshDataStatus(), hence the cast.
    // The QPointer covers a callback that arrives after the dashboard has gone.
    QPointer<DashboardViewController> self(const_cast<DashboardViewController*>(this));
    const std::optional<QString> appID = m_app ? std::optional<QString>(m_app->id) : std::nullopt;
    // The history depth is loaded later, and by then another app may be shown. The id captured now
    // is compared with the present one, so a late answer for the former app changes nothing.
    inputs.historyLoaded = [self, appID] {
        if (self && self->m_app && appID && self->m_app->id == *appID) self->refreshDataStatus();
    };
    return inputs;
}

std::optional<QString> DashboardViewController::currentScrollKey() const {
    return DashboardModel::scrollKey(m_mode, m_app ? std::optional<QString>(m_app->id) : std::nullopt);
}

void DashboardViewController::restoreScroll() {
    // A scroll bar limits a new value to its present range. With the range still that of the
    // former rows, a position further down would be cut short, so the range is brought up to date
    // before the position is restored.
    m_timeline->tableView()->updateScrollRange();
    m_scroll->pendingKey = currentScrollKey();
    m_scroll->restoreIfPending();
}

// ---- the detail pane's calls ----

void DashboardViewController::setApp(const std::optional<TrackedApp>& app) {
    // Apps are compared by id. A newer record of the app already shown therefore keeps the
    // selection, mode, scroll position and figures, and goes on to read the files again.
    const bool same = (!app && !m_app) || (app && m_app && app->id == m_app->id);
    if (!same) {
        // The key is made from m_app and m_mode, so the position being left is saved before either
        // of them changes.
        m_scroll->remember(currentScrollKey());
        m_state->selection = ComparisonSelection();
        m_selectionBySection.clear();
        // An app without a remembered mode starts weekly.
        m_mode = app ? m_modeByApp.value(app->id, TimelineMode::weekly) : TimelineMode(TimelineMode::weekly);
        if (QAbstractButton* button = m_modeGroup->button(DashboardModel::segmentOfMode(m_mode)))
            button->setChecked(true);
    }
    m_app = app;
    m_outer->setVisible(m_app.has_value());
    m_placeholder->setVisible(!m_app.has_value());
    if (!same) {
        // Another app's figures are never shown for this one, nor kept.
        m_data.reset();
        // The new app's rows aren't in the table yet, so the scroll position waits for
        // readLanded().
        m_scrollPending = m_app.has_value();
    }
    // With no app the running read is cancelled and the view state starts afresh, so that neither
    // the selection nor the chat description still speaks of the app that was left.
    if (!m_app) {
        m_read.cancel();
        m_reading = false;
        m_state = std::make_unique<DashboardViewState>();
        m_cardsView->setCards({});
        m_selection->hideActionPanel();
    }
    // Listeners hear of the new app before its files are read, and once more from readLanded()
    // when the figures are there.
    Q_EMIT contextDidChange();
    if (!m_app) return;
    reload();
}

void DashboardViewController::showSection(TimelineSection section) {
    if (section == m_section) return;
    // Runs are set aside per section. If rows 3 to 5 were selected here, they are back on return,
    // while a section with nothing stored gets an empty selection from take().
    m_selectionBySection.insert(m_section, m_state->selection);
    m_section = section;
    m_state->selection = m_selectionBySection.take(section);
    // This clears the table's own item selection; the tinted runs of the new section are set by
    // redisplay().
    m_timeline->tableView()->clearSelection();
    redisplay();
    Q_EMIT contextDidChange();
}

void DashboardViewController::selectMode(TimelineMode mode) {
    // Checking the button by code moves the highlight but emits no click, so the rest of the
    // change is started by the call below.
    if (QAbstractButton* button = m_modeGroup->button(DashboardModel::segmentOfMode(mode)))
        button->setChecked(true);
    modeChosen(mode);
}

void DashboardViewController::modeChosen(TimelineMode mode) {
    // As in setApp(), the position is stored under the old key, and for that reason before m_mode
    // is overwritten.
    m_scroll->remember(currentScrollKey());
    m_mode = mode;
    if (m_app) {
        m_modeByApp.insert(m_app->id, mode);
        // The mode is saved per app, so that the constructor can bring it back the next time.
        UIState::setTimelineMode(mode, m_app->id, *m_services.defaults);
    }
    // Runs are made of row indices, and the same index can mean a different period in another
    // mode, so the runs kept for the other sections go as well.
    m_state->selection = ComparisonSelection();
    m_selectionBySection.clear();
    redisplay();
    // The data read serves any mode, so with data at hand the rows are already rebuilt and the
    // position can be restored now. Otherwise it waits until the read lands.
    if (shownData())
        restoreScroll();
    else
        m_scrollPending = true;
    Q_EMIT contextDidChange();
}

QString DashboardViewController::chatViewDescription() const {
    // The description is put together from the state last displayed plus the present section and
    // mode, so asking for it starts no read and changes nothing on the page.
    DashboardModel::DescriptionInputs in;
    in.hasApp = m_app.has_value();
    in.loading = m_state->loading;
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
    if (!m_app) return;
    // What is shown stays until the new read lands; a newly shown app shows that it is being read.
    if (!shownData()) redisplay();
    // A newer request replaces the older one. The cancelled token stays with the old read, and the
    // new read gets a token of its own, since a token already cancelled would stop it too.
    m_read.cancel();
    m_read = qsw::CancelToken();
    m_reading = true;
    // Finished reads are dropped so that the list doesn't grow with each reload. Cancelled ones
    // that still run stay in it, because the destructor has to wait for them.
    m_reads.removeIf([](const QFuture<void>& read) { return read.isFinished(); });
    // The inputs are gathered on the main thread and packed into the read, which is copied into
    // the worker's function; the worker thus needn't touch the controller or its widgets.
    const DashboardModel::Read read = m_model->prepareRead(modelInputs());
    using Landed = std::shared_ptr<const DashboardData>;
    m_reads.append(qsw::runOnWorker<Landed>(
        this, m_read,
        [read, wrap = m_services.readOnWorker]() -> Landed {
            Landed data;
            // The result is assigned as the last step inside the callback, so a read that fails
            // leaves data null, and the completion function below takes null as failure.
            qsw::runCallback("dashboard read", [&] {
                data = std::make_shared<const DashboardData>(wrap ? wrap(read) : read());
            });
            return data;
        },
        [this, appID = m_app->id](qsw::WorkerOutcome<Landed> outcome) {
            m_reading = false;
            Landed data = outcome.value ? *outcome.value : nullptr;
            // A read that failed (logged) leaves what was read before; with nothing read yet the app
            // shows as without files rather than as being read for ever.
            if (!data && !shownData()) {
                // The empty result carries the id of the app the read was started for, as
                // readLanded() would otherwise turn it away. If another app is shown by now, that
                // same check drops it.
                DashboardData none;
                none.appID = appID;
                data = std::make_shared<const DashboardData>(std::move(none));
            }
            if (data) readLanded(std::move(data));
        }));
}

void DashboardViewController::readLanded(std::shared_ptr<const DashboardData> data) {
    // The app may have changed while the worker was reading, so a result for a different app is
    // thrown away here.
    if (!m_app || data->appID != m_app->id) return;
    m_data = std::move(data);
    redisplay();
    // The position can be restored now that redisplay() has put the rows in the table. The flag is
    // cleared first, so later reloads of the same app leave the user's scrolling alone.
    if (m_scrollPending) {
        m_scrollPending = false;
        restoreScroll();
    }
    Q_EMIT contextDidChange();
    Q_EMIT figuresShown();
}

void DashboardViewController::redisplay() {
    if (!m_app) return;
    const DashboardData* data = shownData();
    // With data the full state is worked out; without it the state says that the app is being
    // read. Neither branch reads the app's report files, which is what sets this apart from
    // reload().
    DashboardViewState state = data ? m_model->reload(modelInputs(), *data) : m_model->loading(modelInputs());
    // The widgets are filled from the local state while m_state still holds the previous one, and
    // m_state is replaced right after.
    apply(state);
    *m_state = std::move(state);
    // This comes last because it reads the selection from m_state and measures rows in the table,
    // and both are up to date at this point. A call set off by a scroll during apply() may have
    // worked with the old state.
    m_selection->updateActionPanel();
}

void DashboardViewController::apply(const DashboardViewState& state) {
    m_loadingState->setVisible(state.loading);
    // While loading, the state has nothing for the table or the cards, so the parts are hidden
    // together and just the progress is still applied.
    if (state.loading) {
        applyLoading();
        applyProgress(state.progress);
        return;
    }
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
    // Without data the table isn't fed and keeps its former rows; whether its container shows was
    // already decided by timelineShown.
    if (!state.hasData) {
        m_cardsView->setCards({});
        return;
    }
    // The spans are taken from the state being applied and not from m_state, which is replaced
    // after this function returns.
    m_timeline->setSelectionSpans(DashboardSelection::timelineSpan(state.selection.setA),
                                  DashboardSelection::timelineSpan(state.selection.setB));
    m_timeline->setMode(m_mode);
    m_timeline->setCurrency(state.currency);
    m_timeline->setAvailableColumns(state.sectionColumns);
    m_timeline->setSection(m_section);
    m_timeline->setRows(state.rows, state.rowTexts);
    m_timeline->setVisibleColumns(state.visibleColumns);
    m_cardsView->setCards(state.presentations);
    // New cards can change the height the strip needs, and this makes the layout ask the box for
    // it again.
    m_cardsRow->updateGeometry();
}

void DashboardViewController::applyLoading() {
    m_noticeStack->setNotices({});
    m_emptyStateLabel->setVisible(false);
    m_sectionUnavailable->setVisible(false);
    m_segRow->setVisible(false);
    m_timelineContainer->setVisible(false);
    // The sales offer stands in the empty state: hidden with it, kept for the same account.
    m_emptyStateSpacer->setVisible(false);
    m_cardsRow->setVisible(false);
    // Hiding alone would leave the previous app's cards in the strip, ready to flash up when the
    // row is shown again.
    m_cardsView->setCards({});
}

void DashboardViewController::applyProgress(const DashboardProgress& progress) {
    m_progressStatusRow->setVisible(progress.statusShown);
    m_progressBarRow->setVisible(progress.barShown);
    // Just the bottom margin depends on the progress rows, so the other three are read back and
    // kept as buildViews() set them.
    QMargins margins = m_contentLayout->contentsMargins();
    margins.setBottom(progress.bottomInset);
    m_contentLayout->setContentsMargins(margins);
    m_progressBar->setAccessibleName(progress.barAccessibleName);
    m_progressBar->setValue(int(std::lround(progress.value * 1000)));
    // An empty text is written just while the status row shows. With the row hidden, the last text
    // stays in the label until a new one comes.
    if (progress.statusShown || !progress.statusText.isEmpty())
        m_progressStatus->setText(progress.statusText);
}

void DashboardViewController::updateProgressOnly(bool hasData) {
    if (!m_app) return;
    // The third argument tells the model that the table is absent, taken from the state last
    // displayed, because nothing is laid out anew here.
    const DashboardProgress progress =
        DashboardModel::progress(true, hasData, !m_state->timelineShown, agentState());
    // The stored state is changed along with the widgets, so viewState() keeps matching what is on
    // the screen.
    m_state->progress = progress;
    applyProgress(progress);
}

void DashboardViewController::refreshDataStatus() {
    // While the files are first read the notices wait for them.
    const DashboardData* data = shownData();
    if (!data) return;
    // Notices and progress are worked out anew from the data already read. The table and the cards
    // aren't touched, so a change of sync state or of the agent costs neither the scroll position
    // nor a reload of the rows.
    const QList<Notice> notices = m_model->notices(modelInputs(), *data);
    m_state->notices = notices;
    m_noticeStack->setNotices(notices);
    updateProgressOnly(DataStore::hasAnyReportData(data->daily));
}

void DashboardViewController::updateSalesOffer(const std::optional<QUuid>& accountID) {
    if (!m_services.setup) return;
    // redisplay() comes through here often; for an unchanged account the present offer is kept, so
    // that what the user has done in it isn't thrown away by a refresh.
    if (accountID && m_salesOffer && m_salesOfferAccount == accountID) return;
    if (m_salesOffer) {
        // Goes at the next turn of the event loop; its name goes now, so the part by that name is the
        // shown offer.
        m_salesOffer->setObjectName(QString());
        m_salesOffer->hide();
        m_salesOffer->deleteLater();
        m_salesOffer = nullptr;
        m_salesOfferAccount.reset();
    }
    if (!accountID) return;
    const AccountSetupContext& setup = *m_services.setup;
    // The model has the dashboard as its parent so that it exists before its view, but its life is
    // tied to the view by the destroyed connection below. Without that connection each replaced
    // offer would leave a model behind until the dashboard goes.
    auto* offerModel = new SalesImportOfferModel(setup.store, setup.vendorNumberCheck(), *accountID, this);
    auto* offer = new SalesImportOfferView(*offerModel, true, m_emptyStateSpacer);
    // Capturing setup copies the context into the function, although the name is a reference here,
    // so the link handler doesn't depend on this function's locals.
    connect(offer, &SalesImportOfferView::linkActivated, this, [setup](const QUrl& url) { setup.open(url); });
    connect(offer, &QObject::destroyed, offerModel, &QObject::deleteLater);
    offer->setObjectName(QStringLiteral("dashboard.salesOffer"));
    m_emptyStateStack->addWidget(offer);
    m_salesOffer = offer;
    m_salesOfferAccount = accountID;
}

// ---- notices ----

void DashboardViewController::noticeDismissed(const Notice& notice) {
    // The notice about the agent is set aside in memory, for this dashboard alone and whichever
    // app is shown. Other kinds are recorded in the store for the app, which is why they need one.
    if (notice.kind == Notice::Kind::agentUnavailable) {
        m_sessionDismissed.insert(notice.kind);
        redisplay();
        return;
    }
    if (!m_app) return;
    m_services.store->dismissNotices({notice.kind}, m_app->id);
    redisplay();
}

void DashboardViewController::noticeAction(const Notice& notice) {
    // The action, the app and the setup context are all needed below, so a notice without an
    // action, or a click with nothing to set up, is ignored.
    if (!m_app || !notice.action || !m_services.setup) return;
    switch (*notice.action) {
        case Notice::Action::showSalesImport:
            SalesImportOfferSheetController::present(*m_services.setup, m_app->accountID, this);
            break;
        case Notice::Action::activateReports: {
            // The account is looked up at the moment of the click and may have gone since the
            // notice was made; then no sheet opens.
            const std::optional<Account> account = m_services.store->account(m_app->accountID);
            if (!account) return;
            // The app shown goes first and is listed without a check. The account's other apps
            // join it if their sync state says that reports or history need switching on, so one
            // sheet serves them together.
            QStringList ids{m_app->id};
            for (const TrackedApp& other : m_services.store->apps(account->id)) {
                if (other.id == m_app->id) continue;
                const AppSyncState sync = m_services.store->syncState().state(other.id, &other);
                // Both flags are optional, and a value not known yet counts as no, so an app that
                // was never checked isn't added.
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
    // The table reports the columns of the current section. combinedColumns() is given the whole
    // record and the section with them, and its answer becomes the app's column list.
    TrackedApp changed = *m_app;
    changed.timelineColumns =
        TimelineColumnSpec::combinedColumns(changed, m_section, ids, m_state->hasActiveUsers);
    // The local copy is replaced before the store is told, so that code answering the store's
    // change finds the new columns here already.
    m_app = changed;
    m_services.store->updateApp(changed);
}

// ---- refresh ----

void DashboardViewController::refresh() {
    if (m_app) m_services.refresher->refresh(*m_app);
}

// ---- events ----

void DashboardViewController::editEvents(const std::optional<QString>& initialDate) {
    if (!m_app || !m_services.store) return;
    // The editor gets the store's present record, since m_app may lag behind it; the copy is used
    // if the store has no such app any more.
    const TrackedApp app = m_services.store->app(m_app->id).value_or(*m_app);
    EventsEditorViewController::present(*m_services.store, app, initialDate, m_services.icons,
                                        m_services.analytics, this);
}

// ---- selection ----

void DashboardViewController::selectionDidChange() {
    // The cards are worked out for the new selection before the owner is told, so a listener that
    // asks for the view state finds both in agreement.
    refreshHighlightCards();
    Q_EMIT contextDidChange();
}

void DashboardViewController::refreshHighlightCards() {
    const DashboardData* data = shownData();
    // With no data, or with the cards hidden in the displayed state, there is nothing to work out.
    // The check on cardsHidden also means that this path can hide the row but not bring it back;
    // redisplay() does that.
    if (!data || m_state->cardsHidden || !m_state->hasData) return;
    // The cards' part of m_state is updated in place, and the table's rows stay as they are. Going
    // through redisplay() here would rebuild the table on each step of a drag.
    m_model->reloadCards(*m_state, modelInputs(), *data);
    m_cardsRow->setVisible(!m_state->cardsHidden);
    m_cardsView->setCards(m_state->presentations);
}

// ---- cards ----

void DashboardViewController::openHighlightCard(const QUuid& cardID) {
    if (!m_app) return;
    const auto card = std::find_if(m_state->cards.begin(), m_state->cards.end(),
                                   [&](const HighlightCard& c) { return c.id == cardID; });
    // The id comes from the strip, which may still show a card that the state no longer has; such
    // a click does nothing.
    if (card == m_state->cards.end()) return;
    const TimelineColumnSpec* spec = TimelineColumnSpec::spec(card->columnID);
    const auto reading = m_state->readings.constFind(cardID);
    // A card opens a graph if its column is known and a reading exists for it. The range and
    // granularity are those of the reading, so the graph covers the period behind the card's
    // figure.
    if (!spec || reading == m_state->readings.constEnd()) return;
    Q_EMIT openGraphRequested(*m_app, spec->column, reading->start, reading->end, reading->granularity,
                              false);
}

// ---- events of the widget ----

void DashboardViewController::keyPressEvent(QKeyEvent* event) {
    // Escape is used up just while a run exists. Otherwise the base class gets it, which leaves it
    // to the widgets further out.
    if (event->key() == Qt::Key_Escape && (m_state->selection.setA || m_state->selection.setB)) {
        m_selection->clear();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DashboardViewController::mousePressEvent(QMouseEvent* event) {
    // A press that no control took: a click on the dashboard's blank area clears the selection.
    if (m_state->selection.setA || m_state->selection.setB) m_selection->clear();
    QWidget::mousePressEvent(event);
}

void DashboardViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The action bar is a free child outside the layouts, so nothing moves it when the dashboard
    // changes size unless it is placed again here.
    m_selection->updateActionPanel();
}

// One bordered strip of five segments, the chosen one filled, in the colours of the appearance.
void DashboardViewController::styleModeControl() {
    // Setting a style sheet can itself bring on palette events, which lead back here through
    // changeEvent(); the flag ends such a nested call.
    if (!m_modeControl || m_stylingModeControl) return;
    m_stylingModeControl = true;
    const Appearance appearance = ColorRoles::appearanceOf(this);
    // The ARGB form keeps the alpha value in the text, which the see-through fill of the chosen
    // segment depends on.
    const auto name = [](const QColor& c) { return c.name(QColor::HexArgb); };
    const QColor border =
        ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::separator, appearance), 1.0);
    const QColor fill = ColorRoles::color(ColorRole::controlBackground, appearance);
    const QColor chosen =
        ColorRoles::withAlphaScaled(ColorRoles::color(ColorRole::systemBlue, appearance), 0.18);
    const QColor text = ColorRoles::color(ColorRole::label, appearance);
    // Segments have no left border, so neighbours share a single line between them; the first one
    // gets its left border back. The colours are fixed text in the sheet and don't follow the
    // palette by themselves.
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
    // The sheet holds the colours of one appearance, so it is built anew when the palette changes,
    // for instance from light to dark.
    if (event->type() == QEvent::PaletteChange) styleModeControl();
}

void DashboardViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While the show event is handled the rows may not have their final places yet, so the bar is
    // placed at the next turn of the event loop. The timer is tied to m_selection and doesn't fire
    // once that is deleted.
    QTimer::singleShot(0, m_selection, &DashboardSelection::updateActionPanel);
}

void DashboardViewController::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hidden explicitly, the bar doesn't come back by itself with its parent at a place that may
    // be out of date; showEvent() has it placed afresh. The table's margin is left as it is.
    m_selection->actionPanel()->hide();
}

}  // namespace orv
