#pragma once
// How the programs read breakdowns, extents and report presence from an app's analytics.sqlite
// (the application, the MCP server, and the agent's insight review and report generator). Every
// read opens the file read-only for one deferred transaction and closes it again, so a reader never
// holds the agent's database open between reads.
//
// Availability: each failed read is remembered per database path in a process-wide failure log;
// when the remembered state changes, `analyticsStoreAvailabilityDidChange` is posted on the
// notification center the program's main() gave the log (none: nothing is posted), in the reading
// process only, on the reading thread, after the log's lock is released. `availability(cacheDir)` answers
// from that log without opening a file known to fail.
//
// No read throws: a missing database or a failed read is "absent". Any thread; each read opens its
// own connection.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Model/Metrics/BreakdownFile.h"
#include "Services/Database/AnalyticsStore.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class NotificationCenter;

class BreakdownSource {
public:
    BreakdownSource() = delete;

    enum class Availability { ready, noStoreYet, unreadable, unsupportedVersion, busy, corrupt };

    // The last failed read of each database path; an absent entry means the last read succeeded.
    class FailureLog {
    public:
        static FailureLog& shared();
        // True when an entry existed and was removed.
        bool clear(const QString& path);
        // True when the entry was absent or different and now holds `availability`.
        bool record(Availability availability, const QString& path);
        std::optional<Availability> last(const QString& path) const;
        // Where availability changes are posted; set once by the program, it must outlive the reads.
        void setNotificationCenter(NotificationCenter* center);
        NotificationCenter* notificationCenter() const;

    private:
        mutable std::mutex m_mutex;
        std::map<QString, Availability> m_byPath;  // guarded by m_mutex
        NotificationCenter* m_center = nullptr;    // guarded by m_mutex
    };

    // A read of the database at `path` made elsewhere succeeded: a failure recorded for it is
    // cleared, and the change posted.
    static void noteReadable(const QString& path);
    static constexpr const char* databaseFileName = "analytics.sqlite";

    // Opens, brackets in BEGIN DEFERRED ... COMMIT, and closes; absent when the file is missing or
    // the read failed (recorded, posted when it changed, and logged).
    template <typename T>
    static std::optional<T> read(const DataPath& cacheDir, const std::function<T(AnalyticsStore&)>& body) {
        std::optional<T> value;
        readWith(cacheDir, [&](AnalyticsStore& store) { value = body(store); });
        return value;
    }

    // The report's stored cells for the range, metrics and dimension; absent when the database cannot
    // be read or holds nothing for the report. An empty metric list selects no cells.
    static std::optional<BreakdownFile> breakdown(const DataPath& cacheDir, const QString& report,
                                                  const std::optional<QString>& from,
                                                  const std::optional<QString>& through,
                                                  const QStringList& metrics, BreakdownDimension dimension);
    // The same with each day's cells summed over the metrics, under the first metric in text order
    // (AnalyticsStore::summedBreakdown): what covers, dailyTotals, uncoveredDates and
    // latestCoveredDate answer for these metrics and this dimension is unchanged.
    static std::optional<BreakdownFile> summedBreakdown(const DataPath& cacheDir, const QString& report,
                                                        const std::optional<QString>& from,
                                                        const std::optional<QString>& through,
                                                        const QStringList& metrics,
                                                        BreakdownDimension dimension);
    // Every day, metric and dimension of the report.
    static std::optional<BreakdownFile> reportBreakdown(const DataPath& cacheDir, const QString& report);
    // Every metric and dimension of the report within the range.
    static std::optional<BreakdownFile> breakdown(const DataPath& cacheDir, const QString& report,
                                                  const std::optional<QString>& from,
                                                  const std::optional<QString>& through);
    static std::optional<AnalyticsStore::Extent> extent(const DataPath& cacheDir, const QString& report);
    static std::optional<bool> hasData(const DataPath& cacheDir, const QString& report);

    // The read the members above make, inside a read transaction the caller holds on `store`;
    // nothing when the store has no data for the report.
    static std::optional<BreakdownFile> readBreakdown(AnalyticsStore& store, const QString& report,
                                                      const std::optional<QString>& from,
                                                      const std::optional<QString>& through,
                                                      const std::optional<QSet<QString>>& metrics,
                                                      const std::optional<BreakdownDimension>& dimension,
                                                      bool summed);

    // Whether the app's database can be read now; records nothing and posts nothing.
    static Availability availability(const DataPath& cacheDir);
    // The availability a failed read stands for.
    static Availability availability(const std::exception& error);

private:
    // Runs `body` inside the bracketed read; false when the file is missing or the read failed.
    static bool readWith(const DataPath& cacheDir, const std::function<void(AnalyticsStore&)>& body);
    static std::optional<BreakdownFile> readBreakdown(const DataPath& cacheDir, const QString& report,
                                                      const std::optional<QString>& from,
                                                      const std::optional<QString>& through,
                                                      const std::optional<QSet<QString>>& metrics,
                                                      const std::optional<BreakdownDimension>& dimension,
                                                      bool summed = false);
};

}  // namespace orv
