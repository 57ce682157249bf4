// The agent's tray module: the only code of the agent that links Qt Widgets. It holds no behaviour:
// the menu's items call the handlers the agent gave, and the agent retitles the refresh item.
// Built with hidden visibility; only the entry function is exported.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QImageReader>
#include <QMenu>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <cmath>

#include "agent/MenuExtraView.h"

namespace orv {
namespace {

// A rising line over two axes, drawn when the bundled image cannot be read.
QImage drawnChartSymbol() {
    const int side = MenuExtraView::imageHeight;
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

QIcon menuExtraImage(const QString& path) {
    QImage image;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() > 0 && size.height() > 0) {
        const int height = MenuExtraView::imageHeight;
        const int width = std::max(1, int(std::lround(double(size.width()) * height / size.height())));
        reader.setScaledSize(QSize(width, height));
        image = reader.read();
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) image = drawnChartSymbol();
    QIcon icon(QPixmap::fromImage(image));
    icon.setIsMask(true);
    return icon;
}

class TrayView final : public MenuExtraView {
public:
    TrayView(Handlers handlers, const QString& imagePath) : m_handlers(std::move(handlers)) {
        // The agent has no windows: closing the menu must never count as closing the last one.
        QApplication::setQuitOnLastWindowClosed(false);
        // No key equivalents and no automatic enabling: only the refresh item changes, when the menu opens.
        QAction* show = m_menu.addAction(QStringLiteral("Show Orvenna"));
        QObject::connect(show, &QAction::triggered, &m_menu, [this] { call(m_handlers.showApp); });
        m_refreshItem = m_menu.addAction(QStringLiteral("Refresh Now"));
        QObject::connect(m_refreshItem, &QAction::triggered, &m_menu,
                         [this] { call(m_handlers.refreshNow); });
        m_menu.addSeparator();
        QAction* quit = m_menu.addAction(QStringLiteral("Quit Orvenna"));
        QObject::connect(quit, &QAction::triggered, &m_menu, [this] { call(m_handlers.quitEverything); });
        QObject::connect(&m_menu, &QMenu::aboutToShow, &m_menu, [this] { call(m_handlers.menuNeedsUpdate); });

        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            m_statusItem = std::make_unique<QSystemTrayIcon>(menuExtraImage(imagePath));
            m_statusItem->setToolTip(QStringLiteral("Orvenna"));
            m_statusItem->setContextMenu(&m_menu);
            m_statusItem->show();
        }
    }

    ~TrayView() override {
        // The icon leaves the tray before its menu goes.
        if (m_statusItem) m_statusItem->hide();
        m_statusItem.reset();
    }

    void setRefreshItem(const QString& title, bool enabled) override {
        m_refreshItem->setText(title);
        m_refreshItem->setEnabled(enabled);
    }
    QObject* menu() override { return &m_menu; }
    QObject* refreshItem() override { return m_refreshItem; }
    QObject* statusItem() override { return m_statusItem.get(); }

private:
    static void call(const std::function<void()>& handler) {
        if (handler) handler();
    }

    Handlers m_handlers;
    QMenu m_menu;
    QAction* m_refreshItem = nullptr;  // owned by m_menu
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
};

QCoreApplication* makeApplication(int& argc, char** argv) {
    return new QApplication(argc, argv);
}

bool systemTrayAvailable() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

MenuExtraView* makeView(MenuExtraView::Handlers handlers, const QString& imagePath) {
    return new TrayView(std::move(handlers), imagePath);
}

}  // namespace
}  // namespace orv

extern "C" __attribute__((visibility("default"))) const orv::MenuExtraTrayEntry* orvMenuExtraTrayEntry() {
    static const orv::MenuExtraTrayEntry entry{orv::MenuExtraTrayEntry::currentABIVersion,
                                               orv::makeApplication, orv::systemTrayAvailable, orv::makeView,
                                               orv::menuExtraImage};
    return &entry;
}
