#pragma once
// The one object through which a program reads and writes config.json (accounts, tracked apps,
// integrations, settings, dismissed help cards) and deletes the per-app files of the data folder.
// Each program's main() builds the one it needs and passes it down; tests build their own over a
// temporary folder. Nothing here reaches for a process-wide store or notification centre.
//
// One writer per file: only the application writes config.json. The program a store runs in is
// given at construction, so a store of the agent or the MCP server keeps its in-memory changes but
// refuses to save them (and says so in the log); those programs pick up the application's saves with
// reloadConfig(), which posts exactly the notifications of what changed.
//
// A config.json that exists but cannot be read (bad JSON, a value of the wrong type) is never
// written over: the store starts empty, logs the loss, reports it through configState(), and the
// application's first save moves the file aside as "config.json.unreadable-<UTC time>" before
// writing. When the move fails nothing is written.
//
// config.json: one object, indented, keys sorted at every level, written atomically:
//   "accounts" [Account], "apps" [TrackedApp]  required
//   "integrations" [Integration]               absent or null: empty; always written
//   "settings" SyncSettings                    absent or null: defaults; always written
//   "dismissedHelpCards" [text]                absent or null: empty; left out when empty
// Dates inside (the tracked apps' request dates) are numbers of seconds since 2001-01-01T00:00:00Z.
// Unknown keys are ignored and dropped on the next save.
//
// Changes are announced on the NotificationCenter given at construction (DataStoreChanges::announce);
// each change operation announces once, after its save. Observers hear them (and the changes other
// parts announce) through changes(), as typed signals.
//
// Every file is written and deleted through DataPath: atomically (a failed write leaves the old file
// and is reported, never taken for a success), with mode 0600 in folders of mode 0700, and never
// through a link that leads out of the data folder (refused and logged). Removing insights of the
// report kinds removes their report documents too.
//
// Main thread only; no locks.
#include <QFuture>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationMetricsFile.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppEvent.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/DailyMetrics.h"
#include "Model/Metrics/DayExtent.h"
#include "Model/Metrics/DayFilter.h"
#include "Model/Metrics/SyncSettings.h"
#include "Model/Notices/Notice.h"
#include "Model/Sales/SalesMetricsFile.h"
#include "Model/Sales/SalesMonthSums.h"
#include "Model/Sales/SubscriptionEventDays.h"
#include "Services/Storage/AIUsageStore.h"
#include "Services/Storage/AppDailyRead.h"
#include "Services/Storage/CacheBudget.h"
#include "Services/Storage/DataPaths.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/DecodedFileCache.h"
#include "Services/Storage/InsightsStore.h"
#include "Services/Storage/RatingsStore.h"
#include "Services/Storage/ReportStore.h"
#include "Services/Storage/SalesMetricsStore.h"
#include "Services/Storage/SyncStateStore.h"
#include "Services/Storage/VersionEventsStore.h"

namespace orv {

class KeychainStore;

class NotificationCenter;

class DataStore {
public:
    // Which of the product's programs this store serves; it decides which files it may write.
    enum class Program { application, agent, mcpServer };

    // What became of config.json at the last load or reload.
    enum class ConfigState {
        // Read and decoded, or missing (a first start): saving is safe.
        ok,
        // It exists but could not be read or decoded; the store holds an empty configuration that
        // must not replace it. configProblem() says why.
        unreadable,
        // The unreadable file was moved to setAsideConfigPath() before a save.
        setAside,
    };

    // The keychain items of accounts and integrations (the API keys live there, never in
    // config.json). A copy of a data folder shares them, so a removal here gives up this folder's use
    // of an item, which goes when no other data folder records it (KeychainStore::release). Each call
    // throws orv::Error when the keychain refuses; a missing item is no error. Unset functions do
    // nothing.
    struct Keychain {
        // Releases the item whose account text is exactly `account`.
        std::function<void(const QString& account)> releaseItem;
        // Releases every item whose account text starts with `id`'s upper-case text followed by "/".
        std::function<void(const QUuid& id)> releaseAllUnder;
    };

