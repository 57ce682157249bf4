#pragma once
// The file format of analytics.sqlite: the creation script of the current version, the steps that
// bring an older file up to it, and the closed set of table and column names that statements built
// at run time may name. Nothing outside this file chooses an identifier that enters SQL.
#include <QList>
#include <QString>
#include <QStringList>

namespace orv {

class AnalyticsSchema {
public:
    AnalyticsSchema() = delete;

    static constexpr int currentVersion = 6;
    // The oldest version a reader takes as it is: version 4 only adds the breakdown summaries, which a
    // reader of an older file does without (it reads the rows), and versions 5 and 6 only change
    // triggers (5 drops the cells', 6 narrows the scopes' to a real move), which a reader never fires.
    static constexpr int oldestReadableVersion = 3;

    // One schema step: the version it produces and its statements, run in order.
    struct Migration {
        int version = 0;
        QStringList statements;
    };

    // Every table and index of the current version, as one script.
    static const QString& creationScript();
    // The steps from version 1 on, ascending.
    static const QList<Migration>& migrations();
    // The breakdown summaries' tables and the triggers that mark what they must make again: what
    // version 4 adds. breakdown_month holds, per report, set of metrics, dimension and month (a day
    // text's first seven characters), the month's days as the summed breakdown gives them and each
    // category's sum; breakdown_summary names the (report, metrics, dimension) kept and the rules
    // they were made by; breakdown_pending the (report, day) written since (day 0: the whole report).
    // As of version 5, without the cells' triggers (see the script); as of version 6, a scope marks
    // its report only when its sequence or report changes.
    static const QString& summaryScript();

    // The lookup tables that turn names into ids.
    enum class Lookup { report, metric, dimension, category, day };
    static QString table(Lookup lookup);
    static QString column(Lookup lookup);

    // The two coverage tables a report's records can live in.
    enum class CoverageTable { coverage, baselineCoverage };
    static QString table(CoverageTable table);
};

}  // namespace orv
