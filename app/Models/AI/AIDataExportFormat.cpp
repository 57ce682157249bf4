/*
 * Turns daily metrics into CSV text and tracked apps into a JSON array, without touching the disk.
 * The header row and each data row walk the same two key lists in the same order, which is what
 * keeps values under their headings.
 */
#include "app/Models/AI/AIDataExportFormat.h"

#include <QJsonArray>
#include <cmath>

#include "Catalog/ReportSpec.h"
#include "app/Models/AI/ChatSystemPrompt.h"
#include "platform/JsonCoding.h"

namespace orv {

// 3.0 gives "3" and 2.5 gives "2.50". The range test has to come before the cast, since converting
// a double that qint64 can't hold is undefined.
QString AIDataExportFormat::number(double value) {
    // 2^63 is exactly representable; anything below it in magnitude fits a qint64.
    if (std::isfinite(value) && value == std::trunc(value) && value >= -9223372036854775808.0 &&
        value < 9223372036854775808.0)
        return QString::number(qint64(value));
    return QString::number(value, 'f', 2);
}

QString AIDataExportFormat::dailyCSV(const DailyMetricsByDay& daily) {
    const QStringList& required = DailyMetrics::requiredKeys();
    const QStringList optional = DailyMetrics::optionalKeys();
    const QHash<QString, QString>& reportOf = ReportSpec::reportNameByMetricKey();
    QString text = QStringLiteral("date,") + required.join(QLatin1Char(',')) + QLatin1Char(',') +
                   optional.join(QLatin1Char(',')) + QLatin1Char('\n');
    // Room for about four characters a cell; a low guess costs only a reallocation.
    text.reserve(text.size() + qsizetype(daily.size()) * (required.size() + optional.size()) * 4);
    for (const auto& [day, metrics] : daily) {
        text += day;
        for (const QString& key : required) {
            // The comma goes in before a cell can be skipped, so an empty cell still holds its
            // column.
            text += QLatin1Char(',');
            if (!metrics.hasReportData) continue;
            const bool fromSales = metrics.salesReportMetrics && metrics.salesReportMetrics->contains(key);
            if (!fromSales && metrics.pendingReports) {
                // A key that no report is listed for is written even while reports are pending.
                const auto report = reportOf.constFind(key);
                if (report != reportOf.constEnd() && metrics.pendingReports->contains(*report)) continue;
            }
            text += number(metrics.value(key));
        }
        for (const QString& key : optional) {
            text += QLatin1Char(',');
            // Decided by the value's presence alone; hasReportData and pendingReports play no part
            // here.
            if (const std::optional<double> value = metrics.optionalValue(key)) text += number(*value);
        }
        text += QLatin1Char('\n');
    }
    return text;
}

QByteArray AIDataExportFormat::appsJSON(const QList<TrackedApp>& apps) {
    QJsonArray array;
    for (const TrackedApp& app : apps) {
        QJsonArray events;
        for (const AppEvent& event : app.events) events.append(event.toJson());
        array.append(json::ObjectBuilder()
                         .set(QStringLiteral("id"), app.id)
                         .set(QStringLiteral("name"), app.name)
                         .set(QStringLiteral("bundleID"), app.bundleID)
                         .set(QStringLiteral("currency"), app.currency)
                         .setRaw(QStringLiteral("events"), events)
                         .build());
    }
    return json::writeDocument(array, true);
}

}  // namespace orv
