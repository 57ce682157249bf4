/*
 * Finds, lists and converts the cached report files on disk, where one key may exist as gzip, as
 * plain text or as both. Lookup and listing share one preference, gzip before text. The migration
 * writes the gzip file, compares the digests of both and only then moves the plain file away, so a
 * readable copy exists at each step. Its failure counts are kept in a small JSON file in the
 * legacy root and decide when a file is given up and set aside.
 */
#include "Services/Sync/InstanceCache.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

#include "Catalog/ReportSpec.h"
#include "Services/Sync/ReportStream.h"
#include "platform/AppLog.h"
#include "utils/AtomicFile.h"
#include "utils/Error.h"
#include "utils/PrivateFolder.h"

namespace orv {

namespace {

// Moves a file to `dest`, making its folders; never replaces an existing file.
void moveUnder(const QString& path, const QString& dest) {
    // Taken before the move for use in the messages, which name the file without its folder.
    const QString name = QFileInfo(path).fileName();
    if (!QDir().mkpath(QFileInfo(dest).absolutePath()))
        throw qsw::Error(QStringLiteral("The folder for “%1” couldn’t be created.").arg(name));
    // `QFile::rename` also refuses an existing target, so a file that appears after the first test
    // is not overwritten either.
    if (QFileInfo::exists(dest) || !QFile::rename(path, dest))
        throw qsw::Error(QStringLiteral("“%1” couldn’t be moved to the legacy folder.").arg(name));
}

}  // namespace

QString InstanceCache::folderName(const QString& reportName) {
    // Works on a copy, because `replace` changes the string it is called on.
    return QString(reportName).replace(QLatin1Char(' '), QLatin1Char('_'));
}

// Works from the name alone and does not look at the disk. Either ending leads to the same pair:
// both "k.tsv" and "k.tsv.gz" give "k.tsv.gz", then "k.tsv", in the folder of `path`.
QStringList InstanceCache::instanceFileCandidates(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    QString base;
    if (name.endsWith(InstanceCache::gzipEnding))
        base = name.chopped(InstanceCache::gzipEnding.size());
    else if (name.endsWith(InstanceCache::textEnding))
        base = name.chopped(InstanceCache::textEnding.size());
    else
        return {path};
    const QDir folder = info.dir();
    return {folder.filePath(base + InstanceCache::gzipEnding),
            folder.filePath(base + InstanceCache::textEnding)};
}

std::optional<QString> InstanceCache::existingInstanceFile(const QString& path) {
    for (const QString& candidate : instanceFileCandidates(path))
        if (QFileInfo::exists(candidate)) return candidate;
    return std::nullopt;
}

QList<InstanceCache::CachedInstance> InstanceCache::cachedInstanceFiles(const QString& folder) {
    // The map gives one entry per key and the sorted order. Gzip names assign and so replace a
    // plain file already entered, while plain names use `try_emplace` and yield to a gzip file;
    // the preference holds whatever order the folder lists them in.
    std::map<QString, QString> byKey;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.endsWith(InstanceCache::gzipEnding))
            byKey[name.chopped(InstanceCache::gzipEnding.size())] = dir.filePath(name);
        else if (name.endsWith(InstanceCache::textEnding))
            byKey.try_emplace(name.chopped(InstanceCache::textEnding.size()), dir.filePath(name));
    }
    QList<CachedInstance> result;
    // The key is a ten-character date, two separator characters and the id: "2024-01-15__abc"
    // gives "2024-01-15" and "abc". A key too short for this gives an empty id instead of an
    // error.
    for (const auto& [key, url] : byKey) result.append({key.left(10), key.mid(12), url});
    return result;
}

