/*
 * Shows the insight cards of one selected app and carries out what the user asks of them.
 * Operations::of() turns the window's services into functions, each of which may be empty. Cards
 * flow from visibleInsights through reloadInsights() into the model, which the view is built on;
 * the user's requests come back as the model's signals. Dismissed cards leave the model at once,
 * and the ids of those the agent must confirm wait in m_pendingDismissals so that a reload does
 * not bring them back. Late answers first check that the controller still exists.
 */
#include "app/ViewControllers/Insights/InsightsViewController.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "Model/Metrics/DailyMetrics.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/ReviewsStore.h"
#include "app/Models/Common/ScrollMemory.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Insights/InsightActionTexts.h"
#include "app/Models/Insights/InsightDismissal.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Demo/DemoInsights.h"
#include "app/Services/Demo/DemoReviews.h"
#include "app/Services/Insights/ErrorInsightsStore.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/ViewControllers/Shell/HelpWindowController.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/TintedView.h"
#include "app/Views/Insights/AppIconWatermarkView.h"
#include "app/Views/Insights/InsightsView.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/WorkerCall.h"
#include "utils/ui/Alert.h"

namespace orv {

namespace {

// Shared by every tab that gets no table of its own, and kept until the process ends.
ScrollPositionTable& fallbackPositions() {
    static ScrollPositionTable table;
    return table;
}

}  // namespace

// A function is set only when the service it needs is present, so callers test the function and
// not the service. The functions capture bare pointers: the services must outlive the controller
// and its running calls.
InsightsViewController::Operations InsightsViewController::Operations::of(
    const MainWindowServices& services) {
    Operations operations;
    operations.notifications = services.notifications;
    if (services.store) operations.changes = &services.store->changes();
    operations.defaults = services.defaults;
    operations.scrollPositions = services.scrollPositions;
    DataStore* store = services.store;
    InsightListHelpers* lists = services.insights;
    AgentClient* agent = services.agent;
    ErrorInsightsStore* errorCards = services.errorCards;
    if (lists)
        operations.visibleInsights = [lists](const TrackedApp& app) { return lists->visibleInsights(app); };
    if (store) {
        operations.app = [store](const QString& appID) { return store->app(appID); };
        operations.dismissHelpCards = [store](const QList<Notice::Kind>& kinds, const QString& appID) {
            store->dismissNotices(kinds, appID);
        };
        operations.hideKind = [store](Insight::Kind kind) {
            // The settings are read whole, changed in one place and written back whole, so the
            // other settings keep their values.
            SyncSettings settings = store->settings();
            settings.setInsightKind(kind, false);
            store->updateSettings(settings);
        };
        operations.latestCoveredPeriod = [store](const QString& appID, ReportCadence cadence,
                                                 const QString& today) {
            return DailyMetrics::latestCoveredPeriod(cadence, today, store->dailyMetrics(appID, false));
        };
    }
    if (agent) {
        // The agent's result is reduced to an optional error text: no text means success.
        operations.dismissInAgent = [agent](const QString& appID, const QStringList& ids, QObject* context,
                                            std::function<void(std::optional<QString>)> done) {
            agent->dismissInsights(appID, ids, context, [done](const AgentCallResult<qint64>& result) {
                done(result.ok() ? std::nullopt : std::optional(result.error().description()));
            });
        };
        // The answer has two optional texts, first the error, then the agent's reply. A failed
        // call gives (error, none), a call answered with words gives (none, reply), and only
        // (none, none) means that the agent took the request.
        operations.generateReport =
            [agent](const QString& appID, ReportCadence cadence, QObject* context,
                    std::function<void(std::optional<QString>, std::optional<QString>)> done) {
                agent->generateReport(appID, cadence, context,
                                      [done](const AgentCallResult<std::optional<QString>>& result) {
                                          if (result.ok())
                                              done(std::nullopt, result.value());
                                          else
                                              done(result.error().description(), std::nullopt);
                                      });
            };
    }
    if (DemoInsights* demo = services.demoInsights)
        operations.dismissDemoCards = [demo](const QSet<QString>& ids, const QString& appID) {
            demo->dismiss(QStringList(ids.begin(), ids.end()), appID, QDateTime::currentDateTimeUtc());
        };
    if (errorCards)
        operations.dismissErrorCards = [errorCards](const QSet<QString>& ids, const QString& appID) {
            errorCards->dismiss(ids, appID, QDateTime::currentDateTimeUtc());
        };
    operations.showReport = [](const Insight& insight, const TrackedApp& app, std::function<void()> onChat) {
        ReportWindowController::show(insight, app, std::move(onChat));
    };
    operations.showHelp = [](HelpTopic topic) { HelpWindowController::show(topic); };
    operations.reportText = [](const Insight& insight, const TrackedApp& app) -> std::optional<QString> {
        // The text comes from the report's open window, looked up by app id and insight id.
        // Without such a window there is none, and the chat started in openReport() does not open.
        const ReportWindowController* window = ReportWindowController::controller({app.id, insight.id()});
        if (!window) return std::nullopt;
        return window->portableMarkdown();
    };
    // The paths are captured by value because chatAbout() runs this function on a worker; the
    // store itself is not touched there.
    if (store)
        operations.reviews = [paths = store->paths()](const TrackedApp& app) {
            if (app.id == DemoData::appID)
                return DemoReviews::snapshot(app.id, QDateTime::currentDateTimeUtc());
            return ReviewsStore(paths).snapshot(app.id);
        };
    qsw::UserDefaults* defaults = services.defaults;
    // Falls back to the application's defaults at the time of the claim, as the constructor does
    // for the model.
    operations.claimConfetti = [defaults](const QString& key) {
        return UIState::claimConfetti(key, QDateTime::currentDateTimeUtc(),
                                      defaults ? *defaults : AppEnvironment::defaults());
    };
    return operations;
}

InsightsViewController::InsightsViewController(Operations operations, QWidget* parent)
    : QWidget(parent), m_operations(std::move(operations)) {
    // The clock gets a default here, so startHighlight() and makeReport() use it without the check
    // the other operations need.
    if (!m_operations.clock) m_operations.clock = &TaskClock::system();
    qsw::UserDefaults& defaults = m_operations.defaults ? *m_operations.defaults : AppEnvironment::defaults();
    m_model = new InsightsModel(defaults, m_operations.chatAvailable, this);

    auto* root = new TintedView(ColorRoles::dynamic(ColorRole::windowBackground), std::nullopt, 0, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(root);
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(root);
    rootLayout->addWidget(m_stack);
    m_view = new InsightsView(
        *m_model, m_operations.scrollPositions ? *m_operations.scrollPositions : fallbackPositions(),
        m_operations.claimConfetti, m_stack);
    m_watermark = new AppIconWatermarkView(m_stack);
    m_watermark->guidanceLabel()->setText(QStringLiteral("Select an app to see its insights."));
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_watermark);
    // Focus given to the tab lands on the card view, so callers need not know what is inside.
    setFocusProxy(m_view);
    applyEmptyState();

    // The card actions.
    connect(m_model, &InsightsModel::dismissRequested, this, &InsightsViewController::confirmDismiss);
    connect(m_model, &InsightsModel::clearAllRequested, this, &InsightsViewController::clearAll);
    connect(m_model, &InsightsModel::generateRequested, this, &InsightsViewController::makeReport);
    connect(m_model, &InsightsModel::openRequested, this, &InsightsViewController::openReport);
    connect(m_model, &InsightsModel::hideKindRequested, this, &InsightsViewController::hideKind);
    connect(m_model, &InsightsModel::readMoreRequested, this, [this](HelpTopic topic) {
        if (m_operations.showHelp) m_operations.showHelp(topic);
    });
    connect(m_model, &InsightsModel::chatRequested, this, &InsightsViewController::chatAbout);
    connect(m_model, &InsightsModel::contextDidChange, this, &InsightsViewController::contextDidChange);

    if (const DataStoreChanges* changes = m_operations.changes) {
        // These three signals hand on an optional app id, so a single slot can sort out which
        // changes concern the shown app.
        for (const auto signal : {&DataStoreChanges::insightsChanged, &DataStoreChanges::metricsChanged,
                                  &DataStoreChanges::syncStateChanged})
            connect(changes, signal, this, &InsightsViewController::insightsChanged);
        // The accounts' notice carries no app: every app's cards may change.
        connect(changes, &DataStoreChanges::accountsChanged, this, [this] { insightsChanged(std::nullopt); });
        connect(changes, &DataStoreChanges::appsChanged, this, &InsightsViewController::appsChanged);
        connect(changes, &DataStoreChanges::settingsChanged, this,
                [this] { m_model->refreshChatAvailability(); });
    }
}

InsightsViewController::~InsightsViewController() {
    // This token is shared with the worker call in chatAbout(), whose answer uses a bare this.
    m_cancel.cancel();
}

QDateTime InsightsViewController::now() const {
    return m_operations.now ? m_operations.now() : QDateTime::currentDateTimeUtc();
}

void InsightsViewController::applyEmptyState() {
    // The cast is needed because the two branches of the conditional have different widget types.
    m_stack->setCurrentWidget(m_currentApp ? static_cast<QWidget*>(m_view) : m_watermark);
}

// Takes one of two paths. The same app, perhaps with changed details, is reloaded with animation
// and keeps its filter and pending work; another app starts afresh with cards set directly. Both
// paths report a context change at the end.
void InsightsViewController::setCurrentApp(const std::optional<TrackedApp>& app) {
    const std::optional<QString> oldID = m_currentApp ? std::optional(m_currentApp->id) : std::nullopt;
    const std::optional<QString> newID = app ? std::optional(app->id) : std::nullopt;
    const bool sameApp = oldID == newID;
    // Saved before anything else changes, while the model's filter still belongs to the app being
    // left.
    if (!sameApp && oldID) m_filterByApp.insert(*oldID, m_model->filter());
    m_currentApp = app;
    applyEmptyState();
    if (!sameApp) {
        // Both are keyed by card id alone. Kept, they would hide or reveal cards among those of
        // the new app.
        m_pendingDismissals.clear();
        m_pendingReveal.reset();
    }
    m_model->setAppID(newID);
    m_model->setDemo(app && app->isDemo.value_or(false));
    if (sameApp) {
        reloadInsights(true);
    } else {
        // Another app: its cards as they are, its remembered filter when it is still offered.
        m_model->setFilter(Insight::Filter(Insight::Filter::Case::all));
        m_model->setInsights(app && m_operations.visibleInsights ? m_operations.visibleInsights(*app)
                                                                 : QList<Insight>{});
        // Asked only after setInsights(), so the offered filters can reflect the new app's cards.
        // A remembered filter that is not offered leaves "all" in place.
        if (newID && m_filterByApp.contains(*newID)) {
            const Insight::Filter remembered = m_filterByApp.value(*newID);
            if (m_model->availableFilters().contains(remembered)) m_model->setFilter(remembered);
        }
    }
    Q_EMIT contextDidChange();
}

void InsightsViewController::reloadInsights(bool animated) {
    if (!m_currentApp) {
        m_model->setInsights({});
        return;
    }
    QList<Insight> list =
        m_operations.visibleInsights ? m_operations.visibleInsights(*m_currentApp) : QList<Insight>{};
    // The source may still list cards whose dismissal the agent has not answered. Without this
    // line, any reload in that time would put them back on screen.
    list.removeIf([this](const Insight& insight) { return m_pendingDismissals.contains(insight.id()); });
    // An equal list is not set again, which spares the view an animation for a change that touched
    // nothing shown.
    if (!(list == m_model->insights()))
        m_model->setInsights(list,
                             animated ? InsightsModel::Animation::spring : InsightsModel::Animation::none);
    // Runs even when the list was unchanged, because the card to reveal may have been loaded all
    // along.
    applyPendingReveal();
}

// The card may not have arrived yet, so the wish is stored with a deadline and tried again on each
// reload until revealSeconds have passed. A newer wish replaces an older one.
void InsightsViewController::revealInsight(const QString& insightID) {
    m_pendingReveal = std::pair(insightID, now().addSecs(revealSeconds));
    reloadInsights(false);
}

void InsightsViewController::insightsChanged(const std::optional<QString>& appID) {
    // No id means that any app may be affected and always reloads. An id reloads only if it is the
    // shown app's, so with no app shown it is ignored.
    if (appID && (!m_currentApp || *appID != m_currentApp->id)) return;
    reloadInsights(true);
}

void InsightsViewController::appsChanged() {
    if (!m_currentApp || !m_operations.app) return;
    // Replaces the stored copy, so later chats and reports use the app's new details. If the store
    // no longer finds the app, the last known copy stays.
    if (const std::optional<TrackedApp> fresh = m_operations.app(m_currentApp->id)) {
        m_currentApp = fresh;
        reloadInsights(true);
    }
}

void InsightsViewController::applyPendingReveal() {
    if (!m_pendingReveal) return;
    // This copies the pair instead of referring to it: the reset below destroys the stored one
    // while id is still in use.
    const auto [id, deadline] = *m_pendingReveal;
    // Reaching the deadline exactly already counts as too late.
    if (!(deadline > now())) {
        m_pendingReveal.reset();
        return;
    }
    const QList<Insight>& cards = m_model->insights();
    // The card is not there yet, so the wish stays for the next reload.
    if (std::none_of(cards.begin(), cards.end(), [&](const Insight& i) { return i.id() == id; })) return;
    m_pendingReveal.reset();
    m_model->reveal(id);
    startHighlight(id);
}

// The second timer is started inside the first: the highlight comes on highlightDelayMs after the
// call and goes off highlightMs after that. Both use the one handle, which is overwritten when the
// first has fired.
void InsightsViewController::startHighlight(const QString& id) {
    const QPointer<InsightsViewController> self(this);
    m_highlightTask = m_operations.clock->after(std::chrono::milliseconds(highlightDelayMs), [self, id] {
        if (!self) return;
        self->m_model->setHighlightedID(id);
        self->m_highlightTask =
            self->m_operations.clock->after(std::chrono::milliseconds(highlightMs), [self] {
                if (self) self->m_model->setHighlightedID(std::nullopt);
            });
    });
}

QMessageBox* InsightsViewController::alert() const {
    // Looks at direct children only, so a message box opened by a widget deeper in the tab is not
    // taken for the tab's own. Null when none is open.
    return findChild<QMessageBox*>(QString(), Qt::FindDirectChildrenOnly);
}

// Collects from all loaded cards, not only from those the filter shows; a card hidden by the
// filter still counts as present.
QSet<QString> InsightsViewController::loadedIDs() const {
    QSet<QString> ids;
    for (const Insight& insight : m_model->insights()) ids.insert(insight.id());
    return ids;
}

// The tab's questions are window-modal alerts parented to the tab itself, so alert() finds the open one.
void InsightsViewController::confirm(const QString& message, const QString& informative,
                                     const QString& action, std::function<void()> confirmed) {
    // Only button 0 runs the action; any other answer drops it.
    qsw::showAlert(qsw::Alert::confirmation(qsw::Alert::Icon::warning, message, informative, action,
                                            qsw::Alert::Button::Role::accept, QStringLiteral("Orvenna")),
                   this, this, [confirmed = std::move(confirmed)](int button) {
                       if (button == 0) confirmed();
                   });
}

void InsightsViewController::confirmDismiss(const Insight& card) {
    const std::optional<QString> message = InsightActionTexts::deleteReportMessage(card);
    // A card without a deletion message needs no question and is dismissed right away.
    if (!message) return dismiss({card});
    // Only the id is kept while the question is open. The card is then looked up again, so its
    // current state is dismissed, or nothing if it has gone meanwhile.
    const QString id = card.id();
    confirm(*message, InsightActionTexts::deleteReportInformative(), QStringLiteral("Delete"), [this, id] {
        for (const Insight& loaded : m_model->insights())
            if (loaded.id() == id) return dismiss({loaded});
    });
}

void InsightsViewController::clearAll() {
    const QList<Insight> shown = m_model->shownInsights();
    if (shown.isEmpty()) return;
    confirm(InsightActionTexts::clearAllMessage(shown.size(), m_model->filter()),
            InsightActionTexts::clearAllInformative(shown), QStringLiteral("Clear"), [this, shown] {
                // The question was about the cards shown when it was asked, so newer ones are left
                // alone and vanished ones are skipped. Asked about A, B and C, with B gone and D
                // arrived since, it dismisses A and C.
                const QSet<QString> loaded = loadedIDs();
                QList<Insight> cards;
                for (const Insight& insight : shown)
                    if (loaded.contains(insight.id())) cards.append(insight);
                dismiss(cards);
            });
}

// Takes the cards off the screen first and then sends each group to its keeper: demo cards to the
// demo, help cards to the store, error cards to their own store and the rest to the agent. Only
// the agent's part can be undone, when it answers with an error.
void InsightsViewController::dismiss(const QList<Insight>& cards) {
    if (!m_currentApp || cards.isEmpty()) return;
    // Copied because the user may have moved to another app by the time the agent answers.
    const QString appID = m_currentApp->id;
    QSet<QString> ids;
    for (const Insight& card : cards) ids.insert(card.id());
    m_model->removeInsights(ids, InsightsModel::Animation::spring);
    // The demo app stops here, so its cards never reach the store's notices or the agent.
    if (m_currentApp->isDemo.value_or(false)) {
        if (m_operations.dismissDemoCards) m_operations.dismissDemoCards(ids, appID);
        return;
    }
    const InsightDismissal plan = InsightDismissal::of(cards);
    // Marked before the stores are called below, because a reload set off by one of them could
    // otherwise show the agent's cards again.
    for (const Insight& card : plan.agentCards) m_pendingDismissals.insert(card.id());
    if (m_operations.dismissHelpCards) m_operations.dismissHelpCards(plan.helpCards, appID);
    if (!plan.errorCards.isEmpty() && m_operations.dismissErrorCards) {
        QSet<QString> errorIDs;
        for (const Insight& card : plan.errorCards) errorIDs.insert(card.id());
        m_operations.dismissErrorCards(errorIDs, appID);
    }
    if (plan.agentCards.isEmpty()) return;
    const QList<Insight> agentCards = plan.agentCards;
    const QPointer<InsightsViewController> self(this);
    // Serves success and failure. A failure is logged even if the tab is gone, but cards return
    // only when the same app is still shown, and only those not loaded already: if A and B failed
    // and B is back, just A is appended. The ids are released in either case, so later reloads
    // show what the source lists.
    const auto finish = [self, appID, agentCards](std::optional<QString> error) {
        if (error)
            AppLog::log(AppLog::redact(InsightDismissal::failureLogLine(agentCards.size(), *error)), __FILE__,
                        __LINE__, "dismiss(_:)");
        if (!self) return;
        if (error && self->m_currentApp && self->m_currentApp->id == appID) {
            const QSet<QString> loaded = self->loadedIDs();
            QList<Insight> back;
            for (const Insight& card : agentCards)
                if (!loaded.contains(card.id())) back.append(card);
            self->m_model->appendInsights(back, InsightsModel::Animation::spring);
        }
        for (const Insight& card : agentCards) self->m_pendingDismissals.remove(card.id());
    };
    if (!m_operations.dismissInAgent) {
        // A missing agent takes the same path as a failed call: the cards are put back and their
        // ids released before dismiss() returns.
        finish(AgentClientError::agentUnavailable().description());
        return;
    }
    m_operations.dismissInAgent(appID, plan.agentIDs(), this, finish);
}

void InsightsViewController::makeReport(const Insight& offer) {
    if (!m_currentApp) return;
    const std::optional<ReportCadence> cadence = InsightActionTexts::offerCadence(offer);
    if (!cadence) return;
    // The key joins app and offer, as in "app1|offer7", so the same offer id under two apps stays
    // apart.
    const QString key = m_currentApp->id + u'|' + offer.id();
    // A refused insertion means this offer is already being worked on, and the second click is
    // ignored. Each path after this point has to remove the key again, or the offer stays marked
    // as generating.
    if (!m_model->insertGenerating(key)) return;
    const TrackedApp app = *m_currentApp;
    if (app.isDemo.value_or(false)) {
        // The demo app contacts no agent if a finished report of the wanted kind is among its
        // cards; that card is presented after a delay. If there is none, the request goes on to
        // the agent path below.
        const Insight::Kind reportKind = InsightActionTexts::reportKind(*cadence);
        const QList<Insight>& cards = m_model->insights();
        const auto found = std::find_if(cards.begin(), cards.end(),
                                        [&](const Insight& i) { return i.kind() == reportKind; });
        if (found != cards.end()) {
            // A copy, because the iterator would not survive a change of the list during the
            // delay.
            const Insight report = *found;
            const QPointer<InsightsViewController> self(this);
            m_demoTasks.append(m_operations.clock->after(
                std::chrono::seconds(demoReportSeconds), [self, app, offer, report, key] {
                    if (!self) return;
                    // After a switch to another app nothing is dismissed or opened, but the key is
                    // still removed.
                    if (self->m_currentApp && self->m_currentApp->id == app.id) {
                        self->dismiss({offer});
                        self->openReport(report);
                    }
                    self->m_model->removeGenerating(key);
                }));
            return;
        }
    }
    askAgentForReport(app, *cadence, key);
}

void InsightsViewController::askAgentForReport(const TrackedApp& app, ReportCadence cadence,
                                               const QString& key) {
    const qint64 seconds = now().toSecsSinceEpoch();
    // Counts whole UTC days, rounding down. C++ division rounds toward zero, so a moment before
    // 1970 that is not on a day boundary needs one day less: -1 second gives 0 - 1 = -1, while
    // 86400 gives 1 and -86400 gives -1.
    const QString today = DayMath::dayString(seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0));
    // The period only decides whether to ask at all; the agent is given the app and the cadence,
    // not the period.
    const std::optional<ReportPeriod> period = m_operations.latestCoveredPeriod
                                                   ? m_operations.latestCoveredPeriod(app.id, cadence, today)
                                                   : std::nullopt;
    const QPointer<InsightsViewController> self(this);
    // The key is removed when the alert is answered, not when it appears, so the offer stays busy
    // while the notice is open.
    const auto alertThenRelease = [self, key](const QString& informative) {
        if (!self) return;
        qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::information,
                                          InsightActionTexts::reportFailedMessage(), informative),
                       self.data(), self.data(), [self, key](int) { self->m_model->removeGenerating(key); });
    };
    if (!period) return alertThenRelease(InsightActionTexts::noPeriodInformative());
    if (!m_operations.generateReport)
        return alertThenRelease(AgentClientError::agentUnavailable().description());
    m_operations.generateReport(
        app.id, cadence, this,
        [self, key, alertThenRelease](std::optional<QString> error, std::optional<QString> reply) {
            if (!self) return;
            if (error) return alertThenRelease(*error);
            // A reply in words ends like an error, in the failure notice with that text.
            if (reply) return alertThenRelease(*reply);
            self->m_model->removeGenerating(key);
        });
}

