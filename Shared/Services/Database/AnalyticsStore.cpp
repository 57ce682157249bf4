/*
 * Opens the analytics database, brings its schema up to date and keeps the small records the rest
 * of the store refers to: interned names, vocabularies, scopes and the ledger of scanned
 * instances. Opening checks the files for links and sets their modes before SQLite sees them, then
 * the constructor migrates or refuses by the stored version. Writers turn texts into row ids
 * through find-or-insert helpers backed by in-memory caches, and the ledger methods build on those
 * ids. The methods after the constructor begin no transaction, so grouping their writes is up to
 * the caller.
 */
#include "Services/Database/AnalyticsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Catalog/ReportSpec.h"
#include "Model/ASC/ASCReportInstance.h"
#include "Services/Storage/DataFileError.h"
#include "Services/Storage/UnreadableFile.h"
#include "platform/AppLog.h"
#include "platform/DayMath.h"
#include "utils/FileWriteError.h"
#include "utils/ListExtras.h"

namespace orv {

namespace {

// SQLite finds these files by adding the suffix to the database's own name, so they must be
// checked and moved along with it.
const char* const kStoreSideSuffixes[] = {"-wal", "-shm", "-journal"};

// Logs and returns the error instead of throwing it, so each caller's throw stays visible. ELOOP
// is what open reports for a link under O_NOFOLLOW.
DataFileError storeLinkRefused(const DataPath& file) {
    ORV_LOG(QStringLiteral("AnalyticsStore: refusing to open ") + file.relativePath() +
            QStringLiteral(": a link stands at its name"));
    return DataFileError::from(
        qsw::FileWriteError(qsw::FileWriteError::Step::linkRefused, file.path(), ELOOP), file.relativePath());
}

// Opens `file` without following a link and makes it private; `create` makes a missing one.
// Answers false when `create` is off and the file does not exist.
bool makePrivate(const DataPath& file, bool create) {
    // O_NOFOLLOW covers only the last part of the path; links in the folders above are dealt with
    // by resolvedStorePath.
    const int flags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = ::open(QFile::encodeName(file.path()).constData(), flags, 0600);
    if (fd < 0) {
        // Copied at once, because later calls may overwrite errno.
        const int error = errno;
        if (error == ELOOP) throw storeLinkRefused(file);
        if (error == ENOENT && !create) return false;
        throw DataFileError::from(qsw::FileWriteError(qsw::FileWriteError::Step::open, file.path(), error),
                                  file.relativePath());
    }
    // The mode given to open applies only to a file it creates, so an existing file is narrowed to
    // its owner here.
    const int changed = ::fchmod(fd, 0600);
    // Read before close, which can set errno itself. The value matters only when fchmod failed.
    const int error = errno;
    ::close(fd);
    if (changed != 0)
        throw DataFileError::from(qsw::FileWriteError(qsw::FileWriteError::Step::open, file.path(), error),
                                  file.relativePath());
    return true;
}

// The path SQLite is given: the file's folder resolved (it must lie inside the data folder) and
// the file's own name, so the engine, which refuses every link, meets none.
QString resolvedStorePath(const DataPath& file) {
    const QString folder = QFileInfo(file.path()).absolutePath();
    // A reader's missing folder: SQLite says the file cannot be opened.
    if (!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink()) return file.path();
    // A dangling link at the folder's name also gets here, since exists() follows links and the
    // isSymLink test above keeps it from passing as a missing folder.
    if (!file.parentResolvesInsideRoot()) {
        ORV_LOG(QStringLiteral("AnalyticsStore: refusing to open ") + file.relativePath() +
                QStringLiteral(": its folder lies outside the data folder"));
        throw DataFileError::from(qsw::FileWriteError(qsw::FileWriteError::Step::linkRefused, file.path(), 0),
                                  file.relativePath());
    }
    // Only the folder is resolved. Resolving the full path would follow a link at the file's own
    // name and hide it from SQLite.
    return QFileInfo(folder).canonicalFilePath() + QLatin1Char('/') + file.fileName();
}

// A writer gets its folders and file made and their modes set; a reader changes nothing on disk
// here and only has a link at the file's name refused. Both end with the resolved path.
SQLiteDatabase openConnection(const DataPath& file, bool readOnly, int busyTimeout) {
    if (!readOnly) {
        // Folders on the way (0700, inside the data folder) and no link at the file's name.
        file.checkWritable();
        // The side files are tested for links before the main file is created, so a refusal here
        // leaves no new database behind.
        for (const char* suffix : kStoreSideSuffixes) {
            const DataPath side = file.withSuffix(QLatin1String(suffix));
            if (QFileInfo(side.path()).isSymLink()) throw storeLinkRefused(side);
        }
        makePrivate(file, true);
        // Existing side files are made private, but missing ones are not created: that is SQLite's
        // job, and it gives them the main file's mode.
        for (const char* suffix : kStoreSideSuffixes)
            makePrivate(file.withSuffix(QLatin1String(suffix)), false);
    } else if (QFileInfo(file.path()).isSymLink()) {
        throw storeLinkRefused(file);
    }
    return SQLiteDatabase(resolvedStorePath(file), readOnly, busyTimeout);
}

}  // namespace

// Tells a broken file from other trouble such as a busy database (code 5) or an error that did not
// come from SQLite, which both answer false.
bool AnalyticsStore::isDamage(const std::exception& error) {
    const auto* sqlite = dynamic_cast<const SQLiteError*>(&error);
    if (!sqlite) return false;
    // The low byte of an extended result code is its primary code: 267, a form of corruption,
    // gives 11.
    const int primary = sqlite->code() & 0xFF;
    return primary == 11 /* SQLITE_CORRUPT */ || primary == 26 /* SQLITE_NOTADB */;
}

std::optional<QString> AnalyticsStore::setAside(const DataPath& file) {
    const auto moved = UnreadableFile::setAside(file);
    // When the main file was not moved, the side files stay where they are, so the set is not
    // split.
    if (!moved) return std::nullopt;
    // The side files go with it, under names that keep them paired with it.
    const QString folder = QFileInfo(file.path()).absolutePath();
    for (const char* suffix : kStoreSideSuffixes) {
        const DataPath side = file.withSuffix(QLatin1String(suffix));
        // The link test catches a dangling link, which exists() reports as missing.
        if (!QFileInfo(side.path()).exists() && !QFileInfo(side.path()).isSymLink()) continue;
        const QString target = folder + QLatin1Char('/') + *moved + QLatin1String(suffix);
        // A side file that will not move is logged and passed over; the caller still gets the main
        // file's new name.
        if (!QFile::rename(side.path(), target))
            ORV_LOG(QStringLiteral("AnalyticsStore: couldn't move ") + side.relativePath() +
                    QStringLiteral(" aside"));
    }
    return moved;
}

// Leaves either an open store or an exception with the connection closed. A newer file is refused
// for readers and writers alike, a current one is used without a write, and an older one is
// migrated by a writer only.
AnalyticsStore::AnalyticsStore(const DataPath& file, bool readOnly, int busyTimeout)
    : m_database(openConnection(file, readOnly, busyTimeout)) {
    try {
        const int stored = m_database.userVersion();
        if (stored > currentVersion) throw AnalyticsStoreError::unsupportedVersion(stored);
        if (stored == currentVersion) return;
        // A reader of a file its writer has not brought up yet reads it as it is, without summaries.
        if (readOnly && stored >= AnalyticsSchema::oldestReadableVersion) {
            m_hasSummaries = false;
            return;
        }
        if (readOnly) throw AnalyticsStoreError::readOnlyStore();
        // Schema steps and version number share one transaction. SQLite rolls back both, so a
        // failed step leaves the file at its old version, ready for another try.
        m_database.exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            migrate(stored);
            m_database.exec(QStringLiteral("COMMIT"));
        } catch (...) {
            // SQLite may already have rolled back after a serious error, and ROLLBACK then fails.
            // That failure is swallowed so the first error reaches the caller.
            try {
                m_database.exec(QStringLiteral("ROLLBACK"));
            } catch (const SQLiteError&) {
            }
            throw;
        }
    } catch (...) {
        // The destructor of a class does not run when its constructor throws, so the connection is
        // closed here.
        m_database.close();
        throw;
    }
}

