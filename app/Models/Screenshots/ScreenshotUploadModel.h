#pragma once
// One screenshot upload, from the moment its sheet opens until it is closed: the version it fills,
// what App Store Connect holds for that version now, the images the developer dropped or chose, the
// plan that places them, the developer's choices, and, while an upload runs, the state of each row
// (one screenshot set). The upload sheet, the Listing tab's upload box and the registry of running
// uploads (ScreenshotUploads) read it and call its operations.
//
// Phases: choosing -> scanning (load) -> reviewing -> uploading (upload) -> reviewing; a new load
// from reviewing scans again; nothing leads back to choosing. The read of the current screenshots
// runs in any phase.
//
// Ownership: shared (std::shared_ptr) by the sheet, the Listing tab and the registry; a running
// upload holds its model until the run ends. The work folder (flattened copies the scan writes) is
// the model's: deleted before each scan, on cancel() and on close() outside an upload, never by the
// destructor.
//
// Threads: the model lives on the main thread; every member is called there. The scan, the read and
// each row's sync are blocking calls on workers whose results are queued back to the main thread; a
// row's stages come back the same way. At most concurrentRows rows sync at once. The stop flag the
// workers read is atomic. The destructor stops the run, cancels what is in flight and waits for the
// row workers.
//
// Notification: changed() fires at most once per event-loop turn after any observed value changed,
// and never when a value was set to what it already was.
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingScreenshotSet.h"
#include "Model/Listing/VersionScreenshots.h"
#include "app/Models/Screenshots/ScreenshotFile.h"
#include "app/Models/Screenshots/ScreenshotSyncOutcome.h"
#include "app/Models/Screenshots/ScreenshotThumbnail.h"
#include "app/Models/Screenshots/ScreenshotUploadPlan.h"
#include "utils/CancelToken.h"
#include "utils/CoalescedCall.h"
#include "utils/WorkerPool.h"

namespace orv {

class ScreenshotUploadModel : public QObject, public std::enable_shared_from_this<ScreenshotUploadModel> {
    Q_OBJECT

public:
    enum class Phase { choosing, scanning, reviewing, uploading };

    // The read of what App Store Connect holds for the version.
    struct CurrentRead {
        enum class Kind { reading, read, failed };
        Kind kind = Kind::reading;
        QString message;  // failed: the text to show
        bool operator==(const CurrentRead&) const = default;
        static CurrentRead reading() { return {Kind::reading, {}}; }
        static CurrentRead read() { return {Kind::read, {}}; }
        static CurrentRead failed(const QString& message) { return {Kind::failed, message}; }
    };

    // One row of the last or running upload.
    struct RowState {
        enum class Kind { waiting, preparing, sending, processing, finished, skipped };
        Kind kind = Kind::waiting;
        int done = 0;                                  // sending: images of the row up
        int total = 0;                                 // sending: images of the row to send
        std::optional<ScreenshotSyncOutcome> outcome;  // finished
        bool operator==(const RowState&) const = default;
        static RowState waiting() { return {Kind::waiting, 0, 0, std::nullopt}; }
        static RowState preparing() { return {Kind::preparing, 0, 0, std::nullopt}; }
        static RowState sending(int done, int total) { return {Kind::sending, done, total, std::nullopt}; }
        static RowState processing() { return {Kind::processing, 0, 0, std::nullopt}; }
        static RowState finished(const ScreenshotSyncOutcome& outcome) {
            return {Kind::finished, 0, 0, outcome};
        }
        static RowState skipped() { return {Kind::skipped, 0, 0, std::nullopt}; }
    };

    // What the scan of the dropped items gives: the files in the file manager's order and a
    // thumbnail per relative path (files without one have none).
    struct ScanResult {
        QList<ScreenshotFile> files;
        QMap<QString, ScreenshotThumbnail> thumbnails;
    };

    // The sync of one row (ScreenshotSync::sync): blocking, run on a worker; never throws. isStopping
    // and onStage are called on that worker.
    using RowSync = std::function<ScreenshotSyncOutcome(
        const ScreenshotUploadPlan::Row& row, const QString& localizationID,
        const std::function<bool()>& isStopping,
        const std::function<void(const ScreenshotSyncStage&)>& onStage, const qsw::CancelToken& cancel)>;

