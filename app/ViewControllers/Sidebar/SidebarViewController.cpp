/*
 * Drives the sidebar: a rail of app tiles beside the chosen app's title, destination list and
 * status footer. Choosing an app, or a change in the store, updates m_selectedApp, saves its id,
 * refreshes the rail, title, footer and insight dot, and emits appSelected. Destinations arrive
 * through setDestinations, and a user's pick leaves as destinationSelected; m_applyingSnapshot
 * separates such picks from selection changes made by the code. Insight files and sales-import
 * state are read on workers sharing one cancel token, and their answers lead to another refresh.
 * The constructor builds and wires the widgets, but nothing is loaded from the store until start()
 * runs.
 */
#include "app/ViewControllers/Sidebar/SidebarViewController.h"

#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>

#include "Services/SalesReports/SalesReportArchive.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/Accounts/SalesImportOffer.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Models/Sidebar/SidebarText.h"
#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/HairlineDivider.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Sidebar/NavigationCellDelegate.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "app/Views/Sidebar/SidebarAppRailItem.h"
#include "app/Views/Sidebar/SidebarOutlineView.h"
#include "platform/AppEnvironment.h"
#include "utils/WorkerCall.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Both are y positions inside the sidebar. Their difference, 36, is the distance from the centre
// of the title's last line to the list, which layoutPanes keeps when the title wraps.
constexpr int sidebarTitleCentre = 34;
constexpr int sidebarOutlineTop = 70;

// Returns a reference that the save callbacks capture, so the defaults object has to outlive this
// controller.
qsw::UserDefaults& sidebarDefaults(const MainWindowServices& services) {
    return services.defaults ? *services.defaults : AppEnvironment::defaults();
}

}  // namespace

// Takes the stored collapsed groups and connects the child widgets; signals from the services are
// connected in start().
SidebarViewController::SidebarViewController(MainWindowServices services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_rail(new SidebarAppRail(this)),
      m_appTitle(qsw::plainLabel({}, this)),
      m_outline(new SidebarOutlineView(this)),
      m_model(new SidebarTreeModel(this)),
      m_delegate(new NavigationCellDelegate(m_outline)),
      m_rightDivider(new HairlineDivider(HairlineDivider::Orientation::vertical, this)),
      m_footer(new QWidget(this)),
      m_footerDivider(new HairlineDivider(HairlineDivider::Orientation::horizontal, m_footer)),
      m_updatedLabel(qsw::plainLabel({}, m_footer)) {
    qsw::UserDefaults& defaults = sidebarDefaults(m_services);
    // Runs on each reload from the store, so it compares first and writes when the id differs. The
    // whole state is loaded, one field changed and the rest saved back as it was.
    saveSelectedApp = [&defaults](const std::optional<QString>& appID) {
        UIState state = UIState::load(defaults);
        if (state.selectedAppID == appID) return;
        state.selectedAppID = appID;
        state.save(defaults);
    };
    saveCollapsedGroups = [&defaults](const QSet<QString>& groups) {
        UIState::setCollapsedNavigationGroups(groups, defaults);
    };
    // "analytics" is left out because rebuildTree always shows that group expanded; start() writes
    // the set back without it.
    const std::optional<QStringList> stored = UIState::load(defaults).collapsedNavigationGroups;
    if (stored)
        for (const QString& name : *stored)
            if (name != QLatin1String("analytics")) m_collapsedGroups.insert(name);

    setMinimumWidth(SidebarAppRail::width + minimumListWidth);
    setMaximumWidth(SidebarAppRail::width + maximumListWidth);

    m_appTitle->setFont(uiFont(15, QFont::DemiBold));
    // A name longer than the list is wide takes a second line rather than being cut.
    m_appTitle->setWordWrap(true);

    m_outline->setModel(m_model);
    m_outline->setItemDelegate(m_delegate);
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_outline, &QWidget::customContextMenuRequested, this,
            &SidebarViewController::showDestinationMenu);
    connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarViewController::outlineSelectionChanged);
    connect(m_model, &SidebarTreeModel::moveRequested, this,
            &SidebarViewController::moveDestinationRequested);
    // toggleGroup runs first and returns the group's new expanded state, which the delegate then
    // receives.
    connect(m_delegate, &NavigationCellDelegate::toggleRequested, this,
            [this](const QString& group) { m_delegate->setExpanded(group, toggleGroup(group), true); });
    connect(m_delegate, &NavigationCellDelegate::closeRequested, this,
            &SidebarViewController::closeDestinationRequested);

    m_updatedLabel->setFont(uiFont(10.5));
    // One line per part of the status, each wrapping when the list is narrow; the footer grows.
    m_updatedLabel->setWordWrap(true);

    // Toggling restarts this timer, so several quick toggles end in one rebuild. It passes false
    // for reveal: otherwise folding the group that holds the selected row would open it again at
    // once.
    m_groupReload.setSingleShot(true);
    m_groupReload.setInterval(groupReloadMs);
    connect(&m_groupReload, &QTimer::timeout, this, [this] { rebuildTree(false); });

    // The shown app's tile shows what is shown: nothing is read or rebuilt again.
    connect(m_rail, &SidebarAppRail::appSelected, this, [this](const QString& appID) { selectApp(appID); });
    // A new order goes straight to the store. No copy is kept here, since rebuildAppRail takes the
    // order of accounts and apps from the store.
    connect(m_rail, &SidebarAppRail::appsReordered, this, [this](const QStringList& ids) {
        if (m_services.store) m_services.store->reorderApps(ids);
    });
    connect(m_rail, &SidebarAppRail::accountsReordered, this, [this](const QList<QUuid>& ids) {
        if (m_services.store) m_services.store->reorderAccounts(ids);
    });
    // The providers are stored in another object, so they hold a guarded pointer and give a null
    // menu once this controller is gone.
    const QPointer<SidebarViewController> self(this);
    m_rail->menuProvider = [self](const QString& appID) -> QMenu* {
        // Shift is read at the moment the menu is asked for, not when the provider is set.
        return self ? self->appMenu(appID, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
                    : nullptr;
    };
    m_rail->addMenuProvider = [self]() -> QMenu* { return self ? self->addMenu() : nullptr; };

    setFocusProxy(m_outline);
    m_rightDivider->raise();
    // Sets the label colours for the first time; a null event skips the base class call and the
    // event type test.
    changeEvent(nullptr);
}

