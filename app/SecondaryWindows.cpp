/*
 * Connects the report, release notes, feedback and help windows and the updater to the rest of the
 * application. The constructor gives three window controllers their environments, and install()
 * fills the shell's hooks; both store lambdas that run much later. Those lambdas hold this object,
 * the updater or the services by plain pointer, so these must outlive every call made through
 * them. Two methods do work of their own: one gathers the facts for a feedback message, the other
 * decides whether the release notes open unasked.
 */
#include "app/SecondaryWindows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QStandardPaths>

#include "Services/Storage/DataStore.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Demo/DemoData.h"
#include "app/Services/Feedback/FeedbackClient.h"
#include "app/Services/Shell/AppUpdateController.h"
#include "app/Services/Shell/InstallLocation.h"
#include "app/Services/Shell/ReleaseNotes.h"
#include "app/ViewControllers/Feedback/FeedbackWindowController.h"
#include "app/ViewControllers/Reports/ReportWindowController.h"
#include "app/ViewControllers/Shell/HelpWindowController.h"
#include "app/ViewControllers/Shell/ReleaseNotesWindowController.h"
#include "app/Views/Common/ColorRoles.h"
#include "platform/AppEnvironment.h"
#include "platform/AppLog.h"
#include "utils/Logger.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

// The AI tool chat would use, by the tools found on the PATH: the configured one when it is
// there, else the first of Claude Code, Codex and OpenRouter (which runs through the Codex tool);
// none for the setting "none" or when no tool is found.
std::optional<QString> chatBackendName(const std::optional<QString>& setting) {
    // Answered before the PATH is searched. An unset setting equals no text, so it passes this
    // test, matches no tool below and ends at the first one installed.
    if (setting == QLatin1String("none")) return std::nullopt;
    const bool claude = !QStandardPaths::findExecutable(QStringLiteral("claude")).isEmpty();
    const bool codex = !QStandardPaths::findExecutable(QStringLiteral("codex")).isEmpty();
    // (setting, name) of each installed tool, in order.
    QList<std::pair<QString, QString>> installed;
    if (claude) installed.append({QStringLiteral("claude"), QStringLiteral("Claude Code")});
    if (codex) installed.append({QStringLiteral("codex"), QStringLiteral("Codex")});
    // Listed under the same condition as Codex and after it, so OpenRouter is named only when the
    // setting asks for it, never as the fallback. With the setting "claude" and just the codex
    // tool found, the answer is "Codex".
    if (codex) installed.append({QStringLiteral("openrouter"), QStringLiteral("OpenRouter")});
    for (const auto& [raw, name] : installed)
        if (setting == raw) return name;
    if (installed.isEmpty()) return std::nullopt;
    return installed.first().second;
}

QString agentState(const AgentClient::Availability& availability) {
    switch (availability.kind()) {
        case AgentClient::Availability::Kind::connected:
            return QStringLiteral("Running (%1)").arg(availability.text());
        case AgentClient::Availability::Kind::unavailable:
            return QStringLiteral("Not running: ") + availability.text();
        case AgentClient::Availability::Kind::connecting:
            // Leaves the switch for the return at the end, which also gives the function a result
            // on every path.
            break;
    }
    return QStringLiteral("Connecting");
}

}  // namespace

// The services are copied into the member, not moved, because the updater's construction still
// reads the parameter.
SecondaryWindows::SecondaryWindows(Services services)
    : m_services(services), m_updater(std::make_unique<AppUpdateController>(services.agentClient)) {
    ReportWindowController::Environment reports;
    reports.reports = &m_services.store.reports();
    reports.analytics = &m_services.analytics;
    reports.defaults = &m_services.defaults;
    reports.demoReport = [](const ReportPeriod& period) -> std::optional<QString> {
        return DemoData::report(period);
    };
    // Without an icon service both icon hooks stay empty. The lambdas capture the service's
    // pointer and not this object.
    if (AppIconService* icons = m_services.icons) {
        reports.appIcon = [icons](const TrackedApp& app) { return icons->icon(app.id); };
        reports.watchIcons = [icons](QObject* context, std::function<void(const QString&)> changed) {
            // The connection is bound to the context object, so it ends when that object is
            // destroyed and the callback is not run for a window that has gone.
            QObject::connect(icons, &AppIconService::iconDidChange, context, std::move(changed));
        };
    }
    ReportWindowController::setEnvironment(std::move(reports));

    ReleaseNotesWindowController::Environment notes;
    notes.analytics = &m_services.analytics;
    notes.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    notes.websiteURL = AppEnvironment::websiteURL();
    ReleaseNotesWindowController::setEnvironment(std::move(notes));

    FeedbackWindowController::Environment feedback;
    feedback.defaults = &m_services.defaults;
    // Evaluated at each call, since the theme, the accounts and the selected app can change after
    // this constructor. The log file paths below, in contrast, are worked out once, here.
    feedback.environment = [this] { return feedbackEnvironment().rows(); };
    const QDir data(m_services.store.rootURL());
    feedback.logFiles = {data.filePath(QStringLiteral("milestones.txt")), qsw::Logger::resolvedLogFileURL(),
                         data.filePath(QStringLiteral("agentLog.txt"))};
    // A local pointer lets the lambda do without this object; the settings are read afresh
    // whenever the service is asked for.
    qsw::UserDefaults* defaults = &m_services.defaults;
    feedback.service = [defaults] { return FeedbackClient::settings(*defaults); };
    FeedbackWindowController::setEnvironment(std::move(feedback));
}

