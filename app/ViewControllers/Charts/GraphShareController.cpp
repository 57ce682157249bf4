/*
 * Writes a graph's PDF on a worker, either to the path asked for or into a fresh temporary folder
 * whose file is then handed to the desktop's viewer. The button's signals queue jobs on m_worker,
 * and the completion callbacks lower m_pending and pass errors to the button. m_temporaryFolder is
 * shared between the worker and its readers, so it is touched under m_mutex. Because jobs run one
 * at a time in order, a removal queued ahead of a write is finished before that write begins.
 */
#include "app/ViewControllers/Charts/GraphShareController.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <cstring>

#include "app/Views/Charts/GraphShareButton.h"
#include "utils/AtomicFile.h"
#include "utils/Error.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

constexpr const char* kFolderPrefix = "Orvenna-Graph-";

// Makes a fresh private folder in `temporaryRoot` and writes `<fileName>.pdf` into it atomically;
// answers the file's path and sets `folder`. When the write fails the folder made for it is removed
// before the error (qsw::Error) is thrown.
QString writeTemporary(const QString& temporaryRoot, const QString& fileName, const QByteArray& pdf,
                       QString& folder);

// Removes a folder made by writeTemporary (errors ignored); only names of that form are touched.
void removeFolder(const QString& folder) {
    // An empty name means that no folder is kept. The prefix test looks at the last path
    // component, so "/tmp/Orvenna-Graph-1A2B" passes and "/tmp/Orvenna-Graph-1A2B/sub" does not; a
    // recursive delete on a wrong path would take unrelated files with it.
    if (folder.isEmpty() || !QFileInfo(folder).fileName().startsWith(QLatin1String(kFolderPrefix))) return;
    QDir(folder).removeRecursively();
}

QString writeTemporary(const QString& temporaryRoot, const QString& fileName, const QByteArray& pdf,
                       QString& folder) {
    const QString made = QDir(temporaryRoot)
                             .filePath(QString::fromLatin1(kFolderPrefix) +
                                       QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    // mkdir never follows a planted link and fails on anything already there.
    if (::mkdir(QFile::encodeName(made).constData(), 0700) != 0)
        throw qsw::Error(QStringLiteral("Couldn’t make a temporary folder for the graph."), errno,
                         QString::fromLocal8Bit(std::strerror(errno)));
    ::chmod(QFile::encodeName(made).constData(), 0700);
    const QString path = QDir(made).filePath(fileName + QStringLiteral(".pdf"));
    try {
        qsw::AtomicFile::Options options;
        options.within = made;
        qsw::AtomicFile::write(path, pdf, options);
    } catch (...) {
        removeFolder(made);
        throw;
    }
    // Set once the write has succeeded, so a caller that gets an exception finds its folder string
    // unchanged.
    folder = made;
    return path;
}

}  // namespace

GraphShareController::GraphShareController(GraphShareButton& button)
    : QObject(&button), temporaryRoot(QDir::tempPath()), m_button(button) {
    openFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    connect(&button, &GraphShareButton::shareStarted, this, &GraphShareController::removeTemporaryLater);
    connect(&button, &GraphShareButton::exportRequested, this, &GraphShareController::exportTo);
    connect(&button, &GraphShareButton::openRequested, this, &GraphShareController::open);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &GraphShareController::finish);
}

GraphShareController::~GraphShareController() {
    finish();
}

QString GraphShareController::temporaryFolder() const {
    const QMutexLocker lock(&m_mutex);
    return m_temporaryFolder;
}

void GraphShareController::removeTemporary() {
    QString folder;
    {
        const QMutexLocker lock(&m_mutex);
        // The name is taken out under the lock and the files are deleted after the lock is
        // released, so temporaryFolder() isn't held up by a deletion. A second call finds an empty
        // name and does nothing.
        folder = std::exchange(m_temporaryFolder, QString());
    }
    removeFolder(folder);
}

void GraphShareController::finish() {
    // The order matters: cancel so that waiting work can be skipped, wait so that no job can still
    // set m_temporaryFolder, then remove what is left. This runs at quit and again in the
    // destructor, where the second pass finds nothing to remove.
    m_cancel.cancel();
    m_worker.waitForDone();
    removeTemporary();
}

void GraphShareController::failed(const std::exception_ptr& error) {
    // An exception_ptr can't be read directly, so the error is thrown again here to get at its
    // description.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        m_button.showFailure(qsw::describe(thrown));
    }
}

void GraphShareController::exportTo(const QString& path, const QByteArray& pdf) {
    ++m_pending;
    qsw::runOnWorker<bool>(
        this, m_cancel,
        [path, pdf] {
            qsw::AtomicFile::writeUserFile(path, pdf);
            return true;
        },
        [this](qsw::WorkerOutcome<bool> outcome) {
            --m_pending;
            if (outcome.error) failed(outcome.error);
        },
        &m_worker);
}

void GraphShareController::open(const QString& fileName, const QByteArray& pdf) {
    ++m_pending;
    qsw::runOnWorker<QString>(
        this, m_cancel,
        [this, root = temporaryRoot, fileName, pdf] {
            // The root is a copy made when the job is queued, so a later change of temporaryRoot
            // doesn't reach a running job. The lock is taken after the file is written and covers
            // the assignment alone.
            QString folder;
            const QString path = writeTemporary(root, fileName, pdf, folder);
            const QMutexLocker lock(&m_mutex);
            m_temporaryFolder = folder;
            return path;
        },
        [this](qsw::WorkerOutcome<QString> outcome) {
            --m_pending;
            if (outcome.error) return failed(outcome.error);
            // When no viewer started, nothing will read the folder, so its removal is queued now
            // instead of with the next share.
            if (openFile && !openFile(*outcome.value)) {
                removeTemporaryLater();
                failed(std::make_exception_ptr(
                    qsw::Error(QStringLiteral("No application could open the PDF."))));
            }
        },
        &m_worker);
}

void GraphShareController::removeTemporaryLater() {
    ++m_pending;
    qsw::runOnWorker<bool>(
        this, m_cancel,
        [this] {
            removeTemporary();
            return true;
        },
        [this](qsw::WorkerOutcome<bool>) { --m_pending; }, &m_worker);
}

}  // namespace orv
