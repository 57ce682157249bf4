#include "Services/Storage/DataStore.h"

#include <QFileInfo>

#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/JsonFileRead.h"
#include "Services/Storage/NotificationCenter.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/JsonCoding.h"
#include "platform/KeychainStore.h"
#include "utils/FileWriteError.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

const QString configFileName = QStringLiteral("config.json");

// The paths of the data folder. For the programs that write it, the folder is made private to the
// user first: the sub-stores make their folders inside it as they are built, and a failure is left to
// the reads and writes that follow. The MCP server only reads: its paths change nothing, so it makes
// no folder there and leaves the folder's mode alone, whoever it then answers.
DataPaths pathsOf(DataStore::Program program, const QString& root) {
    // An empty text would name the working folder.
    if (root.isEmpty()) throw Error(QStringLiteral("No data folder was given."));
    if (program == DataStore::Program::mcpServer) return DataPaths::readOnly(root);
    try {
        qsw::PrivateFolder::makePrivate(root);
    } catch (const qsw::FileWriteError& e) {
        ORV_LOG(QStringLiteral("DataStore: the data folder could not be made private: ") + e.reason());
    }
    return DataPaths(root);
}

}  // namespace

// The content of config.json.
struct DataStore::LoadedConfig {
    QList<Account> accounts;
    QList<TrackedApp> apps;
    QList<Integration> integrations;
    SyncSettings settings;
    QStringList dismissedHelpCards;

    static LoadedConfig fromJson(const json::Object& object) {
        LoadedConfig file;
        file.accounts = object.get<QList<Account>>(QStringLiteral("accounts"));
        file.apps = object.get<QList<TrackedApp>>(QStringLiteral("apps"));
        file.integrations = object.get<QList<Integration>>(QStringLiteral("integrations"), {});
        file.settings = object.get<SyncSettings>(QStringLiteral("settings"), SyncSettings());
        file.dismissedHelpCards = object.get<QStringList>(QStringLiteral("dismissedHelpCards"), {});
        return file;
    }

    QJsonObject toJson() const {
        json::ObjectBuilder builder;
        builder.set(QStringLiteral("accounts"), accounts)
            .set(QStringLiteral("apps"), apps)
            .set(QStringLiteral("integrations"), integrations)
            .set(QStringLiteral("settings"), settings);
        if (!dismissedHelpCards.isEmpty())
            builder.set(QStringLiteral("dismissedHelpCards"), dismissedHelpCards);
        return builder.build();
    }
};

DataStore::DataStore(Program program, const QString& rootURL, NotificationCenter& notifications,
                     Keychain keychain)
    : m_program(program),
      m_paths(pathsOf(program, rootURL)),
      m_notifications(&notifications),
      m_changes(std::make_unique<DataStoreChanges>(notifications)),
      m_keychain(std::move(keychain)),
      m_syncState(m_paths),
      m_reports(m_paths),
      m_ratings(m_paths),
      m_salesMetrics(m_paths),
      m_storedInsights(m_paths),
      m_versionEvents(m_paths),
      m_aiUsage(m_paths) {
    m_reports.setWriter(m_program == Program::agent, m_notifications);
    if (m_program == Program::agent) m_cacheBudget.setLimit(agentKeptBytes);
    if (m_program == Program::application) m_cacheBudget.setLimit(applicationKeptBytes);
    m_storedInsights.setOnInsightsRemoved([this](const QString& appID, const QList<Insight>& insights) {
        QStringList reportIDs;
        for (const Insight& insight : insights) {
            const Insight::Kind kind = insight.kind();
            if (kind == Insight::Kind::weeklyReport || kind == Insight::Kind::monthlyReport ||
                kind == Insight::Kind::annualReport)
                reportIDs.append(insight.id());
        }
        if (!reportIDs.isEmpty()) m_reports.removeReports(reportIDs, appID);
    });
    for (const char* folder : {"metrics", "icons", "ratings", "listing", "reviews"}) {
        if (m_paths.isReadOnly()) break;
        try {
            m_paths.entry(QString::fromLatin1(folder)).makeFolder();
        } catch (const Error&) {
            // Left to the reads and writes that follow, as for the data folder itself.
        }
    }

    if (auto loaded = readConfig()) {
        m_accounts = std::move(loaded->accounts);
        m_apps = std::move(loaded->apps);
        m_integrations = std::move(loaded->integrations);
        m_settings = std::move(loaded->settings);
        m_dismissedHelpCards = std::move(loaded->dismissedHelpCards);
    }
}

DataStore::~DataStore() = default;

DataStore::Keychain DataStore::keychainOf(const KeychainStore& store) {
    return Keychain{[store](const QString& account) { store.release(account); },
                    [store](const QUuid& id) { store.releaseAll(id); }};
}