// Defined here, where AppUpdateController is a complete type, as the unique_ptr needs in order to
// delete it.
SecondaryWindows::~SecondaryWindows() = default;

void SecondaryWindows::install(ShellExtensions& extensions) {
    extensions.checkInstallLocation = [](std::function<void(bool)> proceed) {
        InstallLocation::runIfNeeded(InstallLocation::standardEnvironment(), std::move(proceed));
    };
    extensions.releaseNotesVersion = []() -> std::optional<QString> {
        const std::optional<ReleaseNotes>& notes = ReleaseNotes::current();
        // No notes means no version, so the caller can tell that there is nothing to show.
        if (!notes) return std::nullopt;
        return notes->version;
    };
    extensions.showReleaseNotes = [] { ReleaseNotesWindowController::show(); };
    extensions.showWhatsNewIfNeeded = [this] { showWhatsNewIfNeeded(); };
    extensions.showFeedback = [] { FeedbackWindowController::show(FeedbackModel::Reason::menu); };
    extensions.feedbackWindowOpen = [] { return FeedbackWindowController::current() != nullptr; };
    extensions.showHelp = [](HelpTopic topic) { HelpWindowController::show(topic); };
    // The hooks get the raw pointer, because a std::function must be copyable and a unique_ptr is
    // not. Ownership stays with this object, so the three updater hooks must not be called once it
    // is destroyed.
    AppUpdateController* updater = m_updater.get();
    extensions.startUpdater = [updater] { updater->startUpdater(); };
    extensions.canCheckForUpdates = [updater] { return updater->canCheckForUpdates(); };
    extensions.checkForUpdates = [updater] { updater->checkForUpdates(); };
}

FeedbackEnvironment SecondaryWindows::feedbackEnvironment() const {
    // Starts from the facts about the machine; the lines below add those of the application as
    // they are at this moment.
    FeedbackEnvironment facts = FeedbackEnvironment::machine();
    facts.isDarkMode = ColorRoles::appearanceOf(QApplication::palette()) == Appearance::dark;
    facts.accountCount = int(m_services.store.accounts().size());
    const QList<TrackedApp>& apps = m_services.store.storedApps();
    facts.appCount = int(apps.size());
    // isDemo is optional, and an app without it counts as a real one. Demo apps are included in
    // appCount too: 5 apps of which 2 are demos give 5 and 2.
    facts.demoAppCount = int(std::count_if(apps.begin(), apps.end(),
                                           [](const TrackedApp& app) { return app.isDemo.value_or(false); }));
    facts.aiBackend = chatBackendName(m_services.store.settings().aiBackend);
    facts.agent = agentState(m_services.agentClient.availability());
    // Without a delegate or an active main window, the viewed app and the screen are left as
    // machine() gave them.
    if (MainWindowContext* context = m_delegate ? m_delegate->activeMainWindowContext() : nullptr) {
        if (const std::optional<TrackedApp> app = context->content->selectedApp())
            facts.viewingApp = AppLog::reference(QStringLiteral("app"), app->id);
        facts.screen = context->content->currentScreenDescription();
    }
    return facts;
}

// Collects the present situation, leaves the decision to ReleaseNotes and records the version when
// the notes are shown. A refusal records nothing, so a later call can still show them.
void SecondaryWindows::showWhatsNewIfNeeded() {
    const std::optional<ReleaseNotes>& notes = ReleaseNotes::current();
    const QString seenKey = QString::fromLatin1(AppDelegate::releaseNotesSeenKey);
    ReleaseNotes::Situation situation;
    situation.seenVersion = m_services.defaults.string(seenKey);
    // A missing delegate counts as onboarding in progress.
    situation.onboardingActive = !m_delegate || m_delegate->isOnboardingActive();
    situation.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    situation.feedbackWindowOpen = FeedbackWindowController::current() != nullptr;
    // The main window is ready when it exists, is visible and carries no sheet. With no active
    // context the field keeps its initial value.
    if (MainWindowContext* context = m_delegate ? m_delegate->activeMainWindowContext() : nullptr)
        situation.mainWindowReady =
            context->window && context->window->isVisible() && !m_delegate->windowHasSheet(context->window);
    // A true answer must imply that notes holds a value, because the next line dereferences it
    // without a test of its own.
    if (!ReleaseNotes::shouldShowWhatsNew(notes, situation)) return;
    // Stored under the key that seenVersion was read from, and before the window opens, so a call
    // made while it opens already finds this version as seen.
    m_services.defaults.setValue(seenKey, notes->version);
    ReleaseNotesWindowController::show();
}

}  // namespace orv
