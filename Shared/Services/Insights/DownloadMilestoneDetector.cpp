/*
 * Adds up daily downloads in day order and tells of the newest milestone passed in the last 30
 * days. crossings() keeps the running total and asks milestone() for the ladder value after each
 * counted day; detect() and the high watermark both read its result, so they share one way of
 * counting. firstCountedDay() uses the same day filter as crossings(), which keeps the month named
 * in the card in line with the total. Day strings must sort in date order, since the map order and
 * the cutoff rely on it.
 */
#include "Services/Insights/DownloadMilestoneDetector.h"

#include <array>
#include <cmath>

#include "Services/Insights/DetectorText.h"

namespace orv {

namespace {

// The first settled day with report data: where the count of downloads begins.
std::optional<QString> firstCountedDay(const DailyMetricsByDay& daily) {
    for (const auto& [day, metrics] : daily)
        if (metrics.hasReportData && metrics.isSettled(QStringLiteral("firstTimeDownloads")) &&
            metrics.isSettled(QStringLiteral("redownloads")))
            return day;
    return std::nullopt;
}

}  // namespace

qint64 DownloadMilestoneDetector::milestone(double total) {
    static const std::array<qint64, 9> ladder = {100,   1000,   5000,   10000, 25000,
                                                 50000, 100000, 250000, 500000};
    static const double million = 1000000;
    static const double step = 500000;
    // Written as a negation so that NaN also gives 0.
    if (!(total >= 100)) return 0;
    // From a million up the steps are even: 1,730,000 / 500,000 floors to 3, which gives
    // 1,500,000.
    if (total >= million) {
        // Beyond any real count a double stops telling milestones apart; keep within qint64.
        const double steps = std::floor(std::min(total, 9.0e18) / step);
        return static_cast<qint64>(steps * step);
    }
    qint64 reached = 0;
    for (const qint64 value : ladder)
        if (static_cast<double>(value) <= total) reached = value;
    return reached;
}

QList<DownloadMilestoneDetector::Crossing> DownloadMilestoneDetector::crossings(
    const DailyMetricsByDay& daily) {
    QList<Crossing> found;
    double total = 0;
    qint64 last = 0;
    for (const auto& [day, metrics] : daily) {
        if (!metrics.hasReportData || !metrics.isSettled(QStringLiteral("firstTimeDownloads")) ||
            !metrics.isSettled(QStringLiteral("redownloads")))
            continue;
        total += metrics.firstTimeDownloads + metrics.redownloads;
        const qint64 reached = milestone(total);
        // Only a milestone above the last one counts: a day that takes the total from 80 to 1,200
        // records 1,000 alone, and a later day at 1,300 records nothing.
        if (reached > last) {
            found.append({reached, day, total});
            last = reached;
        }
    }
    return found;
}

QString DownloadMilestoneDetector::milestoneLabel(qint64 milestone) {
    static const qint64 million = 1000000;
    if (milestone < million) return formatNumber(static_cast<double>(milestone), 0);
    // Milestones from a million up are multiples of 500,000, so a remainder is exactly one half.
    return QString::number(milestone / million) +
           (milestone % million != 0 ? QStringLiteral(".5 million") : QStringLiteral(" million"));
}

QList<Insight> DownloadMilestoneDetector::detect(const InsightReviewInput& input) const {
    if (!input.hasCompleteDownloadHistory) return {};
    const QString cutoff = offsetDay(input.today, -30);
    const QList<Crossing> all = crossings(input.daily);
    // Walks back from the newest crossing; milestones rise with the days, so the first hit is also
    // the highest.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->day >= cutoff)
            return {insight(*it, firstCountedDay(input.daily).value_or(it->day), input.now)};
    return {};
}

std::optional<qint64> DownloadMilestoneDetector::downloadMilestoneHighWatermark(
    const InsightReviewInput& input) const {
    // No 30-day limit here: the last crossing is the highest of the whole history.
    const QList<Crossing> all = crossings(input.daily);
    if (all.isEmpty()) return std::nullopt;
    return all.last().milestone;
}

Insight DownloadMilestoneDetector::insight(const Crossing& crossing, const QString& firstDay,
                                           const QDateTime& now) {
    Insight card;
    card.rawKind = Insight::Kind(Insight::Kind::downloadsMilestone).rawValue();
    card.severity = Insight::Severity::celebration;
    card.day = crossing.day;
    card.subject = QString::number(crossing.milestone);
    card.title = QStringLiteral("You passed %1 downloads").arg(milestoneLabel(crossing.milestone));
    card.detail =
        QStringLiteral("Your app has had %1 downloads since %2, including redownloads. Congratulations!")
            .arg(wholeNumberText(crossing.total), monthYearLabel(firstDay));
    card.createdAt = now;
    return card;
}

}  // namespace orv