    // `rootURL` is the data folder (AppEnvironment::dataRootURL() in the programs); it is made
    // private (0700) with the fixed folders inside it, failures logged and otherwise ignored. Loads
    // config.json. `notifications` must outlive the store. An empty `rootURL` throws orv::Error.
    DataStore(Program program, const QString& rootURL, NotificationCenter& notifications,
              Keychain keychain = {});
    ~DataStore();
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;

    Program program() const { return m_program; }
    // The process's change notifications as typed signals; see DataStoreChanges.
    DataStoreChanges& changes() const { return *m_changes; }
    // Only the application writes config.json.
    bool isConfigWriter() const { return m_program == Program::application; }
    const DataPaths& paths() const { return m_paths; }
    QString rootURL() const { return m_paths.rootFolder(); }
    ReportStore& reports() { return m_reports; }
    SyncStateStore& syncState() { return m_syncState; }
    RatingsStore& ratings() { return m_ratings; }
    InsightsStore& storedInsights() { return m_storedInsights; }
    VersionEventsStore& versionEvents() { return m_versionEvents; }
    AIUsageStore& aiUsage() { return m_aiUsage; }
    // Replaceable (tests inject failures here).
    void setKeychain(Keychain keychain) { m_keychain = std::move(keychain); }
    // The removal calls of a keychain store; each program passes the API-key store of its keyring,
    // bound to its data folder (KeychainStore::withFolder).
    static Keychain keychainOf(const KeychainStore& store);

    // ---- the configuration ----
    const QList<Account>& accounts() const { return m_accounts; }
    // The stored apps, as saved (without imported version events).
    const QList<TrackedApp>& storedApps() const { return m_apps; }
    const QList<Integration>& integrations() const { return m_integrations; }
    const SyncSettings& settings() const { return m_settings; }
    const QStringList& dismissedHelpCards() const { return m_dismissedHelpCards; }
    // For one-time migrations that change the held apps or settings in place and then saveConfig().
    QList<TrackedApp>& mutableApps() { return m_apps; }
    SyncSettings& mutableSettings() { return m_settings; }

    ConfigState configState() const { return m_configState; }
    // Why config.json could not be read; empty unless the state is unreadable or setAside.
    QString configProblem() const { return m_configProblem; }
    // Where the unreadable file went; empty unless the state is setAside.
    QString setAsideConfigPath() const { return m_setAsidePath; }

    // Writes the configuration; never fails outward. Outside the application it logs
    // "DataStore: refusing to write config.json from a non-writer process" and writes nothing;
    // a failed write logs "DataStore: failed to save config: <error>", keeps the previous file and
    // posts nothing. Posts
    // dataStoreConfigDidSave after a successful write. Answers whether the file was written.
    bool saveConfig();
    // What one reload of config.json found: the file could not be read (missing or unreadable), or it
    // was read and held the configuration already, or it was read and changed it.
    enum class ConfigReload { unread, unchanged, changed };
    // Reads config.json again and replaces the held configuration, posting, in this order and only
    // for what changed, accounts, apps (apps or help cards), integrations, settings. Nothing is
    // changed or posted when the file is unread.
    ConfigReload reloadConfig();
    // How many reloads so far changed the held configuration. A reader that acts on changes compares
    // it with the count it last acted on, so a change that another caller's reload took first is
    // still seen.
    quint64 configChangeCount() const { return m_configChangeCount; }

    // The notification posted after every successful save of config.json (no user info).
    static constexpr QLatin1String configDidSave{"dataStoreConfigDidSave"};

    // ---- accounts ----
    std::optional<Account> account(const QUuid& id) const;
    // Appends, saves and posts accounts; answers whether config.json was written. When the
    // application's save fails the account is taken out again and nothing is posted, so a caller
    // that stored keys for it can remove them (elsewhere it stays in memory, as every change does).
    bool addAccount(const Account& account);
    // Replaces the account of the same id, saves and posts accounts; answers whether config.json was
    // written. Nothing at all (false) when no account has that id. When the application's save fails
    // the previous account is put back and nothing is posted, so a caller that changed its keys can
    // put them back too (elsewhere the change stays in memory, as every change does).
    bool updateAccount(const Account& account);
    // Puts the named accounts, in the given order, at the positions they occupy; nothing unless the
    // ids are distinct and all found, or when the order is already so.
    void reorderAccounts(const QList<QUuid>& ids);
    // Removes the account, its apps with their files, its keychain items and its sales report
    // archive; saves; posts accounts, then apps.
    void removeAccount(const QUuid& id);

