#pragma once
// The tabs of a main window's detail pane, without widgets: the seven fixed tabs (Insights, Listing,
// Reviews, the three dashboard sections, Territories) and the graph and comparison tabs the user
// opened, of every app, in order; the selected tab; the last fixed tab selected (where an app change,
// closing all views and a restore return to); and when the shown app's insights count as seen.
//
// There is no tab strip: the sidebar lists the tabs of the current app (navigationOrder()) and hands
// back selections, closes and moves. The pane's widget side listens to the signals: showRequested after
// every change of selection, tabRemoved for a closed tab's content, showSectionRequested when a section
// tab is chosen. Added tabs get the ids t1, t2, ... (never reused); only their descriptors are saved.
//
// Insights count as seen at once when the user picks the Insights tab, and one second later when the
// tab was reached otherwise (an app change), through an injected delayed task that a newer update
// cancels.
//
// Main thread.
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Notices/TimelineSection.h"
#include "app/Models/Shell/RestorableTab.h"
#include "app/Models/Sidebar/NavigationDestination.h"

namespace orv {

class DetailTabModel : public QObject {
    Q_OBJECT
public:
    using Tab = NavigationDestination::Tab;
    using Pinned = NavigationDestination::Pinned;

    // A pending delayed task: calling it cancels the task.
    using Cancel = std::function<void()>;

    struct Hooks {
        // The descriptors of all added tabs, in tab order. Replaced by a no-op for secondary windows.
        std::function<void(const QList<RestorableTab>&)> saveTabs;
        // The app the Insights tab shows; nothing without one.
        std::function<std::optional<QString>()> insightsAppID;
        std::function<bool(const QString& appID)> hasUnseenInsights;
        std::function<void(const QString& appID)> markInsightsSeen;
        // Runs `action` one second from now unless cancelled.
        std::function<Cancel(std::function<void()> action)> makeDelayedInsightSeenTask;
        // Today as "yyyy-MM-dd", for destination subtitles.
        std::function<QString()> today;
    };

    // `initialTabID` is selected at first (and is the last fixed tab): a fixed tab's id.
    explicit DetailTabModel(Hooks hooks, const QString& initialTabID = QStringLiteral("insights"),
                            QObject* parent = nullptr);
    ~DetailTabModel() override;

    Hooks& hooks() { return m_hooks; }

    const QList<Tab>& tabs() const { return m_tabs; }
    const QString& selectedID() const { return m_selectedID; }
    const QString& lastPinnedID() const { return m_lastPinnedID; }
    const std::optional<QString>& currentAppID() const { return m_currentAppID; }
    const Tab* tab(const QString& id) const;
    const Tab* selectedTab() const { return tab(m_selectedID); }
    bool isRestoring() const { return m_isRestoring; }
    void setRestoring(bool restoring) { m_isRestoring = restoring; }
    bool hasPendingInsightSeenTask() const { return bool(m_insightSeenCancel); }
    const std::optional<QString>& insightSeenTaskAppID() const { return m_insightSeenTaskAppID; }

    // The fixed tab ids: "insights", "listing", "reviews", "overview.<section>", "territories".
    static QString sectionTabID(TimelineSection section);
    static std::optional<TimelineSection> section(Pinned pinned);

    // The current app changed (or was handed in again).
    void setApp(const std::optional<QString>& appID);
    // Nothing when no tab has the id.
    void selectTab(const QString& id, bool userInitiated);
    // The sidebar's pick; false when the id is not among the current app's destinations.
    bool selectDestination(const QString& id);
    QList<NavigationDestination> navigationOrder() const;
    void closeTab(const QString& id);
    void closeAllTabs();
    void moveTab(const QString& id, const std::optional<QString>& beforeID);
    QString addTab(const QString& title, const std::optional<QString>& appID,
                   const RestorableTab& descriptor);
    void persistTabs();

    // Insight-seen tracking after the insights, metrics or sync state changed, or the seen state did;
    // a notification about another app than the current one changes nothing.
    void insightsChanged(const std::optional<QString>& notifiedAppID);
    void insightSeenStateChanged(const std::optional<QString>& notifiedAppID);

Q_SIGNALS:
    // The selection changed (or the selected tab's content did): show selectedTab().
    void showRequested();
    // A section tab was selected: switch the dashboard to it.
    void showSectionRequested(orv::TimelineSection section);
    // An added tab was removed; its content goes with it.
    void tabRemoved(const QString& id);
    // The tabs, their order, the selection or the unseen state changed.
    void navigationDidChange();
    // What the pane shows changed in a way the chat context cares about.
    void contextDidChange();

private:
    enum class SeenReason { user, app, reevaluate };
    void updateInsightSeen(SeenReason reason);
    void cancelInsightSeenTask();
    void selectAfterClose(const QString& id);
    QString today() const;

    Hooks m_hooks;
    QList<Tab> m_tabs;
    QString m_selectedID = QStringLiteral("insights");
    QString m_lastPinnedID = QStringLiteral("insights");
    int m_seq = 0;
    bool m_isRestoring = false;
    std::optional<QString> m_currentAppID;
    Cancel m_insightSeenCancel;
    std::optional<QString> m_insightSeenTaskAppID;
    // Shared with the delayed actions, which do nothing once the model is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace orv
