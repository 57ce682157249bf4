/*
 * Turns typed signals into named ones with text parameters and passes them to a sink, behind a
 * single flag that configure() sets. send() stamps the onboarding state of this run and goes on
 * through deliver(); the report of an earlier quit calls deliver() directly because it states its
 * own value. UserDefaults carries the attempt count, the quit record and the first-data flags from
 * run to run. configure() has to come before the onboarding start and quit records, which do
 * nothing until then.
 */
#include "app/Services/Common/Analytics.h"

#include <QJsonObject>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "utils/Dispatch.h"
#include "utils/UserDefaults.h"

namespace orv {

namespace {

const QString attemptsKey = QStringLiteral("analyticsOnboardingAttempts");
const QString quitKey = QStringLiteral("analyticsOnboardingQuit");
const QString firstDataCheckedKey = QStringLiteral("analyticsFirstDataChecked");
const QString firstDataLoggedKey = QStringLiteral("analyticsFirstDataLogged");
const QString onboardingParameter = QStringLiteral("onboarding");

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Fills in when the environment names no sink, so the callers of the sink need no null check.
class DiscardingSink : public UsageSignalSink {
public:
    void configure(const QString&, const QString&) override {}
    void send(const QString&, const QMap<QString, QString>&, std::optional<double>) override {}
};

}  // namespace

// Indexed by the numeric value of Signal: a new signal goes at the same position in the enum and
// in this list.
const std::array<const char*, 53>& Analytics::signalNames() {
    static const std::array<const char*, 53> names{
        "Onboarding.started",
        "Onboarding.pageShown",
        "Onboarding.pageLeft",
        "Onboarding.quit",
        "Onboarding.connectSkipped",
        "Onboarding.aiToolsFound",
        "Onboarding.aiSignInChecked",
        "Onboarding.aiSignInPrompt",
        "Onboarding.skippedAI",
        "Onboarding.launchAtLogin",
        "Onboarding.notifications",
        "Onboarding.finished",
        "Demo.added",
        "Demo.added.onboarding",
        "Demo.hidden",
        "AI.backendChosen",
        "Account.added",
        "Account.addFailed",
        "Account.addCancelled",
        "Account.removed",
        "Account.edited",
        "Account.editFailed",
        "App.added",
        "App.removed",
        "App.pickerCancelled",
        "Data.firstArrived",
        "Sidebar.selected",
        "Graph.opened",
        "Comparison.opened",
        "Report.opened",
        "TimelineEvent.added",
        "TimelineEvent.deleted",
        "Listing.fixApplied",
        "Listing.fixCopied",
        "Listing.versionCreated",
        "Listing.languageAdded",
        "Listing.screenshotsUploaded",
        "Listing.fieldSuggested",
        "Review.replySent",
        "Review.replyDeleted",
        "Review.translated",
        "Review.replyTranslated",
        "Review.replySuggested",
        "Chat.started",
        "Chat.messageSent",
        "Chat.failed",
        "AI.signInCompleted",
        "Chat.historyOpened",
        "Chat.deleted",
        "Error.shown",
        "Insight.shown",
        "ReleaseNotes.shareClicked",
        "ReleaseNotes.shared",
    };
    // Compares the lengths only; two swapped entries still compile and would be sent under each
    // other's names. A signal appended after releaseNotesShared has to take its place here.
    static_assert(std::size(names) == static_cast<size_t>(Signal::releaseNotesShared) + 1);
    return names;
}

QString Analytics::name(Signal signal) {
    return QString::fromLatin1(signalNames().at(static_cast<size_t>(signal)));
}

QString Analytics::columnName(const GraphableColumn& column) {
    if (const auto key = column.metric()) return key->rawValue();
    return column.description();
}

Analytics::Analytics(DataStore& store, NotificationCenter& notifications, Environment environment,
                     QObject* parent)
    : QObject(parent), m_store(store), m_notifications(notifications), m_environment(environment) {
    if (!m_environment.sink) {
        // Static, because the environment keeps a plain pointer to it that must stay valid as long
        // as any Analytics.
        static DiscardingSink discarding;
        m_environment.sink = &discarding;
    }
    if (!m_environment.defaults) m_environment.defaults = &qsw::UserDefaults::standard();
}

Analytics::~Analytics() {
    // Cut here while the members still exist; QObject's own destructor would drop the connection
    // only after they are gone.
    disconnect(m_metricsObserver);
}

void Analytics::configure() {
    if (m_isConfigured || m_environment.underTestHarness) return;
    m_environment.sink->configure(QString::fromLatin1(appIdentifier), QString::fromLatin1(signalNamespace));
    m_isConfigured = true;
    m_metricsObserver = connect(&m_store.changes(), &DataStoreChanges::metricsChanged, this,
                                [this] { logFirstDataIfNeeded(); });
    // Data stored before this run need not cause a metrics change, so one check is queued without
    // waiting for one.
    qsw::mainAsync(this, [this] { logFirstDataIfNeeded(); });
    // Has to follow the setting of the flag: the stored record is removed before delivery, and
    // deliver() would drop the signal for good if it were not configured yet.
    sendOnboardingQuitIfNeeded();
}

void Analytics::send(Signal signal, QMap<QString, QString> parameters, std::optional<double> floatValue) {
    parameters.insert(onboardingParameter, boolText(m_onboardingStarted));
    deliver(signal, parameters, floatValue);
}

void Analytics::deliver(Signal signal, const QMap<QString, QString>& parameters,
                        std::optional<double> floatValue) {
    if (!m_isConfigured) return;
    m_environment.sink->send(name(signal), parameters, floatValue);
}

void Analytics::recordOnboardingStarted() {
    if (!m_isConfigured) return;
    // A missing count reads as 0, so the first attempt is reported as 1. The count is stored
    // before the signal goes out.
    const qint64 attempt = static_cast<qint64>(m_environment.defaults->number(attemptsKey).value_or(0)) + 1;
    m_environment.defaults->setValue(attemptsKey, attempt);
    // Set before send(), so that the start signal itself already carries "onboarding": "true".
    m_onboardingStarted = true;
    send(Signal::onboardingStarted, {{QStringLiteral("attempt"), QString::number(attempt)}});
}

void Analytics::recordOnboardingFinished() {
    m_onboardingStarted = false;
}

void Analytics::recordOnboardingQuit(const QString& page, double seconds) {
    if (!m_isConfigured) return;
    // There is one record: a later quit overwrites one that has not been reported.
    m_environment.defaults->setValue(
        quitKey, QJsonObject{{QStringLiteral("page"), page}, {QStringLiteral("seconds"), seconds}});
}

void Analytics::sendOnboardingQuitIfNeeded() {
    const auto stored = m_environment.defaults->value(quitKey);
    if (!stored || !stored->isObject()) return;
    // Removed before it is delivered, so one quit is reported at most once. A stored value that is
    // no object never gets this far and stays where it is.
    m_environment.defaults->remove(quitKey);
    const QJsonObject record = stored->toObject();
    const QJsonValue page = record.value(QStringLiteral("page"));
    // Each field is checked on its own: a page that is no text becomes "unknown", and seconds that
    // are no number leave the signal without a float value.
    const QJsonValue seconds = record.value(QStringLiteral("seconds"));
    // The quit happened during onboarding, whatever this run does: the parameter says so, not the
    // state of this run.
    deliver(Signal::onboardingQuit,
            {{QStringLiteral("page"), page.isString() ? page.toString() : QStringLiteral("unknown")},
             {onboardingParameter, boolText(true)}},
            seconds.isDouble() ? std::optional(seconds.toDouble()) : std::nullopt);
}

// Sends the first-data signal only when data turns up after an earlier check found none. With an
// empty store, the first check sets the checked flag, and a later one that finds metrics sends the
// signal. If the very first check already finds metrics, the logged flag is set silently, since
// that data did not arrive under observation.
void Analytics::logFirstDataIfNeeded() {
    const bool wasChecked = m_environment.defaults->boolean(firstDataCheckedKey).value_or(false);
    // Written even when no app has data yet; this is what lets the next check, in this run or a
    // later one, count as a follow-up.
    if (!wasChecked) m_environment.defaults->setValue(firstDataCheckedKey, true);
    if (m_environment.defaults->boolean(firstDataLoggedKey).value_or(false)) return;
    for (const TrackedApp& app : m_store.storedApps()) {
        // Demo apps never count as the arrival of data.
        if (app.isDemo.value_or(false)) continue;
        if (m_store.dailyMetrics(app.id, true).empty()) continue;
        // Set whether or not the signal is sent, which ends the search through the apps for later
        // checks too.
        m_environment.defaults->setValue(firstDataLoggedKey, true);
        if (wasChecked) send(Signal::dataFirstArrived);
        return;
    }
}

}  // namespace orv