    // ---- tracked apps ----
    // With the app's imported version events merged in.
    std::optional<TrackedApp> app(const QString& id) const;
    QList<TrackedApp> apps(const QUuid& accountID) const;
    // Nothing when the id is tracked already (under any account); stored without imported events.
    // Answers whether the app was added.
    bool addApp(const TrackedApp& app);
    void updateApp(const TrackedApp& app);
    // As reorderAccounts, and only when all the named apps belong to one account.
    void reorderApps(const QStringList& ids);
    // Removes the app and every file of it; saves; posts apps.
    void removeApp(const QString& id);
    // Help-card kinds go to the global list, the others to the app's own; nothing for an untracked
    // app or when nothing is new.
    void dismissNotices(const QList<Notice::Kind>& kinds, const QString& appID);

    // ---- imported version events ----
    static TrackedApp strippingImportedEvents(const TrackedApp& app);
    // `events` plus the app's imported releases (the version events store's) new to them, sorted by
    // day (stable).
    QList<AppEvent> withVersionEvents(const QList<AppEvent>& events, const QString& appID) const;

    // ---- settings ----
    void updateSettings(const SyncSettings& settings);

    // ---- integrations ----
    std::optional<Integration> integration(const QUuid& id) const;
    void addIntegration(const Integration& integration);
    void updateIntegration(const Integration& integration);
    // Removes the integration, its keychain items and its apps' metric files; saves; posts.
    void removeIntegration(const Integration& integration);
    // Removes, one by one, every integration whose provider the registry does not know.
    void removeUnknownIntegrations();
    QList<Integration> integrations(const QString& appID) const;
    // Those of integrations(appID) whose provider is offered.
    QList<Integration> metricIntegrations(const QString& appID) const;

    // ---- per-app metric files and their caches ----
    // The agent writes these files in its own process; this store holds what it read, so a newer
    // file is seen only after the matching invalidate*() (or once the cache budget let go of what was
    // read). A metric file is held only once read successfully (a missing or undecodable one is
    // looked for again on the next call); the sales file is held either way, absence included. What is
    // held is charged to cacheBudget(): the application's store keeps it within applicationKeptBytes.
    // Reads never log.
    //
    // The agent's own store holds none of that: it writes the files itself, reads them at each
    // refresh and review, and idles for hours in between, so each read looks at the file and takes
    // the decoded file kept by its identity, and those are held within agentKeptBytes.