void InsightsViewController::openReport(const Insight& card) {
    if (!m_currentApp || !m_operations.showReport) return;
    const TrackedApp app = *m_currentApp;
    // The window offers a chat about the report while the owner opens chats and a back end is there;
    // the chat opens with the report's text as the window read it.
    std::function<void()> onChat;
    // If one of these conditions fails, onChat stays empty and the window is opened without a chat
    // to start.
    if (m_model->offersChat() && m_operations.chatAvailable && m_operations.chatAvailable() &&
        m_operations.reportText) {
        const QPointer<InsightsViewController> self(this);
        onChat = [self, card, app] {
            if (!self) return;
            // The text is read when the chat is asked for, not when the window opens.
            const std::optional<QString> report = self->m_operations.reportText(card, app);
            if (!report) return;
            // The request comes from the report's own window, so the tab's window is brought to
            // the front before the signal goes out.
            if (QWidget* tabWindow = self->window()) {
                tabWindow->raise();
                tabWindow->activateWindow();
            }
            Q_EMIT self->chatRequested(app, card, card.reportChatOpeningPrompt(app.name, *report));
        };
    }
    m_operations.showReport(card, app, std::move(onChat));
}

void InsightsViewController::offerChat(std::function<bool()> available) {
    // The function is kept in two places: openReport() asks this copy, the model its own. It is
    // copied here first because the next line moves it away.
    m_operations.chatAvailable = available;
    m_model->setChatAvailability(std::move(available));
    // Turns on the chat offer and passes the other two back as they were.
    m_model->setOffers(m_model->offersFix(), m_model->offersReviews(), true);
}

