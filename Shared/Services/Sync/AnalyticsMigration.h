#pragma once
// The one-time import of an app's legacy derived files (the report history, the old metrics file and
// breakdown files) into a new analytics.sqlite. The database is built in a staging file beside the
// real one, checked against what it was built from, checkpointed into a single file and only then
// moved into place; a failed import leaves no database and the next launch tries again.
//
// Runs on the agent's launch task, one app at a time, before the launch maintenance.
#include <QString>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPath.h"
#include "Services/Sync/ReportHistory.h"
#include "platform/Error.h"

namespace orv {

class AnalyticsMigration {
public:
    AnalyticsMigration() = delete;

    class Failure : public Error {
    public:
        enum class Kind {
            verificationFailed,
            stagingNotCheckpointed,
            gzipMigrationIncomplete,
            importedNothingFromANonEmptyCache
        };
        static Failure verificationFailed(const QString& report, const QString& detail);
        static Failure stagingNotCheckpointed(const QString& fileName, qint64 bytes);
        static Failure gzipMigrationIncomplete();
        static Failure importedNothingFromANonEmptyCache();
        Kind kind() const { return m_kind; }

    private:
        Failure(Kind kind, const QString& description) : Error(description, int(kind)), m_kind(kind) {}
        Kind m_kind;
    };

    struct Disagreement {
        QString report;
        QString detail;
        bool operator==(const Disagreement&) const = default;
    };

    static constexpr const char* stagingPrefix = "analytics-import-";

    // Whether an import took place (false when the database already exists). Throws Failure, the
    // store's and the file system's errors; every failure leaves no staging file behind.
    static bool run(const DataPath& cacheDir, const std::optional<QString>& breakdownsRoot,
                    const std::optional<AppMetricsFile>& previous, bool gzipMigrationComplete);
    static int removeStagingFiles(const QString& cacheDir);

    // The store against the resolved history; at most 40 findings.
    static QList<Disagreement> rehearse(AnalyticsStore& store, const ReportHistory& history,
                                        const QString& ongoingRequestID);
};

}  // namespace orv
