#pragma once
// "Time in app fell after version 3.0": the time people spend in the app per device changed by about
// a fifth or more after a release, judged 25 to 60 days after it. First the people on the new version
// are compared with those on earlier versions over the same weeks (the "App Sessions Standard"
// breakdown by version); when that data cannot tell, the whole app's weeks after the release with the
// four weeks before. Expected values are built per device and per weekday, the noise is measured on
// the reference weeks, and nothing is told when other events could explain the change. Stateless;
// any thread.
#include <array>
#include <map>
#include <optional>
#include <utility>

#include "Services/Insights/InsightDetector.h"

namespace orv {

// "version 2.1" from the release labels "Version 2.1", "V2.1" and "2.1 released"; any other label
// unchanged ("Spring update").
QString versionName(const QString& fromEventLabel);

class EngagementChangeDetector : public InsightDetector {
public:
    static const QString sessionsReport;

    struct Reading {
        double users = 0;
        double sessions = 0;
        double duration = 0;  // seconds
        Reading& operator+=(const Reading& other);
        bool operator==(const Reading&) const = default;
    };
    struct Comparison {
        double observedDuration = 0;
        double expectedDuration = 0;
        double observedSessions = 0;
        double expectedSessions = 0;
        double userDays = 0;
        double durationRatio() const { return observedDuration / expectedDuration; }
        double sessionsRatio() const { return observedSessions / expectedSessions; }
        double sessionLengthRatio() const { return durationRatio() / sessionsRatio(); }
    };
    using Profile = std::array<Reading, 7>;
    using DailyReadings = std::map<QString, Reading>;
    using VersionReadings = std::map<QString, std::map<QString, Reading>>;

    struct VersionPlan {
        AppEvent release;
        QList<AppEvent> family;
        QStringList baseline;
        QStringList after;
    };
    // A per-version judgement: judged (with the card, or none), or the data cannot tell.
    struct VersionAnswer {
        bool judged = false;
        std::optional<Insight> insight;
    };

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override { return {Insight::Kind::engagementChangedAfterVersion}; }

    // Measuring.
    static QString normalizedVersion(const QString& version);
    static DailyReadings dailyReadings(const DailyMetricsByDay& daily);
    // By day and version, from the sessions report's split by version (none without the report).
    static VersionReadings versionReadings(const InsightReviewInput& input, const DailyReadings& daily);
    static int weekday(const QString& day);
    static std::optional<Comparison> compare(const QList<Reading>& readings, const QList<int>& weekdays,
                                             const Profile& profile);
    static std::optional<Comparison> compare(const QList<Reading>& readings, const QStringList& days,
                                             const Profile& profile);
    static std::optional<Comparison> compareByPosition(const QList<Reading>& readings,
                                                       const Profile& profile);
    static double dispersion(const QList<Comparison>& placebos);
    static bool isConvincing(const QList<Reading>& after, const QList<int>& weekdays,
                             const std::array<std::pair<int, int>, 2>& halves, const Profile& profile,
                             const QList<Comparison>& placebos, double baselineUserDays, double observed,
                             double expected, double userDays, double dispersion, double direction);
    static bool hasPreTrend(const QList<Reading>& baseline, double direction);

    // Judging.
    static bool isSameRelease(const AppEvent& a, const AppEvent& b);
    static QList<AppEvent> releases(const QList<AppEvent>& events);
    static std::optional<VersionPlan> plan(const AppEvent& release, const QList<AppEvent>& releases);
    static VersionAnswer judgeByVersion(const VersionPlan& plan, const VersionReadings& versionReadings,
                                        const QList<AppEvent>& events, const QDateTime& now);
    static Reading reading(const QString& day, const VersionReadings& versionReadings,
                           const QSet<QString>& family, bool inFamily);
    static std::optional<Insight> appWideInsight(const AppEvent& release, const DailyReadings& dailyReadings,
                                                 const QDateTime& now);
    static std::optional<Insight> versionInsight(const VersionPlan& plan, const Comparison& full,
                                                 const QDateTime& now, double dispersion, double direction);
};

}  // namespace orv