void InsightsViewController::chatAbout(const Insight& card) {
    if (!m_currentApp || !m_model->offersChat()) return;
    const TrackedApp app = *m_currentApp;
    // Each request takes a new number, also one that needs no reviews. If request 4 is still
    // reading when request 5 is made, the answer to 4 no longer matches and is dropped, so a slow
    // read cannot open an outdated chat.
    const quint64 ticket = ++m_chatTicket;
    // Only this kind of card, with its review ids and a way to read reviews, goes to the worker.
    // Every other card asks for a chat at once, without an opening text.
    if (card.kind() != Insight::Kind::lowStarReviewsUnanswered || !card.reviewIDs || !m_operations.reviews) {
        Q_EMIT chatRequested(app, card, std::nullopt);
        return;
    }
    // The opening quotes the card's reviews still unanswered; the file is read off the main thread.
    qsw::runOnWorker<std::optional<ReviewsSnapshot>>(
        this, m_cancel, [read = m_operations.reviews, app] { return read(app); },
        [this, ticket, app, card](qsw::WorkerOutcome<std::optional<ReviewsSnapshot>> outcome) {
            if (ticket != m_chatTicket || !m_currentApp || m_currentApp->id != app.id) return;
            // A failed read or a missing snapshot leaves this list empty, and the chat then opens
            // without a prepared text. With card ids r1, r2 and r3, of which r2 has a response,
            // the opening quotes r1 and r3.
            QList<CustomerReview> unanswered;
            if (outcome.value && *outcome.value)
                for (const CustomerReview& review : (*outcome.value)->reviews)
                    if (card.reviewIDs->contains(review.id) && !review.response) unanswered.append(review);
            Q_EMIT chatRequested(app, card,
                                 unanswered.isEmpty()
                                     ? std::nullopt
                                     : std::optional(card.reviewsChatOpeningPrompt(app.name, unanswered)));
        });
}

void InsightsViewController::hideKind(const Insight& card) {
    // A kind without a title cannot be named in the notice below, so it is not hidden either.
    const std::optional<QString> title = card.kind().title();
    if (!title) return;
    if (m_operations.hideKind) m_operations.hideKind(card.kind());
    // In this controller a settings change only refreshes the chat's availability, so the cards
    // need this announcement to reload. It follows the stored setting, since a reload before it
    // would still list the hidden kind.
    if (m_operations.notifications)
        DataStoreChanges::announce(*m_operations.notifications, &DataStoreChanges::insightsChanged);
    qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::information, QStringLiteral("Insight Type Hidden"),
                                      InsightActionTexts::hiddenKindInformative(*title)),
                   this);
}

}  // namespace orv
