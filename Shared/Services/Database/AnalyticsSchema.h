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

    static constexpr int currentVersion = 3;

    // One schema step: the version it produces and its statements, run in order.
    struct Migration {
        int version = 0;
        QStringList statements;
    };

    // Every table and index of the current version, as one script.
    static const QString& creationScript();
    // The steps from version 1 on, ascending.
    static const QList<Migration>& migrations();

    // The lookup tables that turn names into ids.
    enum class Lookup { report, metric, dimension, category, day };
    static QString table(Lookup lookup);
    static QString column(Lookup lookup);

    // The two coverage tables a report's records can live in.
    enum class CoverageTable { coverage, baselineCoverage };
    static QString table(CoverageTable table);
};

}  // namespace orv
