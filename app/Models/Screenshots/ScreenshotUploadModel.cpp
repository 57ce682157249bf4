/*
 * Drives one screenshot upload as a state machine on the main thread, with blocking work handed to
 * workers. load() scans the given paths into files; rebuildPlan() combines them with the last read
 * of App Store Connect and the user's choices. upload() freezes the plan's changed rows into a
 * Run, and startRows() feeds them to workers a few at a time. Each row's stages and outcome come
 * back through applyStage() and rowEnded(), which calls startRows() again until nothing is
 * running. finishRun() then reads the remote state once more before the phase returns to
 * reviewing, so the new plan is compared with what the run left behind.
 */
#include "app/Models/Screenshots/ScreenshotUploadModel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <atomic>
#include <cstring>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingText.h"
#include "Services/ASC/ASCErrorText.h"
#include "platform/IsolatedRun.h"
#include "platform/ScratchFolder.h"
#include "utils/Dispatch.h"
#include "utils/Error.h"
#include "utils/PrivateFolder.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString readReason = QStringLiteral("a refused screenshot read");

// Picks the word only; the caller writes the number. Just 1 takes the singular, so 0 reads "0
// images".
QString plural(int count, const QString& one, const QString& many) {
    return count == 1 ? one : many;
}

// Why no sync could be built, in the user's words.
QString syncFailureText(const std::exception_ptr& error) {
    // Rethrowing is the way to reach the exception's type; `error` must hold one, as rethrowing a
    // null pointer is undefined. The order matters: a denied access gets the advice about the
    // key's role, then App Store Connect's own details are tried, then the general description.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        if (const auto access = ASCErrorText::deniedAccess(e)) return ASCErrorText::keyRoleMessage(*access);
        if (auto details = ASCErrorText::details(e)) return *details;
        return qsw::describe(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

}  // namespace

// One upload run: its rows in plan order, how far the scheduler got, and what the row workers share
// with the model (the stop flag, the cancel token, the sync).
struct ScreenshotUploadModel::Run {
    QList<ScreenshotUploadPlan::Row> rows;
    // Index of the first row not yet taken from `rows`. It only grows, so a row is taken at most
    // once per run.
    qsizetype next = 0;
    // Rows whose worker has not answered yet. A row that fails before it gets a worker is never
    // counted here.
    int running = 0;
    int width = 1;
    // Empty until startRun() builds it; each row's worker gets its own copy.
    RowSync sync;
    // Read by the workers; set by stop(), abort() and the destructor.
    std::shared_ptr<std::atomic<bool>> stopFlag = std::make_shared<std::atomic<bool>>(false);
    // Holds the model until the run ends (when it is shared at all).
    std::shared_ptr<ScreenshotUploadModel> keepAlive;
};

// The pool's size is read from m_environment because the parameter has been moved from by then.
// This relies on m_environment being declared before m_rowPool in the class, since members are
// initialised in declaration order.
ScreenshotUploadModel::ScreenshotUploadModel(TrackedApp app, Version version, QString workDirectory,
                                             Environment environment, QObject* parent)
    : QObject(parent),
      m_app(std::move(app)),
      m_version(std::move(version)),
      m_workDirectory(std::move(workDirectory)),
      m_environment(std::move(environment)),
      m_rowPool(m_environment.concurrentRows) {}

ScreenshotUploadModel::~ScreenshotUploadModel() {
    // The flag and both tokens are set before the wait below; waiting first would let the running
    // rows take their full time. The wait covers row syncs only, as the scan and the read are not
    // given this pool.
    if (m_run) m_run->stopFlag->store(true);
    m_cancel.cancel();
    m_answers.cancel();
    // The row workers only post to this object; they end soon once cancelled.
    m_rowPool.waitForDone();
}

// ---- the folders of uploads ----

QString ScreenshotUploadModel::workRoot() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation))
        .filePath(QStringLiteral("Orvenna/screenshot-uploads"));
}

QString ScreenshotUploadModel::newWorkDirectory() {
    const QString root = workRoot();
    qsw::PrivateFolder::make(root);
    // A fresh UUID per folder keeps two models from sharing one, so deleting the copies of one
    // upload leaves those of another in place.
    const QString folder = QDir(root).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    qsw::PrivateFolder::make(folder, root);
    return folder;
}