SidebarViewController::~SidebarViewController() {
    // Cancels the token passed to both worker reads, whose result handlers use this object.
    m_cancel.cancel();
}

// Call it once: a second call would make the same connections again and run each slot twice. The
// load comes last, so the connections are in place before it.
void SidebarViewController::start() {
    const std::optional<QStringList> stored =
        UIState::load(sidebarDefaults(m_services)).collapsedNavigationGroups;
    // If the stored groups are "analytics" and "graphs", m_collapsedGroups holds just "graphs",
    // and that is what gets saved here.
    if (stored && stored->contains(QStringLiteral("analytics")) && saveCollapsedGroups)
        saveCollapsedGroups(m_collapsedGroups);
    if (m_services.store) {
        const DataStoreChanges* changes = &m_services.store->changes();
        for (const auto signal : {&DataStoreChanges::accountsChanged, &DataStoreChanges::appsChanged})
            connect(changes, signal, this, &SidebarViewController::reloadFromStore);
        // metricsChanged and syncStateChanged are connected here and again below, because they
        // affect both the insight dots and the footer text.
        for (const auto signal : {&DataStoreChanges::insightsChanged, &DataStoreChanges::metricsChanged,
                                  &DataStoreChanges::syncStateChanged})
            connect(changes, signal, this, &SidebarViewController::insightBadgeChanged);
        for (const auto signal : {&DataStoreChanges::metricsChanged, &DataStoreChanges::syncStateChanged})
            connect(changes, signal, this, &SidebarViewController::statusChanged);
        // An empty id stands for no particular app, so statusChanged refreshes whichever app is
        // shown.
        connect(changes, &DataStoreChanges::ratingsFetchStateChanged, this,
                [this] { statusChanged(std::nullopt); });
    }
    if (m_services.agent)
        connect(m_services.agent, &AgentClient::availabilityDidChange, this,
                [this] { statusChanged(std::nullopt); });
    if (m_services.icons)
        connect(m_services.icons, &AppIconService::iconDidChange, this,
                &SidebarViewController::reloadFromStore);
    if (m_services.uiState)
        connect(m_services.uiState, &UIStateChanges::insightSeenStateDidChange, this,
                &SidebarViewController::insightBadgeChanged);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this] { m_outline->viewport()->update(); });
    reloadFromStore();
}

