#pragma once
// How far back one analytics report's data reaches in an app's analytics database, separately for
// the one-time snapshot request (the history backfill), the ongoing request and the legacy baseline.
// This header holds the record; reading it from the database belongs with the database readers.
#include <QString>
#include <optional>

namespace orv {

struct ReportHistoryDepth {
    struct Span {
        // Day strings of the earliest and latest day.
        QString first;
        QString last;
        qint64 days = 0;
        bool operator==(const Span&) const = default;
    };

    // The report's name as stored in the database.
    QString reportName;
    std::optional<Span> snapshot;
    std::optional<Span> ongoing;
    std::optional<Span> baseline;

    bool operator==(const ReportHistoryDepth&) const = default;
};

}  // namespace orv
