#pragma once
// The layout of the raw report cache, cache/instances/<app id>/<report folder>/<date>__<id>.tsv.gz,
// and the operations on whole cache folders: the names a cached instance may have, the listing of a
// report folder, the one-time conversion of plain ".tsv" files written by earlier builds, and the
// removal of obsolete folders of saved scans. The agent alone writes here.
//
// Synchronous and stateless; the listing runs inside a sync, the migration and the removal in the
// agent's launch maintenance.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace orv {

class InstanceCache {
public:
    InstanceCache() = delete;

    struct CachedInstance {
        QString procDate;
        QString instanceID;
        // The preferred file of the key: ".tsv.gz" over ".tsv".
        QString url;
        bool operator==(const CachedInstance&) const = default;
    };
    struct Migration {
        int converted = 0;
        int failed = 0;
        // Files set aside under <legacy root>/quarantine after failing maxMigrationAttempts launches.
        int quarantined = 0;
        // App folders that still hold a plain file: only their legacy import must wait.
        QSet<QString> incompleteApps;
    };
    // The endings of a cached instance's file: gzip, or the plain text older versions kept.
    static constexpr QLatin1String gzipEnding{".tsv.gz"};
    static constexpr QLatin1String textEnding{".tsv"};
    static constexpr int maxMigrationAttempts = 3;
    // In the legacy root: failed attempts per file (relative path -> count), across launches.
    static constexpr const char* attemptsFileName = ".migration-attempts.json";

    // A report's folder name: its name with every blank replaced by "_".
    static QString folderName(const QString& reportName);
    // ".tsv.gz" then ".tsv" of the same key; a path with neither ending is its own only candidate.
    static QStringList instanceFileCandidates(const QString& path);
    // The first of those candidates that exists; none when neither does.
    static std::optional<QString> existingInstanceFile(const QString& path);
    // The instance files of one report folder, one per key, sorted by key; never throws.
    static QList<CachedInstance> cachedInstanceFiles(const QString& folder);
    // Converts every ".tsv" under `instancesRoot` into ".tsv.gz", proven by the digest of the
    // decompressed text, and moves the original under `legacyRoot` at the same relative path.
    // Never throws; each failure is logged and counted and leaves the ".tsv" where it was, except
    // that a file failing for the third launch is moved to the quarantine folder with a log line, so
    // one unconvertible file cannot hold its app's import back for ever. Completeness is judged
    // per app (`incompleteApps`), so it never holds back the other apps either.
    static Migration migrateToGzip(const QString& instancesRoot, const QString& legacyRoot);
    // Deletes the catalogue reports' "<report folder>/.scans" folders in one app's cache folder.
    static int removeSavedScans(const QString& appFolder);
};

}  // namespace orv
