#include "agent/AgentBackends.h"

#include <QMetaObject>
#include <QPointer>

#include "agent/RefreshScheduler.h"
#include "utils/Error.h"

namespace orv {

AgentBackends::~AgentBackends() = default;

std::exception_ptr AgentBackends::unavailable(const QString& what) {
    return std::make_exception_ptr(
        qsw::Error(QStringLiteral("%1 isn’t available in this version of the agent.").arg(what)));
}

QString AgentBackends::describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const qsw::Error& e) {
        return e.description();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

void AgentBackends::later(QObject* context, std::function<void()> call) {
    QMetaObject::invokeMethod(context, std::move(call), Qt::QueuedConnection);
}

void AgentBackends::startRefreshScheduler() {
    if (m_refreshScheduler) m_refreshScheduler->start();
}

QStringList AgentBackends::syncingAppIDs() const {
    return m_refreshScheduler ? m_refreshScheduler->syncingAppIDs() : QStringList();
}

QMap<QString, SyncEngineProgress> AgentBackends::syncProgress() const {
    return m_refreshScheduler ? m_refreshScheduler->syncProgress() : QMap<QString, SyncEngineProgress>();
}

void AgentBackends::refresh(const TrackedApp& app, QObject* context, Completion done) {
    if (m_refreshScheduler) return m_refreshScheduler->refresh(app, true, true, context, std::move(done));
    later(context, [done] { done(unavailable(QStringLiteral("Refreshing"))); });
}

void AgentBackends::refreshAll() {
    if (m_refreshScheduler) m_refreshScheduler->refreshAll();
}

void AgentBackends::refreshAppsAdded(const QList<TrackedApp>& apps) {
    if (m_refreshScheduler) m_refreshScheduler->appsAdded(apps);
}

void AgentBackends::sweepBackfillsIfDue() {
    if (m_refreshScheduler) m_refreshScheduler->sweepBackfillsIfDue();
}

void AgentBackends::scheduleRefreshTimer() {
    if (m_refreshScheduler) m_refreshScheduler->scheduleTimer();
}

void AgentBackends::readReviews(const TrackedApp&, double, QObject* context, Completion done) {
    later(context, [done] { done(unavailable(QStringLiteral("Reading reviews"))); });
}

void AgentBackends::requestBackfill(const TrackedApp& app, QObject* context, std::function<void(BackfillOutcome)> done) {
    if (m_refreshScheduler) return m_refreshScheduler->requestBackfillOutcome(app.id, context, std::move(done));
    later(context, [done] {
        done(BackfillOutcome::failed(QStringLiteral("Requesting history isn’t available in this version of the agent.")));
    });
}

void AgentBackends::readListing(const TrackedApp&, QObject* context, ListingCompletion done) {
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readListingVersion(const TrackedApp&, const QString&, QObject* context, ListingCompletion done) {
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readVersionScreenshots(const Account&, const QString&, const std::optional<QString>&,
                                           QObject* context, ScreenshotsCompletion done) {
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading screenshots"))); });
}

void AgentBackends::fetchIntegration(const Integration&, const TrackedApp&, QObject* context, Completion done) {
    later(context, [done] { done(unavailable(QStringLiteral("Fetching integrations"))); });
}

void AgentBackends::generateReport(const QString&, const QString&, QObject* context, TextCompletion done) {
    later(context, [done] { done(QStringLiteral("AI reports aren’t available in this version of the agent.")); });
}

void AgentBackends::requestNotificationAuthorization(QObject* context, AuthorizationCompletion done) {
    later(context, [done] { done(false, false); });
}

}  // namespace orv
