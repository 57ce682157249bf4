#pragma once
// The rules that decide which error cards exist and what they say, run by the error-card store at
// every re-evaluation: the agent rule (one card per non-demo app while the agent is unavailable),
// the per-app rules (a failed history request, a failed analytics refresh, failed ratings, sales
// reports failing for five minutes, an analytics database that is damaged, unreadable, busy or
// too new) and the AI report rule (failed reports and an expired AI sign-in). Each rule adds,
// updates or removes its cards through the editor; it reads the system's state afresh every time.
//
// The refresh card stays while its app is syncing: a sync that clears the error removes the card
// at the re-evaluation after the sync ends. The agent client drops an app from the syncing set
// before it posts the app's sync-state change, so that re-evaluation sees the sync ended.
//
// Paths (sync state, sales import state, analytics database) are built through the data folder's
// validating path builder only. Main thread only.
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Services/Analytics/BreakdownSource.h"
#include "app/Models/Insights/ErrorCardEditor.h"

namespace orv {

class DataStore;

class ErrorCardRules {
public:
    struct AgentState {
        enum class Kind { connecting, connected, unavailable };
        Kind kind = Kind::connecting;
        QString reason;  // when unavailable
    };

    struct Sources {
        DataStore* store = nullptr;
        std::function<AgentState()> agent;
        std::function<QSet<QString>()> syncingAppIDs;
        // Defaults: the current time, the system's time zone and locale, the app's analytics
        // database as BreakdownSource sees it.
        std::function<QDateTime()> now;
        std::function<QTimeZone()> zone;
        std::function<QString()> localeName;
        std::function<BreakdownSource::Availability(const QString& appID)> databaseAvailability;
    };

    explicit ErrorCardRules(Sources sources);

    void evaluateAgent(ErrorCardEditor& cards);
    void evaluate(const TrackedApp& app, ErrorCardEditor& cards);
    void evaluateDatabase(const QString& appID, ErrorCardEditor& cards);
    void evaluateReports(ErrorCardEditor& cards);

    // The last sentence of the refresh card: "Automatic refresh is off, ...", "Orvenna will try
    // again automatically." or "Orvenna will try again around 3:05 PM." (with the weekday when the
    // attempt is on another day), the time in the locale's own form.
    static QString retryWording(const std::optional<QDateTime>& nextAttempt, bool autoRefresh,
                                const QDateTime& now, const QTimeZone& zone, const QString& localeName);
    // The refresh card's three sentences.
    static QString refreshMessage(const QString& lastError, const std::optional<QString>& lastErrorCode,
                                  const QString& retry);
    // The title of an expired AI sign-in for a report's back end ("Claude Code sign-in expired").
    static QString expiredSignInTitle(const std::optional<QString>& backend);

private:
    QDateTime now() const;
    void evaluateSales(const TrackedApp& app, ErrorCardEditor& cards);

    Sources m_sources;
};

}  // namespace orv
