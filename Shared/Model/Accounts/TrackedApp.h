#pragma once
// One App Store app the user tracks: which account reads it, what it is called, its timeline events,
// the state of its analytics report requests and the user's per-app choices (timeline columns,
// dashboard cards, dismissed notices). The "apps" list of config.json; the application alone writes
// it, the agent and the MCP server read the same form. A plain value, compared as a whole to notice
// changes and usable in hashed sets and as a hashed key.
//
// JSON: "id", "accountID" (upper-case UUID text, read in either case), "name", "currency" and
// "events" are required and always written ("events" also when empty); every other field may be
// missing or null (absent) and is left out when absent. An absent field is a state of its own:
// absent and false, or absent and empty, are different values. The two request dates take the date
// form of the enclosing file (config.json: seconds since 2001-01-01). Unknown keys are ignored, and
// so are lost on the next write.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>

#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/HighlightCard.h"
#include "platform/JsonCoding.h"

namespace orv {

struct TrackedApp {
    // The App Store identifier (App Store Connect's digits, as text); unique among tracked apps.
    QString id;
    // The Account whose keys read this app.
    QUuid accountID;
    QString name;
    std::optional<QString> bundleID;
    // The code in which the app's money figures are shown.
    QString currency;
    // The user's own events, in stored order (the data store merges imported releases into the
    // records it hands out).
    QList<AppEvent> events;
    // The ongoing analytics report request at App Store Connect.
    std::optional<QString> ongoingRequestID;
    std::optional<QDateTime> reportsRequestedAt;
    // When the one-time history (snapshot) request was made.
    std::optional<QDateTime> backfillRequestedAt;
    // The timeline column ids the user chose, in order; absent when the user never chose.
    std::optional<QStringList> timelineColumns;
    std::optional<QString> iconSourceURL;
    std::optional<bool> isDemo;
    // Raw values of the Notice::Kind values the user dismissed for this app.
    std::optional<QStringList> dismissedNotices;
    // Dashboard cards by TimelineSection raw value, each list in display order.
    std::optional<QMap<QString, QList<HighlightCard>>> highlightCards;

    // Every field; dates as instants, lists in order, the card map by key.
    bool operator==(const TrackedApp&) const = default;

    static TrackedApp fromJson(const json::Object& object,
                               json::DateForm dates = json::DateForm::referenceSeconds);
    QJsonObject toJson(json::DateForm dates = json::DateForm::referenceSeconds) const;
};

// The fourteen fields in order; an absent field hashes apart from every present value, and the card
// map independently of its internal order.
size_t qHash(const TrackedApp& app, size_t seed = 0);

}  // namespace orv
