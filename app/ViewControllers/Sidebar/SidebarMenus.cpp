// The sidebar's commands: the menu of a view row (close, close all, move up and down), the menu of an
// app tile (timeline event, App Store listing, ratings refresh, historical data, removal), and the
// menu of the rail's add button (choose the apps of an account, add an account).
#include <QMenu>
#include <QPointer>

#include "Services/Storage/DataStore.h"
#include "app/Models/Sidebar/SidebarTreeModel.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/Analytics.h"
#include "app/ViewControllers/Sidebar/SidebarViewController.h"
#include "app/Views/Sidebar/SidebarOutlineView.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// The siblings of a destination: the views of its group (or of no group), in list order.
QStringList siblingIDs(const QList<NavigationDestination>& destinations, const NavigationDestination& of) {
    // The result includes the destination itself, so its index here is its position within the
    // group, whatever lies between the group's views in the full list.
    QStringList ids;
    for (const NavigationDestination& destination : destinations)
        if (destination.group == of.group) ids.append(destination.id);
    return ids;
}

QString quoted(const QString& name) {
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// A warning sheet on the sidebar's window asking to go on with `action`; `confirmed` runs once it was
// pressed, while the sidebar lives. A destructive action leaves Cancel as the default button.
void askInSidebar(SidebarViewController* sidebar, const QString& title, const QString& question,
                  const QString& information, const QString& action, qsw::Alert::Button::Role role,
                  std::function<void()> confirmed) {
    // The sidebar is passed as the context of the answer as well as for its window; the callers
    // rely on that when their `confirmed` captures a plain `this`.
    qsw::showAlert(
        qsw::Alert::confirmation(qsw::Alert::Icon::warning, question, information, action, role, title),
        sidebar->window(), sidebar, [confirmed = std::move(confirmed)](int button) {
            // Button 0 is the one carrying `action`; any other answer changes nothing.
            if (button == 0) confirmed();
        });
}

}  // namespace

// Takes the row under the pointer or, where there is none, the first selected row, so a request
// over empty space still acts on the selection. `position` is in the viewport's coordinates, for
// both the hit test and the popup.
void SidebarViewController::showDestinationMenu(const QPoint& position) {
    QModelIndex row = m_outline->indexAt(position);
    if (!row.isValid()) {
        const QModelIndexList selected = m_outline->selectionModel()->selectedRows();
        if (!selected.isEmpty()) row = selected.first();
    }
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillDestinationMenu(*menu, row);
    // fillDestinationMenu() leaves the menu empty for a row without commands. Such a menu is never
    // shown and so never closes, which means WA_DeleteOnClose would not free it: it is deleted by
    // hand.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_outline->viewport()->mapToGlobal(position));
}

// Rebuilds the menu for one row. The actions keep the destination's ID and not its index, because
// the menu stays open while the event loop runs and rows may shift meanwhile; moveDestination()
// looks the position up again on the click.
void SidebarViewController::fillDestinationMenu(QMenu& menu, const QModelIndex& row) {
    menu.clear();
    const std::optional<NavigationDestination> destination = m_model->destination(row);
    // An invalid row and a view that can't be closed both end here, so a view that can't be closed
    // gets no move commands either.
    if (!destination || !destination->isCloseable) return;
    const QString id = destination->id;
    const QStringList siblings = siblingIDs(m_destinations, *destination);
    // An ID missing from the siblings gives -1, which is raised to 0 and treated as the first
    // position.
    const qsizetype position = std::max<qsizetype>(0, siblings.indexOf(id));
    const QPointer<SidebarViewController> self(this);
    QAction* close = menu.addAction(QStringLiteral("Close View"), this, [self, id] {
        if (self) Q_EMIT self->closeDestinationRequested(id, false);
    });
    // The same signal as Close View, with the flag set to true; the ID then only tells the
    // receiver which view the command came from.
    QAction* closeAll = menu.addAction(QStringLiteral("Close All Views for This App"), this, [self, id] {
        if (self) Q_EMIT self->closeDestinationRequested(id, true);
    });
    QAction* up = menu.addAction(QStringLiteral("Move Up"), this, [self, id] {
        if (self) self->moveDestination(id, -1);
    });
    QAction* down = menu.addAction(QStringLiteral("Move Down"), this, [self, id] {
        if (self) self->moveDestination(id, +1);
    });
    for (QAction* action : {close, closeAll, up, down}) action->setData(id);
    // With three siblings, position 0 can only move down (0 < 2), position 1 both ways and
    // position 2 only up. A lone view has both commands disabled.
    up->setEnabled(position > 0);
    down->setEnabled(position < siblings.size() - 1);
}