void ScreenshotUploadModel::sweepWorkRoot(const QDateTime& madeBefore) {
    // Walked by descriptors from the cache folder, never through a link: a link left in place of the
    // root or of an entry would otherwise lead the removal into the folder it names.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // The cache folder itself may be a link, for instance to another disk, so it is opened without
    // O_NOFOLLOW. Only the two steps below it refuse links.
    int folder = ::open(QFile::encodeName(cache).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* step : {"Orvenna", "screenshot-uploads"}) {
        if (folder < 0) return;
        // Resolved relative to the open parent, so renaming a folder on the way cannot redirect
        // the walk. A missing folder or a link gives -1, which ends the sweep at the next check
        // with nothing left open.
        const int next = ::openat(folder, step, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ::close(folder);
        folder = next;
    }
    if (folder < 0) return;
    // fdopendir() takes over the descriptor it gets, and closedir() closes it. The duplicate keeps
    // `folder` usable for fstatat() and for the removal after the listing is closed.
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing) {
        ::close(folder);
        return;
    }
    // Names are collected first and removed after the listing ends, because readdir() gives no
    // firm result for entries that are removed during the walk.
    QList<QByteArray> old;
    const qint64 before = madeBefore.toMSecsSinceEpoch();
    while (const dirent* entry = ::readdir(listing)) {
        // Taking ".." for an old entry would lead the removal out of the uploads' root.
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        struct stat info {};
        // A link is judged by its own time, not its target's. Seconds and nanoseconds become
        // milliseconds: 1700000000 s and 250000000 ns give 1700000000250. An entry changed in the
        // very millisecond of `madeBefore` stays, and so does one that cannot be examined.
        if (::fstatat(folder, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000 < before)
            old.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    for (const QByteArray& name : std::as_const(old)) ScratchFolder::removeTreeAt(folder, name);
    ::close(folder);
}

void ScreenshotUploadModel::deleteWorkDirectory() const {
    // Only a folder of our own below the uploads' root is ever removed.
    const QString root = workRoot();
    // cleanPath() drops a trailing slash, so the root is recognised in either spelling. Removing
    // the root would take the folders of all other uploads with it.
    if (m_workDirectory.isEmpty() || QDir::cleanPath(m_workDirectory) == QDir::cleanPath(root) ||
        !qsw::PrivateFolder::contains(root, m_workDirectory))
        return;
    IsolatedRun::removeWithoutFollowingLinks(m_workDirectory);
}

// ---- what the sheet writes ----

void ScreenshotUploadModel::setChoices(const QMap<QString, QStringList>& choices) {
    set(m_choices, choices);
    // The choices are an input of the plan, so canUpload() and reviewText() would answer for the
    // old ones without this.
    rebuildPlan();
}

// Stored without a check against the plan; the next rebuildPlan() replaces a type that the plan
// does not have.
void ScreenshotUploadModel::setSelectedDisplayType(const std::optional<QString>& displayType) {
    set(m_selectedDisplayType, displayType);
}

// ---- derived values ----

QString ScreenshotUploadModel::title() const {
    const QString platformName = AppStorePlatform::presentation(m_version.platform).displayName;
    if (m_version.versionString)
        return QStringLiteral("Version %1 for %2").arg(*m_version.versionString, platformName);
    return QStringLiteral("%1 for %2").arg(m_app.name, platformName);
}

QStringList ScreenshotUploadModel::locales() const {
    // A new read sets the kind back to `reading`, so the cached locales serve again until it ends,
    // even though m_localizationIDs still holds the earlier ids.
    if (m_currentRead.kind == CurrentRead::Kind::read) return m_localizationIDs.keys();
    return m_version.cachedLocales;
}

bool ScreenshotUploadModel::canUpload() const {
    // A finished read is required because the plan is compared with m_current and startRow() needs
    // the localization ids. The phase check also keeps a second run from starting beside the
    // first.
    return m_phase == Phase::reviewing && m_currentRead.kind == CurrentRead::Kind::read &&
           !m_plan.changedRows().isEmpty();
}

std::optional<QString> ScreenshotUploadModel::reviewText() const {
    if (m_phase != Phase::reviewing || m_files.isEmpty()) return std::nullopt;
    const QList<ScreenshotUploadPlan::Row> changed = m_plan.changedRows();
    int newImages = 0;
    // A set, since a language has one row per display type. With two changed rows for "de-DE"
    // bringing 2 and 3 new images and "fr-FR" up to date, the text is "1 language will be updated
    // (5 new images), 1 is already up to date."
    QSet<QString> updated;
    for (const auto& row : changed) {
        newImages += row.newFileCount();
        updated.insert(row.locale);
    }
    QSet<QString> upToDate;
    // A language with one changed row and one unchanged row counts as updated only, so the two
    // numbers never cover the same language.
    for (const auto& row : m_plan.rows)
        if (row.is(ScreenshotUploadPlan::Row::Simple::upToDate) && !updated.contains(row.locale))
            upToDate.insert(row.locale);

    QStringList clauses;
    const int u = int(updated.size());
    const int t = int(upToDate.size());
    if (u > 0)
        clauses << QStringLiteral("%1 %2 will be updated (%3 new %4)")
                       .arg(u)
                       .arg(plural(u, QStringLiteral("language"), QStringLiteral("languages")))
                       .arg(newImages)
                       .arg(plural(newImages, QStringLiteral("image"), QStringLiteral("images")));
    if (t > 0) {
        // After a first clause the word "language" is left out, as it has already been said there.
        if (clauses.isEmpty())
            clauses << (t == 1 ? QStringLiteral("1 language is already up to date")
                               : QStringLiteral("%1 languages are already up to date").arg(t));
        else
            clauses << (t == 1 ? QStringLiteral("1 is already up to date")
                               : QStringLiteral("%1 are already up to date").arg(t));
    }
    QStringList sentences;
    if (!clauses.isEmpty()) sentences << clauses.join(QStringLiteral(", ")) + u'.';
    for (const auto& code : m_plan.ambiguous) {
        if (code.chosen) continue;
        sentences << (code.fileCount == 1
                          ? QStringLiteral("Choose a language for “%1” to include its image.").arg(code.code)
                          : QStringLiteral("Choose a language for “%1” to include its %2 images.")
                                .arg(code.code)
                                .arg(code.fileCount));
    }
    if (sentences.isEmpty()) return QStringLiteral("Nothing to upload.");
    return sentences.join(u' ');
}

// ---- reading, scanning, planning ----

void ScreenshotUploadModel::readCurrentScreenshots() {
    readCurrent({});
}

// `then` runs after a failed read as well as after a good one, and after the plan is rebuilt.
// finishRun() depends on this: otherwise a failed re-read would leave the phase at uploading.
void ScreenshotUploadModel::readCurrent(std::function<void()> then) {
    set(m_currentRead, CurrentRead::reading());
    // Copies for the worker, which must not touch the model: the destructor does not wait for a
    // read.
    const auto read = m_environment.readCurrent;
    const TrackedApp app = m_app;
    const QString versionID = m_version.versionID;
    const qsw::CancelToken cancel = m_cancel;
    qsw::runPreparedOnWorker<VersionScreenshots>(
        this, m_answers,
        [read, app, versionID, cancel]() -> std::function<VersionScreenshots()> {
            if (!read) throw qsw::Error(QStringLiteral("Screenshots can’t be read here."));
            auto work = read(app, versionID);
            return [work = std::move(work), cancel] { return work(cancel); };
        },
        [this, then = std::move(then)](qsw::WorkerOutcome<VersionScreenshots> outcome) {
            if (outcome.value) {
                set(m_current, outcome.value->sets);
                m_localizationIDs = outcome.value->localizationIDs;
                set(m_currentRead, CurrentRead::read());
            } else {
                // m_current and the ids keep their earlier values here. The plan is still rebuilt
                // below, because locales() depends on the kind of the read.
                const QString message = m_environment.errorMessage
                                            ? m_environment.errorMessage(outcome.error, readReason)
                                            : ASCErrorText::message(outcome.error);
                set(m_currentRead, CurrentRead::failed(message));
            }
            rebuildPlan();
            if (then) then();
        });
}

void ScreenshotUploadModel::load(const QStringList& paths) {
    if (paths.isEmpty()) return;
    // A running scan writes into the work folder and a running upload may send files from it, so
    // the deletion below must not happen during either.
    if (m_phase == Phase::scanning || m_phase == Phase::uploading) return;
    set(m_phase, Phase::scanning);
    m_closedWhileScanning = false;
    if (paths.size() == 1) {
        // Without cleanPath() a folder given as "/shots/en/" would have an empty file name;
        // cleaned, it gives "en".
        const QString clean = QDir::cleanPath(paths.first());
        set(m_sourceName, std::optional<QString>(QFileInfo(clean).fileName()));
    } else {
        set(m_sourceName, std::optional<QString>(QStringLiteral("%1 items").arg(paths.size())));
    }
    // Must come before the worker starts, or it could delete copies the new scan has just written.
    deleteWorkDirectory();
    const auto scan = m_environment.scan;
    const QString workDirectory = m_workDirectory;
    qsw::runOnWorker<ScanResult>(
        this, m_answers,
        [scan, paths, workDirectory] { return scan ? scan(paths, workDirectory) : ScanResult{}; },
        [this](qsw::WorkerOutcome<ScanResult> outcome) {
            // A close during the scan deleted the folder while the scan still wrote to it.
            if (std::exchange(m_closedWhileScanning, false)) deleteWorkDirectory();
            // A scan that threw counts as one that found nothing. The phase still moves on to
            // reviewing; left at scanning, it would make load() ignore every later call.
            const ScanResult result = outcome.value.value_or(ScanResult{});
            set(m_files, result.files);
            set(m_thumbnails, result.thumbnails);
            set(m_choices, {});
            set(m_rowStates, {});
            set(m_phase, Phase::reviewing);
            rebuildPlan();
        });
}

// Computes the plan afresh from its inputs, so it must run after a change to the files, the read
// or the choices. The selected display type survives if the new plan still has it; otherwise the
// first type is taken, or none for a plan without types.
void ScreenshotUploadModel::rebuildPlan() {
    set(m_plan, ScreenshotUploadPlan::make(m_files, m_version.platform, m_version.primaryLocale, locales(),
                                           m_current, m_choices));
    const QStringList types = m_plan.displayTypes();
    if (m_selectedDisplayType && types.contains(*m_selectedDisplayType)) return;
    set(m_selectedDisplayType, types.isEmpty() ? std::nullopt : std::optional<QString>(types.first()));
}

void ScreenshotUploadModel::close() {
    // During an upload the folder stays, since the rows may still be sending from it, and the run
    // goes on. The value reported then covers earlier runs only, as finishRun() sets the flag at
    // the end of a run.
    if (m_phase != Phase::uploading) cancel();
    if (m_phase == Phase::scanning) m_closedWhileScanning = true;
    Q_EMIT closed(m_didChange);
}

// Deletes files and nothing else: it does not touch the phase, a running scan or the cancel
// tokens.
void ScreenshotUploadModel::cancel() {
    if (m_phase == Phase::uploading) return;
    deleteWorkDirectory();
}

// ---- the upload run ----

void ScreenshotUploadModel::upload() {
    if (!canUpload()) return;
    // The run works on this copy, because a read or a new choice may rebuild m_plan while rows are
    // being sent.
    const QList<ScreenshotUploadPlan::Row> rows = m_plan.changedRows();
    set(m_phase, Phase::uploading);
    set(m_isStopping, false);
    QMap<QString, RowState> states;
    // A first estimate from the plan, so the progress has a total before any row reports;
    // applyStage() replaces it with the counts of the sync.
    QMap<QString, int> toSend;
    for (const auto& row : rows) {
        states.insert(row.id(), RowState::waiting());
        toSend.insert(row.id(), row.newFileCount());
    }
    set(m_rowStates, states);
    set(m_rowSent, {});
    set(m_rowToSend, toSend);

    auto run = std::make_shared<Run>();
    run->rows = rows;
    // With a width of 0, startRows() would start nothing, find nothing running and finish the run
    // at once.
    run->width = std::max(1, m_environment.concurrentRows);
    // Null when no shared_ptr owns the model; the run then holds nothing. Otherwise model and run
    // own each other until endRun() breaks the cycle.
    run->keepAlive = weak_from_this().lock();
    m_run = run;
    // The run starts from the event loop, never inside upload().
    qsw::mainAsync(this, [this, run] {
        if (m_run == run) startRun();
    });
}

void ScreenshotUploadModel::startRun() {
    const auto run = m_run;
    try {
        if (!m_environment.makeSync) throw qsw::Error(QStringLiteral("Screenshots can’t be uploaded here."));
        run->sync = m_environment.makeSync(m_app);
    } catch (...) {
        // No row can run without a sync, so all of them end with the same text. The run closes
        // without finishRun(): nothing was sent, so no new read is needed.
        const ScreenshotSyncOutcome failed =
            ScreenshotSyncOutcome::failed(syncFailureText(std::current_exception()));
        QMap<QString, RowState> states = m_rowStates;
        for (const auto& row : run->rows) states.insert(row.id(), RowState::finished(failed));
        set(m_rowStates, states);
        set(m_phase, Phase::reviewing);
        endRun();
        return;
    }
    startRows();
}

// The scheduler, called at the start and after each row's end. With a width of 3 and 5 rows it
// starts rows 0 to 2; when one of them ends, `running` is 2 and row 3 follows. If stop() came
// before the first call, nothing starts and finishRun() marks the rows as skipped.
void ScreenshotUploadModel::startRows() {
    const auto run = m_run;
    while (run->running < run->width && run->next < run->rows.size() && !m_isStopping)
        startRow(run->rows.at(run->next++));
    // Zero means that no worker still owes an answer, whether the rows ran out or the run is
    // stopping.
    if (run->running == 0) finishRun();
}

void ScreenshotUploadModel::startRow(const ScreenshotUploadPlan::Row& row) {
    const auto run = m_run;
    std::optional<QString> localizationID;
    // The ids are searched rather than looked up because the case of the codes may differ: "de-de"
    // has to find "de-DE".
    for (auto it = m_localizationIDs.constBegin(); it != m_localizationIDs.constEnd(); ++it)
        if (it.key().compare(row.locale, Qt::CaseInsensitive) == 0) {
            localizationID = it.value();
            break;
        }
    const QString rowID = row.id();
    // Ends the row without raising `running`, so the loop in startRows() goes straight on to the
    // next one.
    if (!localizationID) {
        setEntry(m_rowStates, rowID, RowState::finished(ScreenshotSyncOutcome::failed(goneLocaleText())));
        return;
    }
    // Taken back in rowEnded(), once per worker started.
    ++run->running;
    // Stages are posted from the worker and handled later on the main thread, where the pointer is
    // tested again because the model may be gone by then.
    QPointer<ScreenshotUploadModel> model(this);
    const RowSync sync = run->sync;
    // A shared copy, so the flag outlives the Run for as long as a worker may read it.
    const auto stopFlag = run->stopFlag;
    const qsw::CancelToken cancel = m_cancel;
    // Answered under m_answers: a row stopped by abort() (m_cancel) still ends with its outcome.
    qsw::runOnWorker<ScreenshotSyncOutcome>(
        this, m_answers,
        [model, sync, stopFlag, cancel, row, rowID, id = *localizationID] {
            ScreenshotSyncOutcome outcome;
            qsw::runWorkItem([&] {
                outcome = sync(
                    row, id, [stopFlag] { return stopFlag->load(); },
                    [model, rowID](const ScreenshotSyncStage& stage) {
                        qsw::mainAsync(model.data(), [model, rowID, stage] {
                            if (model) model->applyStage(rowID, stage);
                        });
                    },
                    cancel);
            });
            return outcome;
        },
        [this, rowID](qsw::WorkerOutcome<ScreenshotSyncOutcome> outcome) {
            // The row is ended even if the answer carries no value; otherwise `running` would
            // never reach 0 and the run would not finish.
            rowEnded(rowID, outcome.value.value_or(ScreenshotSyncOutcome()));
        },
        &m_rowPool);
}

void ScreenshotUploadModel::applyStage(const QString& rowID, const ScreenshotSyncStage& stage) {
    if (!m_rowStates.contains(rowID)) return;
    switch (stage.kind) {
        case ScreenshotSyncStage::Kind::preparing:
            setEntry(m_rowStates, rowID, RowState::preparing());
            break;
        case ScreenshotSyncStage::Kind::sending:
            setEntry(m_rowStates, rowID, RowState::sending(stage.done, stage.total));
            setEntry(m_rowSent, rowID, stage.done);
            setEntry(m_rowToSend, rowID, stage.total);
            break;
        case ScreenshotSyncStage::Kind::processing:
            setEntry(m_rowStates, rowID, RowState::processing());
            // Processing begins when the row's files are up, so its sent count is raised to its
            // total: a row last reported as 4 of 5 now counts 5. The other branch changes the map
            // directly and therefore has to notify by itself.
            if (m_rowToSend.contains(rowID))
                setEntry(m_rowSent, rowID, m_rowToSend.value(rowID));
            else if (m_rowSent.remove(rowID) > 0)
                notify();
            break;
    }
}

void ScreenshotUploadModel::rowEnded(const QString& rowID, const ScreenshotSyncOutcome& outcome) {
    const auto run = m_run;
    if (!run) return;
    setEntry(m_rowStates, rowID, RowState::finished(outcome));
    // The row's totals agree once it is done: what it really sent.
    setEntry(m_rowSent, rowID, outcome.sent);
    // If a row of 5 images was stopped after 2, both numbers become 2. The 3 unsent images leave
    // the total, so they cannot hold back the overall progress.
    setEntry(m_rowToSend, rowID, outcome.sent);
    // Lowered before startRows(), which can then give the free place to the next row.
    --run->running;
    startRows();
}

void ScreenshotUploadModel::finishRun() {
    const auto run = m_run;
    QMap<QString, RowState> states = m_rowStates;
    bool changedRemote = false;
    for (auto it = states.begin(); it != states.end(); ++it) {
        // Rows still waiting here were never started because the run was stopped.
        if (it->kind == RowState::Kind::waiting) *it = RowState::skipped();
        // A row with a failure counts too: it may have created a set or deleted an image before it
        // broke off.
        if (it->kind == RowState::Kind::finished && it->outcome && it->outcome->didChange)
            changedRemote = true;
    }
    set(m_rowStates, states);
    if (changedRemote) set(m_didChange, true);
    if (m_environment.usage)
        m_environment.usage(
            QStringLiteral("Listing.screenshotsUploaded"),
            {{QStringLiteral("platform"), m_version.platform},
             {QStringLiteral("rows"), QString::number(run->rows.size())},
             {QStringLiteral("demo"),
              m_app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")}});
    // The phase stays at uploading until this read ends, which keeps load() and upload() out while
    // the plan still rests on the old sets.
    readCurrent([this, run] {
        if (m_run != run) return;
        set(m_phase, Phase::reviewing);
        set(m_isStopping, false);
        // The run is let go before the signal, so a listener finds the model in reviewing and may
        // start another upload at once.
        endRun();
        Q_EMIT uploadFinished();
    });
}

void ScreenshotUploadModel::endRun() {
    // With m_run cleared, late callbacks of this run find that it is no longer the current one and
    // do nothing.
    const auto run = std::exchange(m_run, nullptr);
    // The model's last owner may be the run: it lets go from the event loop, not from inside a member.
    if (run && run->keepAlive) qsw::mainAsync(nullptr, [keep = std::move(run->keepAlive)] {});
}

void ScreenshotUploadModel::stop() {
    if (m_phase != Phase::uploading) return;
    set(m_isStopping, true);
    // m_isStopping keeps startRows() from taking new rows; this flag is the part that rows already
    // on workers can see.
    if (m_run) m_run->stopFlag->store(true);
}

void ScreenshotUploadModel::abort(double seconds) {
    if (m_phase != Phase::uploading) return;
    // Comes first so that the answers of cancelled rows do not start new ones. The token is not
    // renewed, so later reads and rows of this model would receive a cancelled one.
    stop();
    m_cancel.cancel();
    // Given in milliseconds: 2.5 seconds become 2500, and a negative time becomes 0.
    m_rowPool.waitForDone(int(std::max(0.0, seconds) * 1000));
}

int ScreenshotUploadModel::sentTotal() const {
    int total = 0;
    for (int sent : m_rowSent) total += sent;
    return total;
}

int ScreenshotUploadModel::toSendTotal() const {
    int total = 0;
    for (int toSend : m_rowToSend) total += toSend;
    return total;
}

QString ScreenshotUploadModel::progressText() const {
    if (m_isStopping) return QStringLiteral("Stopping after the images being sent…");
    const int sent = sentTotal();
    const int toSend = toSendTotal();
    // The test for more than 0 matters for a run that only deletes or reorders: 0 of 0 would
    // otherwise read as waiting for Apple.
    if (toSend > 0 && sent >= toSend) return QStringLiteral("Waiting for Apple to process the images…");
    return QStringLiteral("Sent %1 of %2 %3…")
        .arg(sent)
        .arg(toSend)
        .arg(plural(toSend, QStringLiteral("image"), QStringLiteral("images")));
}

QStringList ScreenshotUploadModel::summary() const {
    if (m_phase != Phase::reviewing || m_rowStates.isEmpty()) return {};
    QList<std::pair<ScreenshotUploadPlan::Row, ScreenshotSyncOutcome>> finished;
    // Goes by the plan, which gives the lines its order. A row of the run that the rebuilt plan no
    // longer has adds no line.
    for (const auto& row : m_plan.rows) {
        const auto state = m_rowStates.constFind(row.id());
        if (state != m_rowStates.cend() && state->kind == RowState::Kind::finished && state->outcome)
            finished.append({row, *state->outcome});
    }
    // A language enters `clean` as soon as one of its rows ended without a failure or a stop. With
    // "de-DE" done and "fr-FR" failed, the first line is "Updated 1 of 2 languages."
    QSet<QString> clean, all;
    for (const auto& [row, outcome] : finished) {
        all.insert(row.locale);
        if (!outcome.failure && !outcome.stopped) clean.insert(row.locale);
    }
    QStringList lines;
    const int c = int(clean.size());
    const int a = int(all.size());
    if (c > 0) {
        const QString languages = plural(a, QStringLiteral("language"), QStringLiteral("languages"));
        lines << (c == a ? QStringLiteral("Updated %1 %2.").arg(a).arg(languages)
                         : QStringLiteral("Updated %1 of %2 %3.").arg(c).arg(a).arg(languages));
    }
    int processing = 0;
    for (const auto& [row, outcome] : finished) {
        const QString name = ListingText::localeName(row.locale).value_or(row.locale);
        // The values go into a single arg() call, so a "%1" inside a file name is not taken for a
        // placeholder.
        for (const auto& rejection : outcome.rejected)
            lines << QStringLiteral("%1: Apple rejected %2. %3")
                         .arg(name, rejection.fileName, rejection.reason);
        if (outcome.failure) lines << QStringLiteral("%1: %2").arg(name, *outcome.failure);
        processing += outcome.stillProcessing;
    }
    if (processing == 1)
        lines << QStringLiteral(
            "Apple is still processing 1 image. It will appear in App Store Connect when it’s "
            "ready.");
    else if (processing > 1)
        lines << QStringLiteral(
                     "Apple is still processing %1 images. They will appear in App Store Connect when "
                     "they’re ready.")
                     .arg(processing);
    // Looks at all row states, because skipped rows have no outcome and are not in `finished`.
    // However many rows were stopped, the line appears once.
    const bool stopped = std::any_of(m_rowStates.cbegin(), m_rowStates.cend(), [](const RowState& state) {
        return state.kind == RowState::Kind::skipped ||
               (state.kind == RowState::Kind::finished && state.outcome && state.outcome->stopped);
    });
    if (stopped) lines << stoppedLine();
    return lines;
}

bool ScreenshotUploadModel::isFinished() const {
    // all_of() is true for an empty map, so a model that has not uploaded yet would otherwise
    // count as finished. Images still being processed by Apple do not prevent a true result.
    if (m_rowStates.isEmpty()) return false;
    return std::all_of(m_rowStates.cbegin(), m_rowStates.cend(), [](const RowState& state) {
        return state.kind == RowState::Kind::finished && state.outcome && !state.outcome->failure &&
               state.outcome->rejected.isEmpty() && !state.outcome->stopped;
    });
}

QString ScreenshotUploadModel::stoppedLine() {
    return QStringLiteral("Stopped before everything was sent. Upload again to send the rest.");
}

QString ScreenshotUploadModel::goneLocaleText() {
    return QStringLiteral("This language isn’t on the version anymore.");
}

}  // namespace orv