    // "metrics/<appID>.json" (ISO-8601 dates), or nothing when missing or undecodable.
    std::optional<AppMetricsFile> metricsFile(const QString& appID);
    // The same, shared and unchanging; null for none.
    std::shared_ptr<const AppMetricsFile> sharedMetricsFile(const QString& appID);
    // The days of "sales-metrics/<appID>.json"; empty when the app has none.
    SalesMetricsFile::Days salesDays(const QString& appID);
    // The same file whole, shared and unchanging; null when the app has none. Years of days with
    // their splits run to a hundred megabytes and more, past any bound: views read the splits they
    // need on a worker (ReviewSalesDays) instead.
    std::shared_ptr<const SalesMetricsFile> salesFile(const QString& appID);
    // The same file without the days' territory and device splits, which are most of it, nor their
    // subscription events: the days' figures alone. Held like the whole file, apart from it. The
    // daily map folds in this form.
    std::shared_ptr<const SalesMetricsFile> salesFigures(const QString& appID);
    // The days' subscription events with the figures of their rates; null when the app has none. Kept
    // by file identity apart from the other forms: only the apps asked about hold their event counts.
    std::shared_ptr<const SubscriptionEventDays> salesEvents(const QString& appID);
    // The days of `splitDays` alone, with their splits and without subscription events; null when the
    // app has none. The last such read of each app is kept by file identity and days.
    std::shared_ptr<const SalesMetricsFile> salesFileWithSplits(const QString& appID,
                                                                const QSet<QString>& splitDays);
    // The sales file's splits of one metric and dimension summed by month, from its compact copy; null
    // without a copy that has them. Kept by file identity, metric and dimension.
    std::shared_ptr<const SalesMonthSums> salesMonthSums(const QString& appID, DailyMetric metric,
                                                         BreakdownDimension dimension);
    // "metrics/<appID>-<providerID>.json" (dates as numbers), or nothing when missing or undecodable;
    // cached like the metric file under "<appID>|<providerID>".
    std::optional<IntegrationMetricsFile> integrationMetrics(const QString& appID, const QString& providerID);
    // The app's day -> metrics map: the metric file's days, then the rating counts of the ratings
    // store, then (when `includingSales`) the sales figures folded in by SalesMetricsFile::mergeDaily,
    // then the rows of each offered integration's file (metricIntegrations order). A later source
    // replaces what an earlier one set for the same column of the same day.
    DailyMetricsByDay dailyMetrics(const QString& appID, bool includingSales);
    // The days of dailyMetrics(appID, true) that `only` takes, each with its report data and its
    // columns from the sales days as there (the merge starts where the whole one does): what a
    // breakdown lays over its stored days. Without the rating counts and integration rows, which take
    // no column from the sales days. Made from those days of the files' compact copies alone where
    // both files are settled and neither is held decoded; from the whole map otherwise.
    DailyMetricsByDay dailyMetricsOfDays(const QString& appID, const DayFilter& only);
    // The same map (with the sales figures) and the metric file, for a read off the main thread: the
    // offered integrations are taken now, the files read by the value's read(), which holds nothing
    // of this store's (AppDailyRead).
    AppDailyRead dailyRead(const QString& appID) const;
    // The digests this store has taken of files whose compact copies name another identity (a copied
    // folder), for a read of such a file on a worker to share, so it compares a file's digest once.
    std::shared_ptr<FileDigests> fileDigests() const { return m_fileDigests; }
    // The extent of dailyMetrics(appID, true) (DayExtent::of) without its days: from the extents the
    // compact copies of the metric and sales files hold, each file decoded only when its copy is
    // missing or lacks the extent (and kept by file identity like the files), then the rating counts
    // and each offered integration's rows as dailyMetrics folds them in.
    DayExtent dailyMetricsExtent(const QString& appID);
    // Whether any day of the map has report data; false for an empty map.
    static bool hasAnyReportData(const DailyMetricsByDay& daily);

    // Writes "metrics/<appID>.json" atomically (sorted keys, ISO-8601 dates), caches it and posts
    // dataStoreMetricsDidChange with the app. The agent writes every app's file; the application only
    // its demo app's; any other case is refused, logged and thrown. An existing file that cannot be
    // read is moved aside as "<appID>.json.unreadable-<UTC time>" first (logged), and nothing is
    // written when that fails. Any failure throws orv::Error (DataFileError when the write itself
    // fails, the previous file unchanged), logged as "DataStore: failed to save metrics for <app
    // reference>: <error>"; the cache is then unchanged and nothing is posted.
    void setMetrics(const AppMetricsFile& file, const QString& appID);
    // Whether this store may write the app's metric file (see setMetrics).
    bool isMetricsWriter(const QString& appID) const;
    void postMetricsDidChange(const QString& appID) const;
    // The agent's writer of "metrics/<appID>-<providerID>.json" (dates as numbers of seconds since
    // 2001-01-01, written atomically): caches the file under "<appID>|<providerID>" and posts
    // dataStoreMetricsDidChange with the app. Refused (logged) outside the agent; a failure is
    // logged as "DataStore: failed to save integration metrics for <app reference>: <error>" and
    // changes nothing else. Never throws. Whether the file was written: an integration's error
    // entry may be cleared only then, or a failed write would pass for a successful sync.
    bool setIntegrationMetrics(const IntegrationMetricsFile& file, const QString& appID);

