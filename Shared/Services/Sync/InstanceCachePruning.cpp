/*
 * Keeps a compressed JSON index of which days, columns and digest each cached instance of one
 * report has, and uses it to delete files whose days are fully supplied by newer ones. The
 * constructor loads the index, `record` and `adoptCachedInstances` bring it up to date, and
 * `finish` then decides, saves and deletes, in that order. `m_available` holds the keys that may
 * stand in for older instances. Two flags hold deletion back: `m_recovering` after an index that
 * could not be used, which is then rebuilt, and `m_writable`, which is false for an index of a
 * newer version.
 */
#include "Services/Sync/InstanceCachePruning.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "Model/ASC/ASCReportInstance.h"
#include "Services/Formats/Gzip.h"
#include "Services/Sync/InstanceCache.h"
#include "Services/Sync/ReportStream.h"
#include "platform/AppLog.h"
#include "platform/Digest.h"
#include "utils/AtomicFile.h"
#include "utils/Error.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// Signals JSON that parses but lacks the expected shape. `load` catches it together with file and
// gzip errors and treats them alike.
struct DecodeFailure : std::exception {
    const char* what() const noexcept override { return "The pruning index could not be decoded."; }
};

QString requiredString(const QJsonObject& object, const char* name) {
    // An absent member gives an undefined value, which is not a string, so missing and wrongly
    // typed members both throw.
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isString()) throw DecodeFailure();
    return value.toString();
}

QSet<QString> requiredStrings(const QJsonObject& object, const char* name) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isArray()) throw DecodeFailure();
    QSet<QString> result;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString()) throw DecodeFailure();
        result.insert(item.toString());
    }
    return result;
}

// A set has no fixed order. Sorting makes equal records give equal bytes, which the comparison
// with the stored text in `finish` depends on.
QJsonArray sortedArray(const QSet<QString>& values) {
    return QJsonArray::fromStringList(qsw::sortedList(values));
}

QJsonObject scopeObject(const InstanceCachePruning::Scope& scope) {
    return {{QStringLiteral("accessType"), scope.accessType},
            {QStringLiteral("reportID"), scope.reportID},
            {QStringLiteral("requestID"), scope.requestID}};
}

// The rules for scanning a file just for the index, which takes the days, columns, digest and
// validity from a scan and none of the sums. Built on first use and shared from then on.
const ReportSpec& historySpec() {
    static const ReportSpec spec = [] {
        ReportSpec history;
        history.name = QStringLiteral("History");
        history.shortName = QStringLiteral("History");
        history.breakdownDimensions = {BreakdownDimension::source, BreakdownDimension::pageType,
                                       BreakdownDimension::territory, BreakdownDimension::device};
        return history;
    }();
    return spec;
}

}  // namespace

// `m_indexFile` is made from `m_folder` and `m_scope`. Members are initialised in the order of
// their declaration, so both must be declared before it.
InstanceCachePruning::InstanceCachePruning(DataPath dir, Scope scope)
    : m_folder(std::move(dir)),
      m_dir(m_folder.path()),
      m_scope(std::move(scope)),
      m_indexFile(
          m_folder.child(QStringLiteral(".pruning")).child(scopeHash(m_scope) + QStringLiteral(".json.gz"))) {
    m_indexPath = m_indexFile.path();
    load();
}

QString InstanceCachePruning::key(const QString& procDate, const QString& instanceID) {
    return ASCReportInstance::key(procDate, instanceID);
}

// Gives each scope its own index file in the same folder. `QJsonObject` writes its keys in sorted
// order, so equal scopes give equal text and the same name; a change to the keys or the encoding
// would make existing indexes unfindable.
QString InstanceCachePruning::scopeHash(const Scope& scope) {
    // The reference encoder escapes "/", so the file names of existing indexes stay found.
    QByteArray json = QJsonDocument(scopeObject(scope)).toJson(QJsonDocument::Compact);
    // A scope value "a/b" is hashed as "a\/b"; `QJsonDocument` itself leaves the slash as it is.
    json.replace("/", "\\/");
    return Digest::hexOf(json);
}

