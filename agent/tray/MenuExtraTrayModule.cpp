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
#include <algorithm>

#include "agent/MenuExtraView.h"

namespace orv {
namespace {

// A rising line over two axes, white on a blue tile, drawn when the bundled image cannot be read.
QImage drawnChartSymbol(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(side / 18.0, side / 18.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3B, 0x7B, 0xFF));
    painter.drawRoundedRect(QRectF(0, 0, 18, 18), 4, 4);
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(QPolygonF{{3.5, 3.5}, {3.5, 14.5}, {14.5, 14.5}});
    painter.drawPolyline(QPolygonF{{5.5, 11.5}, {8.5, 8}, {11, 10}, {14.5, 5.5}});
    return image;
}

QImage readImage(const QString& path, int side) {
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.width() <= 0 || size.height() <= 0) return {};
    // In proportion, the longer side filling the square, centred in it.
    const QSize scaled = size.scaled(side, side, Qt::KeepAspectRatio);
    reader.setScaledSize(QSize(std::max(1, scaled.width()), std::max(1, scaled.height())));
    const QImage read = reader.read();
    if (read.isNull() || read.size() == QSize(side, side)) return read;
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawImage((side - read.width()) / 2, (side - read.height()) / 2, read);
    return square;
}

QIcon menuExtraImage(const QString& path) {
    QIcon icon;
    for (const int side : MenuExtraView::imageSizes) {
        QImage image = readImage(path, side);
        if (image.isNull()) image = drawnChartSymbol(side);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

class TrayView final : public MenuExtraView {
public:
    TrayView(Handlers handlers, const QString& imagePath, const QString& toolTip)
        : m_handlers(std::move(handlers)) {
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
            m_statusItem->setToolTip(toolTip);
            m_statusItem->setContextMenu(&m_menu);
            // A left click opens the application, as its launcher would; the menu stays on the
            // secondary click.
            QObject::connect(m_statusItem.get(), &QSystemTrayIcon::activated, &m_menu,
                             [this](QSystemTrayIcon::ActivationReason reason) {
                                 if (reason == QSystemTrayIcon::Trigger) call(m_handlers.showApp);
                             });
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

MenuExtraView* makeView(MenuExtraView::Handlers handlers, const QString& imagePath, const QString& toolTip) {
    return new TrayView(std::move(handlers), imagePath, toolTip);
}

}  // namespace
}  // namespace orv

extern "C" __attribute__((visibility("default"))) const orv::MenuExtraTrayEntry* orvMenuExtraTrayEntry() {
    static const orv::MenuExtraTrayEntry entry{orv::MenuExtraTrayEntry::currentABIVersion,
                                               orv::makeApplication, orv::systemTrayAvailable, orv::makeView,
                                               orv::menuExtraImage};
    return &entry;
}
