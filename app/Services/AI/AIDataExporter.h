#pragma once
// Writes the AI tools' working folder, "ai-context" in the data folder (the files are described in
// AIDataExportFormat): apps.json for every tracked app, and <appID>/daily.csv for each app with a
// metrics file or at least one day of metrics. Every run rewrites the files from the data store;
// folders of apps no longer tracked are deleted (and logged), and a tracked app that no longer has
// data loses its daily.csv, so the figures beside a "no data" context are never stale. Folders are
// made 0700 and files 0600; every write is atomic, so a tool reads the old file or the new one.
//
// exportData() joins the run in flight or starts one; `done` runs exactly once on the main thread
// when that run ends, never inline, and is dropped when `context` is gone. The data store is read on
// the main thread; the CSV text is built and written on a worker, which the destructor waits for.
//
// Main thread.
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

#include "Model/Metrics/DailyMetrics.h"
#include "Services/Storage/DataPath.h"
#include "utils/CancelToken.h"

namespace orv {

class DataStore;

class AIDataExporter : public QObject {
    Q_OBJECT
public:
    struct ExportWork {
        QString id;
        DailyMetricsByDay daily;
    };

    explicit AIDataExporter(DataStore& store, QObject* parent = nullptr);
    ~AIDataExporter() override;

    void exportData(QObject* context, std::function<void()> done);
    bool isRunning() const { return m_running; }
    // The export folder.
    DataPath folder() const;

    // Deletes the folders of `dir` not named in `tracked`, logging each; plain files stay.
    static void sweepOrphanedExports(const DataPath& dir, const QSet<QString>& tracked);
    // Writes each app's daily.csv and removes the old breakdown files beside it. Any thread.
    static void writeDailyFiles(const QList<ExportWork>& work, const DataPath& dir);

private:
    void startRun();
    void finishRun();

    DataStore& m_store;
    bool m_running = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waiters;
    QFuture<void> m_writer;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
