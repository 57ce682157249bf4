#include "agent/MenuExtraController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>
#include <cmath>

#include "Model/Agent/AgentEvent.h"
#include "agent/AgentXPCListener.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"

namespace orv {

namespace {

// A rising line over two axes, drawn when the bundled image cannot be read.
QImage drawnChartSymbol() {
    const int side = MenuExtraController::imageHeight;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{{2, 2}, {2, 16}, {16, 16}});
    painter.drawPolyline(QPolygonF{{4.5, 12.5}, {8, 8.5}, {11, 11}, {16, 5}});
    painter.drawPolyline(QPolygonF{{12.5, 5}, {16, 5}, {16, 8.5}});
    return image;
}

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

bool MenuExtraController::canShow() {
    return displayInUse() && QSystemTrayIcon::isSystemTrayAvailable();
}

bool MenuExtraController::displayInUse() {
    return qobject_cast<QApplication*>(QCoreApplication::instance());
}

bool MenuExtraController::displayPresent() {
    // A QApplication that cannot reach its display ends the process, so only a display whose
    // socket is there counts: a login session's leftover $DISPLAY must not stop the agent.
    return waylandDisplayReachable(qEnvironmentVariable("WAYLAND_DISPLAY")) ||
           x11DisplayReachable(qEnvironmentVariable("DISPLAY"));
}

QIcon MenuExtraController::menuExtraImage(const QString& path) {
    QImage image;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > 0 && size.height() > 0) {
        const int width = std::max(1, int(std::lround(double(size.width()) * imageHeight / size.height())));
        reader.setScaledSize(QSize(width, imageHeight));
        image = reader.read();
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) image = drawnChartSymbol();
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(true);
    return icon;
}

MenuExtraController::MenuExtraController(AgentXPCListener& listener, Actions actions, QObject* parent)
    : QObject(parent),
      m_listener(listener),
      m_actions(std::move(actions)),
      m_menu(std::make_unique<QMenu>()) {
    // The agent has no windows: closing the menu must never count as closing the last one.
    QApplication::setQuitOnLastWindowClosed(false);
    // No key equivalents and no automatic enabling: only the refresh item changes, when the menu opens.
    QAction* show = m_menu->addAction(QStringLiteral("Show Orvenna"));
    connect(show, &QAction::triggered, this,
            [this] { qsw::runCallback("menu extra action", [this] { showApp(); }); });
    m_refreshItem = m_menu->addAction(QStringLiteral("Refresh Now"));
    connect(m_refreshItem, &QAction::triggered, this,
            [this] { qsw::runCallback("menu extra action", [this] { refreshNow(); }); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QStringLiteral("Quit Orvenna"));
    connect(quit, &QAction::triggered, this,
            [this] { qsw::runCallback("menu extra action", [this] { quitEverything(); }); });
    connect(m_menu.get(), &QMenu::aboutToShow, this,
            [this] { qsw::runCallback("menu extra update", [this] { menuNeedsUpdate(); }); });

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_statusItem = new QSystemTrayIcon(menuExtraImage(m_actions.imagePath), this);
        m_statusItem->setToolTip(QStringLiteral("Orvenna"));
        m_statusItem->setContextMenu(m_menu.get());
        m_statusItem->show();
    }
}

MenuExtraController::~MenuExtraController() {
    // The icon leaves the tray before its menu goes.
    if (m_statusItem) m_statusItem->hide();
    delete m_statusItem;
    m_statusItem = nullptr;
}

void MenuExtraController::menuNeedsUpdate() {
    const bool syncing = m_actions.syncingAppIDs && !m_actions.syncingAppIDs().isEmpty();
    m_refreshItem->setText(syncing ? QStringLiteral("Refreshing\u2026") : QStringLiteral("Refresh Now"));
    m_refreshItem->setEnabled(!syncing);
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
