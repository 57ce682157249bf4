#pragma once
// One event the agent pushes to every connected client: a change the client must pick up (drop a
// cache, re-read a file, refresh a progress bar) or the request to quit. The agent encodes it, the
// application decodes it and drops an event it cannot read.
//
// JSON: a tagged union (JsonTaggedUnion.h), dates ISO-8601 with whole seconds and "Z":
//   {"syncStateDidChange": {"appID", "syncing"}}            {"syncProgressDidChange": {"appID", "progress"}}
//   {"metricsDidChange": {"appID"}} (also insightsDidChange, eventsDidChange)
//   {"reportStatusDidChange": {}}                            {"ratingsFetchStateDidChange": {"_0"?}}
//   {"ratingsFetchProgressDidChange": {"fraction"}}          {"availableAppsDidChange": {"_0": [...]}}
//   {"quitRequested": {}}
// Every payload member is required except the "_0" of ratingsFetchStateDidChange, whose absence (or
// null) is the end of a ratings refresh.
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "Model/Accounts/DiscoveredASCApp.h"
#include "Model/Metrics/SyncEngineProgress.h"
#include "Model/Reviews/RatingsFetchState.h"

namespace orv {

namespace json {
class Object;
}

class AgentEvent {
public:
    // An app started (syncing) or finished a sync.
    struct SyncStateDidChange {
        QString appID;
        bool syncing = false;
        bool operator==(const SyncStateDidChange&) const = default;
    };
    struct SyncProgressDidChange {
        QString appID;
        SyncEngineProgress progress;
        bool operator==(const SyncProgressDidChange&) const = default;
    };
    struct MetricsDidChange {
        QString appID;
        bool operator==(const MetricsDidChange&) const = default;
    };
    struct InsightsDidChange {
        QString appID;
        bool operator==(const InsightsDidChange&) const = default;
    };
    // The app's imported version events changed.
    struct EventsDidChange {
        QString appID;
        bool operator==(const EventsDidChange&) const = default;
    };
    // The status of an AI report changed.
    struct ReportStatusDidChange {
        bool operator==(const ReportStatusDidChange&) const = default;
    };
    // A ratings refresh started or moved on (a state), or ended (no state).
    struct RatingsFetchStateDidChange {
        std::optional<RatingsFetchState> state;
        bool operator==(const RatingsFetchStateDidChange&) const = default;
    };
    struct RatingsFetchProgressDidChange {
        double fraction = 0;
        bool operator==(const RatingsFetchProgressDidChange&) const = default;
    };
    // The untracked apps found in the user's accounts changed.
    struct AvailableAppsDidChange {
        QList<DiscoveredASCApp> apps;
        bool operator==(const AvailableAppsDidChange&) const = default;
    };
    // The user asked the agent to quit everything; clients quit too.
    struct QuitRequested {
        bool operator==(const QuitRequested&) const = default;
    };

    // The alternatives in case order; Case names their positions.
    using Payload =
        std::variant<SyncStateDidChange, SyncProgressDidChange, MetricsDidChange, InsightsDidChange,
                     EventsDidChange, ReportStatusDidChange, RatingsFetchStateDidChange,
                     RatingsFetchProgressDidChange, AvailableAppsDidChange, QuitRequested>;
    enum class Case {
        syncStateDidChange,
        syncProgressDidChange,
        metricsDidChange,
        insightsDidChange,
        eventsDidChange,
        reportStatusDidChange,
        ratingsFetchStateDidChange,
        ratingsFetchProgressDidChange,
        availableAppsDidChange,
        quitRequested,
    };

    AgentEvent() = default;
    template <class T, class = std::enable_if_t<std::is_constructible_v<Payload, T&&>>>
    AgentEvent(T&& payload) : m_payload(std::forward<T>(payload)) {}

    Case kind() const { return Case(m_payload.index()); }
    // The case name, which is also its JSON key.
    QString caseName() const { return caseName(kind()); }
    static QString caseName(Case kind);
    const Payload& payload() const { return m_payload; }
    // The payload when the event is of case T, else nullptr.
    template <class T>
    const T* as() const {
        return std::get_if<T>(&m_payload);
    }
    // The app an app-specific event is about.
    std::optional<QString> appID() const;

    // Same case and equal payloads.
    bool operator==(const AgentEvent&) const = default;

    static AgentEvent fromJson(const json::Object& object);
    QJsonObject toJson() const;

private:
    Payload m_payload = QuitRequested{};
};

}  // namespace orv