std::optional<DataStore::LoadedConfig> DataStore::readConfig() {
    const DataPath path = m_paths.entry(configFileName);
    // Taken before the read: a file changed while it is read is read again next time.
    const std::optional<CompactCopy::Identity> identity = CompactCopy::Identity::ofFile(path.path());
    m_configIdentity.reset();
    // An empty file holds nothing to lose (a crash before the first write); it counts as missing.
    if (QFileInfo(path.path()).isFile() && QFileInfo(path.path()).size() == 0) return std::nullopt;
    auto read = JsonFileRead<LoadedConfig>::read(path);
    if (read.isMissing()) return std::nullopt;
    if (read.isUnreadable()) {
        // Whatever this file holds is the user's configuration: keep it out of reach of the next
        // save, and say so once per new problem.
        if (m_configState != ConfigState::unreadable || m_configProblem != read.problem)
            ORV_LOG(
                QStringLiteral("DataStore: config.json could not be read; its accounts, apps and settings "
                               "are not in use and the file will be kept: ") +
                read.problem);
        m_configState = ConfigState::unreadable;
        m_configProblem = read.problem;
        m_setAsidePath.clear();
        return std::nullopt;
    }
    m_configState = ConfigState::ok;
    m_configProblem.clear();
    m_setAsidePath.clear();

    m_configIdentity = identity;
    LoadedConfig& file = *read.value;
    auto migrated = migrateHelpCards(std::move(file.apps), std::move(file.dismissedHelpCards));
    file.apps = std::move(migrated.apps);
    file.dismissedHelpCards = std::move(migrated.helpCards);
    return std::move(file);
}

DataStore::HelpCardMigration DataStore::migrateHelpCards(QList<TrackedApp> apps, QStringList helpCards) {
    for (TrackedApp& app : apps) {
        if (!app.dismissedNotices) continue;
        QStringList kept;
        for (const QString& text : *app.dismissedNotices) {
            const auto kind = Notice::Kind::fromRawValue(text);
            if (kind && kind->isHelpCard()) {
                if (!helpCards.contains(text)) helpCards.append(text);
            } else {
                kept.append(text);
            }
        }
        if (kept.isEmpty())
            app.dismissedNotices.reset();
        else
            app.dismissedNotices = kept;
    }
    return {std::move(apps), std::move(helpCards)};
}

bool DataStore::setAsideUnreadableConfig() {
    const DataPath config = m_paths.entry(configFileName);
    m_setAsidePath.clear();
    // A file that went meanwhile leaves nothing to keep.
    if (QFileInfo::exists(config.path())) {
        const auto movedTo = UnreadableFile::setAside(config);
        if (!movedTo) {
            ORV_LOG(QStringLiteral(
                "DataStore: not saving config.json: the unreadable file could not be set aside"));
            return false;
        }
        ORV_LOG(QStringLiteral("DataStore: the unreadable config.json was set aside as ") + *movedTo +
                QStringLiteral("; a new one is written"));
        m_setAsidePath = m_paths.entry(*movedTo).path();
    }
    m_configState = ConfigState::setAside;
    return true;
}

bool DataStore::saveConfig() {
    if (!isConfigWriter()) {
        ORV_LOG(QStringLiteral("DataStore: refusing to write config.json from a non-writer process"));
        return false;
    }
    QByteArray bytes;
    try {
        // Before an unreadable file is set aside: a config.json that is a link is left as it is.
        m_paths.entry(configFileName).checkWritable();
        const LoadedConfig file{m_accounts, m_apps, m_integrations, m_settings, m_dismissedHelpCards};
        bytes = json::writeDocument(file.toJson(), true);
    } catch (const Error& e) {
        ORV_LOG(QStringLiteral("DataStore: failed to save config: ") + e.description());
        return false;
    }
    if (m_configState == ConfigState::unreadable && !setAsideUnreadableConfig()) return false;
    try {
        m_paths.entry(configFileName).write(bytes);
    } catch (const Error& e) {
        // The previous config.json is unchanged, so the next start still finds the accounts.
        ORV_LOG(QStringLiteral("DataStore: failed to save config: ") + e.description() +
                QStringLiteral(" (") + e.detail() + QLatin1Char(')'));
        return false;
    }
    announce(&DataStoreChanges::configSaved);
    return true;
}

DataStore::ConfigReload DataStore::reloadConfig() {
    // The MCP server changes nothing it holds: what it read stands while the file is the same.
    if (m_program == Program::mcpServer && m_configIdentity && m_configIdentity->settled() &&
        m_configIdentity == CompactCopy::Identity::ofFile(m_paths.entry(configFileName).path()))
        return ConfigReload::unchanged;
    auto loaded = readConfig();
    if (!loaded) return ConfigReload::unread;

    const bool accountsChanged = loaded->accounts != m_accounts;
    const bool appsChanged = loaded->apps != m_apps || loaded->dismissedHelpCards != m_dismissedHelpCards;
    const bool integrationsChanged = loaded->integrations != m_integrations;
    const bool settingsChanged = !(loaded->settings == m_settings);

    m_accounts = std::move(loaded->accounts);
    m_apps = std::move(loaded->apps);
    m_integrations = std::move(loaded->integrations);
    m_settings = std::move(loaded->settings);
    m_dismissedHelpCards = std::move(loaded->dismissedHelpCards);

    if (accountsChanged) announce(&DataStoreChanges::accountsChanged);
    if (appsChanged) announce(&DataStoreChanges::appsChanged);
    if (integrationsChanged) announce(&DataStoreChanges::integrationsChanged);
    if (settingsChanged) announce(&DataStoreChanges::settingsChanged);
    if (!(accountsChanged || appsChanged || integrationsChanged || settingsChanged))
        return ConfigReload::unchanged;
    ++m_configChangeCount;
    return ConfigReload::changed;
}

void DataStore::announce(DataStoreChanges::Change change) const {
    DataStoreChanges::announce(*m_notifications, change);
}

void DataStore::announce(DataStoreChanges::AppChange change, const std::optional<QString>& appID) const {
    DataStoreChanges::announce(*m_notifications, change, appID);
}

}  // namespace orv
