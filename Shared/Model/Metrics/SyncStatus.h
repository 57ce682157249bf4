#pragma once
// The state of an app's App Store Connect analytics report requests when its metrics file was made:
// the reports found, missing and still pending (by report catalogue name), and what the one-time
// history snapshot request has delivered. Every key is required on reading and always written.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <map>

namespace orv {

namespace json {
class Object;
}

struct SyncStatus {
    struct SnapshotReportStatus {
        qint64 instancesFound = 0;
        qint64 days = 0;

        bool operator==(const SnapshotReportStatus&) const = default;
        static SnapshotReportStatus fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    struct SnapshotStatus {
        // Whether the app has a one-time snapshot request (the history backfill).
        bool present = false;
        // Per report of that request, what was found.
        std::map<QString, SnapshotReportStatus> reports;

        bool operator==(const SnapshotStatus&) const = default;
        static SnapshotStatus fromJson(const json::Object& object);
        QJsonObject toJson() const;
    };

    QStringList reportsFound;
    QStringList reportsMissing;
    QStringList instancesPending;
    SnapshotStatus snapshot;

    // The lists compare in order; the snapshot's reports as a map.
    bool operator==(const SyncStatus&) const = default;
    static SyncStatus fromJson(const json::Object& object);
    QJsonObject toJson() const;
};

}  // namespace orv