    struct Environment {
        // Prepared on the main thread (the account and key checks, which may throw), then run on a
        // worker: what App Store Connect holds for the version (ASCServerInterface::versionScreenshots).
        std::function<std::function<VersionScreenshots(const qsw::CancelToken&)>(const TrackedApp& app,
                                                                                 const QString& versionID)>
            readCurrent;
        // The text for a failed read, given the reason ("a refused screenshot read"); a refusal of
        // the key also starts a recheck of the account's key (AccountKeyRecheck::deniedMessage).
        // Empty: the error's own text.
        std::function<QString(const std::exception_ptr& error, const QString& reason)> errorMessage;
        // Blocking, on a worker: reads the dropped paths, writing flattened copies into the work folder
        // (ScreenshotFolderScanner::scan).
        std::function<ScanResult(const QStringList& paths, const QString& workDirectory)> scan;
        // Main thread, at the start of each run: the sync of the app's rows; throws when none can be
        // built (no account, no listing key). Empty: every row fails.
        std::function<RowSync(const TrackedApp& app)> makeSync;
        // A usage signal (Analytics): name and parameters.
        std::function<void(const QString& name, const QMap<QString, QString>& parameters)> usage;
        // How many rows sync at once; 0 or less counts as 1.
        int concurrentRows = 3;
    };

    // The version being filled.
    struct Version {
        // "IOS", "MAC_OS", ...; empty when the version names none.
        QString platform;
        QString versionID;
        std::optional<QString> versionString;
        // The app's primary locale, as the listing snapshot records it.
        QString primaryLocale;
        // The locales of the version's texts in the listing snapshot; empty when it has none.
        QStringList cachedLocales;
    };

    // `workDirectory`: the model's own folder for flattened copies (newWorkDirectory()).
    ScreenshotUploadModel(TrackedApp app, Version version, QString workDirectory, Environment environment,
                          QObject* parent = nullptr);
    ~ScreenshotUploadModel() override;

    // ---- the folders of uploads ----
    // "$XDG_CACHE_HOME/Orvenna/screenshot-uploads".
    static QString workRoot();
    // A fresh "<workRoot>/<UUID>", made with mode 0700 (its parents too); throws FileWriteError.
    static QString newWorkDirectory();
    // Deletes what earlier processes' uploads left under workRoot(): every entry last changed before
    // `madeBefore` (the process's start), so folders of this process's uploads stay. Blocking.
    static void sweepWorkRoot(const QDateTime& madeBefore);

    // ---- constants ----
    const TrackedApp& app() const { return m_app; }
    const QString& platform() const { return m_version.platform; }
    const QString& versionID() const { return m_version.versionID; }
    const std::optional<QString>& versionString() const { return m_version.versionString; }
    const QString& primaryLocale() const { return m_version.primaryLocale; }
    const QStringList& cachedLocales() const { return m_version.cachedLocales; }
    const QString& workDirectory() const { return m_workDirectory; }
    int concurrentRows() const { return m_environment.concurrentRows; }

    // ---- observed state ----
    Phase phase() const { return m_phase; }
    const CurrentRead& currentRead() const { return m_currentRead; }
    // Locale -> the version's screenshot sets, as last read.
    const QMap<QString, QList<ListingScreenshotSet>>& current() const { return m_current; }
    // Locale -> the version's localization id, as last read (not observed).
    const QMap<QString, QString>& localizationIDs() const { return m_localizationIDs; }
    const QList<ScreenshotFile>& files() const { return m_files; }
    // Relative path -> thumbnail.
    const QMap<QString, ScreenshotThumbnail>& thumbnails() const { return m_thumbnails; }
    const ScreenshotUploadPlan& plan() const { return m_plan; }
    // The one dropped item's name, or "<n> items".
    const std::optional<QString>& sourceName() const { return m_sourceName; }
    // Ambiguous language code (lower-case) -> the locales chosen for it.
    const QMap<QString, QStringList>& choices() const { return m_choices; }
    const std::optional<QString>& selectedDisplayType() const { return m_selectedDisplayType; }
    // Row id ("<locale>|<display type>") -> state, for the last or running upload.
    const QMap<QString, RowState>& rowStates() const { return m_rowStates; }
    bool isStopping() const { return m_isStopping; }
    const QMap<QString, int>& rowSent() const { return m_rowSent; }
    const QMap<QString, int>& rowToSend() const { return m_rowToSend; }
    // True once an upload changed App Store Connect; never set back.
    bool didChange() const { return m_didChange; }

