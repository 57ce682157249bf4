#pragma once
// The query side of the MCP server: the dispatcher from a tool name to its handler, and the argument
// rules every handler shares (app resolution by App Store ID or name, required text, days and day
// ranges), each refusal a ToolError whose message the AI model reads.
//
// Every call starts from the files as they are now: the configuration is reloaded before each call,
// and the data store's per-app caches are emptied before each call of a tool over tracked apps (its
// decoded metric and sales files stay, kept by file identity within the store's cache budget, so only
// a changed file is decoded, or taken from its compact copy).
// Reads only; the store it is given belongs to the MCP server's program role and writes nothing.
// Used on the server's one thread.
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "Model/Listing/VersionScreenshots.h"
#include "Model/Reviews/CustomerReview.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Services/Storage/DataPath.h"
#include "mcp/AgentListingReader.h"
#include "mcp/PublicAppStore.h"

namespace orv {
class BreakdownKeeper;
class DataStore;
struct SubscriptionEventDays;
}  // namespace orv

namespace orv::mcp {

class BreakdownPresence;

class MCPQueries {
public:
    using Outcome = AgentListingReader::Outcome;

    // What the listing and screenshots tools read through the agent, and the screenshot image
    // download; by default the agent of this bundle and a blocking https GET.
    struct AgentReads {
        std::function<Outcome(const QString& appID)> refreshListing;
        std::function<Outcome(const QString& appID, const QString& versionID)> fetchListingVersion;
        std::function<std::pair<Outcome, std::optional<VersionScreenshots>>(
            const QString& appID, const QString& versionID, const std::optional<QString>& locale)>
            fetchScreenshots;
        std::function<std::optional<QByteArray>(const QUrl& url)> fetchImage;
    };

    // The parsed arguments of the reviews tool.
    struct ReviewsFilter {
        std::optional<qint64> minRating;
        std::optional<qint64> maxRating;
        std::optional<QString> start;
        std::optional<QString> end;
        std::optional<QString> version;
        std::optional<QString> platform;
        std::optional<QString> territory;
        std::optional<bool> replied;
        qint64 limit = 50;

        // Throws ToolError on the first bad argument.
        static ReviewsFilter parse(const QJsonObject& arguments);
        bool matches(const CustomerReview& review) const;
    };

    struct Hooks {
        // Whether the app's analytics database holds stored breakdown coverage for any report; by
        // default the database under the data folder's instance cache is asked, and its answer kept
        // while the database is unchanged (BreakdownPresence).
        std::function<bool(const QString& appID)> hasBreakdowns;
        // The current moment (tests fix it).
        std::function<QDateTime()> now;
        // Members left empty take the defaults.
        AgentReads agentReads;
        // The public App Store tools' fetch and answer cache (PublicAppStore::cachedGet/remember).
        PublicAppStore::Get publicGet;
        PublicAppStore::Remember publicRemember;
    };

    // The bound in bytes on what the server keeps in memory between calls, for all apps together.
    static constexpr qint64 keptBytesLimit = 40LL << 20;

    // Sets `store`'s cache budget to keptBytesLimit and charges the kept breakdowns to it too.
    explicit MCPQueries(DataStore& store);
    MCPQueries(DataStore& store, Hooks hooks);
    ~MCPQueries();
    MCPQueries(const MCPQueries&) = delete;
    MCPQueries& operator=(const MCPQueries&) = delete;

    // The tool's answer; the members of a JSON answer are QJsonValues (QJsonObject::fromVariantMap
    // and qsw::jsonValue take them as they are).
    QVariantMap dispatchTool(const QString& name, const QJsonObject& arguments);

    // The tools that read the public App Store and need no tracked app.
    static const QSet<QString>& publicToolNames();
    QSet<QString> trackedAppIDs() const;

    TrackedApp resolveApp(const QJsonObject& arguments) const;
    static QVariantMap answerMap(const QJsonObject& answer);
    static QString requiredString(const QJsonObject& arguments, const QString& key);
    static QString dayArgument(const QJsonObject& arguments, const QString& key);
    static std::pair<QString, QString> dateRange(const QJsonObject& arguments, const QString& startKey,
                                                 const QString& endKey);

    // Apps whose id cannot name a file are left out, with a "note" saying which.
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
    QJsonObject listing(const QJsonObject& arguments);
    // May carry "_images": the attached JPEG images, as a list of byte arrays.
    QVariantMap screenshots(const QJsonObject& arguments);
    QJsonObject reviews(const QJsonObject& arguments);
    static QJsonObject eventEntry(const AppEvent& event);

    // The app's listing from the listing file, read through the agent when there is none yet.
    ListingSnapshot cachedListing(const TrackedApp& app);
    static std::optional<ListingVersion> chooseVersion(const std::optional<QString>& argument,
                                                       const ListingSnapshot& snapshot);
    static QString outcomeMessage(const Outcome& outcome, const QString& subject);
    // "iPhone & iPad", ...; the code itself for another code; "Unknown platform" for none.
    static QString platformDisplayName(const std::optional<QString>& platform);
    // Trimmed of white space and line breaks; absent when not text or blank.
    static std::optional<QString> trimmedStringArgument(const QJsonObject& arguments, const QString& key);
    // Per platform: the version on its way to the store, then the live one (or the newest alone).
    static QList<ListingVersion> defaultScreenshotVersions(const ListingSnapshot& snapshot);
    // The image bytes of an https URL, or nothing.
    static std::optional<QByteArray> fetchImage(const QUrl& url);

    // ISO 8601 in UTC; null for an absent date or the distant past.
    static QJsonValue jsonDate(const std::optional<QDateTime>& date);
    // Today's UTC day, whatever the machine's time zone.
    QString today() const;

private:
    // resolveApp, refusing the demo app, whose store data is canned: its name in quotation marks
    // followed by `demoReason`.
    TrackedApp resolveAppBehindTheStore(const QJsonObject& arguments, const QString& demoReason) const;
    QString unavailableEventsReason(const TrackedApp& app, const QString& start, const QString& end,
                                    const SubscriptionEventDays* eventDays);
    // cache/instances/<app id>: the app's analytics database and raw report cache.
    DataPath instanceCacheFolder(const QString& appID) const;
    // One app's entry of list_apps; throws DataPathError for an id no file can be named after.
    QVariantMap listEntry(const TrackedApp& stored);

    DataStore& m_store;
    Hooks m_hooks;
    // Breakdowns over long ranges, kept while each app's database is unchanged.
    std::unique_ptr<BreakdownKeeper> m_breakdowns;
    // Each app's answer of the default hasBreakdowns hook, kept while its database is unchanged.
    std::unique_ptr<BreakdownPresence> m_breakdownPresence;
};

}  // namespace orv::mcp