// Forgetting the unreadable files lets insightsFileNeeded ask for them again, as a change may have
// made them readable.
void SidebarViewController::insightBadgeChanged() {
    m_unreadInsightFiles.clear();
    rebuildAppRail();
    reloadInsightsRow();
}

void SidebarViewController::statusChanged(const std::optional<QString>& appID) {
    // A change to another app is ignored. With an id but no selected app there is nothing to
    // refresh either.
    if (appID && (!m_selectedApp || *appID != m_selectedApp->id)) return;
    refreshUpdatedLabel();
    readSalesImport();
}

// Finds out on a worker whether the selected app's account is importing sales, and redraws the
// footer when the answer differs from the one shown.
void SidebarViewController::readSalesImport() {
    // Counted before the early return, so that a read still under way is outdated even when no new
    // one starts. After reads 1 and 2, an answer to read 1 no longer matches and is dropped.
    const quint64 read = ++m_salesImportRead;
    // A demo app counts as having no account, which ends any import status below.
    const std::optional<Account> account =
        m_selectedApp && m_services.store && !m_selectedApp->isDemo.value_or(false)
            ? m_services.store->account(m_selectedApp->accountID)
            : std::nullopt;
    const bool agentWorks = m_services.agent && m_services.agent->availability().kind() ==
                                                    AgentClient::Availability::Kind::connected;
    if (!account || !agentWorks || !account->effectiveVendorNumber()) {
        // exchange returns the old flag, so the footer is redrawn just when an import had been
        // showing.
        if (std::exchange(m_importingSales, false)) refreshUpdatedLabel();
        return;
    }
    // The paths and the account are captured by value, so the worker does not touch the store or
    // m_selectedApp, which may change meanwhile.
    qsw::runOnWorker<bool>(
        this, m_cancel,
        [paths = m_services.store->paths(), account = *account] {
            std::optional<SalesReportImportState> state;
            try {
                state = SalesReportArchive(paths).state(account.id);
            } catch (const std::exception&) {
                // A state that cannot be read says nothing of an import under way.
                return false;
            }
            return SalesImportOffer::isImportingSales(account, state);
        },
        [this, read](qsw::WorkerOutcome<bool> outcome) {
            // An outcome without a value leaves the flag as it was; a state that could not be read
            // arrives as false and clears it.
            if (read != m_salesImportRead || !outcome.value) return;
            if (std::exchange(m_importingSales, *outcome.value) != *outcome.value) refreshUpdatedLabel();
        });
}

// Chooses the app to show again after a store change: the current one, else the saved one at first
// load, else the first stored app. If the app shown was removed, the first remaining one takes its
// place and its id is saved.
void SidebarViewController::reloadFromStore() {
    std::optional<QString> wanted;
    if (m_selectedApp)
        wanted = m_selectedApp->id;
    else
        wanted = UIState::load(sidebarDefaults(m_services)).selectedAppID;
    std::optional<TrackedApp> chosen;
    if (m_services.store) {
        if (wanted) chosen = m_services.store->app(*wanted);
        if (!chosen && !m_services.store->storedApps().isEmpty())
            chosen = m_services.store->storedApps().first();
    }
    // Another app's import says nothing of this one's until its own read answers.
    if (!chosen || !m_selectedApp || chosen->accountID != m_selectedApp->accountID) m_importingSales = false;
    // Replaced after the account comparison above, which needs the previous app. The fresh copy
    // also brings in changes such as a new name.
    m_selectedApp = chosen;
    if (saveSelectedApp) saveSelectedApp(chosen ? std::optional(chosen->id) : std::nullopt);
    rebuildAppRail();
    showListParts();
    refreshUpdatedLabel();
    readSalesImport();
    // Emitted even when the same app stays selected, so listeners must expect repeats with the
    // same id.
    Q_EMIT appSelected(m_selectedApp);
    reloadInsightsRow();
}