    // The bound in bytes over the decoded files kept across reads (by default none; the agent's store
    // starts with agentKeptBytes): the MCP server sets one, and charges what else it keeps to it.
    CacheBudget& cacheBudget() { return m_cacheBudget; }
    // A few decoded metric files of years of days, or one app's sales figures and metrics: what one
    // refresh or review reads again and again. The agent lets go of them all (dropKeptFiles) when a
    // sweep or a review ends, before it idles.
    static constexpr qint64 agentKeptBytes = 4 * 1024 * 1024;
    // The metric files and sales figures of the few apps a window shows at once, of years of days
    // each (a view holds what it shows itself).
    static constexpr qint64 applicationKeptBytes = 16 * 1024 * 1024;
    // Drops every decoded file kept across reads (cacheBudget()'s entries).
    void dropKeptFiles() { m_cacheBudget.dropAll(); }
    // What a decoded file keeps in memory, roughly (what cacheBudget() is charged).
    static qint64 keptBytes(const AppMetricsFile& file);
    static qint64 keptBytes(const SalesMetricsFile& file);
    static qint64 keptBytes(const SubscriptionEventDays& events);

    // Drops every cache of per-app files (the ratings store's storefront counts excepted), the
    // insights and version events stores' included, then posts
    // dataStoreMetricsDidChange, dataStoreInsightsDidChange and dataStoreEventsDidChange, in this
    // order and without user info. For a (re)connection to the agent.
    void invalidateCaches();
    // Drops the app's metric file, sales days, integration files, rating counts and sync state; posts
    // dataStoreMetricsDidChange with the app.
    void invalidateMetrics(const QString& appID);
    // Drop the app's entries of the insights / version events store's caches, then post
    // dataStoreInsightsDidChange / dataStoreEventsDidChange with the app.
    void invalidateInsights(const QString& appID);
    void invalidateVersionEvents(const QString& appID);

    // ---- help-card migration ----
    struct HelpCardMigration {
        QList<TrackedApp> apps;
        QStringList helpCards;
    };
    // Moves help-card dismissals out of the apps' lists into the global list (without repeats); an
    // app left with no dismissals gets an absent list.
    static HelpCardMigration migrateHelpCards(QList<TrackedApp> apps, QStringList helpCards);

private:
    // An app's sales figures decoded from their compact copy on a worker, for the file of `identity`,
    // while this thread decodes its metrics file (dailyMetrics): each of the two copies holds years
    // of days.
    struct SalesFiguresAhead {
        CompactCopy::Identity identity;
        std::shared_ptr<std::optional<SalesMetricsFile>> figures;
        QFuture<void> decoded;
    };
    // Nothing when the figures are held already, or the file is missing or not settled.
    std::optional<SalesFiguresAhead> decodeSalesFiguresAhead(const QString& appID);
    // The extents of the app's metrics file and sales file (null for one missing), kept by file identity.
    std::pair<std::shared_ptr<const DayExtent>, std::shared_ptr<const DayExtent>> fileExtents(
        const QString& appID);
    std::shared_ptr<const SalesMetricsFile> salesFigures(const QString& appID, SalesFiguresAhead* ahead);
    struct LoadedConfig;
    std::optional<LoadedConfig> readConfig();
    bool setAsideUnreadableConfig();
    // Announces a change on this store's centre (DataStoreChanges::announce).
    void announce(DataStoreChanges::Change change) const;
    void announce(DataStoreChanges::AppChange change,
                  const std::optional<QString>& appID = std::nullopt) const;

    // The files of one app (steps shared by app and account removal); the app is already out of
    // the list.
    void removeAppFiles(const QString& appID);
    void removeIntegrationData(const QString& appID);
    void removeIntegrationMetricsFile(const QString& appID, const QString& providerID);
    // Deletes one file or folder when its parent really lies inside the data folder; failures other
    // than that are ignored, as removals always complete.
    void removeInside(const DataPath& path) const;
    void deleteKeychainItems(const QString& what, const std::function<void()>& deletion) const;
    // Moves an unreadable metric file aside; false (logged) when it stays in place.
    bool setAsideUnreadableFile(const DataPath& file, const QString& appReference) const;
    void dropMetricCaches(const QString& appID);
    // Whether reads are held until invalidated (not in the agent: see the metric files above).
    bool keepsReads() const { return m_program != Program::agent; }
    void dropIntegrationMetricsCache(const QString& appID, const QString& providerID);