// Turns a step up or down into "insert before this sibling", the form the signal carries. Only the
// sign of `by` counts. Views of other groups are skipped over, since the neighbours come from
// siblingIDs(). An unknown ID does nothing.
void SidebarViewController::moveDestination(const QString& id, int by) {
    const NavigationDestination* found = nullptr;
    for (const NavigationDestination& destination : m_destinations)
        if (destination.id == id) found = &destination;
    if (!found) return;
    const QStringList siblings = siblingIDs(m_destinations, *found);
    const qsizetype i = siblings.indexOf(id);
    // Up: before the previous sibling; down: before the one after the next (or to the end).
    const qsizetype target = by < 0 ? i - 1 : i + 2;
    // With siblings A, B, C: B up gives target 0, before A; A down gives 2, before C, so the order
    // becomes B, A, C; B down gives 3, past the end, so `before` is empty and B goes last.
    // Inserting before i + 1 would leave the view where it is. A up gives -1 and stops here.
    if (target < 0) return;
    const std::optional<QString> before =
        target < siblings.size() ? std::optional(siblings.at(target)) : std::nullopt;
    Q_EMIT moveDestinationRequested(id, before);
}

// The conversion only tests that the ID is a number, and its value is dropped; the path uses the
// text as given, so "123" becomes "/app/id123". An empty ID, one with letters or one too large for
// 64 bits has no page.
std::optional<QUrl> SidebarViewController::productPage(const QString& appID) {
    bool number = false;
    appID.toULongLong(&number);
    if (!number) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("apps.apple.com"));
    url.setPath(QStringLiteral("/app/id") + appID);
    return url.isValid() ? std::optional(url) : std::nullopt;
}

// Builds the menu of one app's tile, or returns null without a store or when the store no longer
// has the app. `alternate` swaps the ratings refresh for the historical data request; the other
// items are the same. The sidebar is the menu's parent, so the menu lives no longer than it does.
QMenu* SidebarViewController::appMenu(const QString& appID, bool alternate) {
    const std::optional<TrackedApp> found = m_services.store ? m_services.store->app(appID) : std::nullopt;
    if (!found) return nullptr;
    // The actions capture this copy, so they still have the app's ID and name if the store changes
    // while the menu is open.
    const TrackedApp app = *found;
    const bool demo = app.isDemo.value_or(false);
    auto* menu = new QMenu(this);
    const QPointer<SidebarViewController> self(this);
    menu->addAction(QStringLiteral("Add Timeline Event…"), this, [self, app] {
        if (self) Q_EMIT self->eventsEditorRequested(app);
    });
    QAction* listing = menu->addAction(QStringLiteral("Show App Store Listing…"), this, [self, app] {
        if (!self || !self->m_services.openURL) return;
        if (const std::optional<QUrl> url = productPage(app.id)) self->m_services.openURL(*url);
    });
    // The item's state follows the icon's source URL, while the click checks the ID through
    // productPage(): an ID that is not a number opens nothing.
    listing->setEnabled(app.iconSourceURL.has_value());
    if (alternate) {
        QAction* backfill = menu->addAction(QStringLiteral("Request Historical Data…"), this, [self, app] {
            if (self) self->confirmBackfill(app);
        });
        backfill->setEnabled(!demo && m_services.agent);
    } else {
        QAction* ratings = menu->addAction(QStringLiteral("Refresh Ratings…"), this, [self, app] {
            if (self) self->confirmRefreshRatings(app);
        });
        // Disabled for the demo app, without an agent client and while the agent reports a ratings
        // fetch. The state is taken when the menu is built and does not follow later changes.
        ratings->setEnabled(!demo && m_services.agent && !m_services.agent->ratingsFetch());
        ratings->setToolTip(QStringLiteral("Shift-click the app for “Request Historical Data…”"));
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Remove ") + quoted(app.name) + QStringLiteral("…"), this, [self, app] {
        if (self) self->confirmRemoveApp(app);
    });
    // Runs after the last item was added so that all of them carry the app's ID; the separator is
    // an action too and gets it as well.
    for (QAction* action : menu->actions()) action->setData(app.id);
    return menu;
}