void AnalyticsStore::migrate(int storedVersion) {
    // SQLite reports version 0 for a new, empty database. The creation script builds the current
    // schema directly, so no steps follow it.
    if (storedVersion == 0) {
        m_database.exec(AnalyticsSchema::creationScript());
    } else {
        for (const AnalyticsSchema::Migration& step : AnalyticsSchema::migrations()) {
            // A file at version 3 runs steps 4, 5 and 6. The list must stay ascending, as later
            // steps change what earlier ones made.
            if (step.version <= storedVersion) continue;
            for (const QString& statement : step.statements) m_database.exec(statement);
        }
    }
    m_database.setUserVersion(currentVersion);
}

QStringList AnalyticsStore::sidecarFiles(const QString& url) {
    return {url + QStringLiteral("-wal"), url + QStringLiteral("-shm")};
}

// The results of the removals are not looked at, so files that do not exist are no obstacle.
void AnalyticsStore::removeStoreFiles(const QString& url) {
    QFile::remove(url);
    for (const QString& side : sidecarFiles(url)) QFile::remove(side);
}

// ---- interning ----

std::int64_t AnalyticsStore::intern(const QString& value, Lookup lookup) {
    // The enum's value picks the cache, so each lookup table has its own and the same text can
    // have different ids in two of them.
    auto& cache = m_interned[size_t(lookup)];
    if (auto it = cache.constFind(value); it != cache.constEnd()) return *it;
    const QString table = AnalyticsSchema::table(lookup);
    const QString column = AnalyticsSchema::column(lookup);
    // Table and column names cannot be bound as parameters, so they come from the schema's fixed
    // set; the value itself is always bound.
    const std::int64_t id =
        findOrInsert(QStringLiteral("SELECT id FROM %1 WHERE %2 = ?").arg(table, column),
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, column), {value});
    cache.insert(value, id);
    return id;
}

