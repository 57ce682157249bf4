// Pictures of the first run for review by eye: the onboarding pages as the window shows them, the
// demo app installed into a data folder, and a grab of the whole screen (for the application as
// it runs under Xvfb).
//
//   orvenna_screenshots onboarding <folder> [suffix]   onboarding-<page><suffix>.png (the ai page with
//                                                      Claude Code signed out, and as onboarding-ai-none
//                                                      with no tool installed)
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
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Demo/DemoData.h"
#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/SymbolIcons.h"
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

// The ai page with stand-in tools: `installed`, Claude Code's models listed, every tool signed out.
bool aiPage(const QString& path, const QList<AIBackend>& installed, qsw::UserDefaults& defaults) {
    OnboardingViewController::Operations ops;
    ops.installedAIBackends = [installed] { return installed; };
    ops.resolveAIExecutable = [installed](AIBackend backend) -> std::optional<QString> {
        if (!installed.contains(backend)) return std::nullopt;
        return QStringLiteral("/stand-in/") + backend.cliName();
    };
    ops.discoverModelCatalog = [](AIBackend backend, const QString&) -> std::optional<AIModelCatalog> {
        if (backend != AIBackend::claude) return std::nullopt;
        AIModelChoice opus;
        opus.id = QStringLiteral("claude-opus-5");
        opus.displayName = QStringLiteral("Claude Opus 5");
        AIModelChoice sonnet;
        sonnet.id = QStringLiteral("claude-sonnet-5");
        sonnet.displayName = QStringLiteral("Claude Sonnet 5");
        return AIModelCatalog{
            {opus, sonnet}, QStringLiteral("claude-opus-5"), QDateTime::currentDateTimeUtc()};
    };
    ops.aiSignInStatus = [](AIBackend) { return std::optional<AISignIn::Status>(AISignIn::Status{}); };
    defaults.remove(QStringLiteral("aiModelCatalog.v1.claude"));
    ops.defaults = &defaults;
    OnboardingWindow window(ops, defaults);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    OnboardingViewController& c = window.controller();
    c.show(OnboardingViewController::Page::ai, false);
    const bool settled = QTest::qWaitFor([&c] {
        const auto selected = c.selectedBackend();
        return !selected ||
               (c.aiSignInState(*selected) != OnboardingViewController::AISignInState::checking &&
                !c.isProbingModels(*selected));
    });
    return settled && save(window, path);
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
    if (!aiPage(folder + QStringLiteral("/onboarding-ai") + suffix + ".png", {AIBackend::claude}, defaults) ||
        !aiPage(folder + QStringLiteral("/onboarding-ai-none") + suffix + ".png", {}, defaults))
        return fail("a picture of the ai page could not be written");
    return 0;
}

int installDemo(const QString& dataFolder) {
    NotificationCenter notifications;
    DataStore store(DataStore::Program::application, dataFolder, notifications);
    AppIconService icons(store);
    DemoData::installDemoApp(store, [&icons](const QString& asset, const QString& appID) {
        return icons.installIconAsset(asset, appID);
    });
    return store.app(DemoData::appID) ? 0 : fail("the demo app was not installed");
}

// Whether anything is on the screen yet: an empty X screen is one colour.
bool showsSomething(const QImage& image) {
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            if (image.pixel(x, y) != first) return true;
    return false;
}

// Grabs once a window is on the screen (waiting up to 40 seconds for the application to start).
int grabScreen(const QString& path) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return fail("no screen");
    QImage image;
    for (int attempt = 0; attempt < 80; ++attempt) {
        image = screen->grabWindow(0).toImage();
        if (!image.isNull() && showsSomething(image)) break;
        QTest::qWait(500);
    }
    // A moment more for the window's first paint to settle.
    QTest::qWait(1500);
    image = screen->grabWindow(0).toImage();
    if (image.isNull() || !image.save(path)) return fail("the screen could not be grabbed");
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