// Lists the accounts whose apps can be chosen, then Add Account. Without a store, or with no
// account left after the filter, the Choose Apps section and its separator are left out.
QMenu* SidebarViewController::addMenu() {
    auto* menu = new QMenu(this);
    QList<Account> accounts;
    if (m_services.store)
        for (const Account& account : m_services.store->accounts()) {
            bool hasDemo = false;
            // One demo app is enough to leave the whole account out. An account with no apps yet
            // passes, so its first apps can be chosen here.
            for (const TrackedApp& app : m_services.store->apps(account.id))
                hasDemo = hasDemo || app.isDemo.value_or(false);
            if (!hasDemo) accounts.append(account);
        }
    const QPointer<SidebarViewController> self(this);
    if (!accounts.isEmpty()) {
        menu->addSection(QStringLiteral("Choose Apps"));
        for (const Account& account : accounts) {
            // Only the ID is kept; chooseApps() fetches the account again on the click.
            const QUuid id = account.id;
            QAction* action = menu->addAction(account.name + QStringLiteral("…"), this, [self, id] {
                if (self) self->chooseApps(id);
            });
            action->setData(id);
        }
        menu->addSeparator();
    }
    QAction* add = menu->addAction(QStringLiteral("Add Account…"), this, [self] {
        if (self) self->addAccount();
    });
    add->setEnabled(bool(m_services.presentAddAccount));
    return menu;
}

void SidebarViewController::confirmRefreshRatings(const TrackedApp& app) {
    // Copied because the answer comes after this method has returned, when the reference may no
    // longer be valid.
    const QString id = app.id;
    askInSidebar(
        this, QStringLiteral("Refresh Ratings"),
        QStringLiteral("Refresh ratings for ") + quoted(app.name) + QStringLiteral("?"),
        QStringLiteral(
            "This makes a separate request to every App Store storefront, about 150 of them. Ratings "
            "already refresh on their own once a day. Refreshing repeatedly can exceed the App "
            "Store’s request limits."),
        QStringLiteral("Refresh Ratings"), qsw::Alert::Button::Role::accept, [this, id] {
            // The agent is tested here too, since this method can be reached without the menu's
            // disabled state in between.
            if (m_services.agent) m_services.agent->refreshRatings(id);
        });
}

// Asks first, then sends the request and reports its result in a second alert. The name is copied
// along with the ID, because the outcome's text needs it long after `app` may be gone.
void SidebarViewController::confirmBackfill(const TrackedApp& app) {
    const QString id = app.id;
    const QString name = app.name;
    askInSidebar(
        this, QStringLiteral("Request Historical Data"),
        QStringLiteral("Request historical data for ") + quoted(app.name) + QStringLiteral(" again?"),
        QStringLiteral("Orvenna already asks Apple for an app’s history when the app is added. Asking again "
                       "makes Apple generate every report from scratch, which can take a day or two. Only do "
                       "this if the app’s history never arrived."),
        QStringLiteral("Request Historical Data"), qsw::Alert::Button::Role::accept, [this, id, name] {
            if (!m_services.agent) return;
            const QPointer<SidebarViewController> self(this);
            m_services.agent->requestBackfill(
                id, this, [self, name](const AgentCallResult<BackfillOutcome>& result) {
                    if (!self) return;
                    // A call that failed is wrapped as a failed outcome with the error's
                    // description, so both kinds of failure go through the same alert.
                    self->showBackfillOutcome(
                        result.ok() ? result.value() : BackfillOutcome::failed(result.error().description()),
                        name);
                });
        });
}