    // ---- what the sheet writes ----
    // Sets the choices and rebuilds the plan.
    void setChoices(const QMap<QString, QStringList>& choices);
    void setSelectedDisplayType(const std::optional<QString>& displayType);

    // ---- operations ----
    // "Version <versionString> for <platform name>", or "<app name> for <platform name>".
    QString title() const;
    // The keys of localizationIDs once read; the cached locales before and after a failed read.
    QStringList locales() const;
    // Reads the version's current screenshots; the plan is rebuilt when the read ends. Reads may
    // overlap: each writes its own result when it returns.
    void readCurrentScreenshots();
    // Scans the dropped or chosen paths (absolute paths of files and folders). Ignored for an empty
    // list and while scanning or uploading.
    void load(const QStringList& paths);
    void rebuildPlan();
    // The sentence under the plan before an upload; none outside reviewing or without files.
    std::optional<QString> reviewText() const;
    bool canUpload() const;
    // The sheet is closing: cancel() unless uploading, then closed(didChange()).
    void close();
    // Unless uploading, deletes the work folder (errors ignored).
    void cancel();

    // ---- the upload run ----
    // Starts a run of the plan's changed rows when canUpload(); the run's end comes later.
    void upload();
    // While uploading: no new row starts and running rows stop between images.
    void stop();
    // Stops at once and cancels what is in flight (parts are dropped, their reservations deleted);
    // waits up to `seconds` for the rows to end. For quitting.
    void abort(double seconds);
    int sentTotal() const;
    int toSendTotal() const;
    QString progressText() const;
    // The result lines of the last upload; empty outside reviewing or without row states.
    QStringList summary() const;
    bool isFinished() const;

    static QString stoppedLine();
    static QString goneLocaleText();

Q_SIGNALS:
    void changed();
    // close() reports didChange(); the sheet's presenter listens.
    void closed(bool didChange);
    // The end of an upload run (after its re-read); the registry listens.
    void uploadFinished();

private:
    struct Run;
    template <typename T>
    void set(T& field, const T& value) {
        if (field == value) return;
        field = value;
        notify();
    }
    template <typename T>
    void setEntry(QMap<QString, T>& map, const QString& key, const T& value) {
        if (map.contains(key) && map.value(key) == value) return;
        map.insert(key, value);
        notify();
    }
    void notify() { m_notifyCall.schedule(); }
    void deleteWorkDirectory() const;
    void readCurrent(std::function<void()> then);
    void startRun();
    void startRows();
    void startRow(const ScreenshotUploadPlan::Row& row);
    void applyStage(const QString& rowID, const ScreenshotSyncStage& stage);
    void rowEnded(const QString& rowID, const ScreenshotSyncOutcome& outcome);
    void finishRun();
    void endRun();

    const TrackedApp m_app;
    const Version m_version;
    const QString m_workDirectory;
    Environment m_environment;

    Phase m_phase = Phase::choosing;
    CurrentRead m_currentRead;
    QMap<QString, QList<ListingScreenshotSet>> m_current;
    QMap<QString, QString> m_localizationIDs;
    QList<ScreenshotFile> m_files;
    QMap<QString, ScreenshotThumbnail> m_thumbnails;
    ScreenshotUploadPlan m_plan;
    std::optional<QString> m_sourceName;
    QMap<QString, QStringList> m_choices;
    std::optional<QString> m_selectedDisplayType;
    QMap<QString, RowState> m_rowStates;
    bool m_isStopping = false;
    QMap<QString, int> m_rowSent;
    QMap<QString, int> m_rowToSend;
    bool m_didChange = false;
    bool m_closedWhileScanning = false;

    std::shared_ptr<Run> m_run;
    // One thread per row that may run at once; the destructor waits for it.
    qsw::WorkerPool m_rowPool;
    qsw::CancelToken m_cancel;
    // The worker answers' token: cancelled only by the destructor, since a run stopped by abort()
    // (m_cancel) still settles its state from the answers of its cancelled calls.
    qsw::CancelToken m_answers;
    qsw::CoalescedCall m_notifyCall{this, [this] { Q_EMIT changed(); }};
};

}  // namespace orv
