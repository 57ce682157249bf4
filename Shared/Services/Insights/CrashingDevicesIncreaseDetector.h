#pragma once
// "More devices are crashing": the devices that crashed per day rose clearly above their recent level,
// either as a short spike (at least two days far above the four weeks before) or as a sustained rise
// (two whole weeks above a stable four-week baseline), starting within the last 60 days. Thresholds
// grow with the active devices. A day whose crash or sessions report is still pending is unreported;
// only a settled day without a crash figure counts as none. Stateless; any thread.
#include <map>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class CrashingDevicesIncreaseDetector : public InsightDetector {
public:
    struct Incident {
        QString start;
        QString end;
        QString baselineStart;
        double baselineAverage = 0;
        double average = 0;
        bool operator==(const Incident&) const = default;
    };
    using Series = std::map<QString, double>;

    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::crashingDevicesIncreased}; }

    static QList<Incident> spikes(const Series& crashing, const Series& devices);
    static QList<Incident> sustainedIncreases(const Series& crashing, const Series& devices);
    // "version 2.1" when the version events of the three days before the start (its latest day) name one
    // release; nothing otherwise.
    static std::optional<QString> releaseLabel(const QString& near, const QList<AppEvent>& events);
    static Insight insight(const Incident& incident, bool stillArriving, const InsightReviewInput& input);
};

}  // namespace orv
