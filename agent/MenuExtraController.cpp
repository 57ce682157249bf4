#include "agent/MenuExtraController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "Model/Agent/AgentEvent.h"
#include "agent/AgentXPCListener.h"
#include "agent/MenuExtraTray.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

// Whether the X11 display named by $DISPLAY has a local socket (a remote host is taken on trust).
bool x11DisplayReachable(const QString& display) {
    if (display.isEmpty()) return false;
    const int colon = display.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    if (colon > 0 && display.left(colon) != QLatin1String("unix")) return true;
    const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
    bool ok = false;
    number.toUInt(&ok);
    return ok && QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + number);
}

bool waylandDisplayReachable(const QString& display) {
    if (display.isEmpty()) return false;
    if (QDir::isAbsolutePath(display)) return QFileInfo::exists(display);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(display));
}

}  // namespace

QString MenuExtraController::toolTip(const QString& dataFolder, const QString& defaultDataFolder,
                                     const QString& home) {
    const QString folder = QDir::cleanPath(dataFolder);
    if (folder == QDir::cleanPath(defaultDataFolder)) return QStringLiteral("Orvenna");
    const QString homeFolder = QDir::cleanPath(home);
    QString shown = folder;
    if (!homeFolder.isEmpty() && homeFolder != QLatin1String("/") &&
        folder.startsWith(homeFolder + QLatin1Char('/')))
        shown = QStringLiteral("~") + folder.mid(homeFolder.size());
    return QStringLiteral("Orvenna \u2014 ") + shown;
}

bool MenuExtraController::canShow(const MenuExtraTray* tray) {
    return tray && displayInUse() && tray->systemTrayAvailable();
}

bool MenuExtraController::displayInUse() {
    // By class name: the agent links no widgets (only the tray module does).
    const QCoreApplication* application = QCoreApplication::instance();
    return application && application->inherits("QApplication");
}

bool MenuExtraController::displayPresent() {
    // A QApplication that cannot reach its display ends the process, so only a display whose
    // socket is there counts: a login session's leftover $DISPLAY must not stop the agent.
    return waylandDisplayReachable(qEnvironmentVariable("WAYLAND_DISPLAY")) ||
           x11DisplayReachable(qEnvironmentVariable("DISPLAY"));
}

MenuExtraController::MenuExtraController(AgentXPCListener& listener, const MenuExtraTray& tray,
                                         Actions actions, QObject* parent)
    : QObject(parent), m_listener(listener), m_actions(std::move(actions)) {
    MenuExtraView::Handlers handlers;
    handlers.showApp = [this] { qsw::runCallback("menu extra action", [this] { showApp(); }); };
    handlers.refreshNow = [this] { qsw::runCallback("menu extra action", [this] { refreshNow(); }); };
    handlers.quitEverything = [this] { qsw::runCallback("menu extra action", [this] { quitEverything(); }); };
    handlers.menuNeedsUpdate = [this] {
        qsw::runCallback("menu extra update", [this] { menuNeedsUpdate(); });
    };
    m_view = tray.makeView(std::move(handlers), m_actions.imagePath, m_actions.toolTip);
}

MenuExtraController::~MenuExtraController() = default;

void MenuExtraController::menuNeedsUpdate() {
    const bool syncing = m_actions.syncingAppIDs && !m_actions.syncingAppIDs().isEmpty();
    m_view->setRefreshItem(syncing ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh Now"),
                           !syncing);
}

void MenuExtraController::showApp() {
    if (m_actions.showApp) m_actions.showApp();
}

void MenuExtraController::refreshNow() {
    if (!m_actions.refreshAll) return;
    m_actions.refreshAll(this, [this] {
        qsw::runCallback("menu extra refresh", [this] {
            const QDateTime now = m_actions.now ? m_actions.now() : QDateTime::currentDateTime();
            if (m_actions.ratingsSweepIfDue) m_actions.ratingsSweepIfDue(now);
        });
    });
}

void MenuExtraController::quitEverything() {
    ORV_LOG(QStringLiteral("Agent: quit requested from the menu extra"));
    m_listener.post(AgentEvent(AgentEvent::QuitRequested{}));
    // Bound to the listener, not to this controller: turning the menu extra off during the pause
    // must not keep the agent running.
    QTimer::singleShot(m_actions.quitDelayMs, &m_listener, [terminate = m_actions.terminate] {
        if (terminate) qsw::runCallback("menu extra quit", terminate);
    });
}

}  // namespace orv
