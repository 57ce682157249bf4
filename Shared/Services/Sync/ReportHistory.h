#pragma once
// The legacy report history, ".report-history.json.gz" in an app's raw cache folder, that builds
// before the analytics database wrote and nothing writes any more: per request and report the
// selection of days its instances supplied, plus a baseline taken from the old metrics and
// breakdown files. The one-time import into analytics.sqlite reads it, orders its entries by the
// request ladder and resolves it into per-day metrics and per-report breakdowns to verify against.
//
// A value; every operation is synchronous and touches only its own files.
#include <QList>
#include <QSet>
#include <QString>
#include <map>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Model/Metrics/BreakdownSchema.h"
#include "Services/Database/AnalyticsSelection.h"

namespace orv {

class ReportHistory {
public:
    static constexpr const char* fileName = ".report-history.json.gz";

    struct Entry {
        QString requestID;
        QString accessType;
        QString reportID;
        QString reportName;
        AnalyticsSelection selection;
        std::map<QString, BreakdownSchema> schemas;
    };
    struct Baseline {
        AnalyticsSelection::Metrics metrics;
        BreakdownFile::Rows rows;
        QSet<BreakdownDimension> dimensions;
        std::map<QString, BreakdownSchema> schemas;
    };
    struct BreakdownReport {
        BreakdownFile::Rows rows;
        QSet<BreakdownDimension> dimensions;
        std::map<QString, BreakdownSchema> schemas;
        QSet<QString> unstamped;
    };
    struct Resolved {
        AnalyticsSelection::Metrics metrics;
        std::map<QString, BreakdownReport> breakdowns;
    };

    qint64 version = 1;
    QList<Entry> entries;
    std::map<QString, Baseline> baseline;
    QSet<QString> baselineDays;

    // Nothing when the folder holds no history. Throws for a file that cannot be read, inflated or
    // decoded, and for a version other than 1 (so a newer format is never misread).
    static std::optional<ReportHistory> load(const QString& cacheFolder);
    // Decodes the inflated document (the same rules as load).
    static ReportHistory decode(const QByteArray& json);

    // The current ONGOING request's entries, then other ONGOING requests', then the snapshots'.
    QList<Entry> ladder(const QString& ongoingRequestID) const;
    // Replaces the baseline from the old metrics file and breakdown files; without a metrics file
    // nothing changes. A breakdown file that cannot be read is simply absent.
    void recordBaseline(const std::optional<AppMetricsFile>& previous,
                        const std::optional<QString>& breakdownsDir);
    Resolved resolve(const QString& ongoingRequestID) const;
};

}  // namespace orv