// The joined texts identify the row, so order counts: metrics a, b and metrics b, a would make two
// rows. Lists that passed through vocabularyKey are sorted and meet in one.
std::int64_t AnalyticsStore::vocabularyID(const QStringList& metrics, const QStringList& dimensions) {
    const QString metricsText = metrics.join(QLatin1Char('\t'));
    const QString dimensionsText = dimensions.join(QLatin1Char('\t'));
    // The newline marks where metrics end. Metric a with dimensions b, c and metrics a, b with
    // dimension c would otherwise give the same key.
    const QString key = metricsText + QLatin1Char('\n') + dimensionsText;
    // The last slot is kept for vocabularies; intern uses the slots numbered by Lookup.
    auto& cache = m_interned.back();
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    const std::int64_t id =
        findOrInsert(QStringLiteral("SELECT id FROM vocabulary WHERE metrics = ? AND dimensions = ?"),
                     QStringLiteral("INSERT INTO vocabulary (metrics, dimensions) VALUES (?, ?)"),
                     {metricsText, dimensionsText});
    cache.insert(key, id);
    return id;
}

std::int64_t AnalyticsStore::findOrInsert(const QString& select, const QString& insert,
                                          const QList<SQLiteBinding>& values) {
    if (auto found = m_database.queryInt(select, values)) return *found;
    return insertRow(insert, values);
}

std::int64_t AnalyticsStore::insertRow(const QString& insert, const QList<SQLiteBinding>& values) {
    m_database.prepare(insert).run(values);
    // The value belongs to this connection and to its latest insert, so nothing may be inserted in
    // between. It works only for tables with a rowid, whose INTEGER PRIMARY KEY is that number.
    return *m_database.queryInt(QStringLiteral("SELECT last_insert_rowid()"));
}

namespace {

QStringList splitSorted(const std::optional<QString>& text) {
    // Splitting an empty text would give a list with one empty string, not an empty list.
    if (!text || text->isEmpty()) return {};
    QStringList parts = text->split(QLatin1Char('\t'));
    parts.sort();
    return parts;
}

}  // namespace

std::optional<BreakdownSchema> AnalyticsStore::vocabulary(std::int64_t id) {
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT metrics, dimensions FROM vocabulary WHERE id = ?"));
    select.bind({id});
    if (!select.step()) return std::nullopt;
    // Sorted again on reading, so the result compares equal to a vocabularyKey whatever order the
    // row was stored in.
    return BreakdownSchema{splitSorted(select.text(0)), splitSorted(select.text(1))};
}

// A set has no fixed order; the list overload it hands on to sorts both parts.
BreakdownSchema AnalyticsStore::vocabularyKey(const QSet<QString>& metrics, const QSet<QString>& dimensions) {
    return vocabularyKey(QStringList(metrics.begin(), metrics.end()),
                         QStringList(dimensions.begin(), dimensions.end()));
}

BreakdownSchema AnalyticsStore::vocabularyKey(const ReportSpec& spec) {
    QStringList dimensions;
    for (const BreakdownDimension dimension : spec.breakdownDimensions)
        dimensions.append(dimension.rawValue());
    return vocabularyKey(spec.metricKeys, dimensions);
}

