#pragma once
// "iPad downloads dropped sharply": one device's share of downloads collapsed or jumped while the other
// devices carried on, against its share over the 28 covered days before; and, for devices without a
// downloads episode, "{app} is being shown less on {device}" from its share of impressions. Episodes
// start within the last 45 days. Device values come from the breakdown files and are only ever put
// into plain texts. Stateless; any thread.
#include <map>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class DeviceMixDetector : public InsightDetector {
public:
    using Table = std::map<QString, std::map<QString, double>>;  // day -> device -> value

    struct Shift {
        enum class Direction { drop, surge };
        QString device;
        Direction direction = Direction::drop;
        QString start;
        QString end;
        double share = 0;
        double expected = 0;
        double observed = 0;
        bool operator==(const Shift&) const = default;
    };

    struct Series {
        QStringList days;            // covered days, ascending
        std::vector<double> totals;  // every device of the day, the empty device value included
        const Table* table = nullptr;
    };

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::deviceDownloadsDropped, Insight::Kind::deviceDownloadsSurged,
                Insight::Kind::deviceVisibilityDropped};
    }

    static std::optional<Series> series(const Table& table);
    static std::vector<double> values(const QString& device, const QStringList& days, const Table& table);
    static QList<Shift> shifts(const QString& device, const QStringList& days,
                               const std::vector<double>& totals, const std::vector<double>& values,
                               double minimumExpected, double minimumGap, double minimumSurge);
    // The device's impressions over the episode against its own level of the 28 covered days before.
    static std::optional<double> impressionsRatio(const QString& device, const QString& start,
                                                  const QString& end, const Series& impressions);
    static Insight downloadsInsight(const Shift& shift, const std::optional<Series>& impressions,
                                    const InsightReviewInput& input);
    static Insight visibilityInsight(const Shift& shift, const InsightReviewInput& input);
};

}  // namespace orv
