#pragma once
// Brings an app's outside analytics (an Integration naming a resource for the app, today only
// Google Analytics) into its integration metrics file, "metrics/<appID>-<providerID>.json": the
// first sync reaches back 3650 days, later ones start 7 days before the newest stored row, always
// through yesterday (UTC days). Only integrations whose provider is enabled in this build take
// part (none in the shipped build). A failure of one integration is kept in the app's sync state
// (`integrationErrors`, by the integration's id) and logged, the file left as it was; a success
// writes the file and clears that entry. Nothing here fails the refresh that calls it.
//
// Main thread; the provider's fetch runs on a worker thread, integrations one after another.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <functional>

#include "Model/Accounts/Integration.h"
#include "Model/Accounts/IntegrationDailyRow.h"
#include "Model/Accounts/IntegrationMetricsFile.h"
#include "Model/Accounts/TrackedApp.h"
#include "platform/KeychainStore.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class IntegrationsSync : public QObject {
    Q_OBJECT
public:
    // Blocking, on a worker thread: the provider's daily rows of `resource` over the days (inclusive);
    // throws the provider's error. `stopping` is cancelled when the sync goes; the fetch in flight
    // ends on it.
    using Fetch = std::function<QList<IntegrationDailyRow>(
        const Integration& integration, const QString& resource, const QString& fromDay,
        const QString& throughDay, const qsw::CancelToken& stopping)>;
    struct Environment {
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
        // Asked only for integrations of the provider "google-analytics".
        Fetch googleAnalytics;
    };

    // Google Analytics (GoogleAnalyticsProvider) with the integrations' tokens in `keychain`.
    static Fetch googleAnalyticsFetch(const KeychainStore& keychain);

    IntegrationsSync(DataStore& store, Environment environment, QObject* parent = nullptr);
    // Stops the fetches in flight and waits for them.
    ~IntegrationsSync() override;

    // `done` runs once on the main thread when every integration of the app was tried.
    void syncIntegrations(const TrackedApp& app, QObject* context, std::function<void()> done);
    // One integration of the app, asked for by the user; `done` gets its error text, if any.
    void syncIntegration(const TrackedApp& app, const Integration& integration, QObject* context,
                         std::function<void(std::optional<QString> error)> done);

    // The first day to fetch (see the class comment); `existing` only when it is the integration's.
    static QString fetchStart(const std::optional<IntegrationMetricsFile>& existing,
                              const QString& resourceID, const QString& today);
    // One row per date, fetched rows replacing stored ones, oldest first.
    static QList<IntegrationDailyRow> mergeRows(const QList<IntegrationDailyRow>& stored,
                                                const QList<IntegrationDailyRow>& fetched);

private:
    struct Job;
    void start(const TrackedApp& app, QList<Integration> integrations, QObject* context,
               std::function<void()> done);
    void runNext(std::shared_ptr<Job> job);
    void fail(const Job& job, const Integration& integration, const QString& description);

    DataStore& m_store;
    Environment m_env;
    QList<QFuture<void>> m_work;
    qsw::CancelToken m_stopping;
};

}  // namespace orv