void InstanceCachePruning::load() {
    // No index is an ordinary start with no records and does not count as recovery, so this pass
    // may already prune.
    if (!QFileInfo::exists(m_indexPath)) return;
    QJsonObject root;
    try {
        QFile file(m_indexPath);
        if (!file.open(QIODevice::ReadOnly)) throw qsw::Error(file.errorString());
        QJsonParseError parse{};
        const QByteArray text = gunzipped(file.readAll());
        const QJsonDocument document = QJsonDocument::fromJson(text, &parse);
        if (parse.error != QJsonParseError::NoError || !document.isObject()) throw DecodeFailure();
        // Kept even if a later check fails. `finish` compares against it and so writes only when
        // the text really differs.
        m_storedText = text;
        root = document.object();
        if (!root.value(QLatin1String("version")).isDouble()) throw DecodeFailure();
    } catch (const std::exception& error) {
        // The records stay empty and are collected again during this pass. With so little known,
        // `finish` writes the index but deletes nothing.
        m_recovering = true;
        ORV_LOG(QStringLiteral(
                    "InstanceCache: rebuilding unreadable pruning index; deletion deferred this pass: ") +
                qsw::describe(error));
        return;
    }
    const int version = root.value(QLatin1String("version")).toInt();
    if (version > currentVersion) {
        // With this flag off `finish` returns at once and `isSuperseded` answers false, so the
        // newer file is neither overwritten nor acted upon.
        m_writable = false;
        ORV_LOG(
            QStringLiteral("InstanceCache: leaving newer pruning index version %1 unchanged").arg(version));
        return;
    }
    // Filled aside and moved into `m_records` at the end, so an error halfway leaves no partial
    // set behind.
    std::map<QString, Record> records;
    // An older version is read through but ends as invalid, and the index is rebuilt in the
    // current form.
    bool valid = version == currentVersion;
    try {
        const QJsonValue scopeValue = root.value(QLatin1String("scope"));
        const QJsonValue recordsValue = root.value(QLatin1String("records"));
        if (!scopeValue.isObject() || !recordsValue.isObject()) throw DecodeFailure();
        const QJsonObject scopeObject = scopeValue.toObject();
        const Scope stored{requiredString(scopeObject, "requestID"),
                           requiredString(scopeObject, "accessType"),
                           requiredString(scopeObject, "reportID")};
        // The scope is stored in the file as well as hashed into its name, and the two must agree
        // before the records are believed.
        valid = valid && stored == m_scope;
        const QJsonObject recordsObject = recordsValue.toObject();
        for (auto it = recordsObject.begin(); it != recordsObject.end(); ++it) {
            if (!it.value().isObject()) throw DecodeFailure();
            const QJsonObject object = it.value().toObject();
            const QJsonValue superseded = object.value(QLatin1String("superseded"));
            if (!superseded.isBool()) throw DecodeFailure();
            Record record{requiredString(object, "instanceID"), requiredString(object, "procDate"),
                          requiredStrings(object, "dates"),     requiredStrings(object, "columns"),
                          requiredString(object, "digest"),     superseded.toBool()};
            // The key must be the one its own fields produce, since it becomes a file name when
            // files are looked up and deleted. A slash in it could lead to another folder, and the
            // date must have the ten characters that text comparison by date relies on.
            valid = valid && it.key() == key(record.procDate, record.instanceID) &&
                    !it.key().contains(QLatin1Char('/')) && record.procDate.size() == 10;
            records.emplace(it.key(), std::move(record));
        }
    } catch (const std::exception& error) {
        m_recovering = true;
        ORV_LOG(QStringLiteral(
                    "InstanceCache: rebuilding unreadable pruning index; deletion deferred this pass: ") +
                qsw::describe(error));
        return;
    }
    if (!valid) {
        m_recovering = true;
        ORV_LOG(
            QStringLiteral("InstanceCache: rebuilding invalid pruning index; deletion deferred this pass"));
        return;
    }
    m_records = std::move(records);
}

void InstanceCachePruning::store(const QString& recordKey, const BreakdownBuilder::InstanceScan& scan,
                                 const QString& instanceID, const QString& procDate) {
    const bool indexable = scan.isValidForPruning && scan.columns.contains(QStringLiteral("Date")) &&
                           !scan.digest.isEmpty() && !recordKey.contains(QLatin1Char('/')) &&
                           procDate.size() == 10;
    // An old record under this key is removed as well. Otherwise its days could still be used to
    // justify deleting another file, although the latest scan no longer supports them.
    if (!indexable) {
        m_records.erase(recordKey);
        return;
    }
    // A stored scan starts as not superseded, whatever an earlier record said; `finish` judges it
    // anew.
    Record record{instanceID, procDate, {}, scan.columns, scan.digest, false};
    for (const auto& entry : scan.metrics) record.dates.insert(entry.first);
    m_records[recordKey] = std::move(record);
}

