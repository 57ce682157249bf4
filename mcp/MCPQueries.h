#pragma once
// The query side of the MCP server: the dispatcher from a tool name to its handler, and the argument
// rules every handler shares (app resolution by App Store ID or name, required text, days and day
// ranges), each refusal a ToolError whose message the AI model reads.
//
// Every call starts from the files as they are now: the configuration is reloaded before each call,
// and the data store's per-app caches are emptied before each call of a tool over tracked apps.
// Reads only; the store it is given belongs to the MCP server's program role and writes nothing.
// Used on the server's one thread.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <utility>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Sales/SalesMetricsFile.h"

namespace orv {
class DataStore;
}

namespace orv::mcp {

class MCPQueries {
public:
    struct Hooks {
        // Whether the app's analytics database holds stored breakdown coverage for any report; by
        // default the database under the data folder's instance cache is asked.
        std::function<bool(const QString& appID)> hasBreakdowns;
        // The current moment (tests fix it).
        std::function<QDateTime()> now;
    };

    explicit MCPQueries(DataStore& store, Hooks hooks = {});

    QVariantMap dispatchTool(const QString& name, const QJsonObject& arguments);

    // The tools that read the public App Store and need no tracked app.
    static const QSet<QString>& publicToolNames();
    QSet<QString> trackedAppIDs() const;

    TrackedApp resolveApp(const QJsonObject& arguments) const;
    static QString requiredString(const QJsonObject& arguments, const QString& key);
    static QString dayArgument(const QJsonObject& arguments, const QString& key);
    static std::pair<QString, QString> dateRange(const QJsonObject& arguments, const QString& startKey,
                                                 const QString& endKey);

    QVariantMap listApps();
    bool hasBreakdowns(const QString& appID) const;

    // The tool handlers; each throws ToolError for what the caller can fix.
    QJsonObject dailyMetrics(const QJsonObject& arguments);
    QJsonObject aggregate(const QJsonObject& arguments);
    QJsonObject compare(const QJsonObject& arguments);
    QJsonObject breakdown(const QJsonObject& arguments);
    QJsonObject syncStatus(const QJsonObject& arguments);
    QJsonObject subscriptionEvents(const QJsonObject& arguments);
    QJsonObject events(const TrackedApp& app);
    static QJsonObject eventEntry(const AppEvent& event);

    // ISO 8601 in UTC; null for an absent date or the distant past.
    static QJsonValue jsonDate(const std::optional<QDateTime>& date);
    // Today's UTC day, whatever the machine's time zone.
    QString today() const;

private:
    QString unavailableEventsReason(const TrackedApp& app, const QString& start, const QString& end,
                                    const SalesMetricsFile::Days& sales);

    DataStore& m_store;
    Hooks m_hooks;
};

}  // namespace orv::mcp