// The import flag belongs to an account, so moving between two apps of one account keeps it until
// the new read answers.
void SidebarViewController::selectApp(const TrackedApp& app) {
    if (!m_selectedApp || app.accountID != m_selectedApp->accountID) m_importingSales = false;
    m_selectedApp = app;
    if (saveSelectedApp) saveSelectedApp(app.id);
    rebuildAppRail();
    showListParts();
    refreshUpdatedLabel();
    readSalesImport();
    Q_EMIT appSelected(m_selectedApp);
    reloadInsightsRow();
}

// True means the app exists, not that the selection changed; an id the store does not know leaves
// everything as it is.
bool SidebarViewController::selectApp(const QString& appID) {
    const std::optional<TrackedApp> app = m_services.store ? m_services.store->app(appID) : std::nullopt;
    if (!app) return false;
    if (!m_selectedApp || m_selectedApp->id != appID) selectApp(*app);
    return true;
}

// Folding makes the minimum and maximum equal to the rail's width, which leaves the rail alone
// visible at a fixed width.
void SidebarViewController::setListFolded(bool folded) {
    if (folded == m_listFolded) return;
    m_listFolded = folded;
    setMinimumWidth(SidebarAppRail::width + (folded ? 0 : minimumListWidth));
    setMaximumWidth(SidebarAppRail::width + (folded ? 0 : maximumListWidth));
    showListParts();
}

// The footer depends on folding alone: with no app selected it stays, with an empty label, while
// the title and list are hidden.
void SidebarViewController::showListParts() {
    m_appTitle->setVisible(!m_listFolded && m_selectedApp.has_value());
    m_outline->setVisible(!m_listFolded && m_selectedApp.has_value());
    m_footer->setVisible(!m_listFolded);
}

// Builds the rail's sections afresh from the store, then sets the title. Insight files not yet
// held in memory are collected and read afterwards, and their arrival calls this again.
void SidebarViewController::rebuildAppRail() {
    QList<SidebarAppRail::Section> sections;
    QStringList toRead;
    if (m_services.store) {
        // Runs on across accounts: with two apps in the first account and three in the second, the
        // second section starts at index 2.
        int index = 0;
        for (const Account& account : m_services.store->accounts()) {
            const QList<TrackedApp> apps = m_services.store->apps(account.id);
            // An account without apps gets no section and uses up no index.
            if (apps.isEmpty()) continue;
            SidebarAppRail::Section section;
            section.accountID = account.id;
            section.accountName = account.name;
            for (const TrackedApp& app : apps) {
                SidebarAppRail::Entry entry;
                entry.appID = app.id;
                entry.name = SidebarText::shortName(app.name);
                entry.fullName = app.name;
                if (m_services.icons) entry.icon = m_services.icons->icon(app.id);
                entry.index = index++;
                if (insightsFileNeeded(app)) {
                    // No dot until the file is read (on a worker; the rail is rebuilt then).
                    toRead.append(app.id);
                } else {
                    entry.hasUnseenInsights =
                        m_services.insights && m_services.insights->hasUnseenInsights(app);
                    // The error test runs only after unseen insights were found, which also proves
                    // that m_services.insights is not null.
                    entry.hasErrors =
                        entry.hasUnseenInsights && m_services.insights->visibleInsightsIncludeErrors(app);
                }
                section.entries.append(entry);
            }
            sections.append(section);
        }
    }
    // The rail is drawn before the reads are queued, so tiles appear at once and their dots
    // follow.
    m_rail->update(sections, m_selectedApp ? std::optional(m_selectedApp->id) : std::nullopt);
    readInsightFiles(toRead);
    m_appTitle->setText(m_selectedApp ? m_selectedApp->name : QString());
    m_appTitle->setToolTip(m_selectedApp ? qsw::plainToolTip(m_selectedApp->name) : QString());
    // A new name may wrap to another number of lines, which moves the top of the list.
    layoutPanes();
}

