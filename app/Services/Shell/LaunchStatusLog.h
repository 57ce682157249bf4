#pragma once
// The health report of every tracked app that the application writes into its debug log at each
// launch: how many days of data it has and how old they are, which App Store Connect reports were
// found, the history snapshot's state, the last errors, whether its listing was read and how deep
// its analytics history reaches. Each line starts "APP-STATUS"; apps appear only as salted
// references (AppLog::reference), never by their identifiers. Nothing is shown or changed.
//
// logLaunchStatus() takes the tracked apps on the main thread and reads their files (metrics, sync
// state, listing, analytics database) on a low-priority thread of its own, so the launch and the
// first frame of the window do not wait for them; the lines are written afterwards, on the main
// thread, in their order: the count, each app's lines, then the history lines of the apps that are
// not the demo app. The destructor waits for that work.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "Model/Metrics/AppSyncState.h"
#include "Model/Metrics/FirstSyncStatus.h"
#include "Services/Storage/DataPath.h"
#include "utils/CancelToken.h"
#include "utils/WorkerPool.h"

namespace orv {

class DataPaths;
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

    // The lines for `apps` over the data folder, in order; any thread.
    static QStringList statusLines(const QList<TrackedApp>& apps, const DataPaths& paths,
                                   const QDateTime& now);
    // The problem lines of one app's sync state.
    static QStringList syncProblemLines(const QString& reference, const AppSyncState& state);
    // Reads the listing file and the analytics database below `cacheDirectory`; any thread.
    static QString historyStatusLine(const QString& reference, const DataPath& cacheDirectory,
                                     const DataPath& listingFile);

    // "never", "<h>h ago" below a day, "<d>d ago" from a day on (one decimal, rounded as printf does).
    static QString ageText(const std::optional<QDateTime>& since, const QDateTime& now);
    static QString snapshotStateText(const FirstSyncStatus::SnapshotState& state);
    static QString reportStateText(FirstSyncStatus::ReportState state);

Q_SIGNALS:
    // Every line of this launch has been written.
    void written();

private:
    DataStore& m_store;
    Writer m_writer;
    std::function<QDateTime()> m_now;
    // One thread, niced: its lower priority stays with it, away from the shared pool.
    qsw::WorkerPool m_reader;
    QFuture<void> m_lines;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
