/*
 * Keeps one list of fixed and added tabs for all apps, together with the selection, and reports
 * changes through signals. Selecting, closing and adding change the state first and then emit, so
 * a listener that reads the model back sees the new state. What the sidebar may select, close or
 * move is computed afresh from the list, the current app and the date. Selection and app changes
 * end in the insight-seen tracking, which marks at once, starts a delayed task or cancels the
 * pending one. Added tabs are saved through a hook after each change to them, except while a
 * restore is running.
 */
#include "app/Models/Shell/DetailTabModel.h"

#include <QDate>

namespace orv {

namespace {

// Must equal the id the pinned sections give the Insights tab: the seen tracking recognises the
// tab by this string alone.
const QString insightsTabID = QStringLiteral("insights");

bool sameGroup(const NavigationDestination& a, const NavigationDestination& b) {
    return a.group == b.group;
}

}  // namespace

// Fills the list with the fixed tabs in the order of the pinned sections. An initial id that names
// none of them is ignored and both selection fields keep their default. Nothing is emitted, so the
// owner has to read the first selection itself.
DetailTabModel::DetailTabModel(Hooks hooks, const QString& initialTabID, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)) {
    for (const NavigationDestination::PinnedSection& section : NavigationDestination::pinnedSections()) {
        Tab tab;
        tab.id = section.id;
        tab.title = section.title;
        tab.pinned = section.pinned;
        m_tabs.append(tab);
    }
    if (const Tab* initial = tab(initialTabID); initial && initial->pinned)
        m_selectedID = m_lastPinnedID = initialTabID;
}

// The flag is cleared before the cancel call, so a delayed action that still gets run from here on
// returns without touching the model.
DetailTabModel::~DetailTabModel() {
    *m_alive = false;
    if (m_insightSeenCancel) m_insightSeenCancel();
}

// Returns an empty string for a section that has no fixed tab.
QString DetailTabModel::sectionTabID(TimelineSection section) {
    for (const NavigationDestination::PinnedSection& pinned : NavigationDestination::pinnedSections())
        if (pinned.section == section) return pinned.id;
    return {};
}

std::optional<TimelineSection> DetailTabModel::section(Pinned pinned) {
    return NavigationDestination::pinnedSection(pinned).section;
}

// The pointer leads into m_tabs and is valid only until tabs are added, removed or moved; null
// when no tab has the id.
const DetailTabModel::Tab* DetailTabModel::tab(const QString& id) const {
    for (const Tab& tab : m_tabs)
        if (tab.id == id) return &tab;
    return nullptr;
}

QString DetailTabModel::today() const {
    return m_hooks.today ? m_hooks.today() : QDate::currentDate().toString(Qt::ISODate);
}

QList<NavigationDestination> DetailTabModel::navigationOrder() const {
    return NavigationDestination::navigationOrder(m_tabs, m_currentAppID, today());
}

// When the app changes, the pane returns to the last fixed tab, as an added tab may belong to the
// previous app. The new app is stored first, so listeners called by selectTab already get its
// destinations. Handing in the same app again keeps the selection and only renews the seen
// tracking.
void DetailTabModel::setApp(const std::optional<QString>& appID) {
    if (appID != m_currentAppID) {
        m_currentAppID = appID;
        selectTab(m_lastPinnedID, false);
    }
    updateInsightSeen(m_selectedID == insightsTabID ? SeenReason::app : SeenReason::reevaluate);
    Q_EMIT navigationDidChange();
}

// Accepts a tab of any app; selectDestination is the entry that checks the current one. The
// section signal goes out before showRequested, so the dashboard is told its section before the
// pane is asked to show it.
void DetailTabModel::selectTab(const QString& id, bool userInitiated) {
    const Tab* found = tab(id);
    if (!found) return;
    m_selectedID = id;
    if (found->pinned) {
        m_lastPinnedID = id;
        if (const auto sectionOf = section(*found->pinned)) Q_EMIT showSectionRequested(*sectionOf);
    }
    Q_EMIT showRequested();
    Q_EMIT navigationDidChange();
    if (id == insightsTabID)
        updateInsightSeen(userInitiated ? SeenReason::user : SeenReason::app);
    else
        updateInsightSeen(SeenReason::reevaluate);
    Q_EMIT contextDidChange();
}

// The check against navigationOrder() keeps out tabs that exist in the list but belong to another
// app.
bool DetailTabModel::selectDestination(const QString& id) {
    bool listed = false;
    for (const NavigationDestination& destination : navigationOrder())
        listed = listed || destination.id == id;
    if (!listed) return false;
    selectTab(id, true);
    return true;
}

