#include "Services/Database/AnalyticsSchema.h"

namespace orv {

namespace {

// A trigger's statement marking (report, day) for the breakdown summaries. A mark is added only when
// missing: INSERT OR IGNORE would take the conflict handling of the statement that fired the trigger
// (an upsert's, which fails on a duplicate).
QString mark(const char* report, const char* day) {
    return QStringLiteral(
               "    INSERT INTO breakdown_pending SELECT %1, %2 WHERE NOT EXISTS "
               "(SELECT 1 FROM breakdown_pending WHERE report = %1 AND day = %2);\n")
        .arg(QLatin1String(report), QLatin1String(day));
}

// SQLite runs an UPDATE's row triggers for every row it names, values changed or not: only a scope
// that really moves marks its report (the old one and the new one) whole.
QString scopeMovedTrigger() {
    return QStringLiteral(
               "CREATE TRIGGER scope_moved AFTER UPDATE OF sequence, report ON scope\n"
               "WHEN OLD.sequence IS NOT NEW.sequence OR OLD.report IS NOT NEW.report BEGIN\n") +
           mark("OLD.report", "0") + mark("NEW.report", "0") + QStringLiteral("END;\n");
}

}  // namespace

const QString& AnalyticsSchema::creationScript() {
    static const QString script = QStringLiteral(R"SQL(
CREATE TABLE report (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE metric (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE dimension (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE);
CREATE TABLE category (id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE day (id INTEGER PRIMARY KEY, date TEXT NOT NULL UNIQUE);
CREATE TABLE vocabulary (
    id INTEGER PRIMARY KEY, metrics TEXT NOT NULL, dimensions TEXT NOT NULL,
    UNIQUE (metrics, dimensions));
CREATE TABLE scope (
    id INTEGER PRIMARY KEY, request_id TEXT NOT NULL, access_type TEXT NOT NULL,
    report_id TEXT NOT NULL, report INTEGER NOT NULL REFERENCES report(id),
    sequence INTEGER NOT NULL,
    UNIQUE (request_id, access_type, report_id));
CREATE TABLE instance (
    id INTEGER PRIMARY KEY, scope INTEGER NOT NULL REFERENCES scope(id) ON DELETE CASCADE,
    instance_id TEXT NOT NULL, proc_date TEXT NOT NULL, digest TEXT NOT NULL,
    columns TEXT NOT NULL, dates TEXT NOT NULL, structurally_valid INTEGER NOT NULL,
    calculation_version INTEGER NOT NULL, scanner_version INTEGER NOT NULL,
    vocabulary INTEGER REFERENCES vocabulary(id),
    UNIQUE (scope, proc_date, instance_id));
CREATE TABLE coverage (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    scope INTEGER NOT NULL REFERENCES scope(id) ON DELETE CASCADE,
    vocabulary INTEGER REFERENCES vocabulary(id), stamped INTEGER NOT NULL,
    proc_date TEXT, winner TEXT, calculation_version INTEGER, scanner_version INTEGER,
    PRIMARY KEY (report, day, scope)) WITHOUT ROWID;
CREATE TABLE total (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    metric INTEGER NOT NULL REFERENCES metric(id), value REAL NOT NULL,
    scope INTEGER NOT NULL REFERENCES scope(id) ON DELETE CASCADE,
    proc_date TEXT NOT NULL, winner TEXT,
    PRIMARY KEY (report, day, metric)) WITHOUT ROWID;
CREATE TABLE cell (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    metric INTEGER NOT NULL REFERENCES metric(id),
    dimension INTEGER NOT NULL REFERENCES dimension(id),
    category INTEGER NOT NULL REFERENCES category(id), value REAL NOT NULL,
    PRIMARY KEY (report, day, metric, dimension, category)) WITHOUT ROWID;
CREATE TABLE report_dimension (
    report INTEGER NOT NULL REFERENCES report(id),
    dimension INTEGER NOT NULL REFERENCES dimension(id),
    PRIMARY KEY (report, dimension)) WITHOUT ROWID;
CREATE TABLE baseline_day (day INTEGER PRIMARY KEY REFERENCES day(id));
CREATE TABLE baseline_coverage (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    vocabulary INTEGER REFERENCES vocabulary(id), stamped INTEGER NOT NULL,
    has_rows INTEGER NOT NULL,
    PRIMARY KEY (report, day)) WITHOUT ROWID;
CREATE TABLE baseline_total (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    metric INTEGER NOT NULL REFERENCES metric(id), value REAL NOT NULL,
    PRIMARY KEY (report, day, metric)) WITHOUT ROWID;
CREATE TABLE baseline_cell (
    report INTEGER NOT NULL REFERENCES report(id), day INTEGER NOT NULL REFERENCES day(id),
    metric INTEGER NOT NULL REFERENCES metric(id),
    dimension INTEGER NOT NULL REFERENCES dimension(id),
    category INTEGER NOT NULL REFERENCES category(id), value REAL NOT NULL,
    PRIMARY KEY (report, day, metric, dimension, category)) WITHOUT ROWID;
CREATE TABLE baseline_dimension (
    report INTEGER NOT NULL REFERENCES report(id),
    dimension INTEGER NOT NULL REFERENCES dimension(id),
    PRIMARY KEY (report, dimension)) WITHOUT ROWID;
CREATE INDEX total_by_day ON total (report, day);
CREATE INDEX cell_by_metric ON cell (report, metric, dimension, day);
CREATE INDEX instance_by_scope ON instance (scope, proc_date);
)SQL") + summaryScript();
    return script;
}

const QString& AnalyticsSchema::summaryScript() {
    // A write to any table a breakdown read looks at marks the (report, day) it touches; a scope that
    // moves on the ladder or goes away marks its whole report (day 0). Foreign key actions fire
    // these triggers too, so the rows a scope's deletion takes with it are marked as well.
    // The cells are the exception: their one writer (AnalyticsStore::apply) writes or deletes a
    // day's metric total in the same transaction whenever it writes or deletes that metric's cells,
    // and the total's trigger marks the day. A row trigger on the cells would cost more than the
    // cells' own insert (it runs once per cell, and a multi-row insert into a table with row
    // triggers goes through a temporary table).
    static const QString script = [] {
        QString sql = QStringLiteral(R"SQL(
CREATE TABLE breakdown_month (
    report INTEGER NOT NULL, metrics TEXT NOT NULL, dimension TEXT NOT NULL, month TEXT NOT NULL,
    body BLOB NOT NULL,
    PRIMARY KEY (report, metrics, dimension, month)) WITHOUT ROWID;
CREATE TABLE breakdown_summary (
    report INTEGER NOT NULL, metrics TEXT NOT NULL, dimension TEXT NOT NULL, rules INTEGER NOT NULL,
    PRIMARY KEY (report, metrics, dimension)) WITHOUT ROWID;
CREATE TABLE breakdown_pending (
    report INTEGER NOT NULL, day INTEGER NOT NULL, PRIMARY KEY (report, day)) WITHOUT ROWID;
)SQL");
        sql += scopeMovedTrigger();
        sql += QStringLiteral("CREATE TRIGGER scope_removed AFTER DELETE ON scope BEGIN\n") +
               mark("OLD.report", "0") + QStringLiteral("END;\n");
        for (const char* table :
             {"coverage", "total", "baseline_coverage", "baseline_total", "baseline_cell"}) {
            const QString name = QString::fromLatin1(table);
            sql += QStringLiteral("CREATE TRIGGER %1_added AFTER INSERT ON %1 BEGIN\n").arg(name) +
                   mark("NEW.report", "NEW.day") + QStringLiteral("END;\n");
            sql += QStringLiteral("CREATE TRIGGER %1_changed AFTER UPDATE ON %1 BEGIN\n").arg(name) +
                   mark("OLD.report", "OLD.day") + mark("NEW.report", "NEW.day") + QStringLiteral("END;\n");
            sql += QStringLiteral("CREATE TRIGGER %1_removed AFTER DELETE ON %1 BEGIN\n").arg(name) +
                   mark("OLD.report", "OLD.day") + QStringLiteral("END;\n");
        }
        return sql;
    }();
    return script;
}

const QList<AnalyticsSchema::Migration>& AnalyticsSchema::migrations() {
    static const QList<Migration> steps = {
        {2,
         {QStringLiteral("ALTER TABLE instance ADD COLUMN vocabulary INTEGER REFERENCES vocabulary(id)"),
          QStringLiteral("ALTER TABLE total ADD COLUMN winner TEXT")}},
        {3,
         {QStringLiteral("ALTER TABLE coverage ADD COLUMN proc_date TEXT"),
          QStringLiteral("ALTER TABLE coverage ADD COLUMN winner TEXT"),
          QStringLiteral("ALTER TABLE coverage ADD COLUMN calculation_version INTEGER"),
          QStringLiteral("ALTER TABLE coverage ADD COLUMN scanner_version INTEGER")}},
        // Every report's summaries are made from its rows by the next write (or the launch repair).
        {4, {summaryScript(), QStringLiteral("INSERT INTO breakdown_pending SELECT id, 0 FROM report")}},
        // The cells' own triggers go (their totals mark their days). A version 4 file made them.
        {5,
         {QStringLiteral("DROP TRIGGER IF EXISTS cell_added"),
          QStringLiteral("DROP TRIGGER IF EXISTS cell_changed"),
          QStringLiteral("DROP TRIGGER IF EXISTS cell_removed")}},
        // A scope's trigger marks its report only when the scope moves. Earlier files marked it on any
        // write of its sequence, and every sync wrote the whole ladder's.
        {6, {QStringLiteral("DROP TRIGGER IF EXISTS scope_moved"), scopeMovedTrigger()}},
    };
    return steps;
}

QString AnalyticsSchema::table(Lookup lookup) {
    switch (lookup) {
        case Lookup::report:
            return QStringLiteral("report");
        case Lookup::metric:
            return QStringLiteral("metric");
        case Lookup::dimension:
            return QStringLiteral("dimension");
        case Lookup::category:
            return QStringLiteral("category");
        case Lookup::day:
            return QStringLiteral("day");
    }
    return QStringLiteral("report");
}

QString AnalyticsSchema::column(Lookup lookup) {
    switch (lookup) {
        case Lookup::report:
        case Lookup::category:
            return QStringLiteral("name");
        case Lookup::metric:
        case Lookup::dimension:
            return QStringLiteral("key");
        case Lookup::day:
            return QStringLiteral("date");
    }
    return QStringLiteral("name");
}

QString AnalyticsSchema::table(CoverageTable table) {
    return table == CoverageTable::coverage ? QStringLiteral("coverage")
                                            : QStringLiteral("baseline_coverage");
}

}  // namespace orv
