#pragma once
// Reads how far back each report's data reaches in an app's analytics database, per source (the
// one-time snapshot request, the ongoing requests, the legacy baseline), and writes the one-line
// summary the application puts in its status log at launch. Reads go through BreakdownSource, with
// its failure bookkeeping. Any thread; `summary` is pure.
#include <QList>
#include <QString>
#include <optional>

#include "Model/Metrics/ReportHistoryDepth.h"
#include "Services/Storage/DataPath.h"

namespace orv {

class ReportHistoryDepthReader {
public:
    ReportHistoryDepthReader() = delete;

    // Sorted by report name; empty without a database; absent when the database could not be read.
    static std::optional<QList<ReportHistoryDepth>> load(const DataPath& cacheDir);
    // One entry per catalogue report: its short name, then "snap", "ongo" and "base" spans, or "none".
    static QString summary(const QList<ReportHistoryDepth>& depths);
};

}  // namespace orv
