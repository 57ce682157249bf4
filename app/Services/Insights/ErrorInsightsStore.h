#pragma once
// The application's error cards: problems the user has to know about (a failed sync, a rejected
// key, an expired AI sign-in, an unreadable analytics database) kept as insights of the error kinds
// in "error-insights.json" in the data folder, shown among an app's insights and dismissed there.
// The application is the file's only reader and writer; the agent never touches it.
//
// Cards are added, updated, cleared and dismissed through this store. Which card exists for which
// condition is the business of rules that re-evaluation runs (installed with setRules, ErrorCardRules):
// every observed change re-evaluates, and two retry timers look again while some app's database is
// busy (every 2 s) or unreadable (2, 10, 30, 120, then every 300 s).
//
// add() neither saves nor posts (a caller that gets true calls save() and then
// postInsightsDidChange()); clear() and dismiss() save and post themselves. Saving writes the file
// atomically; a failure is logged and the cards stay in memory.
//
// Main thread only. One per process, made by main() and handed to those that raise or clear cards.
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Services/Analytics/BreakdownSource.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Insights/ErrorCardEditor.h"
#include "app/Services/Common/TaskClock.h"
#include "utils/CancelToken.h"

namespace orv {

class AgentClient;
class DataStore;

class ErrorInsightsStore : public QObject, public ErrorCardEditor {
    Q_OBJECT

public:
    static constexpr const char* fileName = "error-insights.json";
    // A stored message is cut to this many characters (the last an ellipsis).
    static constexpr int maximumMessageLength = 360;

    struct Record {
        std::optional<QString> appID;
        Insight insight;
        bool operator==(const Record&) const = default;
    };
    struct File {
        QList<Record> records;
        std::optional<QDateTime> authResolvedAt;
        bool operator==(const File&) const = default;
    };

    // The rules re-evaluation runs, in this order: the agent rule, the per-app rule for each
    // tracked app (or the one app a notification names), the AI report rule.
    struct Rules {
        std::function<void(ErrorInsightsStore&)> agent;
        std::function<void(ErrorInsightsStore&, const TrackedApp&)> app;
        std::function<void(ErrorInsightsStore&)> aiReports;
    };

    struct Environment {
        // Default: the current time.
        std::function<QDateTime()> now;
        // Default: TaskClock::system().
        TaskClock* clock = nullptr;
        // The usage signal "Error.shown" of a new card, with the kind's raw value. Empty: none.
        std::function<void(const QString& kind)> errorShown;
        // The agent, whose availability changes re-evaluate every card. None: they are not followed.
        AgentClient* agent = nullptr;
    };

    // Reads the file (a missing, unreadable or undecodable one starts empty, silently).
    ErrorInsightsStore(DataStore& store, NotificationCenter& notifications, Environment environment,
                       QObject* parent = nullptr);
    ~ErrorInsightsStore() override;

    void setRules(Rules rules) { m_rules = std::move(rules); }
    const File& file() const { return m_file; }

    // Prunes cards of apps no longer tracked, re-evaluates, and follows the changes; once.
    void start();
    bool isStarted() const { return m_started; }

    // The undismissed cards of the app and those of no app, in file order.
    QList<Insight> insights(const QString& appID) const;
    // Whether the file changed. Never saves or posts.
    bool add(Insight::Kind kind, const std::optional<QString>& appID, const QString& title,
             const QString& message, const QDateTime& at) override;
    void clear(Insight::Kind kind, const std::optional<QString>& appID, const QDateTime& at);
    QSet<QString> dismiss(const QSet<QString>& ids, const QString& appID, const QDateTime& at);
    void save();
    // dataStoreInsightsDidChange, with the app when one is given.
    void postInsightsDidChange(const std::optional<QString>& appID = std::nullopt);

    // ---- for the rules (memory only; no save, no post) ----
    void remove(Insight::Kind kind, const std::optional<QString>& appID) override;
    void removeAll(Insight::Kind kind) override;
    void resolveAuth(const QDateTime& at) override;
    void reevaluateAll();
    void reevaluate(const std::optional<QString>& appID);
    void scheduleBusyRetry() override;
    void scheduleUnreadableRetry() override;
    // The state of `appID`'s analytics database as the last read found it (ready before the first).
    // Databases are opened on a worker after a pass of the rules that asked; a read that finds
    // another state runs the rules again (only the latest read is applied). Never throws.
    BreakdownSource::Availability databaseAvailability(const QString& appID);
    bool hasBusyRetry() const { return bool(m_busyRetry); }
    bool hasUnreadableRetry() const { return bool(m_unreadableRetry); }
    int unreadableRetryAttempts() const { return m_unreadableRetryAttempts; }

    // The message as stored: one line, single spaces, trimmed, at most 360 characters.
    static QString normalizedMessage(const QString& message);

private:
    void load();
    // Whether the number of records changed.
    bool prune();
    void runRules(const std::optional<TrackedApp>& only);
    void retryHousekeeping();
    void probeDatabases();
    // Reads the availability of the databases the last pass asked about, on a worker.
    void readDatabases();
    QDateTime now() const;

    DataStore& m_store;
    NotificationCenter& m_notifications;
    Environment m_environment;
    Rules m_rules;
    File m_file;
    bool m_started = false;
    std::unique_ptr<TaskClock::Wait> m_busyRetry;
    std::unique_ptr<TaskClock::Wait> m_unreadableRetry;
    int m_unreadableRetryAttempts = 0;
    // What the current pass of the rules found of each app's database; none between passes.
    std::optional<QHash<QString, BreakdownSource::Availability>> m_passAvailability;
    // What the latest applied read found of each app's database, the apps the current passes asked
    // about, the latest read's number, and whether the rules run for a read's answer (which asks
    // for no new read).
    QHash<QString, BreakdownSource::Availability> m_knownAvailability;
    QSet<QString> m_wantedReads;
    quint64 m_readTicket = 0;
    bool m_applyingRead = false;
    // Cancelled by the destructor: no read's answer reaches a half-destroyed store.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
