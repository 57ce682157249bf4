/*
 * Compares two states of an app's metrics, words what newly arrived, and keeps those lines in a
 * text file of limited size. lines() only builds plain text; the time stamp and the redaction are
 * added later, in appended(). append() ties the steps together: it reads the whole file, has
 * appended() build the new content in memory and writes that back in one piece.
 */
#include "agent/Milestones.h"

#include <QFile>
#include <algorithm>

#include "Catalog/ReportSpec.h"
#include "platform/AppLog.h"
#include "utils/Error.h"

namespace orv {

namespace {

const QChar kEllipsis(0x2026);

}  // namespace

QStringList Milestones::lines(const QString& appRef, const std::optional<AppMetricsFile>& previous,
                              const AppMetricsFile& current, const QList<ReportHistoryDepth>& depths) {
    QStringList out;
    const bool previousEmpty = !previous || previous->daily.empty();
    if (previousEmpty && !current.daily.empty()) {
        // The daily map is ordered by day.
        out.append(appRef + QStringLiteral(": first data, ") + QString::number(current.daily.size()) +
                   QStringLiteral(" day(s) ") + current.daily.begin()->first + kEllipsis +
                   current.daily.rbegin()->first);
    }
    // A report gets its line only on the step from no instances to some: 0 to 4 is announced, 4 to
    // 9 is not. Without a previous state, each report that has instances now counts as new.
    for (const ReportSpec& spec : ReportSpec::all()) {
        const auto& now = current.status.snapshot.reports;
        const auto found = now.find(spec.name);
        if (found == now.end() || found->second.instancesFound <= 0) continue;
        if (previous) {
            const auto& before = previous->status.snapshot.reports;
            const auto earlier = before.find(spec.name);
            if (earlier != before.end() && earlier->second.instancesFound != 0) continue;
        }
        QString text = QStringLiteral("nothing saved");
        const auto depth = std::find_if(depths.begin(), depths.end(), [&](const ReportHistoryDepth& d) {
            return d.reportName == spec.name;
        });
        // Instances can be found before any of their days are stored; the text then stays "nothing
        // saved".
        if (depth != depths.end() && depth->snapshot)
            text = depth->snapshot->first + kEllipsis + depth->snapshot->last + QStringLiteral(" (") +
                   QString::number(depth->snapshot->days) + QStringLiteral("d)");
        out.append(appRef + QStringLiteral(": past data arrived for ") + spec.shortName +
                   QStringLiteral(": ") + text);
    }
    return out;
}

QString Milestones::timeStamp(const QDateTime& at) {
    const QDateTime local = at.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written separately because the division would lose it for offsets under an hour:
    // -1800 seconds gives 0 hours and 30 minutes, written "-0030".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? u'-' : u'+') +
           QStringLiteral("%1%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QByteArray Milestones::appended(const QByteArray& existing, const QStringList& lines, const QString& stamp) {
    QByteArray text = existing;
    for (const QString& line : lines) text += (stamp + u' ' + AppLog::redact(line) + u'\n').toUtf8();
    // Moves the start past one whole line at a time until the rest fits. The count is in bytes,
    // and a line feed byte never occurs inside a multi-byte UTF-8 character, so no character is
    // split.
    qsizetype start = 0;
    while (text.size() - start > maxFileBytes) {
        const qsizetype feed = text.indexOf('\n', start);
        if (feed < 0) break;
        start = feed + 1;
    }
    return text.mid(start);
}

void Milestones::append(const QStringList& lines, const DataPaths& dataFolder, const QDateTime& at) {
    if (lines.isEmpty()) return;
    const QString stamp = timeStamp(at);
    try {
        const DataPath file = dataFolder.entry(QString::fromLatin1(fileName));
        QByteArray existing;
        QFile reader(file.path());
        // On the first call there is no file yet; the open fails and the new lines become the
        // whole content.
        if (reader.open(QIODevice::ReadOnly)) existing = reader.readAll();
        file.write(appended(existing, lines, stamp));
    } catch (const qsw::Error&) {
        // A milestones file that cannot be written stays as it was; the refresh is not affected.
    }
}

}  // namespace orv