void SidebarViewController::showBackfillOutcome(const BackfillOutcome& outcome, const QString& appName) {
    QString message;
    QString text;
    // Warning is the starting value; only the two cases in which a request exists at Apple,
    // created and alreadyExists, change it to information.
    qsw::Alert::Icon icon = qsw::Alert::Icon::warning;
    switch (outcome.kind()) {
        case BackfillOutcome::Case::created:
            message = QStringLiteral("Historical data requested");
            text = QStringLiteral("Apple will generate one-time snapshot reports for ") + quoted(appName) +
                   QStringLiteral(
                       ". They can take a day or two to appear; history is merged automatically on each "
                       "refresh.");
            icon = qsw::Alert::Icon::information;
            break;
        case BackfillOutcome::Case::alreadyExists:
            message = QStringLiteral("Historical data already requested");
            text = QStringLiteral("A one-time snapshot request already exists for ") + quoted(appName) +
                   QStringLiteral(". Its reports are merged automatically on each refresh.");
            icon = qsw::Alert::Icon::information;
            break;
        case BackfillOutcome::Case::forbidden:
            message = QStringLiteral("Historical data request refused");
            text = QStringLiteral("Apple refused the request for ") + quoted(appName) +
                   QStringLiteral(
                       ". Only an API key with the Admin role can request analytics reports, and this "
                       "account’s key has a more limited role.");
            break;
        case BackfillOutcome::Case::unknownApp:
            message = QStringLiteral("Historical data request failed");
            text = quoted(appName) + QStringLiteral(" is no longer being tracked.");
            break;
        case BackfillOutcome::Case::failed:
            message = QStringLiteral("Historical data request failed");
            // The one case whose text comes from the outcome itself, be it the agent's own answer
            // or an error wrapped by confirmBackfill().
            text = outcome.message();
            break;
    }
    qsw::Alert alert = qsw::Alert::notice(icon, message, text, QStringLiteral("Historical Data"));
    alert.objectName = QStringLiteral("backfillOutcome");
    qsw::showAlert(alert, window());
}

void SidebarViewController::confirmRemoveApp(const TrackedApp& app) {
    const QString id = app.id;
    // Read before the question: after removeApp() the store could no longer tell which of the two
    // signals applies.
    const bool isDemo = app.isDemo.value_or(false);
    askInSidebar(
        this, QStringLiteral("Remove App"),
        QStringLiteral("Remove ") + quoted(app.name) + QStringLiteral("?"),
        QStringLiteral("Its cached analytics data will be deleted. The app can be tracked again later with "
                       "its account under Choose Apps in the + menu."),
        QStringLiteral("Remove"), qsw::Alert::Button::Role::destructive, [this, id, isDemo] {
            // Without a store nothing is removed, so no signal is sent either.
            if (!m_services.store) return;
            m_services.store->removeApp(id);
            if (m_services.analytics)
                m_services.analytics->send(
                    isDemo ? Analytics::Signal::demoHidden : Analytics::Signal::appRemoved,
                    {{QStringLiteral("via"), QStringLiteral("sidebar")}});
        });
}

void SidebarViewController::chooseApps(const QUuid& accountID) {
    if (!m_services.store || !m_services.presentAppPicker) return;
    const std::optional<Account> account = m_services.store->account(accountID);
    // The account may have been removed since the menu was built; then no picker opens.
    if (!account) return;
    // No app list is at hand here, unlike in addAccount(), which passes on the apps the sheet has
    // fetched.
    m_services.presentAppPicker(window(), *account, std::nullopt);
}

// Chains two sheets: once the first reports the new account, the app picker opens for it. The
// sidebar may be gone by then, so the callback tests `self` and asks it for its window anew.
void SidebarViewController::addAccount() {
    if (!m_services.presentAddAccount) return;
    const QPointer<SidebarViewController> self(this);
    m_services.presentAddAccount(window(), [self](const Account& account, const QList<ASCApp>& apps) {
        if (self && self->m_services.presentAppPicker)
            self->m_services.presentAppPicker(self->window(), account, apps);
    });
}

}  // namespace orv
