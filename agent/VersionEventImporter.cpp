/*
 * Fetches an app's version history on a worker and records it in the events store back on the main
 * thread. refreshIfDue() decides whether to ask at all; the worker's completion hands an answer to
 * recordAnswer() and an error to recordFailure(), then runs the caller's done. The store is
 * reached through the Store interface, whose adapter here turns the store's own errors into
 * Refused, which recordAnswer() treats apart from other failures.
 */
#include "agent/VersionEventImporter.h"

#include <QPointer>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/VersionEventsStore.h"
#include "agent/AgentBackends.h"
#include "platform/AppLog.h"
#include "utils/Dispatch.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

QString importerAppReference(const TrackedApp& app) {
    return AppLog::reference(QStringLiteral("app"), app.id);
}

class VersionEventsStoreOfImporter : public VersionEventImporter::Store {
public:
    explicit VersionEventsStoreOfImporter(VersionEventsStore& events) : m_events(events) {}
    bool isCheckDue(const QString& appID, const QDateTime& now) override {
        return m_events.isCheckDue(appID, now);
    }
    int record(const QList<VersionHistoryService::Version>& versions, const QString& appID,
               const QDateTime& now) override {
        try {
            return m_events.record(versions, appID, now);
        } catch (const VersionEventsStore::Error& refusal) {
            throw VersionEventImporter::Refused(refusal.description(), refusal.code());
        }
    }
    void recordFailure(const QString& text, const QString& appID, const QDateTime& now) override {
        try {
            m_events.recordFailure(text, appID, now);
        } catch (const VersionEventsStore::Error& refusal) {
            throw VersionEventImporter::Refused(refusal.description(), refusal.code());
        }
    }

private:
    // Held by reference, so the events store has to outlive the adapter that storeOf() returns.
    VersionEventsStore& m_events;
};

}  // namespace

std::unique_ptr<VersionEventImporter::Store> VersionEventImporter::storeOf(VersionEventsStore& events) {
    return std::make_unique<VersionEventsStoreOfImporter>(events);
}

VersionEventImporter::Request VersionEventImporter::catalogueRequest() {
    // The fetch is built anew for each request around that request's token, so cancelling the
    // token reaches the fetch itself.
    return [](const QString& appID, const qsw::CancelToken& stopping) {
        return VersionHistoryService::request(appID, VersionHistoryService::defaultStorefront(),
                                              AppStoreEndpoint::defaultFetch(stopping));
    };
}

VersionEventImporter::VersionEventImporter(DataStore& store, Store& events, Request request, QObject* parent)
    : QObject(parent), m_store(store), m_events(events), m_request(std::move(request)) {}

VersionEventImporter::~VersionEventImporter() {
    m_stopping.cancel();
    // Checks of several apps can be in flight together, so each one is waited for, after the one
    // token they share has been cancelled.
    for (QFuture<void>& work : m_work) work.waitForFinished();
}

void VersionEventImporter::refreshIfDue(const TrackedApp& app, const QDateTime& now, QObject* context,
                                        std::function<void()> done) {
    // The caller's done is queued, so it does not run inside refreshIfDue(), even when no request
    // is made. It is dropped when context is null or already destroyed.
    const auto finish = [context = QPointer<QObject>(context), done] {
        if (context && done) qsw::mainAsync(context, done);
    };
    if (app.isDemo.value_or(false) || !m_store.settings().autoImportVersionEvents ||
        !m_events.isCheckDue(app.id, now)) {
        finish();
        return;
    }
    const Request request = m_request;
    // Futures of finished checks go before the new one is added; otherwise the list would grow
    // with each check for as long as the importer lives.
    m_work.removeIf([](const QFuture<void>& f) { return f.isFinished(); });
    m_work.append(qsw::runOnWorker<QList<VersionHistoryService::Version>>(
        this, m_stopping, [request, id = app.id, stopping = m_stopping] { return request(id, stopping); },
        [this, app, now, finish](qsw::WorkerOutcome<QList<VersionHistoryService::Version>> outcome) {
            // A failure of the request and one of recording its answer end the check alike.
            try {
                if (outcome.error) std::rethrow_exception(outcome.error);
                recordAnswer(app, now, *outcome.value);
            } catch (...) {
                recordFailure(app, now, AgentBackends::describe(std::current_exception()));
            }
            // Reached after an answer and after a failure, and only once the outcome has been
            // handed to the store, so done can read what was recorded.
            finish();
        }));
}

void VersionEventImporter::recordAnswer(const TrackedApp& app, const QDateTime& now,
                                        const QList<VersionHistoryService::Version>& versions) {
    try {
        const int count = m_events.record(versions, app.id, now);
        // An answer that adds no release is recorded without a log line.
        if (count > 0)
            ORV_LOG(QStringLiteral("Version history: recorded %1 release(s) for %2")
                        .arg(count)
                        .arg(importerAppReference(app)));
    } catch (const Refused& error) {
        // A refusal by the store ends with this line and is not recorded as a failed check;
        // another exception from record() goes to recordFailure() below.
        ORV_LOG(QStringLiteral("Version history: could not save releases for %1: %2")
                    .arg(importerAppReference(app), error.description()));
    } catch (const std::exception&) {
        recordFailure(app, now, AgentBackends::describe(std::current_exception()));
    }
}

void VersionEventImporter::recordFailure(const TrackedApp& app, const QDateTime& now, const QString& text) {
    // An exception from the store stops here so that the completion in refreshIfDue() still gets
    // to finish().
    try {
        m_events.recordFailure(text, app.id, now);
    } catch (const std::exception&) {
        // The log line below is all that is left to say.
    }
    ORV_LOG(QStringLiteral("Version history: unavailable for %1: %2").arg(importerAppReference(app), text));
}

}  // namespace orv
