#pragma once
// The health report of every tracked app that the application writes into its debug log at each
// launch: how many days of data it has and how old they are, which App Store Connect reports were
// found, the history snapshot's state, the last errors, whether its listing was read and how deep
// its analytics history reaches. Each line starts "APP-STATUS"; apps appear only as salted
// references (AppLog::reference), never by their identifiers. Nothing is shown or changed.
//
// The metrics and sync-state lines are written during the call, on the main thread. The history
// lines open each app's listing file and analytics database, which happens on the shared pool; they
// are written afterwards, back on the main thread, in the apps' order. The destructor waits for that
// work.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Model/Metrics/FirstSyncStatus.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class DataStore;
struct TrackedApp;

class LaunchStatusLog : public QObject {
    Q_OBJECT
public:
    // Writes one finished line. Default: redacted, then to the log without the file-and-function part.
    using Writer = std::function<void(const QString& line)>;

    explicit LaunchStatusLog(
        DataStore& store, Writer writer = {},
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); },
        QObject* parent = nullptr);
    ~LaunchStatusLog() override;

    void logLaunchStatus();
    // Starts the history lines of `apps` (one each, in order).
    void logHistoryStatus(const QList<TrackedApp>& apps);
    void logSyncProblems(const QString& appID, const QString& reference);
    // Reads the listing file and the analytics database below `cacheDirectory`; any thread.
    static QString historyStatusLine(const QString& reference, const DataPath& cacheDirectory,
                                     const DataPath& listingFile);

    // "never", "<h>h ago" below a day, "<d>d ago" from a day on (one decimal).
    static QString ageText(const std::optional<QDateTime>& since, const QDateTime& now);
    static QString snapshotStateText(const FirstSyncStatus::SnapshotState& state);
    static QString reportStateText(FirstSyncStatus::ReportState state);

    // Whether history lines are still being read (for tests).
    bool historyPending() const { return m_history.isRunning(); }

private:
    DataStore& m_store;
    Writer m_writer;
    std::function<QDateTime()> m_now;
    QFuture<QStringList> m_history;
};

}  // namespace orv
