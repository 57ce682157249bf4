// bench/settings: opening the settings window and switching through its five tabs with 40 accounts
// (every insight kind listed by the kinds sheet's table on the Insights tab's sheet), against showing
// an empty QMainWindow. Opening counts building the window until it has painted once; a switch
// counts selecting a tab until it has painted; the slowest paint is the longest single repaint.
// Prints: settings open_ms=<x> switch_ms=<s> reference_ms=<y> slowest_paint_ms=<p>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/ViewControllers/Settings/SettingsTab.h"
#include "app/ViewControllers/Settings/SettingsWindowController.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

double shownMilliseconds(QWidget& window) {
    QElapsedTimer clock;
    clock.start();
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    return double(clock.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    NotificationCenter notifications;
    DataStore store(DataStore::Program::application, folder.path(), notifications);
    for (int index = 0; index < 40; ++index) {
        Account account;
        account.id = QUuid::createUuid();
        account.name = QStringLiteral("Account %1").arg(index + 1);
        account.issuerId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        account.keyId =
            index % 7 == 0 ? QString() : QStringLiteral("KEY%1").arg(index, 7, 10, QLatin1Char('0'));
        store.addAccount(account);
    }
    qsw::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));
    SettingsContext context{store, notifications, defaults};
    context.installedAIBackends = [] { return QList<AIBackend>{}; };
    context.mcpServerPath = [] { return QStringLiteral("/usr/lib/orvenna/orvenna-mcp"); };

    QMainWindow reference;
    reference.resize(600, 600);
    const double referenceMs = shownMilliseconds(reference);
    reference.hide();

    QElapsedTimer clock;
    clock.start();
    SettingsWindowController window(context);
    window.show();
    window.repaint();
    QCoreApplication::processEvents();
    const double openMs = double(clock.nsecsElapsed()) / 1e6;

    double slowestSwitch = 0;
    double slowestPaint = 0;
    for (int round = 0; round < 3; ++round)
        for (int index = 0; index < window.tabCount(); ++index) {
            clock.restart();
            window.selectTab(index);
            window.repaint();
            QCoreApplication::processEvents();
            slowestSwitch = std::max(slowestSwitch, double(clock.nsecsElapsed()) / 1e6);
            clock.restart();
            window.repaint();
            slowestPaint = std::max(slowestPaint, double(clock.nsecsElapsed()) / 1e6);
        }
    std::printf("settings open_ms=%.1f switch_ms=%.1f reference_ms=%.1f slowest_paint_ms=%.1f\n", openMs,
                slowestSwitch, referenceMs, slowestPaint);
    return 0;
}
