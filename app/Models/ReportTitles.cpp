/*
 * Derives the display texts of a report from its insight: the kind supplies the cadence word, and
 * the period encoded in the insight's ID supplies the date label. The subtitle, window title and
 * document name are then assembled from these parts, so both must be set first.
 */
#include "app/Models/ReportTitles.h"

#include "Catalog/ReportPeriod.h"
#include "Model/Metrics/ValueFormatting.h"

namespace orv {

QString ReportTitles::cadenceParameter(const Insight& insight) {
    switch (insight.kind()) {
        case Insight::Kind::weeklyReport:
            return QStringLiteral("weekly");
        case Insight::Kind::monthlyReport:
            return QStringLiteral("monthly");
        case Insight::Kind::annualReport:
            return QStringLiteral("annual");
        default:
            return QStringLiteral("unknown");
    }
}

ReportTitles ReportTitles::of(const Insight& insight, const QString& appName) {
    ReportTitles titles;
    switch (insight.kind()) {
        case Insight::Kind::weeklyReport:
            titles.cadenceWord = QStringLiteral("Weekly");
            break;
        case Insight::Kind::monthlyReport:
            titles.cadenceWord = QStringLiteral("Monthly");
            break;
        case Insight::Kind::annualReport:
            titles.cadenceWord = QStringLiteral("Annual");
            break;
        default:
            break;
    }
    // When the ID yields no period, the label falls back to the insight's own day. Otherwise the
    // cadence comes from the period, not from the kind: weekly shows a day range, monthly the
    // month and year, and the remaining case the year alone, "2024" from a start of "2024-01-01".
    const std::optional<ReportPeriod> period = ReportPeriod::fromReportInsightID(insight.id());
    if (!period)
        titles.periodLabel = mediumDayLabel(insight.day);
    else if (period->cadence == ReportCadence::weekly)
        titles.periodLabel = dayRangeLabel(period->start, period->end, std::nullopt);
    else if (period->cadence == ReportCadence::monthly)
        titles.periodLabel = monthYearLabel(period->start);
    else
        titles.periodLabel = period->start.left(4);
    titles.subtitle = titles.cadenceWord + QStringLiteral(" Report, ") + titles.periodLabel;
    titles.windowTitle = appName + QStringLiteral(" — ") + titles.cadenceWord + QStringLiteral(" Report — ") +
                         titles.periodLabel;
    titles.documentName =
        QString(appName + u' ' + titles.cadenceWord + QStringLiteral(" Report ") + insight.day);
    // A slash would act as a path separator in a file name, so an app called "A/B" becomes "A-B".
    // Replacing after assembly covers the day text too.
    titles.documentName.replace(u'/', u'-');
    return titles;
}

}  // namespace orv
