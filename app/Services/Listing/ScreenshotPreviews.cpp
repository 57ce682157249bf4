/*
 * Keeps screenshot previews as PNG files in one folder and fetches those not there yet.
 * downloadAll() spreads the screenshots over workers, and each download() works out the path,
 * returns an existing file or fetches and writes a new one. Since downloads overlap, a fetch
 * function passed in must bear calls from several threads.
 */
#include "app/Services/Listing/ScreenshotPreviews.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>

#include "platform/AppEnvironment.h"
#include "utils/AtomicFile.h"
#include "utils/FileWriteError.h"
#include "utils/PrivateFolder.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// Downloads of one call in flight at once.
constexpr int concurrentDownloads = 4;

}  // namespace

ScreenshotPreviews::ScreenshotPreviews(QString folder, Fetch fetch, qsw::CancelToken cancel)
    : m_folder(std::move(folder)), m_fetch(std::move(fetch)) {
    // The cancel token reaches just this default fetch; a fetch passed in has to handle cancelling
    // itself.
    if (!m_fetch)
        m_fetch = [cancel](const QUrl& url) {
            IconTransfer::Limits limits;
            limits.maximumBytes = maximumBytes;
            limits.totalSeconds = 60;
            return IconTransfer::fetchArtwork(url, cancel, limits);
        };
}

QString ScreenshotPreviews::defaultFolder() {
    static const QString folder = QFileInfo(AppEnvironment::runtimeFolderURL()).path() +
                                  QStringLiteral("/Orvenna-screenshot-previews-") +
                                  QString::number(QCoreApplication::applicationPid());
    return folder;
}

// Makes one path component from a text. "home-1" stays as it is, while "shot 1" has a space and
// becomes the first 32 hex digits of its SHA-256. "." and ".." fit the pattern but would name a
// directory, so they are hashed too.
QString ScreenshotPreviews::localName(const QString& text) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9._-]{1,100}$"));
    if (text != QStringLiteral(".") && text != QStringLiteral("..") && safe.match(text).hasMatch())
        return text;
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// Id "a1" with file name "home.en.jpg" gives "a1/home.en.png" below the folder. Just the last
// extension is cut, and a name left empty, as from ".png", is replaced by the id.
QString ScreenshotPreviews::path(const ListingScreenshot& screenshot) const {
    QString name = screenshot.fileName.value_or(QString());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    if (name.isEmpty()) name = screenshot.id;
    return m_folder + QLatin1Char('/') + localName(screenshot.id) + QLatin1Char('/') + localName(name) +
           QStringLiteral(".png");
}

std::optional<QString> ScreenshotPreviews::download(const ListingScreenshot& screenshot) const {
    if (!screenshot.height) return std::nullopt;
    const std::optional<QUrl> url = screenshot.imageURL(*screenshot.height, QStringLiteral("png"));
    if (!url) return std::nullopt;
    const QString target = path(screenshot);
    // A preview is a plain file that lies in this folder. Whatever else holds its name (a link, a FIFO,
    // a file reached through a screenshot folder that leads elsewhere) is neither shown nor written
    // through.
    struct stat info {};
    // lstat looks at the name itself and does not follow a link.
    if (::lstat(QFile::encodeName(target).constData(), &info) == 0) {
        if (S_ISREG(info.st_mode) && qsw::PrivateFolder::resolvesInside(m_folder, QFileInfo(target).path()))
            return target;
        return std::nullopt;
    }
    // ENOENT also covers a folder not made yet; after another error the state of the path is
    // unknown, so nothing is fetched.
    if (errno != ENOENT) return std::nullopt;
    const std::optional<IconTransfer::Response> response = m_fetch(*url);
    if (!response || response->status < 200 || response->status > 299) return std::nullopt;
    try {
        qsw::PrivateFolder::make(m_folder);
        qsw::AtomicFile::Options options;
        options.within = m_folder;
        qsw::AtomicFile::write(target, response->body, options);
    } catch (const qsw::FileWriteError&) {
        return std::nullopt;
    }
    return target;
}

QList<std::pair<QString, QString>> ScreenshotPreviews::downloadAll(
    const QList<ListingScreenshot>& screenshots) const {
    const QList<std::optional<QString>> files = qsw::mapOnWorkers<std::optional<QString>>(
        screenshots, concurrentDownloads,
        [this](const ListingScreenshot& screenshot) { return download(screenshot); });
    QList<std::pair<QString, QString>> found;
    // Results keep the order of the screenshots; failed ones are left out, so the list may be
    // shorter.
    for (qsizetype i = 0; i < screenshots.size(); ++i)
        if (files[i]) found.append({screenshots[i].id, *files[i]});
    return found;
}

void ScreenshotPreviews::removeDefaultFolderAtQuit() {
    static bool asked = false;
    // Without an application object `asked` stays false, so a later call can still connect.
    if (asked || !QCoreApplication::instance()) return;
    asked = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     [] { QDir(defaultFolder()).removeRecursively(); });
}

}  // namespace orv
