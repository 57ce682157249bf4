#pragma once
// The application's usage signals: the closed list of signal names, the parameter every signal
// carries ("onboarding": whether onboarding is under way in this run), and the few records that
// survive a relaunch (onboarding attempts, an onboarding left by quitting, the first arrival of data).
//
// Nothing leaves the machine: signals go to a sink, a local layer standing in for a usage-analytics
// service. The application's sink keeps nothing; tests pass a recording one. Signals are dropped
// until configure() has run, and configure() does nothing in a run started by the test harness
// (AppEnvironment::isIsolatedRun).
//
// Defaults keys: "analyticsOnboardingAttempts" (integer), "analyticsOnboardingQuit" ({"page": text,
// "seconds": number}, removed when reported), "analyticsFirstDataChecked", "analyticsFirstDataLogged".
//
// Main thread only. One per process, made by main() and handed to whoever sends signals.
#include <QMap>
#include <QObject>
#include <QString>
#include <array>
#include <optional>

#include "Services/Storage/NotificationCenter.h"
#include "app/Models/Common/GraphableColumn.h"

namespace qsw {
class UserDefaults;
}

namespace orv {

class DataStore;

// Where signals go once configured.
class UsageSignalSink {
public:
    virtual ~UsageSignalSink() = default;
    // Called once, by Analytics::configure().
    virtual void configure(const QString& appIdentifier, const QString& signalNamespace) = 0;
    virtual void send(const QString& name, const QMap<QString, QString>& parameters,
                      std::optional<double> floatValue) = 0;
};

class Analytics : public QObject {
    Q_OBJECT
public:
    enum class Signal {
        onboardingStarted,
        onboardingPageShown,
        onboardingPageLeft,
        onboardingQuit,
        onboardingConnectSkipped,
        onboardingAIToolsFound,
        onboardingAISignInChecked,
        onboardingAISignInPrompt,
        onboardingSkippedAI,
        onboardingLaunchAtLogin,
        onboardingNotifications,
        onboardingFinished,
        demoAdded,
        demoAddedOnboarding,
        demoHidden,
        aiBackendChosen,
        accountAdded,
        accountAddFailed,
        accountAddCancelled,
        accountRemoved,
        accountEdited,
        accountEditFailed,
        appAdded,
        appRemoved,
        appPickerCancelled,
        dataFirstArrived,
        sidebarSelected,
        graphOpened,
        comparisonOpened,
        reportOpened,
        timelineEventAdded,
        timelineEventDeleted,
        listingFixApplied,
        listingFixCopied,
        listingVersionCreated,
        listingLanguageAdded,
        listingScreenshotsUploaded,
        listingFieldSuggested,
        reviewReplySent,
        reviewReplyDeleted,
        reviewTranslated,
        reviewReplyTranslated,
        reviewReplySuggested,
        chatStarted,
        chatMessageSent,
        chatFailed,
        aiSignInCompleted,
        chatHistoryOpened,
        chatDeleted,
        errorShown,
        insightShown,
        releaseNotesShareClicked,
        releaseNotesShared,
    };
    // The name of each signal, in the order of Signal.
    static const std::array<const char*, 53>& signalNames();
    static QString name(Signal signal);
    // The text a column is reported under: a metric column's key, else the column's case name.
    static QString columnName(const GraphableColumn& column);

    // The usage-analytics service's app identifier (a build setting) and the namespace.
    static constexpr const char* appIdentifier = "5E1D7B0C-3A94-4C2F-9B61-8F0A2D4E7C13";
    static constexpr const char* signalNamespace = "com.quistralworks";

    struct Environment {
        // Default: a sink that keeps nothing.
        UsageSignalSink* sink = nullptr;
        qsw::UserDefaults* defaults = nullptr;
        // Whether this run was started by the test harness (then nothing is configured).
        bool underTestHarness = false;
    };

    Analytics(DataStore& store, NotificationCenter& notifications, Environment environment,
              QObject* parent = nullptr);
    ~Analytics() override;

    // Once per process: configures the sink, follows metrics changes for the first-data signal
    // (checking once more from the event loop), and reports an onboarding left by quitting.
    void configure();
    bool isConfigured() const { return m_isConfigured; }

    // Adds "onboarding": "true" while onboarding runs in this run, else "false" (over a caller's
    // value of that key), and hands the signal to the sink. Dropped until configured.
    void send(Signal signal, QMap<QString, QString> parameters = {},
              std::optional<double> floatValue = std::nullopt);

    // The onboarding window was shown: counts the attempt and sends "Onboarding.started".
    void recordOnboardingStarted();
    // Onboarding ended: later signals of this run carry "onboarding": "false".
    void recordOnboardingFinished();
    bool onboardingStarted() const { return m_onboardingStarted; }
    // The application quits while the onboarding window is open: kept for the next launch.
    void recordOnboardingQuit(const QString& page, double seconds);

    // Runs on every metrics change and once after configure().
    void logFirstDataIfNeeded();

private:
    void sendOnboardingQuitIfNeeded();
    void deliver(Signal signal, const QMap<QString, QString>& parameters, std::optional<double> floatValue);

    DataStore& m_store;
    NotificationCenter& m_notifications;
    Environment m_environment;
    bool m_isConfigured = false;
    bool m_onboardingStarted = false;
    QMetaObject::Connection m_metricsObserver;
};

}  // namespace orv