// Gathers the selected app's sync, ratings and import state into one status and turns it into the
// footer text.
void SidebarViewController::refreshUpdatedLabel() {
    if (!m_selectedApp || !m_services.store) {
        m_updatedLabel->clear();
        m_updatedLabel->setToolTip({});
        return;
    }
    SidebarText::Status status;
    const AppSyncState syncState = m_services.store->syncState().state(m_selectedApp->id);
    // Passed as a callable, so the metrics file is asked for only if lastSyncedAt calls it. It
    // supplies the file's generation time, or nothing when there is no file.
    status.updatedAt = syncState.lastSyncedAt([this]() -> std::optional<QDateTime> {
        const std::optional<AppMetricsFile> file = m_services.store->metricsFile(m_selectedApp->id);
        return file ? std::optional(file->generatedAt) : std::nullopt;
    });
    if (m_services.agent) {
        status.syncing = m_services.agent->syncingAppIDs().contains(m_selectedApp->id);
        status.ratingsFetch = m_services.agent->ratingsFetch();
    }
    // The last sync error is held back while a new sync runs; a ratings error is passed on either
    // way.
    if (!status.syncing) status.lastError = syncState.lastError;
    status.importingSales = m_importingSales;
    status.ratingsError = syncState.ratingsError;
    const QString text = SidebarText::statusLine(status);
    // The label shows one part per line, while the tooltip and the accessible name use the
    // single-line form.
    m_updatedLabel->setText(SidebarText::statusParts(status).join(u'\n'));
    m_updatedLabel->setToolTip(qsw::plainToolTip(text));
    m_updatedLabel->setAccessibleName(text);
    // The number of lines sets the footer's height, and with it the room left for the list.
    layoutPanes();
}

// Sets the dot on the insights row. While the file is still to be read the dot is off, and the
// finished read calls this again.
void SidebarViewController::reloadInsightsRow() {
    bool shown = false;
    bool error = false;
    if (m_selectedApp && insightsFileNeeded(*m_selectedApp)) {
        readInsightFiles({m_selectedApp->id});
    } else if (m_selectedApp && m_services.insights) {
        shown = m_services.insights->hasUnseenInsights(*m_selectedApp);
        error = shown && m_services.insights->visibleInsightsIncludeErrors(*m_selectedApp);
    }
    m_model->setInsightsDot(shown, error);
}

// True when the file has to be read on a worker before insights can be asked about: it is neither
// cached nor marked unreadable, and the app is not a demo.
bool SidebarViewController::insightsFileNeeded(const TrackedApp& app) const {
    return m_services.insights && m_services.store && !app.isDemo.value_or(false) &&
           !m_services.store->storedInsights().isCached(app.id) && !m_unreadInsightFiles.contains(app.id);
}

// Reads the given files in one worker job and offers them to the store.
void SidebarViewController::readInsightFiles(const QStringList& appIDs) {
    if (!m_services.store) return;
    InsightsStore& stored = m_services.store->storedInsights();
    QList<std::pair<QString, DataPath>> files;
    for (const QString& appID : appIDs) {
        // rebuildAppRail and reloadInsightsRow may both ask for the selected app's file; the
        // second request is skipped while the first is under way.
        if (m_insightFileReads.contains(appID)) continue;
        try {
            // fileURL may throw, so it comes before the id is marked as being read; otherwise the
            // mark would stay with no job to remove it.
            files.append({appID, stored.fileURL(appID)});
            m_insightFileReads.insert(appID);
        } catch (const std::exception&) {
            m_unreadInsightFiles.insert(appID);  // names no file: the dots ask the store as they are
        }
    }
    if (files.isEmpty()) return;
    using Reads = QList<std::pair<QString, JsonFileRead<InsightsFile>>>;
    // Taken before the job starts and handed to adopt with the result, so the store can tell a
    // read that its own changes have overtaken.
    const quint64 generation = stored.generation();
    qsw::runOnWorker<Reads>(
        this, m_cancel,
        [files] {
            Reads reads;
            for (const auto& [appID, file] : files)
                reads.append({appID, JsonFileRead<InsightsFile>::read(file)});
            return reads;
        },
        [this, files, generation](qsw::WorkerOutcome<Reads> outcome) {
            // Cleared before the early return, so a job that gave no value does not block later
            // reads of these files.
            for (const auto& file : files) m_insightFileReads.remove(file.first);
            if (!m_services.store || !outcome.value) return;
            bool changed = false;
            for (const auto& [appID, read] : std::as_const(*outcome.value)) {
                if (m_services.store->storedInsights().adopt(appID, read, generation)) {
                    changed = true;
                } else if (read.isUnreadable()) {
                    // The store reads it (and logs it) each time, as it does for every reader.
                    m_unreadInsightFiles.insert(appID);
                    changed = true;
                }
            }
            // A read the store refused because its files changed meanwhile is asked again by the
            // rebuild that change brings.
            if (!changed) return;
            rebuildAppRail();
            reloadInsightsRow();
        });
}

