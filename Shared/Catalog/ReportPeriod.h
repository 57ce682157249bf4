#pragma once
// The inclusive day range of one AI-written report. The report generator, the report store, the
// insights view and the demo data all compute periods here, so a report, its insight and its title
// always agree. Days are "yyyy-MM-dd" in UTC; pure, safe on any thread.
#include <QHashFunctions>
#include <QString>
#include <optional>

#include "Catalog/ReportCadence.h"

namespace orv {

struct ReportPeriod {
    ReportCadence cadence;
    QString start;
    QString end;  // inclusive

    bool operator==(const ReportPeriod&) const = default;

    // "Mar 4 – 10, 2024" (the year always written), "March 2024", "2023".
    QString label() const;
    // "Weekly report: Mar 4 – 10, 2024", "Monthly report: March 2024", "Annual report: 2023".
    QString title() const;

    // The last whole Monday-to-Sunday week, calendar month or calendar year that ends before the
    // week, month or year containing `asOf` (on a Sunday, still the week before).
    static ReportPeriod lastComplete(ReportCadence cadence, const QString& asOf);
    // The period that ends the day before `day`: the seven days before it (not Monday-aligned), the
    // part of its month before it (the whole previous month on a first), or the previous year.
    static ReportPeriod endingBefore(ReportCadence cadence, const QString& day);
    // The same calendar month a year earlier than the month holding `day` (2024-02 for any day of
    // 2025-02, to its 29th); monthly only, nothing for the other cadences.
    static std::optional<ReportPeriod> yearAgoPeriod(ReportCadence cadence, const QString& day);
    // The period named by a report insight's identifier "<kind>||<last day>", with kind one of
    // weeklyReport, monthlyReport, annualReport; nothing for any other text.
    static std::optional<ReportPeriod> fromReportInsightID(const QString& reportInsightID);
};

inline size_t qHash(const ReportPeriod& period, size_t seed = 0) {
    return qHashMulti(seed, int(period.cadence), period.start, period.end);
}

}  // namespace orv
