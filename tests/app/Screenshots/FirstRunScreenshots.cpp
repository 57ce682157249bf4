// Pictures of the first run for review by eye: the onboarding pages as the window shows them, the
// demo app installed into a data folder, and a grab of the whole screen (for the application as
// it runs under Xvfb).
//
//   orvenna_screenshots onboarding <folder> [suffix]   onboarding-<page><suffix>.png
//   orvenna_screenshots install-demo <data folder>     the demo app, as "Add Demo App Now" installs it
//   orvenna_screenshots grab-screen <file>             the whole screen of the display
//
// A palette argument "--dark" starts the application in the dark palette (the onboarding window
// stays light by design). QT_SCALE_FACTOR=2 gives the pictures at twice the scale.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <cstdio>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/NotificationCenter.h"
#include "app/Services/AppIconService.h"
#include "app/Services/DemoData.h"
#include "app/ViewControllers/OnboardingWindow.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/SymbolIcons.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

int fail(const char* text) {
    std::fprintf(stderr, "orvenna_screenshots: %s\n", text);
    return 1;
}

bool save(QWidget& widget, const QString& path) {
    QApplication::processEvents();
    if (!widget.grab().save(path)) return false;
    std::printf("%s\n", qPrintable(path));
    return true;
}

int onboarding(const QString& folder, const QString& suffix) {
    QDir().mkpath(folder);
    QDir scratch(QDir::tempPath());
    qsw::UserDefaults defaults(scratch.filePath(QStringLiteral("orvenna-screenshots-defaults.json")));
    OnboardingViewController::Operations ops;
    ops.launchesAtLogin = [] { return true; };
    ops.requestNotificationAuthorization = [](QObject*,
                                              OnboardingViewController::NotificationCompletion done) {
        done(OnboardingViewController::NotificationAnswer{true, false});
    };
    OnboardingWindow window(ops, defaults);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return fail("the window was not shown");
    OnboardingViewController& c = window.controller();
    const std::pair<OnboardingViewController::Page, const char*> pages[] = {
        {OnboardingViewController::Page::welcome, "welcome"},
        {OnboardingViewController::Page::background, "background"},
        {OnboardingViewController::Page::notifications, "notifications"},
        {OnboardingViewController::Page::thankYou, "thankyou"},
    };
    for (const auto& [page, name] : pages) {
        if (page == OnboardingViewController::Page::thankYou) {
            c.show(OnboardingViewController::Page::notifications, false);
            c.continueForward();  // allowed: the thank-you page with its sentence about notifications
        }
        c.show(page, false);
        const QString path =
            folder + QStringLiteral("/onboarding-") + QString::fromLatin1(name) + suffix + ".png";
        if (!save(window, path)) return fail("a picture could not be written");
    }
    return 0;
}

int installDemo(const QString& dataFolder) {
    NotificationCenter notifications;
    DataStore store(DataStore::Program::application, dataFolder, notifications);
    AppIconService icons(store, notifications);
    DemoData::installDemoApp(store, [&icons](const QString& asset, const QString& appID) {
        return icons.installIconAsset(asset, appID);
    });
    return store.app(DemoData::appID) ? 0 : fail("the demo app was not installed");
}

int grabScreen(const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen || !screen->grabWindow(0).save(path)) return fail("the screen could not be grabbed");
    std::printf("%s\n", qPrintable(path));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    SymbolIcons::installThemeFallback();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/Orvenna.svg")));
    if (args.removeAll(QStringLiteral("--dark")) > 0)
        QApplication::setPalette(ColorRoles::palette(Appearance::dark));
    if (args.size() >= 2 && args[0] == QLatin1String("onboarding")) return onboarding(args[1], args.value(2));
    if (args.size() == 2 && args[0] == QLatin1String("install-demo")) return installDemo(args[1]);
    if (args.size() == 2 && args[0] == QLatin1String("grab-screen")) return grabScreen(args[1]);
    return fail("usage: onboarding <folder> [suffix] | install-demo <data folder> | grab-screen <file>");
}
