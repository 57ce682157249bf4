#include "agent/AgentBackends.h"

#include <QMetaObject>
#include <QPointer>

#include "agent/AgentASCWork.h"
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

void AgentBackends::refresh(const TrackedApp&, QObject* context, Completion done) {
    later(context, [done] { done(unavailable(QStringLiteral("Refreshing"))); });
}

void AgentBackends::readReviews(const TrackedApp& app, double fullReadEverySeconds, QObject* context,
                                Completion done) {
    if (m_ascWork)
        return m_ascWork->readReviews(app, QDateTime::currentDateTimeUtc(), fullReadEverySeconds, context,
                                      std::move(done));
    later(context, [done] { done(unavailable(QStringLiteral("Reading reviews"))); });
}

void AgentBackends::requestBackfill(const TrackedApp&, QObject* context, std::function<void(BackfillOutcome)> done) {
    later(context, [done] {
        done(BackfillOutcome::failed(QStringLiteral("Requesting history isn’t available in this version of the agent.")));
    });
}

void AgentBackends::readListing(const TrackedApp& app, QObject* context, ListingCompletion done) {
    if (m_ascWork)
        return m_ascWork->listings().readListing(app, QDateTime::currentDateTimeUtc(), context, std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readListingVersion(const TrackedApp& app, const QString& versionID, QObject* context,
                                       ListingCompletion done) {
    if (m_ascWork)
        return m_ascWork->listings().readVersion(app, versionID, QDateTime::currentDateTimeUtc(), context,
                                                 std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading the listing"))); });
}

void AgentBackends::readVersionScreenshots(const Account& account, const QString& versionID,
                                           const std::optional<QString>& locale, QObject* context,
                                           ScreenshotsCompletion done) {
    if (m_ascWork) return m_ascWork->listings().readScreenshots(account, versionID, locale, context, std::move(done));
    later(context, [done] { done(std::nullopt, unavailable(QStringLiteral("Reading screenshots"))); });
}

void AgentBackends::startSalesScheduler() {
    if (m_ascWork) m_ascWork->sales().start();
}

void AgentBackends::runSalesImportAfterPause() {
    if (m_ascWork) m_ascWork->sales().runAfterPause(SalesReportsScheduler::configChangeDelay);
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
