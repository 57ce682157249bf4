/*
 * Converts agent events to and from a tagged JSON form, a case name with a payload object. The
 * names stand in one list whose positions are the values of Case, so reading goes from name to
 * position to case and writing goes back from case to name. The payload is a variant, visited both
 * to write its fields and to find the app an event concerns.
 */
#include "Model/Agent/AgentEvent.h"

#include "platform/JsonCoding.h"
#include "platform/JsonTaggedUnion.h"

namespace orv {

namespace {

// A name's position is the integer value of its Case, so a name moved or inserted out of step
// would turn one event into another: "metricsDidChange", at index 2, belongs to Case(2). A new
// event needs its name here, a branch in fromJson and a lambda in toJson.
const QStringList& caseNames() {
    static const QStringList names{
        QStringLiteral("syncStateDidChange"),
        QStringLiteral("syncProgressDidChange"),
        QStringLiteral("metricsDidChange"),
        QStringLiteral("insightsDidChange"),
        QStringLiteral("eventsDidChange"),
        QStringLiteral("reportStatusDidChange"),
        QStringLiteral("ratingsFetchStateDidChange"),
        QStringLiteral("ratingsFetchProgressDidChange"),
        QStringLiteral("availableAppsDidChange"),
        QStringLiteral("quitRequested"),
    };
    return names;
}

// Shared by reading and writing, so the key cannot differ between them.
const QString kAppID = QStringLiteral("appID");

// Merges several lambdas into one object with an overloaded call operator for std::visit. As
// toJson has no catch-all lambda, a payload type without its own fails to compile instead of being
// skipped.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the lambda types be deduced from the initialiser, since they have no names to write out.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

QString AgentEvent::caseName(Case kind) {
    return caseNames().at(int(kind));
}

std::optional<QString> AgentEvent::appID() const {
    return std::visit(
        [](const auto& p) -> std::optional<QString> {
            // Decided at compile time for each payload type: MetricsDidChange has an appID member
            // and gives it, QuitRequested has none and gives nothing. A new payload type with such
            // a member is covered without a change here.
            if constexpr (requires { p.appID; })
                return p.appID;
            else
                return std::nullopt;
        },
        m_payload);
}

AgentEvent AgentEvent::fromJson(const json::Object& object) {
    const auto found = json::TaggedUnion::decode(object, caseNames());
    const json::Object& p = found.payload;
    const QString unnamed = json::TaggedUnion::unnamedKey();
    // There is no default label, so a compiler that warns about unhandled enumerators can point
    // out a new Case.
    switch (Case(caseNames().indexOf(found.name))) {
        case Case::syncStateDidChange:
            return SyncStateDidChange{p.get<QString>(kAppID), p.get<bool>(QStringLiteral("syncing"))};
        case Case::syncProgressDidChange:
            return SyncProgressDidChange{p.get<QString>(kAppID),
                                         p.get<SyncEngineProgress>(QStringLiteral("progress"))};
        case Case::metricsDidChange:
            return MetricsDidChange{p.get<QString>(kAppID)};
        case Case::insightsDidChange:
            return InsightsDidChange{p.get<QString>(kAppID)};
        case Case::eventsDidChange:
            return EventsDidChange{p.get<QString>(kAppID)};
        case Case::reportStatusDidChange:
            // The payload is not looked at, so fields sent along with this event are ignored.
            return ReportStatusDidChange{};
        case Case::ratingsFetchStateDidChange:
            // A missing or null state is a valid event with an absent state, whereas the app list
            // of availableAppsDidChange is required.
            return RatingsFetchStateDidChange{p.getOptional<RatingsFetchState>(unnamed)};
        case Case::ratingsFetchProgressDidChange:
            return RatingsFetchProgressDidChange{p.get<double>(QStringLiteral("fraction"))};
        case Case::availableAppsDidChange:
            return AvailableAppsDidChange{p.get<QList<DiscoveredASCApp>>(unnamed)};
        case Case::quitRequested:
            return QuitRequested{};
    }
    return QuitRequested{};  // not reached: decode() returned one of caseNames()
}

QJsonObject AgentEvent::toJson() const {
    const QString unnamed = json::TaggedUnion::unnamedKey();
    // std::visit demands the same result type from every lambda, hence the explicit QJsonObject,
    // which also converts the builder. Events without fields give an empty object.
    const QJsonObject payload = std::visit(
        Overloaded{
            [](const SyncStateDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(kAppID, e.appID).set(QStringLiteral("syncing"), e.syncing);
            },
            [](const SyncProgressDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(kAppID, e.appID).set(QStringLiteral("progress"), e.progress);
            },
            [](const MetricsDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(kAppID, e.appID);
            },
            [](const InsightsDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(kAppID, e.appID);
            },
            [](const EventsDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(kAppID, e.appID);
            },
            [](const ReportStatusDidChange&) { return QJsonObject(); },
            [&](const RatingsFetchStateDidChange& e) -> QJsonObject {
                // Must be the same unnamed key that fromJson reads.
                return json::ObjectBuilder().set(unnamed, e.state);
            },
            [](const RatingsFetchProgressDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(QStringLiteral("fraction"), e.fraction);
            },
            [&](const AvailableAppsDidChange& e) -> QJsonObject {
                return json::ObjectBuilder().set(unnamed, e.apps);
            },
            [](const QuitRequested&) { return QJsonObject(); },
        },
        m_payload);
    return json::TaggedUnion::encode(caseName(), payload);
}

}  // namespace orv
