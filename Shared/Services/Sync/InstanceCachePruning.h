#pragma once
// The pruning index of one report scope: a small gzip JSON file in the report folder's ".pruning"
// folder that remembers, per cached instance, its days, columns and text digest, decides which
// instances newer ones fully cover, lets report pulling skip those, and deletes their raw files
// after a successful sync. It errs one way only: a file goes only when the index is trustworthy,
// the file is the one indexed, and the newer files covering it are present and intact.
//
// A value per scope and sync, used on the sync engine's worker only; the file carries it on.
#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <map>

#include "Model/ASC/ASCReportInstance.h"
#include "Services/Storage/DataPath.h"
#include "Services/Sync/BreakdownBuilder.h"

namespace orv {

class InstanceCachePruning {
public:
    static constexpr int currentVersion = 2;

    struct Scope {
        QString requestID;
        QString accessType;
        QString reportID;
        bool operator==(const Scope&) const = default;
    };
    struct Record {
        QString instanceID;
        QString procDate;
        QSet<QString> dates;
        QSet<QString> columns;
        QString digest;
        bool superseded = false;
        bool operator==(const Record&) const = default;
    };
    struct PrunedInstance {
        QString instanceID;
        QString procDate;
        bool operator==(const PrunedInstance&) const = default;
    };

    // Reads the scope's index in the report folder `dir`; never fails (an unreadable or invalid index
    // is rebuilt in this pass with deletions deferred; a newer version is left alone, and then
    // nothing is done). The index is written and files are deleted only through `dir`'s checked
    // path: never through a folder that resolves out of the data folder.
    InstanceCachePruning(DataPath dir, Scope scope);

    // Indexes listed instances outside the window that the index lacks, from their cached files.
    void adoptCachedInstances(const QList<ASCReportInstance>& instances);
    // Indexes an instance read or confirmed in this pass.
    void record(const BreakdownBuilder::InstanceScan& scan, const QString& instanceID,
                const QString& procDate);
    bool isSuperseded(const QString& instanceID, const QString& procDate) const;
    // Saves the index (unless it would be written with the bytes it has) and, when allowed, deletes the
    // files of covered instances; returns how many files went. Throws when the index cannot be saved
    // (then nothing is deleted).
    int finish(bool allowPruning);

    const QList<PrunedInstance>& pruned() const { return m_pruned; }
    QString indexPath() const { return m_indexPath; }
    bool isRecovering() const { return m_recovering; }

    // SHA-256 of the scope's sorted-key JSON: the index file's name.
    static QString scopeHash(const Scope& scope);

private:
    static QString key(const QString& procDate, const QString& instanceID);
    // The record's ".tsv.gz" then ".tsv" file in the report folder.
    QStringList files(const QString& recordKey) const;
    void load();
    void store(const QString& key, const BreakdownBuilder::InstanceScan& scan, const QString& instanceID,
               const QString& procDate);
    std::optional<QList<const Record*>> coverers(const Record& record,
                                                 const QList<const Record*>& among) const;
    bool hasCachedFile(const QString& key) const;
    bool filesMatchDigest(const Record& record) const;
    bool isIntact(const Record& record, QHash<QString, bool>& memo) const;

    DataPath m_folder;
    QString m_dir;
    Scope m_scope;
    DataPath m_indexFile;
    QString m_indexPath;
    std::map<QString, Record> m_records;
    QSet<QString> m_available;
    // The index's text as read, inflated; empty when there was none that read.
    QByteArray m_storedText;
    bool m_writable = true;
    bool m_recovering = false;
    QList<PrunedInstance> m_pruned;
};

}  // namespace orv