// The other two overloads end here. Sorting makes two schemas with the same names equal;
// duplicates are kept.
BreakdownSchema AnalyticsStore::vocabularyKey(const QStringList& metricList,
                                              const QStringList& dimensionList) {
    BreakdownSchema schema{metricList, dimensionList};
    schema.metrics.sort();
    schema.dimensions.sort();
    return schema;
}

// Sorting gives equal sets the same text: b and a are stored as a, tab, b. A value must not
// contain a tab, or decodeList would split it in two.
QString AnalyticsStore::encodeList(const QSet<QString>& values) {
    return qsw::sortedList(values).join(QLatin1Char('\t'));
}

// Null and empty text both give the empty set, which encodeList writes as empty text.
QSet<QString> AnalyticsStore::decodeList(const std::optional<QString>& text) {
    const QStringList parts = splitSorted(text);
    return QSet<QString>(parts.begin(), parts.end());
}

// ---- scopes ----

std::optional<std::int64_t> AnalyticsStore::scopeRowID(const Scope& scope) {
    return m_database.queryInt(
        QStringLiteral("SELECT id FROM scope WHERE request_id = ? AND access_type = ? AND report_id = ?"),
        {scope.requestID, scope.accessType, scope.reportID});
}

std::optional<std::int64_t> AnalyticsStore::scopeSequence(std::int64_t scopeID) {
    return m_database.queryInt(QStringLiteral("SELECT sequence FROM scope WHERE id = ?"), {scopeID});
}

// Looks only, unlike intern: asking for an unknown report answers nullopt and adds no row.
std::optional<std::int64_t> AnalyticsStore::reportID(const QString& report) {
    return m_database.queryInt(QStringLiteral("SELECT id FROM report WHERE name = ?"), {report});
}

// Finds the scope or adds it at the end of the ladder. A scope already there keeps its sequence
// and its stored report.
std::int64_t AnalyticsStore::scopeID(const Scope& scope) {
    if (auto id = scopeRowID(scope)) return *id;
    // In an empty table MAX is null, so the first scope gets -1 + 1 = 0. After 0, 1 and 4 the next
    // is 5: gaps are not filled.
    const std::int64_t slot =
        m_database.queryInt(QStringLiteral("SELECT COALESCE(MAX(sequence), -1) + 1 FROM scope")).value_or(0);
    const std::int64_t report = intern(scope.reportName, Lookup::report);
    return insertRow(QStringLiteral("INSERT INTO scope (request_id, access_type, report_id, report, "
                                    "sequence)\nVALUES (?, ?, ?, ?, ?)"),
                     {scope.requestID, scope.accessType, scope.reportID, report, slot});
}

// ---- the ledger ----

bool AnalyticsStore::isInstanceID(const QString& text) {
    if (text.isEmpty()) return false;
    // Compares plain ASCII ranges, since QChar's own letter test would let accented letters
    // through. With no slash or dot allowed, an id cannot add folders to the file names
    // pruneLedger builds.
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-';
        if (!ok) return false;
    }
    return true;
}

std::optional<AnalyticsStore::LedgerEntry> AnalyticsStore::ledgerEntry(const Scope& scope,
                                                                       const QString& instanceID,
                                                                       const QString& procDate) {
    SQLiteStatement select =
        m_database.prepare(QStringLiteral("SELECT i.digest, i.columns, i.dates, i.structurally_valid,\n"
                                          "       i.calculation_version, i.scanner_version, i.vocabulary\n"
                                          "FROM instance i JOIN scope s ON s.id = i.scope\n"
                                          "WHERE s.request_id = ? AND s.access_type = ? AND s.report_id = ?\n"
                                          "  AND i.instance_id = ? AND i.proc_date = ?"));
    select.bind({scope.requestID, scope.accessType, scope.reportID, instanceID, procDate});
    if (!select.step()) return std::nullopt;
    LedgerEntry entry;
    entry.instanceID = instanceID;
    entry.procDate = procDate;
    entry.digest = select.text(0).value_or(QString());
    entry.columns = decodeList(select.text(1));
    entry.dates = decodeList(select.text(2));
    entry.isValidForPruning = select.integer(3).value_or(0) != 0;
    entry.calculationVersion = select.integer(4).value_or(0);
    entry.scannerVersion = select.integer(5).value_or(0);
    // Taken before finalize, after which the row's columns can no longer be read. The statement is
    // done before vocabulary starts its own query.
    const std::optional<std::int64_t> vocabularyRow = select.integer(6);
    select.finalize();
    // A row without a vocabulary id leaves the field unset, as does an id with no matching row.
    if (vocabularyRow) entry.vocabulary = vocabulary(*vocabularyRow);
    return entry;
}

