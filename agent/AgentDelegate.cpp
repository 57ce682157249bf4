/*
 * Brings the agent up in a fixed order and takes it down again. start() sets the writer roles,
 * decides whether to stay at all, then opens the listener, the menu extra, app discovery, the
 * schedulers and launch maintenance. Discovery is built in the constructor because the listener is
 * handed a reference to it, and so the destructor drops the listener first. The menu extra comes
 * and goes with the settings while the agent runs.
 */
#include "agent/AgentDelegate.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "Services/Database/StartupRepairGate.h"
#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/NotificationCenter.h"
#include "agent/AgentBackends.h"
#include "agent/MenuExtraController.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "platform/ChildProcess.h"
#include "platform/ProgramBundle.h"
#include "utils/Bundle.h"
#include "utils/Dispatch.h"
#include "utils/Logger.h"

namespace orv {

namespace {

// Leftover download files of the report cache (".report-*.tmp" below `folder`); how many went.
int removeAbandonedTemporaryFiles(const QString& folder) {
    int removed = 0;
    // Hidden is needed because the names begin with a dot; NoSymLinks leaves links out of the
    // sweep.
    QDirIterator files(folder, {QStringLiteral(".report-*.tmp")},
                       QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (QFile::remove(path))
            ++removed;
        else
            ORV_LOG(QStringLiteral("ReportStream: couldn't remove abandoned temporary file %1").arg(path));
    }
    return removed;
}

}  // namespace

AgentDelegate::AgentDelegate(DataStore& store, NotificationCenter& notifications, AgentBackends& backends,
                             StartupRepairGate& gate, Options options, QObject* parent)
    : QObject(parent),
      m_store(store),
      m_notifications(notifications),
      m_backends(backends),
      m_gate(gate),
      m_options(std::move(options)) {
    // Reads m_options, not `options`: the parameter has been moved from by now.
    m_discovery = std::make_unique<ASCAppDiscoveryService>(store, backends, m_options.discoveryLister);
    m_maintenance = std::make_unique<LaunchMaintenance>(gate, m_options.maintenanceSteps);
}

AgentDelegate::~AgentDelegate() {
    // The menu extra posts through the listener, whose server refers to the discovery service.
    m_menuExtra.reset();
    m_listener.reset();
    m_maintenance.reset();
    m_discovery.reset();
}

void AgentDelegate::configureFileLogging(const QString& dataRoot) {
    QDir().mkpath(dataRoot);
    // The folder is prepared before the logger is pointed at its file, and the notice is logged
    // last so that it lands in the new log.
    const bool cleared = AppLog::prepareLogFolder(dataRoot);
    qsw::Logger::setLogFileURL(QDir(dataRoot).filePath(QStringLiteral("agentLog.txt")));
    if (cleared) ORV_LOG(QStringLiteral("Logging: cleared logs written before the privacy-safe format"));
}

QString AgentDelegate::agentVersionText() {
    return qsw::Bundle::versionAndBuild();
}

bool AgentDelegate::start() {
    ORV_LOG(QStringLiteral("===== OrvennaAgent %1 launched =====").arg(agentVersionText()));
    // Writer roles: never config.json (the store was made for the agent); insights, reports and
    // version events here. AI token usage has no run-time role: only the agent's code writes it.
    m_store.storedInsights().setWriter(true, &m_notifications);
    m_store.reports().setWriter(true, &m_notifications);
    m_store.versionEvents().setWriter(true, &m_notifications);

    // A missing callback counts as no UI running. Either condition is enough to stay: with login
    // launch off but the UI running the start goes on; with neither it returns false before
    // anything listens or is scheduled.
    const bool applicationRunning = m_options.applicationRunning && m_options.applicationRunning();
    if (!m_store.settings().launchAgentAtLogin && !applicationRunning) {
        ORV_LOG(QStringLiteral("Agent: launch at login is off and the UI is not running; exiting"));
        return false;
    }

    m_listener = std::make_unique<AgentXPCListener>(m_options.peerCheck, m_store, m_backends, *m_discovery,
                                                    m_options.environment);
    QString error;
    // Failing to listen does not end the start: the schedulers still run, and m_listener stays
    // set, which the menu extra depends on.
    if (!m_listener->start(m_options.socketPath, &error))
        ORV_LOG(QStringLiteral("Agent: could not listen: %1").arg(error));

    // Called once by hand, as the signal reports only later changes.
    updateMenuExtra();
    connect(&m_store.changes(), &DataStoreChanges::settingsChanged, this, &AgentDelegate::updateMenuExtra);

    // The ledger is brought in step with the configuration before a scan adds to it. The scan is
    // posted with the discovery object as its context, so it is dropped if that object goes first,
    // and start-up does not wait for it.
    m_discovery->reconcile();
    qsw::mainAsync(m_discovery.get(), [this] { m_discovery->scan(); });

    // Done before the schedulers start: the sweep takes every matching file whatever its age, so
    // one that a download is still writing would go too.
    const int removed = removeAbandonedTemporaryFiles(m_store.paths().instanceCache().path());
    if (removed > 0)
        ORV_LOG(QStringLiteral("Agent: removed %1 abandoned report temporary file(s)").arg(removed));

    m_backends.startRefreshScheduler();
    m_backends.startRatingsScheduler();
    m_backends.startReviewsScheduler();
    m_backends.startSalesScheduler();

    m_maintenance->start(LaunchMaintenance::targets(m_store));
    return true;
}

void AgentDelegate::updateMenuExtra() {
    if (!m_store.settings().showMenuExtra) {
        m_menuExtra.reset();
        return;
    }
    // Any settings change can lead here, so an icon already shown is left alone. The controller
    // takes a reference to the listener, hence the second test.
    if (m_menuExtra || !m_listener) return;
    const MenuExtraTray* tray = m_options.menuExtraTray;
    // A null tray settles the answer without asking the callback, so the *tray below is reached
    // only with a real one.
    const bool available = tray && (m_options.menuExtraAvailable ? m_options.menuExtraAvailable()
                                                                 : MenuExtraController::canShow(tray));
    if (!available) {
        // A display without the tray module: main() has already said why, in one line.
        if (!m_menuExtraUnavailableLogged && MenuExtraController::displayInUse())
            ORV_LOG(QStringLiteral("Agent: no system tray; the menu extra is not shown"));
        else if (!m_menuExtraUnavailableLogged && !MenuExtraController::displayPresent())
            ORV_LOG(QStringLiteral("Agent: no display; the menu extra is not shown"));
        // Set even when neither line was logged; later settings changes try again, silently.
        m_menuExtraUnavailableLogged = true;
        return;
    }
    MenuExtraController::Actions actions;
    // These actions refer to this object, so the controller must not outlive it; the destructor
    // resets it first.
    actions.syncingAppIDs = [this] { return m_backends.syncingAppIDs(); };
    actions.refreshAll = [this](QObject* context, std::function<void()> done) {
        m_backends.refreshAllThen(context, std::move(done));
    };
    actions.ratingsSweepIfDue = [this](const QDateTime& now) { m_backends.ratingsSweepIfDue(now); };
    actions.showApp = [bundle = m_options.environment.bundlePath] { openMainApp(std::nullopt, bundle); };
    actions.terminate = m_options.environment.terminate;
    actions.toolTip =
        MenuExtraController::toolTip(m_store.rootURL(), AppEnvironment::userDataRootURL(), QDir::homePath());
    m_menuExtra = std::make_unique<MenuExtraController>(*m_listener, *tray, std::move(actions));
}

void AgentDelegate::openMainApp(const std::optional<NotificationLink>& link, const QString& bundleDirectory) {
    const QString application =
        QDir(bundleDirectory).filePath(QString::fromLatin1(ProgramBundle::applicationName));
    if (!QFileInfo(application).isExecutable()) {
        ORV_LOG(QStringLiteral("Agent: can't locate the main app beside the agent bundle"));
        return;
    }
    QStringList arguments;
    // The link travels as one percent-encoded argument; without a link the application gets no
    // arguments.
    if (link) arguments << link->url().toString(QUrl::FullyEncoded);
    ChildProcess::startDetached(application, arguments);
}

}  // namespace orv