// A changed id asks for the row to be revealed, opening its group and scrolling to it. An equal
// list keeps the tree and updates just the selection.
void SidebarViewController::setDestinations(const QList<NavigationDestination>& destinations,
                                            const QString& selectedID) {
    const bool changed = selectedID != m_selectedID;
    m_selectedID = selectedID;
    if (destinations != m_destinations) {
        m_destinations = destinations;
        rebuildTree(changed);
    } else {
        m_applyingSnapshot = true;
        syncSelection(changed);
        m_applyingSnapshot = false;
    }
}

// Refills the model and brings the delegate's expanded states and the selection back in line with
// it.
void SidebarViewController::rebuildTree(bool reveal) {
    // Refilling the model can change the selection; the flag stops outlineSelectionChanged from
    // reporting that as a user's pick.
    m_applyingSnapshot = true;
    if (reveal) {
        // The selected view's group is opened before the model is filled, so one fill is enough.
        // remove returns true only if the group was collapsed, so an open group causes no save.
        for (const NavigationDestination& destination : m_destinations)
            if (destination.id == m_selectedID && destination.group &&
                m_collapsedGroups.remove(destination.group->rawValue()) && saveCollapsedGroups)
                saveCollapsedGroups(m_collapsedGroups);
    }
    m_model->setDestinations(m_destinations, m_collapsedGroups);
    for (const QString& group : {QStringLiteral("graphs"), QStringLiteral("comparisons")})
        m_delegate->setExpanded(group, !m_collapsedGroups.contains(group), false);
    m_delegate->setExpanded(QStringLiteral("analytics"), true, false);
    syncSelection(reveal);
    m_applyingSnapshot = false;
}

// Makes the list's selection follow m_selectedID without emitting destinationSelected.
void SidebarViewController::syncSelection(bool reveal) {
    // The earlier value is restored at the end, because rebuildTree calls this with the flag
    // already set and still needs it.
    const bool applying = m_applyingSnapshot;
    m_applyingSnapshot = true;
    QModelIndex row = m_model->indexOfID(m_selectedID);
    if (!row.isValid() && reveal) {
        // A view inside a collapsed group: open the group to show it.
        for (const NavigationDestination& destination : m_destinations)
            if (destination.id == m_selectedID && destination.group &&
                m_collapsedGroups.remove(destination.group->rawValue())) {
                if (saveCollapsedGroups) saveCollapsedGroups(m_collapsedGroups);
                m_model->setDestinations(m_destinations, m_collapsedGroups);
                m_delegate->setExpanded(destination.group->rawValue(), true, false);
                // Looked up again because the row was not in the model until the group was opened.
                row = m_model->indexOfID(m_selectedID);
            }
    }
    if (!row.isValid()) {
        // Happens when the selected view sits in a group the user folded. m_selectedID is kept, so
        // opening the group selects the row again on the next rebuild.
        m_outline->selectionModel()->clearSelection();
    } else {
        // Both tests are needed: clearSelection leaves the current index in place, so a row can be
        // current without being selected.
        if (m_outline->selectionModel()->currentIndex() != row ||
            !m_outline->selectionModel()->isSelected(row))
            m_outline->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        // Without reveal the scroll position is left alone, so folding a group does not make the
        // list jump to the selected row.
        if (reveal) m_outline->scrollTo(row);
    }
    m_applyingSnapshot = applying;
}

