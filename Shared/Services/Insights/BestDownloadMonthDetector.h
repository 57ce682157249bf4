#pragma once
// "Your best month ever!": a calendar month whose downloads beat every earlier complete month by at
// least 5 %, after three complete months of an unbroken stretch. Total downloads when the download
// history is complete; first-time downloads where sales-report days take part (10 % when sales
// reports supplied a day of the month). The month scan takes any daily value; the revenue-month
// detector feeds it proceeds. A record is told for 30 days after its month ends. Stateless; any thread.
#include "Services/Insights/BestDownloadDayDetector.h"
#include "Services/Insights/DownloadBasis.h"
#include "Services/Insights/InsightDetector.h"

namespace orv {

class BestDownloadMonthDetector : public InsightDetector {
public:
    struct Record {
        QString month;  // its first day
        double total = 0;
        double previousBest = 0;
        QString previousBestMonth;  // the later month on ties
        QString historyBegins;      // first month of the unbroken stretch ending with this month
        bool isLifetime = false;
        DownloadBasis basis = DownloadBasis::total;
        bool withinPastYear = false;
        bool operator==(const Record&) const = default;
    };

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::bestDownloadMonth}; }

    // Records among the complete months whose last day is before `before`, in month order. With
    // `metric`, a month with a day whose sales reports supplied it needs `salesReportMargin` more.
    static QList<Record> monthlyRecords(const DailyMetricsByDay& daily, const QString& before,
                                        const BestDownloadDayDetector::DayValue& value,
                                        const std::optional<QString>& metric, double minimum,
                                        double salesReportMargin);
    static QList<Record> firstTimeRecords(const InsightReviewInput& input);
    static Insight insight(const Record& record, const QDateTime& now);
};

}  // namespace orv
