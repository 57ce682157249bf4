#pragma once
// The digest: everything a report may say, condensed into one plain text that the report prompt
// embeds for the AI tool. The app and period, how complete the data is, the "At a Glance" figures,
// every figure against the prior period (and, for monthly reports, the same month a year back),
// where downloads and other figures came from, the user's events and the observations the
// product's own detectors raised. Built from the same input as the highlights and the charts, with
// the same period body, so all three agree.
//
// Fixed English with en_US numbers; "—" is an unknown figure, never zero. Pure; any thread.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

#include "Catalog/BreakdownDimension.h"
#include "Services/Reports/ReportDigestInput.h"

namespace orv {

class ReportDigest {
public:
    ReportDigest() = delete;

    using Input = ReportDigestInput;

    enum class Style { count, money, share, perDay, ratio, seconds };

    struct Line {
        QString key;
        QString label;
        Style style;
    };

    struct BreakdownSpec {
        QString metric;
        QString title;
        BreakdownDimension dimension;
        Style style;
    };

    // The digest's lines joined with line feeds, no final line feed.
    static QString text(const Input& input);

    // The tables the comparison and breakdown sections walk; without an integration provider the
    // integration rates and snapshots are left out.
    static const QList<Line>& totalLines();
    static QList<Line> rateLines();
    static QList<Line> snapshotLines();
    static const QList<BreakdownSpec>& breakdownSpecs();

    static QString coverageLine(const Input& input);
    static std::optional<QString> ratingsCoverageLine(const Input& input);
    static QStringList comparisonSection(const QString& title, const Input& input, const ReportPeriod& other,
                                         const QString& word);
    static QStringList breakdownSection(const Input& input);
    static QStringList eventsSection(const Input& input);
    static QStringList observationsSection(const Input& input);

    // "—" for an unknown figure; "1,234", "$1,234.50", "12.34%", "2.5", "3m 20s".
    static QString format(std::optional<double> value, Style style, const QString& currency);
    // "; up 12.2%", "; down 1.25 pp", "; flat", "; new", or nothing when either value is unknown.
    static QString changeText(std::optional<double> value, std::optional<double> other, Style style);
    // "+12", "-3", "—".
    static QString signedCount(std::optional<double> value);
    static bool hasReportedDay(const DailyMetricsByDay& daily, const QString& from, const QString& through);
    // Per category, its values summed over the days of the range.
    static QMap<QString, double> categorySums(const std::map<QString, BreakdownFile::Categories>& dailyTotals,
                                              const QString& from, const QString& through);
};

}  // namespace orv