void InstanceCachePruning::record(const BreakdownBuilder::InstanceScan& scan, const QString& instanceID,
                                  const QString& procDate) {
    const QString recordKey = key(procDate, instanceID);
    // Taken out first and put back only if `store` accepted the scan, so a rejected scan cannot go
    // on counting as available from an earlier call.
    m_available.remove(recordKey);
    store(recordKey, scan, instanceID, procDate);
    if (m_records.count(recordKey)) m_available.insert(recordKey);
}

// Fills gaps in the index from files already on disk; instances that have a record are not read
// again. An adopted instance can be found superseded, but this method does not make it available,
// so it does not by itself let older files go.
void InstanceCachePruning::adoptCachedInstances(const QList<ASCReportInstance>& instances) {
    for (const ASCReportInstance& instance : instances) {
        const QString recordKey = key(instance.processingDate, instance.id);
        if (m_records.count(recordKey)) continue;
        std::optional<BreakdownBuilder::InstanceScan> scan = BreakdownBuilder::scanCached(
            QDir(m_dir).filePath(recordKey + InstanceCache::gzipEnding), historySpec());
        // No readable file means no record, and an instance without a record is not considered for
        // deletion.
        if (!scan) continue;
        m_available.remove(recordKey);
        store(recordKey, *scan, instance.id, instance.processingDate);
    }
}

// Walks `among` in the given order and takes each fitting candidate that supplies a day still
// open. For days 1, 2 and 3 and candidates with {2, 3}, {3} and {1}, it takes the first, skips the
// second and takes the third. Gives nothing unless each day is covered; a record without days is
// not covered by anything.
std::optional<QList<const InstanceCachePruning::Record*>> InstanceCachePruning::coverers(
    const Record& record, const QList<const Record*>& among) const {
    if (record.dates.isEmpty() || among.isEmpty()) return std::nullopt;
    QSet<QString> remaining = record.dates;
    QList<const Record*> result;
    for (const Record* candidate : among) {
        // Strictly newer, so two instances of the same date cannot replace each other.
        if (candidate->procDate <= record.procDate) continue;
        // The candidate must have at least the columns of the record, or deleting the older file
        // would lose a column.
        if (!candidate->columns.contains(record.columns)) continue;
        if (!candidate->dates.intersects(remaining)) continue;
        result.append(candidate);
        remaining.subtract(candidate->dates);
        if (remaining.isEmpty()) return result;
    }
    return std::nullopt;
}

// The stored flag alone is not enough: it comes from an earlier decision, and the instances that
// justified it may not be available now. The cover is therefore worked out again. The unordered
// set does no harm, as the order changes which candidates are taken but not whether all days are
// covered.
bool InstanceCachePruning::isSuperseded(const QString& instanceID, const QString& procDate) const {
    if (!m_writable || m_recovering) return false;
    const auto found = m_records.find(key(procDate, instanceID));
    if (found == m_records.end() || !found->second.superseded) return false;
    QList<const Record*> among;
    for (const QString& availableKey : m_available) {
        const auto candidate = m_records.find(availableKey);
        if (candidate != m_records.end()) among.append(&candidate->second);
    }
    return coverers(found->second, among).has_value();
}

// Gives both possible files of the key, whether they exist or not, because pruning has to deal
// with both.
QStringList InstanceCachePruning::files(const QString& recordKey) const {
    return InstanceCache::instanceFileCandidates(QDir(m_dir).filePath(recordKey + InstanceCache::gzipEnding));
}

bool InstanceCachePruning::hasCachedFile(const QString& recordKey) const {
    return InstanceCache::existingInstanceFile(QDir(m_dir).filePath(recordKey + InstanceCache::gzipEnding))
        .has_value();
}

