#pragma once
// How the agent's refresh asks the report sync engine to sync one app: the engine finds or creates
// the app's ongoing report request, downloads what is new and scans it into the app's analytics
// database, and answers the metrics file it computed. The refresh scheduler owns no engine; main()
// hands it one of these (tests a fake).
//
// Contract: sync() returns at once and never calls back inside the call; `done` runs exactly once,
// on the main thread, unless `context` is gone by then. `progress` may be called from any thread,
// any number of times before `done`. A set `cancel` makes the sync end soon with an error.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/Account.h"
#include "Model/Accounts/TrackedApp.h"
#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Storage/DataPath.h"
#include "utils/CancelToken.h"
#include "utils/Error.h"

namespace orv {

class AnalyticsStore;

class SyncRunner {
public:
    struct Request {
        TrackedApp app;
        Account account;
        // cache/instances/<appID>: holds the app's analytics.sqlite.
        DataPath cacheDir;
        // breakdowns/<appID>.
        DataPath breakdownsRoot;
        QDateTime now;
        std::optional<AppMetricsFile> previous;
        int weeksBack = 52;
    };
    struct Result {
        AppMetricsFile metricsFile;
        QString ongoingRequestID;
        bool reportsNeedSwitchingOn = false;
    };
    using Progress = std::function<void(qint64 completed, qint64 total)>;
    using Completion = std::function<void(std::optional<Result> result, std::exception_ptr error)>;

    virtual ~SyncRunner() = default;
    virtual void sync(const Request& request, const qsw::CancelToken& cancel, Progress progress,
                      QObject* context, Completion done) = 0;
    // The published daily map of an open analytics database; throws on a failed read. Any thread.
    virtual DailyMetricsByDay projection(AnalyticsStore& store) = 0;

    // The first day ("yyyy-MM-dd", UTC) a sync reads: two days before the Monday that starts the week
    // `weeksBack` weeks before the current week.
    static QString windowStart(int weeksBack, const QDateTime& now);

    // The stand-in until the report sync engine is wired in: every sync fails with "Syncing
    // isn’t available in this version of the agent."
    static SyncRunner& unavailable();
};

// The sync's own refusals, which the refresh treats apart from every other failure.
class SyncRunnerError : public qsw::Error {
public:
    enum class Kind {
        // Older per-app files exist but the analytics database was not built from them yet.
        awaitingAnalyticsImport,
        // No live ongoing report request, and the key may not create one.
        reportsNeedSwitchingOn,
    };
    SyncRunnerError(Kind kind, QString description);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

}  // namespace orv