void AnalyticsStore::recordLedgerEntry(const LedgerEntry& entry, const Scope& scope) {
    // Both checks come before scopeID, which may insert, so a refused entry leaves no scope or
    // vocabulary behind.
    if (!DayMath::isCanonicalDay(entry.procDate))
        throw AnalyticsStoreError::invalidLedgerEntry(QStringLiteral("the processing date is not a day"));
    if (!isInstanceID(entry.instanceID))
        throw AnalyticsStoreError::invalidLedgerEntry(
            QStringLiteral("the instance id has characters outside A-Z, a-z, 0-9 and -"));
    const std::int64_t scopeRow = scopeID(scope);
    SQLiteBinding vocabularyBinding = SQLiteBinding::null();
    if (entry.vocabulary)
        vocabularyBinding = vocabularyID(entry.vocabulary->metrics, entry.vocabulary->dimensions);
    // The upsert updates the row in place and keeps its id, where INSERT OR REPLACE would delete
    // it and insert another. Recording the same instance twice leaves one row with the latest
    // values.
    SQLiteStatement upsert = m_database.prepare(
        QStringLiteral("INSERT INTO instance (scope, instance_id, proc_date, digest, columns, dates,\n"
                       "                      structurally_valid, calculation_version, scanner_version,\n"
                       "                      vocabulary)\n"
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
                       "ON CONFLICT (scope, proc_date, instance_id) DO UPDATE SET\n"
                       "    digest = excluded.digest, columns = excluded.columns, dates = excluded.dates,\n"
                       "    structurally_valid = excluded.structurally_valid,\n"
                       "    calculation_version = excluded.calculation_version,\n"
                       "    scanner_version = excluded.scanner_version,\n"
                       "    vocabulary = excluded.vocabulary"));
    upsert.run({scopeRow, entry.instanceID, entry.procDate, entry.digest, encodeList(entry.columns),
                encodeList(entry.dates), entry.isValidForPruning ? 1 : 0, entry.calculationVersion,
                entry.scannerVersion, vocabularyBinding});
}

// Drops ledger rows whose raw report file is no longer in the cache folder and returns how many
// went.
int AnalyticsStore::pruneLedger(const DataPath& cacheDir) {
    const auto& catalogue = ReportSpec::byName();
    // Ids are collected first and deleted after the select has gone out of scope, because deleting
    // from a table while stepping through it can change which rows the read still visits.
    QList<std::int64_t> vanished;
    {
        SQLiteStatement select = m_database.prepare(
            QStringLiteral("SELECT i.id, i.instance_id, i.proc_date, r.name FROM instance i\n"
                           "JOIN scope s ON s.id = i.scope JOIN report r ON r.id = s.report"));
        while (select.step()) {
            const auto id = select.integer(0);
            const QString instanceID = select.text(1).value_or(QString());
            const QString procDate = select.text(2).value_or(QString());
            const QString name = select.text(3).value_or(QString());
            // Rows of reports the catalogue does not know are kept, whether or not their files
            // exist.
            if (!id || !catalogue.contains(name)) continue;
            // A row that could not name a file is never turned into a path (nor pruned).
            if (!isInstanceID(instanceID) || !DayMath::isCanonicalDay(procDate)) continue;
            // The folder is the report's name with underscores for spaces, so "Some Report" is
            // looked for in Some_Report. A copy is changed because replace works in place.
            const DataPath folder = cacheDir.child(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')));
            const QString stem = ASCReportInstance::key(procDate, instanceID);
            // Either form of the file, compressed or plain, is enough to keep the row.
            if (!folder.child(stem + QStringLiteral(".tsv.gz")).exists() &&
                !folder.child(stem + QStringLiteral(".tsv")).exists())
                vanished.append(*id);
        }
    }
    if (vanished.isEmpty()) return 0;
    SQLiteStatement remove = m_database.prepare(QStringLiteral("DELETE FROM instance WHERE id = ?"));
    for (std::int64_t id : vanished) remove.run({id});
    return int(vanished.size());
}

}  // namespace orv
