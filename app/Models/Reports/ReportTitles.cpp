/*
 * Builds the titles of a report from its insight and the app's name. A small table maps the
 * insight's kind to its cadence words, while the period is parsed from the insight's identifier;
 * the finished titles are then joined from those two parts, so both must be set first.
 */
#include "app/Models/Reports/ReportTitles.h"

#include <array>

#include "Catalog/ReportPeriod.h"
#include "platform/ValueFormatting.h"

namespace orv {

namespace {

struct CadenceRow {
    Insight::Kind kind;
    const char* parameter;
    const char* word;
};

constexpr std::array<CadenceRow, 3> kCadences = {{
    {Insight::Kind::weeklyReport, "weekly", "Weekly"},
    {Insight::Kind::monthlyReport, "monthly", "Monthly"},
    {Insight::Kind::annualReport, "annual", "Annual"},
}};

// The pointer leads into the constant table and stays valid; it is null for an insight that is not
// a report.
const CadenceRow* cadenceOf(const Insight& insight) {
    const Insight::Kind kind = insight.kind();
    for (const CadenceRow& row : kCadences)
        if (row.kind == kind) return &row;
    return nullptr;
}

}  // namespace

QString ReportTitles::cadenceParameter(const Insight& insight) {
    const CadenceRow* cadence = cadenceOf(insight);
    return QString::fromLatin1(cadence ? cadence->parameter : "unknown");
}

ReportTitles ReportTitles::of(const Insight& insight, const QString& appName) {
    ReportTitles titles;
    if (const CadenceRow* cadence = cadenceOf(insight))
        titles.cadenceWord = QString::fromLatin1(cadence->word);
    const std::optional<ReportPeriod> period = ReportPeriod::fromReportInsightID(insight.id());
    // Without a readable period the label falls back to the insight's own day.
    if (!period)
        titles.periodLabel = mediumDayLabel(insight.day);
    else if (period->cadence == ReportCadence::weekly)
        titles.periodLabel = dayRangeLabel(period->start, period->end, std::nullopt);
    else if (period->cadence == ReportCadence::monthly)
        titles.periodLabel = monthYearLabel(period->start);
    else
        titles.periodLabel = period->start.left(4);
    // For a kind outside the table the cadence word is still empty here, and the text starts with
    // " Report, ".
    titles.subtitle = titles.cadenceWord + QStringLiteral(" Report, ") + titles.periodLabel;
    titles.windowTitle = appName + QStringLiteral(" — ") + titles.cadenceWord + QStringLiteral(" Report — ") +
                         titles.periodLabel;
    titles.documentName =
        QString(appName + u' ' + titles.cadenceWord + QStringLiteral(" Report ") + insight.day);
    // This runs over the joined name, so a slash in the app's name is replaced as well: "A/B"
    // becomes "A-B".
    titles.documentName.replace(u'/', u'-');
    return titles;
}

}  // namespace orv
