#pragma once
// The moments that matter when an app's data arrives — its first data, the arrival of each report's
// past data — as lines for the agent's log and for "milestones.txt" in the data folder, a small
// rolling file kept beside the logs (at most 30000 UTF-8 bytes; the oldest whole lines go first).
// Main thread (the file has one writer, the agent's scheduler).
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "Model/Metrics/AppMetricsFile.h"
#include "Model/Metrics/ReportHistoryDepth.h"
#include "Services/Storage/DataPaths.h"

namespace orv {

class Milestones {
public:
    Milestones() = delete;

    static constexpr qsizetype maxFileBytes = 30000;
    static constexpr const char* fileName = "milestones.txt";

    // The first-data line, then one past-data line per catalogue report whose snapshot instances
    // appeared with this publication.
    static QStringList lines(const QString& appRef, const std::optional<AppMetricsFile>& previous,
                             const AppMetricsFile& current, const QList<ReportHistoryDepth>& depths);
    // "yyyy-MM-dd HH:mm:ss +hhmm" in the system's time zone.
    static QString timeStamp(const QDateTime& at);
    // The file's text after appending `lines` stamped `stamp` to `existing` (redacted, trimmed).
    static QByteArray appended(const QByteArray& existing, const QStringList& lines, const QString& stamp);
    // Appends to the data folder's file; nothing for no lines; failures are ignored.
    static void append(const QStringList& lines, const DataPaths& dataFolder, const QDateTime& at);
};

}  // namespace orv
