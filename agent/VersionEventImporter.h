#pragma once
// Puts each tracked app's releases on its timeline without the user typing them: after every
// refresh attempt of an app the public catalogue's version history is asked for, when the version
// events store says the last check is old enough, and the answer is recorded there. A failed
// request is recorded as the check's error (so the next attempt waits the store's full period); an
// answer the store refuses is logged and dropped, and asked again at the next refresh.
//
// Main thread; the request runs on a worker thread. Stateless between calls.
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>

#include "Model/Accounts/TrackedApp.h"
#include "Services/AppStore/VersionHistoryService.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;
class VersionEventsStore;

class VersionEventImporter : public QObject {
    Q_OBJECT
public:
    // The version events store's side of it.
    class Store {
    public:
        virtual ~Store() = default;
        virtual bool isCheckDue(const QString& appID, const QDateTime& now) = 0;
        // How many releases are new. Throws `Refused` when the store will not take the answer
        // (not the writer, an unreadable file); other errors are failures of the check.
        virtual int record(const QList<VersionHistoryService::Version>& versions, const QString& appID,
                           const QDateTime& now) = 0;
        virtual void recordFailure(const QString& text, const QString& appID, const QDateTime& now) = 0;
    };
    class Refused : public Error {
    public:
        using Error::Error;
    };
    // The data store's version events store as the importer's Store: its notWriter and
    // unreadable-file refusals become Refused. The store outlives the answer.
    static std::unique_ptr<Store> storeOf(VersionEventsStore& events);

    // Blocking, on a worker thread: the app's version history; throws on failure. `stopping` is
    // cancelled when the importer goes; the request in flight ends on it.
    using Request = std::function<QList<VersionHistoryService::Version>(const QString& appID,
                                                                        const qsw::CancelToken& stopping)>;
    static Request catalogueRequest();

    VersionEventImporter(DataStore& store, Store& events, Request request, QObject* parent = nullptr);
    // Stops the requests in flight and waits for them.
    ~VersionEventImporter() override;

    // `done` runs once, on the main thread, after the import (or at once when nothing is due).
    void refreshIfDue(const TrackedApp& app, const QDateTime& now, QObject* context,
                      std::function<void()> done);

private:
    void recordAnswer(const TrackedApp& app, const QDateTime& now,
                      const QList<VersionHistoryService::Version>& versions);
    void recordFailure(const TrackedApp& app, const QDateTime& now, const QString& text);

    DataStore& m_store;
    Store& m_events;
    Request m_request;
    QList<QFuture<void>> m_work;
    qsw::CancelToken m_stopping;
};

}  // namespace orv
