#pragma once
// The Insights tab of a main window's detail pane: the shown app's insight cards (InsightsView over
// an InsightsModel), or the app-icon watermark while no app is selected. The detail pane sets the
// current app, asks for a card to be revealed, and reads what the tab shows for the AI chat.
//
// Loading: the cards are the app's visible insights (error cards, help cards not dismissed, the
// agent's cards, minus hidden kinds), less those whose dismissal is still on its way to the agent,
// reloaded when insights, metrics, sync state, accounts or settings change (for this app, or for
// every app). Each app's filter is remembered while the application runs. A reveal waits up to 10
// seconds for its card to arrive, then scrolls to it and highlights it (0.35 s later, for 1.6 s).
//
// Actions: dismissing sends each card to its owner (help cards to the dismissed help cards, error
// cards to the error-card store, the rest to the agent; a refused agent dismissal logs one redacted
// line and puts the cards back at the end of the list); report cards ask before they are deleted;
// Clear All asks first and dismisses exactly the cards shown; a report offer asks the agent for the
// report; a report card opens the report window, a help card its help page; hiding a kind stores it
// in the settings. Alerts are window-modal message boxes. Timed steps run on the injected clock.
//
// Main thread only.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "Catalog/ReportCadence.h"
#include "Catalog/ReportPeriod.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Notices/Notice.h"
#include "Model/Reviews/ReviewsSnapshot.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Insights/InsightsModel.h"
#include "app/Models/Shell/HelpTopic.h"
#include "app/Services/Common/TaskClock.h"
#include "utils/CancelToken.h"

class QMessageBox;
class QStackedWidget;

namespace qsw {
class UserDefaults;
}

namespace orv {

class AppIconWatermarkView;
class DataStoreChanges;
class InsightsView;
class ScrollPositionTable;
struct MainWindowServices;

class InsightsViewController : public QWidget {
    Q_OBJECT
public:
    // The operations the tab reaches outside itself. `of` fills them from the window's services;
    // a test replaces what it records.
    struct Operations {
        NotificationCenter* notifications = nullptr;
        DataStoreChanges* changes = nullptr;
        qsw::UserDefaults* defaults = nullptr;
        ScrollPositionTable* scrollPositions = nullptr;
        TaskClock* clock = nullptr;
        std::function<QDateTime()> now;
        std::function<QList<Insight>(const TrackedApp&)> visibleInsights;
        std::function<std::optional<TrackedApp>(const QString& appID)> app;
        // The agent: dismissal (done with an error text on failure) and report making (done with
        // an error text, or the agent's refusal as reply, or neither when it took the request).
        std::function<void(const QString& appID, const QStringList& ids, QObject* context,
                           std::function<void(std::optional<QString> error)> done)>
            dismissInAgent;
        std::function<void(
            const QString& appID, ReportCadence cadence, QObject* context,
            std::function<void(std::optional<QString> error, std::optional<QString> reply)> done)>
            generateReport;
        std::function<void(const QList<Notice::Kind>&, const QString& appID)> dismissHelpCards;
        std::function<void(const QSet<QString>& ids, const QString& appID)> dismissErrorCards;
        std::function<void(const QSet<QString>& ids, const QString& appID)> dismissDemoCards;
        // Marks a kind hidden in the settings and stores them.
        std::function<void(Insight::Kind kind)> hideKind;
        std::function<std::optional<ReportPeriod>(const QString& appID, ReportCadence cadence,
                                                  const QString& today)>
            latestCoveredPeriod;
        std::function<void(const Insight&, const TrackedApp&, std::function<void()> onChat)> showReport;
        std::function<void(HelpTopic)> showHelp;
        std::function<bool()> chatAvailable;
        // An app's customer reviews (the demo app's made up, others' as last stored), read on a
        // worker thread for the opening of a chat about unanswered reviews.
        std::function<std::optional<ReviewsSnapshot>(const TrackedApp&)> reviews;
        // A report's text as prompts take it, from its open window (which read it); none when the
        // report is not shown.
        std::function<std::optional<QString>(const Insight&, const TrackedApp&)> reportText;
        std::function<bool(const QString& key)> claimConfetti;

        static Operations of(const MainWindowServices& services);
    };

    explicit InsightsViewController(Operations operations, QWidget* parent = nullptr);
    ~InsightsViewController() override;

    static constexpr int revealSeconds = 10;
    static constexpr int highlightDelayMs = 350;
    static constexpr int highlightMs = 1600;
    static constexpr int demoReportSeconds = 10;

    const std::optional<TrackedApp>& currentApp() const { return m_currentApp; }
    void setCurrentApp(const std::optional<TrackedApp>& app);
    void reloadInsights(bool animated);
    // Asks for a card to be revealed within the next 10 seconds (the owner selects the tab first).
    void revealInsight(const QString& insightID);
    QString chatContext() const { return m_model->chatContext(); }
    // The owner opens chats (chatRequested): from now on cards offer the chat action while
    // `available` says a chat back end is there.
    void offerChat(std::function<bool()> available);
    // The one way cards leave the tab.
    void dismiss(const QList<Insight>& cards);

    InsightsModel& model() const { return *m_model; }
    InsightsView* insightsView() const { return m_view; }
    AppIconWatermarkView* watermark() const { return m_watermark; }
    const QSet<QString>& pendingDismissals() const { return m_pendingDismissals; }
    bool hasPendingReveal() const { return m_pendingReveal.has_value(); }
    // The open alert, if any.
    QMessageBox* alert() const;

Q_SIGNALS:
    // The app, filter or cards changed in a way the chat context cares about.
    void contextDidChange();
    // The user asked to chat about `insight` of `app`; the chat opens with `question` when given,
    // else with the owner's default opening for the card.
    void chatRequested(const orv::TrackedApp& app, const orv::Insight& insight,
                       const std::optional<QString>& question);

private:
    void applyEmptyState();
    void insightsChanged(const std::optional<QString>& appID);
    void appsChanged();
    void applyPendingReveal();
    void startHighlight(const QString& id);
    QDateTime now() const;
    // The ids of the cards the model holds now.
    QSet<QString> loadedIDs() const;
    // Asks with `action` and Cancel; `confirmed` runs once `action` was pressed, while the tab lives.
    void confirm(const QString& message, const QString& informative, const QString& action,
                 std::function<void()> confirmed);

    // Card actions.
    void confirmDismiss(const Insight& card);
    void clearAll();
    void makeReport(const Insight& offer);
    void askAgentForReport(const TrackedApp& app, ReportCadence cadence, const QString& key);
    void openReport(const Insight& card);
    void hideKind(const Insight& card);
    void chatAbout(const Insight& card);

    Operations m_operations;
    std::optional<TrackedApp> m_currentApp;
    InsightsModel* m_model;
    QStackedWidget* m_stack = nullptr;
    InsightsView* m_view = nullptr;
    AppIconWatermarkView* m_watermark = nullptr;
    QSet<QString> m_pendingDismissals;
    std::optional<std::pair<QString, QDateTime>> m_pendingReveal;
    QHash<QString, Insight::Filter> m_filterByApp;
    std::unique_ptr<TaskClock::Wait> m_highlightTask;
    QList<std::shared_ptr<TaskClock::Wait>> m_demoTasks;
    // The latest chat request; an opening read for an earlier one is dropped.
    quint64 m_chatTicket = 0;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
