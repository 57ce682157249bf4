// bench/onboarding-ai: opening onboarding's AI page while the tools take 2 seconds to answer their
// status and model questions, against opening the welcome page of the same window. A 1 ms timer on
// the main thread records its longest lateness meanwhile: the page must never wait for the tools.
// Prints: onboarding-ai page_ms=<x> reference_ms=<y> longest_stall_ms=<z> models_ms=<m>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/ViewControllers/Onboarding/OnboardingWindow.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// Must stay well below the 10 second limit of the wait in main, or the models could not arrive in
// time to be measured.
constexpr auto toolDelay = std::chrono::milliseconds(2000);

OnboardingViewController::Operations slowTools() {
    OnboardingViewController::Operations ops;
    ops.installedAIBackends = [] {
        return QList<AIBackend>{AIBackend::claude, AIBackend::codex, AIBackend::openRouter};
    };
    // The catalog operation below ignores this path, so nothing has to exist there.
    ops.resolveAIExecutable = [](AIBackend backend) -> std::optional<QString> {
        return QStringLiteral("/stand-in/") + backend.cliName();
    };
    // The sleep blocks whichever thread makes the call. Made on the main thread, it would hold up
    // the 1 ms timer and show as a stall of about 2000 ms.
    ops.discoverModelCatalog = [](AIBackend, const QString&) -> std::optional<AIModelCatalog> {
        std::this_thread::sleep_for(toolDelay);
        AIModelChoice opus;
        opus.id = QStringLiteral("claude-opus-5");
        opus.displayName = QStringLiteral("Claude Opus 5");
        AIModelChoice sonnet;
        sonnet.id = QStringLiteral("claude-sonnet-5");
        sonnet.displayName = QStringLiteral("Claude Sonnet 5");
        // Two choices, because the wait in main looks for more than one entry in the model popup.
        return AIModelCatalog{
            {opus, sonnet}, QStringLiteral("claude-opus-5"), QDateTime::currentDateTimeUtc()};
    };
    ops.aiSignInStatus = [](AIBackend) -> std::optional<AISignIn::Status> {
        std::this_thread::sleep_for(toolDelay);
        AISignIn::Status status;
        status.signedIn = true;
        return status;
    };
    ops.hasOpenRouterKey = [] { return false; };
    return ops;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir folder;
    // The defaults file lies in the temporary folder, which is deleted at the end. Both windows
    // use this object, so it is declared before them and outlives them.
    qsw::UserDefaults defaults(folder.filePath(QStringLiteral("defaults.json")));

    // The reference: the window with its welcome page.
    QElapsedTimer clock;
    clock.start();
    auto reference = std::make_unique<OnboardingWindow>(slowTools(), defaults);
    reference->show();
    QApplication::processEvents();
    const double referenceMs = clock.nsecsElapsed() / 1e6;
    // The reference window is gone before the measured one is built, so the two never share the
    // event loop.
    reference.reset();

    OnboardingViewController::Operations ops = slowTools();
    ops.defaults = &defaults;
    OnboardingWindow window(ops, defaults);
    // Shown and its pending events handled before the clock restarts, so page_ms leaves out
    // building the window.
    window.show();
    QApplication::processEvents();
    OnboardingViewController& c = window.controller();

    double longestStall = 0;
    QElapsedTimer tick;
    QTimer timer;
    // Qt's default coarse timer may shift its timeouts to save wakeups; the precise type aims at
    // millisecond accuracy, which a 1 ms interval needs.
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // The lateness is the time since the last tick less the 1 ms interval: a gap of 17 ms
        // counts as a stall of 16 ms.
        longestStall = std::max(longestStall, tick.nsecsElapsed() / 1e6 - 1.0);
        tick.restart();
    });
    // Started before the timer, so the first timeout already has a start to measure from.
    tick.start();
    timer.start();

    clock.restart();
    c.show(OnboardingViewController::Page::ai, false);
    QApplication::processEvents();
    const double pageMs = clock.nsecsElapsed() / 1e6;
    QElapsedTimer deadline;
    deadline.start();
    // Ends once the probe for claude is over and its choices are in the popup, or after 10
    // seconds. Events are handled throughout, so the stall timer keeps ticking. The clock still
    // runs from before the page was opened, so models_ms includes page_ms.
    while (!(!c.isProbingModels(AIBackend::claude) && c.modelPopup()->count() > 1) &&
           deadline.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double modelsMs = clock.nsecsElapsed() / 1e6;
    timer.stop();
    std::printf("onboarding-ai page_ms=%.1f reference_ms=%.1f longest_stall_ms=%.1f models_ms=%.1f\n", pageMs,
                referenceMs, longestStall, modelsMs);
    return 0;
}