InstanceCache::Migration InstanceCache::migrateToGzip(const QString& instancesRoot,
                                                      const QString& legacyRoot) {
    Migration result;
    const QString root = QDir::cleanPath(QDir(instancesRoot).absolutePath());
    if (!QFileInfo(root).isDir()) return result;
    // The paths are collected before any work starts, since the conversion adds and moves files in
    // the very folders being walked.
    QStringList found;
    QDirIterator walk(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        if (path.endsWith(InstanceCache::textEnding) && !QFileInfo(path).isSymLink()) found.append(path);
    }

    // Failed attempts per file across launches, so one file that can never be converted is set
    // aside instead of holding its app's import back for good.
    const QString attemptsPath = QDir(legacyRoot).filePath(QLatin1String(attemptsFileName));
    // A missing or unreadable file gives an empty object, so counting starts again from zero.
    QJsonObject attempts;
    if (QFile file(attemptsPath); file.open(QIODevice::ReadOnly))
        attempts = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonObject attemptsBefore = attempts;

    for (const QString& rawPath : found) {
        const QString path = QDir::cleanPath(rawPath);
        if (!path.startsWith(root + QLatin1Char('/'))) continue;
        // Serves as the key of the attempt count and as the place below the legacy root. For
        // "123/Some_Report/2024-01-15__a.tsv" the app is "123".
        const QString relative = path.mid(root.size() + 1);
        const QString app = relative.section(QLatin1Char('/'), 0, 0);
        const QString name = QFileInfo(path).fileName();
        const QString gz = path.chopped(InstanceCache::textEnding.size()) + InstanceCache::gzipEnding;
        bool failed = false;
        try {
            const QString plainDigest = ReportStream::digest(path, true, true);
            // Remembered so that a mismatch removes only a gzip file made here; one that was there
            // before is left alone.
            const bool existed = QFileInfo::exists(gz);
            if (!existed) ReportStream::writeGzip(path, gz);
            std::optional<QString> gzDigest;
            // Caught here and not by the outer handler, so that an unreadable gzip file counts as
            // a mismatch and a freshly written one is removed again.
            try {
                gzDigest = ReportStream::digest(gz, true, true);
            } catch (const std::exception&) {
            }
            if (!gzDigest || *gzDigest != plainDigest) {
                if (!existed) QFile::remove(gz);
                ORV_LOG(QStringLiteral("InstanceCache: ") + QFileInfo(gz).fileName() +
                        QStringLiteral(" failed to round-trip; keeping ") + name);
                failed = true;
            } else {
                moveUnder(path, QDir(legacyRoot).filePath(relative));
                ++result.converted;
                // Reached only after the move has succeeded; a failure to move is counted as a
                // failed attempt like any other.
                attempts.remove(relative);
            }
        } catch (const std::exception& error) {
            ORV_LOG(QStringLiteral("InstanceCache: migration failed for ") + name + QStringLiteral(": ") +
                    qsw::describe(error));
            failed = true;
        }
        if (!failed) continue;
        // An absent entry reads as 0. With a limit of 3, the first two failures leave the file in
        // place and the third moves it to the quarantine.
        const int tries = attempts.value(relative).toInt() + 1;
        attempts.insert(relative, tries);
        if (tries >= maxMigrationAttempts) {
            try {
                moveUnder(path, QDir(legacyRoot).filePath(QStringLiteral("quarantine/") + relative));
                attempts.remove(relative);
                ++result.quarantined;
                ORV_LOG(QStringLiteral("InstanceCache: quarantined %1 after %2 failed conversions")
                            .arg(name)
                            .arg(tries));
                // Skips the lines below: a file that is out of the way is not counted as failed
                // and does not make its app incomplete. If the move fails, the raised count stays
                // and the next run that fails tries the quarantine again.
                continue;
            } catch (const std::exception& error) {
                ORV_LOG(QStringLiteral("InstanceCache: couldn't quarantine ") + name + QStringLiteral(": ") +
                        qsw::describe(error));
            }
        }
        ++result.failed;
        result.incompleteApps.insert(app);
    }
    // Written only if a count changed; when the last entry is gone the file is removed. An error
    // here is logged and does not undo the conversions already made.
    if (attempts != attemptsBefore) {
        try {
            if (attempts.isEmpty())
                QFile::remove(attemptsPath);
            else
                qsw::AtomicFile::write(attemptsPath, QJsonDocument(attempts).toJson(QJsonDocument::Compact));
        } catch (const std::exception& error) {
            ORV_LOG(QStringLiteral("InstanceCache: couldn't record migration attempts: ") +
                    qsw::describe(error));
        }
    }
    return result;
}

int InstanceCache::removeSavedScans(const QString& appFolder) {
    int removed = 0;
    for (const ReportSpec& spec : ReportSpec::all()) {
        const QString path = QDir(appFolder).filePath(folderName(spec.name) + QStringLiteral("/.scans"));
        const QFileInfo info(path);
        // A link is skipped, so what it points to is not emptied.
        if (!info.isDir() || info.isSymLink()) continue;
        // A report folder that is a link out of the app's folder is not ours to empty.
        if (!qsw::PrivateFolder::resolvesInside(appFolder, info.absolutePath())) {
            ORV_LOG(QStringLiteral("InstanceCache: not removing the saved scans of ") +
                    folderName(spec.name) + QStringLiteral(": the folder lies outside the cache"));
            continue;
        }
        // Counts only folders that were removed completely; a partial removal is not reported.
        if (QDir(path).removeRecursively()) ++removed;
    }
    return removed;
}

}  // namespace orv