// Falls back to the first tab when the id is gone. Landing on Insights this way counts as the
// user's pick, so its insights are marked at once, without the delay. Leaves contextDidChange to
// the callers, which emit it after saving.
void DetailTabModel::selectAfterClose(const QString& id) {
    const Tab* chosen = tab(id);
    if (!chosen && !m_tabs.isEmpty()) chosen = &m_tabs.first();
    if (!chosen) return;
    m_selectedID = chosen->id;
    if (chosen->pinned)
        if (const auto sectionOf = section(*chosen->pinned)) Q_EMIT showSectionRequested(*sectionOf);
    Q_EMIT showRequested();
    updateInsightSeen(m_selectedID == insightsTabID ? SeenReason::user : SeenReason::reevaluate);
}

// The neighbours are taken from the sidebar's order before the removal. With t1, t2, t3 open,
// closing the selected t2 selects t3, closing t3 selects t2, and closing a lone tab returns to the
// last fixed one. Closing a tab that is not selected leaves the selection alone.
void DetailTabModel::closeTab(const QString& id) {
    QStringList closeables;
    for (const NavigationDestination& destination : navigationOrder())
        if (destination.isCloseable) closeables.append(destination.id);
    const qsizetype n = closeables.indexOf(id);
    if (n < 0) return;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        if (m_tabs.at(i).id == id) index = i;
    if (index < 0 || !m_tabs.at(index).descriptor) return;
    m_tabs.removeAt(index);
    // At this moment m_selectedID may still name the removed tab, so selectedTab() can be null
    // inside a listener.
    Q_EMIT tabRemoved(id);
    if (m_selectedID == id) {
        QString next = m_lastPinnedID;
        if (n + 1 < closeables.size())
            next = closeables.at(n + 1);
        else if (n > 0)
            next = closeables.at(n - 1);
        selectAfterClose(next);
    }
    Q_EMIT navigationDidChange();
    persistTabs();
    Q_EMIT contextDidChange();
}

// Closes the current app's added tabs only; those of other apps stay. The selection returns to the
// last fixed tab even when there was nothing to close.
void DetailTabModel::closeAllTabs() {
    QStringList removed;
    // Running backwards keeps the indexes still to be visited valid after removeAt, and prepending
    // restores tab order for the signals. The id is copied before the removal because candidate
    // refers into the list.
    for (qsizetype i = m_tabs.size() - 1; i >= 0; --i) {
        const Tab& candidate = m_tabs.at(i);
        if (candidate.descriptor && candidate.appID == m_currentAppID) {
            removed.prepend(candidate.id);
            m_tabs.removeAt(i);
        }
    }
    for (const QString& id : removed) Q_EMIT tabRemoved(id);
    selectAfterClose(m_lastPinnedID);
    Q_EMIT navigationDidChange();
    persistTabs();
    Q_EMIT contextDidChange();
}

// Moves a tab within its own group; without beforeID it goes to the group's end. A beforeID from
// another group, or the tab's own id, is refused. From t1, t2, t3 in one group, moving t1 before
// t3 gives t2, t1, t3. The selection is held by id, so it needs no update.
void DetailTabModel::moveTab(const QString& id, const std::optional<QString>& beforeID) {
    const QList<NavigationDestination> order = navigationOrder();
    const NavigationDestination* entry = nullptr;
    for (const NavigationDestination& destination : order)
        if (destination.id == id) entry = &destination;
    if (!entry || !entry->isCloseable) return;
    QStringList peers;
    for (const NavigationDestination& destination : order)
        if (destination.id != id && sameGroup(destination, *entry)) peers.append(destination.id);
    if (beforeID && !peers.contains(*beforeID)) return;
    qsizetype k = -1;
    for (qsizetype i = 0; i < m_tabs.size(); ++i)
        if (m_tabs.at(i).id == id) k = i;
    if (k < 0) return;
    // Taken out before the target is looked up, so the insertion index already fits the shortened
    // list.
    const Tab moved = m_tabs.takeAt(k);
    const auto indexOf = [this](const QString& tabID) -> qsizetype {
        for (qsizetype i = 0; i < m_tabs.size(); ++i)
            if (m_tabs.at(i).id == tabID) return i;
        return -1;
    };
    qsizetype insertion = -1;
    if (beforeID) insertion = indexOf(*beforeID);
    if (insertion < 0) {
        const qsizetype lastPeer = peers.isEmpty() ? -1 : indexOf(peers.last());
        // A tab without peers goes back to its old index, which is still valid as an insertion
        // point because the list is just one shorter.
        insertion = lastPeer >= 0 ? lastPeer + 1 : std::min<qsizetype>(k, m_tabs.size());
    }
    m_tabs.insert(insertion, moved);
    persistTabs();
    Q_EMIT navigationDidChange();
}

