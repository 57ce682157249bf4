#pragma once
// "New audience in a country" and "A country went quiet": a territory that had no first-time download
// for 90 reported days or more starts downloading steadily, or one with steady daily downloads drops
// to none for several reported days (worded apart when downloads came back). Events that began within
// the last 30 days are told. Positions count reported days of the territory breakdown; a day missing
// from it is skipped, never zero. Stateless; any thread.
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class TerritoryDetector : public InsightDetector {
public:
    struct Arrival {
        QString day;  // the first reported day with downloads
        int silentDays = 0;
        double downloads = 0;  // from day through 13 days later
        int activeDays = 0;
        bool operator==(const Arrival&) const = default;
    };

    struct QuietRun {
        QString start;
        QString end;
        double baseline = 0;  // the median of the reported days of the 28 calendar days before start
        int quietDays = 0;
        std::optional<QString> resumed;
        bool operator==(const QuietRun&) const = default;
    };

    // Day -> first-time downloads of one territory, an entry for every reported day.
    using Series = std::map<QString, double>;

    // The report of first-time downloads; shared with FirstCountryDownloadDetector.
    static const std::optional<QString>& downloadsReportName();

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::territoryWentQuiet, Insight::Kind::newTerritory};
    }

    // The quiet stretches over the series' values on `days` (0 where it has none), each one's baseline
    // given by `baselineOf` from the index of its first day.
    static std::vector<QuietRun> quietRuns(
        const std::vector<double>& values, const QStringList& days,
        const std::function<std::vector<double>(qsizetype day)>& baselineOf);
    static std::optional<Arrival> firstArrival(const std::vector<double>& values, const QStringList& days);
    static Insight quietInsight(const QuietRun& run, const QString& territory,
                                const InsightReviewInput& input);
    static Insight arrivalInsight(const Arrival& arrival, const QString& territory,
                                  const InsightReviewInput& input);
};

}  // namespace orv