// Reports a pick by its destination id. An empty selection, or a row with no destination behind
// it, emits nothing.
void SidebarViewController::outlineSelectionChanged() {
    if (m_applyingSnapshot) return;
    const QModelIndexList rows = m_outline->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    const std::optional<NavigationDestination> destination = m_model->destination(rows.first());
    if (destination) Q_EMIT destinationSelected(destination->id);
}

// Returns whether the group is now expanded: with "graphs" in the set it is removed and the result
// is true. The set is saved at once, but the tree changes when the timer fires.
bool SidebarViewController::toggleGroup(const QString& group) {
    const bool wasCollapsed = m_collapsedGroups.contains(group);
    if (wasCollapsed)
        m_collapsedGroups.remove(group);
    else
        m_collapsedGroups.insert(group);
    if (saveCollapsedGroups) saveCollapsedGroups(m_collapsedGroups);
    m_groupReload.start();
    return wasCollapsed;
}

// Light appearance uses a fixed near-white, 253 of 255 in each channel; dark takes its colour from
// the window background role.
void SidebarViewController::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = ColorRoles::appearanceOf(this) == Appearance::dark;
    painter.fillRect(rect(), dark ? ColorRoles::color(ColorRole::windowBackground, Appearance::dark)
                                  : QColor::fromRgbF(253 / 255.0, 253 / 255.0, 253 / 255.0));
}

void SidebarViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPanes();
}

// Places the children by hand, as no layout manages them. It has to run after a change of size,
// title or status text.
void SidebarViewController::layoutPanes() {
    const int rail = SidebarAppRail::width;
    const int w = width();
    const int h = height();
    m_rail->setGeometry(0, 0, rail, h);
    // The title's first line is centred where a one-line title sits; more lines go below it.
    const int titleWidth = std::max(0, w - rail - 36);
    const int lineHeight = QFontMetrics(m_appTitle->font()).height();
    const int titleHeight = std::max(lineHeight, m_appTitle->heightForWidth(titleWidth));
    const int titleTop = sidebarTitleCentre - lineHeight / 2;
    m_appTitle->setGeometry(rail + 18, titleTop, titleWidth, titleHeight);
    const int outlineTop = std::max(sidebarOutlineTop, titleTop + titleHeight + sidebarOutlineTop -
                                                           sidebarTitleCentre - (lineHeight + 1) / 2);
    const int labelWidth = std::max(0, w - rail - 28);
    // An empty label takes no height, and max turns a negative answer from heightForWidth into 0.
    const int labelHeight =
        m_updatedLabel->text().isEmpty() ? 0 : std::max(0, m_updatedLabel->heightForWidth(labelWidth));
    // The 12 leaves 6 above and below the text: a label 40 high needs a footer of 52 and, if that
    // exceeds the minimum, sits at y 6.
    const int footerHeight = std::max(int(SidebarAppRail::footerHeight), labelHeight + 12);
    m_footer->setGeometry(rail, h - footerHeight, w - rail, footerHeight);
    m_footerDivider->setGeometry(0, 0, m_footer->width(), 1);
    m_updatedLabel->setGeometry(14, (footerHeight - labelHeight) / 2, labelWidth, labelHeight);
    // Takes the space between title and footer, with 4 on either side; the sizes stop at 0 when
    // the window is too small or the list is folded.
    m_outline->setGeometry(rail + 4, outlineTop, std::max(0, w - rail - 8),
                           std::max(0, h - outlineTop - footerHeight));
    m_rightDivider->setGeometry(w - 1, 0, 1, h);
    // The footer reaches the right edge as well, so the divider must be on top for its one-pixel
    // line to show along the whole height.
    m_rightDivider->raise();
}

// Sets the label colours again when the palette changes, since they were resolved to fixed colours
// for the earlier appearance. The new palettes go to the child labels, not to this widget, so this
// handler does not trigger itself.
void SidebarViewController::changeEvent(QEvent* event) {
    if (event) QWidget::changeEvent(event);
    if (event && event->type() != QEvent::PaletteChange) return;
    QPalette palette = m_updatedLabel->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::tertiaryLabel, this));
    m_updatedLabel->setPalette(palette);
    palette = m_appTitle->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::label, this));
    m_appTitle->setPalette(palette);
}

}  // namespace orv