// During a restore the tab is only appended: no selection, no signal, no save, so whoever restores
// has to do these afterwards. Otherwise the new tab is selected at once, and m_lastPinnedID stays
// as the place to return to.
QString DetailTabModel::addTab(const QString& title, const std::optional<QString>& appID,
                               const RestorableTab& descriptor) {
    ++m_seq;
    const QString id = QStringLiteral("t") + QString::number(m_seq);
    Tab added;
    added.id = id;
    added.title = title;
    added.appID = appID;
    added.descriptor = descriptor;
    m_tabs.append(added);
    if (m_isRestoring) return id;
    m_selectedID = id;
    Q_EMIT showRequested();
    Q_EMIT navigationDidChange();
    persistTabs();
    Q_EMIT contextDidChange();
    return id;
}

// Fixed tabs have no descriptor and are skipped. Doing nothing during a restore keeps a
// half-filled list from replacing the saved one.
void DetailTabModel::persistTabs() {
    if (m_isRestoring || !m_hooks.saveTabs) return;
    QList<RestorableTab> descriptors;
    for (const Tab& each : m_tabs)
        if (each.descriptor) descriptors.append(*each.descriptor);
    m_hooks.saveTabs(descriptors);
}

void DetailTabModel::cancelInsightSeenTask() {
    if (m_insightSeenCancel) {
        // Moved into a local and cleared before the call, so code that the cancel function leads
        // back into this model finds no pending task and does not cancel twice.
        const Cancel cancel = std::move(m_insightSeenCancel);
        m_insightSeenCancel = nullptr;
        cancel();
    }
    m_insightSeenTaskAppID.reset();
}

// Expects m_selectedID to be up to date already. With no app shown there is nothing to mark, so a
// pending task is dropped. Each path ends in navigationDidChange, which is why selectAfterClose
// need not emit it.
void DetailTabModel::updateInsightSeen(SeenReason reason) {
    const std::optional<QString> appID = m_hooks.insightsAppID ? m_hooks.insightsAppID() : std::nullopt;
    if (!appID) {
        cancelInsightSeenTask();
        Q_EMIT navigationDidChange();
        return;
    }
    const auto unseen = [this, &appID] {
        return m_hooks.hasUnseenInsights && m_hooks.hasUnseenInsights(*appID);
    };
    switch (reason) {
        case SeenReason::user:
            cancelInsightSeenTask();
            if (m_hooks.markInsightsSeen) m_hooks.markInsightsSeen(*appID);
            break;
        case SeenReason::app:
            if (unseen()) {
                // A task already waiting for this app is kept, so repeated notifications don't
                // push the delay back. setApp depends on this: after an app change to Insights it
                // gets here twice, once through selectTab and once directly.
                if (m_insightSeenCancel && m_insightSeenTaskAppID == appID) break;
                cancelInsightSeenTask();
                if (!m_hooks.makeDelayedInsightSeenTask) break;
                m_insightSeenTaskAppID = appID;
                const std::weak_ptr<bool> alive = m_alive;
                const QString startedFor = *appID;
                m_insightSeenCancel = m_hooks.makeDelayedInsightSeenTask([this, alive, startedFor] {
                    // The action may run late, so it checks again that the model lives, that the
                    // task is still the one for this app, that Insights is still selected and that
                    // the same app is still shown. Failing one of these, it marks nothing.
                    const auto living = alive.lock();
                    if (!living || !*living) return;
                    if (m_insightSeenTaskAppID != startedFor) return;
                    if (m_selectedID != insightsTabID) return;
                    const std::optional<QString> shown =
                        m_hooks.insightsAppID ? m_hooks.insightsAppID() : std::nullopt;
                    if (shown != startedFor) return;
                    // Cleared before the hook runs, so a notification the hook sets off does not
                    // find this finished task still pending.
                    m_insightSeenCancel = nullptr;
                    m_insightSeenTaskAppID.reset();
                    if (m_hooks.markInsightsSeen) m_hooks.markInsightsSeen(startedFor);
                });
            } else {
                cancelInsightSeenTask();
            }
            break;
        // Never starts a task; it only keeps a pending one while Insights is selected and
        // something is still unseen.
        case SeenReason::reevaluate:
            if (!(m_selectedID == insightsTabID && unseen())) cancelInsightSeenTask();
            break;
    }
    Q_EMIT navigationDidChange();
}

// A notification without an app id applies to whichever app is current. With Insights selected,
// new unseen insights start the delay here.
void DetailTabModel::insightsChanged(const std::optional<QString>& notifiedAppID) {
    if (notifiedAppID && (!m_currentAppID || *m_currentAppID != *notifiedAppID)) return;
    updateInsightSeen(m_selectedID == insightsTabID ? SeenReason::app : SeenReason::reevaluate);
}

// Uses reevaluate even with Insights selected, so a change of the seen state can end a pending
// delay but not begin one.
void DetailTabModel::insightSeenStateChanged(const std::optional<QString>& notifiedAppID) {
    if (notifiedAppID && (!m_currentAppID || *m_currentAppID != *notifiedAppID)) return;
    updateInsightSeen(SeenReason::reevaluate);
}

}  // namespace orv