// Each copy that exists must have the recorded digest; a file that has changed or cannot be read
// keeps the instance from being pruned. With no copy on disk there is nothing to contradict the
// record and the answer is true.
bool InstanceCachePruning::filesMatchDigest(const Record& record) const {
    for (const QString& path : files(key(record.procDate, record.instanceID))) {
        if (!QFileInfo::exists(path)) continue;
        try {
            if (ReportStream::digest(path, true, false) != record.digest) return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// Asks whether a covering instance really has its data on disk, so unlike `filesMatchDigest` a
// missing file means false. It checks the preferred file only. The memo saves reading a file again
// when it covers several older instances, and is meant for one pass.
bool InstanceCachePruning::isIntact(const Record& record, QHash<QString, bool>& memo) const {
    const QString recordKey = key(record.procDate, record.instanceID);
    const auto known = memo.constFind(recordKey);
    if (known != memo.constEnd()) return *known;
    bool intact = false;
    if (const std::optional<QString> path = InstanceCache::existingInstanceFile(
            QDir(m_dir).filePath(recordKey + InstanceCache::gzipEnding))) {
        try {
            intact = ReportStream::digest(*path, true, false) == record.digest;
        } catch (const std::exception&) {
        }
    }
    memo.insert(recordKey, intact);
    return intact;
}

int InstanceCachePruning::finish(bool allowPruning) {
    // Nothing is written or deleted for an index of a newer version.
    if (!m_writable) return 0;
    QList<QString> doomed;
    if (allowPruning && !m_recovering) {
        QHash<QString, bool> memo;
        QList<Record*> recs;
        for (auto& entry : m_records) recs.append(&entry.second);
        // Newest first, so that each possible cover has been judged before the records it might
        // cover.
        std::stable_sort(recs.begin(), recs.end(),
                         [](const Record* a, const Record* b) { return a->procDate > b->procDate; });
        QList<const Record*> kept;
        for (Record* record : recs) {
            const QString recordKey = key(record->procDate, record->instanceID);
            // Its files are already gone, so there is nothing to decide. The record stays in the
            // index but does not join `kept`, since it cannot supply any day.
            if (record->superseded && !hasCachedFile(recordKey)) continue;
            const auto cover = coverers(*record, kept);
            // The cheap comparison of days comes first; files are read for their digests only if a
            // cover exists.
            if (cover && filesMatchDigest(*record) &&
                std::all_of(cover->begin(), cover->end(),
                            [&](const Record* c) { return isIntact(*c, memo); })) {
                record->superseded = true;
                doomed.append(recordKey);
                // A doomed record does not reach `kept`. If C is covered by B and B by A, B is not
                // accepted as the reason to delete C; C needs a cover among the instances that
                // stay.
                continue;
            }
            // An instance not available in this pass is left in place but is no reason to delete
            // others.
            if (m_available.contains(recordKey)) kept.append(record);
        }
    }

    QJsonObject records;
    for (const auto& [recordKey, record] : m_records)
        records.insert(recordKey, QJsonObject{{QStringLiteral("columns"), sortedArray(record.columns)},
                                              {QStringLiteral("dates"), sortedArray(record.dates)},
                                              {QStringLiteral("digest"), record.digest},
                                              {QStringLiteral("instanceID"), record.instanceID},
                                              {QStringLiteral("procDate"), record.procDate},
                                              {QStringLiteral("superseded"), record.superseded}});
    const QJsonObject index{{QStringLiteral("records"), records},
                            {QStringLiteral("scope"), scopeObject(m_scope)},
                            {QStringLiteral("version"), currentVersion}};
    // A pass that changed nothing leaves the file as it is.
    const QByteArray text = QJsonDocument(index).toJson(QJsonDocument::Compact);
    // The index is saved before any file is deleted. If writing throws, no file has been touched,
    // and an interruption during the deletions leaves an index that already knows which instances
    // are superseded.
    if (text != m_storedText) {
        m_indexFile.write(gzipped(text));
        m_storedText = text;
    }

    int count = 0;
    for (const QString& recordKey : doomed) {
        bool removedOne = false;
        for (const QString& path : files(recordKey)) {
            const QFileInfo info(path);
            // `exists` follows links and is false for one whose target is gone; the second test
            // lets such a link be removed too.
            if (!info.exists() && !info.isSymLink()) continue;
            // Through the checked path: a report folder that now leads outside deletes nothing.
            if (m_folder.child(info.fileName()).removeRecursively()) {
                // Counts files, while `m_pruned` below gets one entry per instance: a key with
                // both a gzip and a plain file adds 2 here and 1 there.
                ++count;
                removedOne = true;
            } else {
                ORV_LOG(QStringLiteral("InstanceCache: couldn't prune ") + info.fileName());
            }
        }
        if (removedOne) {
            // The record is still present, as pruning removes files and not index entries. It
            // keeps the instance known as superseded for `isSuperseded` in later passes.
            const Record& record = m_records.at(recordKey);
            m_pruned.append({record.instanceID, record.procDate});
        }
    }
    return count;
}

}  // namespace orv