    Program m_program;
    DataPaths m_paths;
    NotificationCenter* m_notifications;
    std::unique_ptr<DataStoreChanges> m_changes;
    Keychain m_keychain;
    SyncStateStore m_syncState;
    ReportStore m_reports;
    RatingsStore m_ratings;
    SalesMetricsStore m_salesMetrics;
    InsightsStore m_storedInsights;
    // Mutable: reading an app merges its imported releases, through this store's caches.
    mutable VersionEventsStore m_versionEvents;
    AIUsageStore m_aiUsage;

    QList<Account> m_accounts;
    QList<TrackedApp> m_apps;
    QList<Integration> m_integrations;
    SyncSettings m_settings;
    QStringList m_dismissedHelpCards;

    ConfigState m_configState = ConfigState::ok;
    QString m_configProblem;
    QString m_setAsidePath;
    // The identity of config.json when it was last read whole; in the MCP server (which reloads it on
    // every call and changes nothing it holds), a settled file that still has it is not read again.
    std::optional<CompactCopy::Identity> m_configIdentity;
    quint64 m_configChangeCount = 0;

    // The apps whose sales file was missing or unreadable when last read, until invalidated (in the
    // stores that hold their reads); what was read is held by the decoded files below.
    QSet<QString> m_heldNoSales;
    // What the decoded files below keep, of every app, within one bound (unbounded unless set).
    CacheBudget m_cacheBudget;
    // The last decoded metric and sales files of each app by file identity, the metric file, the whole
    // sales file and its figures held until invalidated where keepsReads(). Invalidating releases them
    // and keeps them: a read looks at the file again and decodes it only when it changed (the MCP
    // server invalidates before every tool call; decoding years of days is most of a call's time).
    // The forms come from the files' compact copies where those match.
    // The digests of files whose copies name another identity (a copied folder), for all the forms and
    // for the reads handed to workers (dailyRead, fileDigests).
    std::shared_ptr<FileDigests> m_fileDigests = std::make_shared<FileDigests>();
    DecodedFileCache<AppMetricsFile> m_decodedMetrics{
        m_cacheBudget, [](const AppMetricsFile& value) { return keptBytes(value); }, m_fileDigests.get()};
    DecodedFileCache<SalesMetricsFile> m_decodedSales{
        m_cacheBudget, [](const SalesMetricsFile& value) { return keptBytes(value); }};
    DecodedFileCache<SalesMetricsFile> m_decodedSalesFigures{
        m_cacheBudget, [](const SalesMetricsFile& value) { return keptBytes(value); }, m_fileDigests.get()};
    DecodedFileCache<SalesMetricsFile> m_decodedSalesSplits{
        m_cacheBudget, [](const SalesMetricsFile& value) { return keptBytes(value); }, m_fileDigests.get()};
    DecodedFileCache<SubscriptionEventDays> m_decodedSalesEvents{
        m_cacheBudget, [](const SubscriptionEventDays& value) { return keptBytes(value); },
        m_fileDigests.get()};
    DecodedFileCache<SalesMonthSums> m_decodedSalesMonthSums{
        m_cacheBudget, [](const SalesMonthSums& value) { return value.keptBytes(); }, m_fileDigests.get()};
    // The extents of each app's metric and sales files.
    DecodedFileCache<DayExtent> m_metricsExtents{m_cacheBudget, [](const DayExtent&) { return qint64(256); },
                                                 m_fileDigests.get()};
    DecodedFileCache<DayExtent> m_salesExtents{m_cacheBudget, [](const DayExtent&) { return qint64(256); },
                                               m_fileDigests.get()};
    QHash<QString, QSet<QString>> m_salesSplitDays;  // the days of each app's kept split read
    // Key "<appID>|<providerID>"; successful reads and writes only.
    QHash<QString, IntegrationMetricsFile> m_integrationMetricsCache;
};

}  // namespace orv
