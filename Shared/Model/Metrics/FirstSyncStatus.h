#pragma once
// A summary of an app's first import, one line per catalogue report plus the state of the history
// snapshot, as the application's launch status log prints it. Worked out from the app's metrics
// file (if any) and the snapshot request error of its sync state. No JSON form.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"

namespace orv {

struct FirstSyncStatus {
    enum class ReportState { receiving, generating, noActivity, notListed };

    struct ReportLine {
        // The report's short name.
        QString name;
        ReportState state = ReportState::notListed;
        bool operator==(const ReportLine&) const = default;
    };

    class SnapshotState {
    public:
        enum class Kind { merging, failed, notRequested, requested };

        static SnapshotState merging(qint64 days) { return SnapshotState(Kind::merging, days, {}); }
        static SnapshotState failed(QString error) {
            return SnapshotState(Kind::failed, 0, std::move(error));
        }
        static SnapshotState notRequested() { return SnapshotState(Kind::notRequested, 0, {}); }
        static SnapshotState requested() { return SnapshotState(Kind::requested, 0, {}); }

        Kind kind() const { return m_kind; }
        // The days merged so far; 0 unless `merging`.
        qint64 days() const { return m_days; }
        // The request error; empty unless `failed`.
        QString error() const { return m_error; }

        bool operator==(const SnapshotState&) const = default;

    private:
        SnapshotState(Kind kind, qint64 days, QString error)
            : m_kind(kind), m_days(days), m_error(std::move(error)) {}
        Kind m_kind;
        qint64 m_days;
        QString m_error;
    };

    // No metrics file yet.
    bool neverSynced = false;
    // One per report of the report catalogue, in catalogue order.
    QList<ReportLine> reportLines;
    SnapshotState snapshot = SnapshotState::notRequested();

    FirstSyncStatus(const std::optional<AppMetricsFile>& metrics,
                    const std::optional<QString>& snapshotRequestError);

    bool operator==(const FirstSyncStatus&) const = default;
};

}  // namespace orv
