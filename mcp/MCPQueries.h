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
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <utility>

#include "Model/Accounts/TrackedApp.h"

namespace orv {
class DataStore;
}

namespace orv::mcp {

class MCPQueries {
public:
    struct Hooks {
        // Whether the app's analytics database holds stored breakdown coverage for any report.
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

private:
    DataStore& m_store;
    Hooks m_hooks;
};

}  // namespace orv::mcp
