#pragma once
// "Tap-through rate changed": unique product-page views per unique impression moved between four
// baseline weeks and the two weeks after them, and either the traffic mix (impressions moving between
// sources whose rates differ) or one source's own rate explains it. Each examined day yields at most
// one analysis, the change split into a mix and a within part and tested for size, significance and
// persistence; analysis days are spaced so that one change is told once. The source helpers are shared
// with the impressions-drop detector. Stateless; any thread.
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "Services/Insights/InsightDetector.h"

namespace orv {

class TapThroughDetector : public InsightDetector {
public:
    struct Totals {
        double impressions = 0;
        double pageViews = 0;
        bool operator==(const Totals&) const = default;
    };

    struct Outcome {
        enum class Case { sourceRose, sourceFell, mixRose, mixFell };
        Case kind = Case::mixRose;
        QString source;  // for the source cases
        bool isMix() const { return kind == Case::mixRose || kind == Case::mixFell; }
        bool rose() const { return kind == Case::sourceRose || kind == Case::mixRose; }
        bool operator==(const Outcome&) const = default;
    };

    struct Period {
        QString start;
        QString end;
        int reportedDays = 0;
        std::map<QString, Totals> sources;
        Totals totals;
        double downloads = 0;
        int downloadReportedDays = 0;
        std::map<QString, double> sourceDownloads;
        int sourceDownloadReportedDays = 0;
        bool operator==(const Period&) const = default;
    };

    struct Analysis {
        QString day;  // the first day of the comparison
        Period baseline;
        Period comparison;
        double headlineChange = 0;
        double expectedAtCurrentMix = 0;
        double mixContribution = 0;
        double withinContribution = 0;
        std::map<QString, double> sourceContributions;
        Outcome outcome;
        std::optional<QString> dominantMixSource;
        std::optional<QString> dominantSourceMove;
        bool sustainedMasking = false;
        bool headlineMaterial = false;
        bool operator==(const Analysis&) const = default;
    };

    // Day -> source -> totals, and day -> source -> downloads.
    using SourceTotals = std::map<QString, std::map<QString, Totals>>;
    using SourceDownloads = std::map<QString, std::map<QString, double>>;

    QList<BreakdownNeed> breakdownNeeds() const override;
    QList<Insight> detect(const InsightReviewInput& input) const override;
    QList<Insight::Kind> kinds() const override {
        return {Insight::Kind::tapThroughDroppedFromMix, Insight::Kind::sourceTapThroughDropped,
                Insight::Kind::tapThroughRoseFromMix, Insight::Kind::sourceTapThroughRose};
    }

    // The reports of unique impressions and of first-time downloads.
    static const std::optional<QString>& impressionsReport();
    static const std::optional<QString>& downloadsReport();

    // Source -> value, the keys trimmed and lower-cased; values of keys that become equal are summed.
    static std::map<QString, double> normalizedSources(const std::map<QString, double>& sources);
    // The display name of a normalised source key: "Search", "Browse", "App referrer", "Web referrer",
    // "Unknown-source traffic" for the empty key, any other key with its words capitalised.
    static QString sourceName(const QString& normalizedKey);
    // How people who saw the app came: "in Search", "through web links", "through Apple Watch".
    static QString sourcePhrase(const QString& normalizedKey);

    // The days whose source figures add up to the day's own totals, the impressions report settled.
    static SourceTotals sourceTotals(const std::map<QString, std::map<QString, double>>& impressions,
                                     const std::map<QString, std::map<QString, double>>& pageViews,
                                     const DailyMetricsByDay& daily, const QString& reportName);
    // From the downloads report's split by source of first-time downloads and redownloads.
    static SourceDownloads sourceDownloads(const DailySplits* splits, const DailyMetricsByDay& daily);
    // Nothing when no day of the range has source totals.
    static std::optional<Period> period(const QString& from, const QString& through,
                                        const SourceTotals& totals, const DailyMetricsByDay& daily,
                                        const SourceDownloads& downloads);
    // The count score of `observed` page views against the baseline rate, scaled by the blocks'
    // dispersion; 0 when it cannot be computed.
    static double zScore(const std::vector<Totals>& blocks, double exposure, double observed,
                         double baselineImpressions, double baselinePageViews);
    static std::optional<Analysis> analysis(const QString& day, const SourceTotals& totals,
                                            const DailyMetricsByDay& daily, const SourceDownloads& downloads);
    // The change shows on each of the first three days with source totals from `day` on (of five).
    static bool persists(const Outcome& outcome, const QString& day, const Period& baseline,
                         const SourceTotals& totals);
    // A source's fall stayed hidden by a rising overall rate through both comparison weeks.
    static bool sustainsMasking(const Outcome& outcome, const Period& baseline, const QString& day,
                                const SourceTotals& totals);
    // The seventh day with source totals after the comparison on which the change no longer shows.
    static std::optional<QString> episodeEnd(const Analysis& analysis, const SourceTotals& totals,
                                             const QString& lastDay);
    static std::vector<Analysis> analyses(const SourceTotals& totals, const DailyMetricsByDay& daily,
                                          const SourceDownloads& downloads);

    // The cards.
    static Insight mixInsight(const Analysis& analysis, bool rose, const InsightReviewInput& input);
    static Insight sourceInsight(const Analysis& analysis, const QString& source, bool rose,
                                 const InsightReviewInput& input);
    static QString trafficSentence(const Analysis& analysis);
    static std::optional<QString> downloadsChange(const Analysis& analysis);
    static QString sourceTrafficSentence(const QString& source, const QString& name,
                                         const Analysis& analysis);
    static QString maskedDeclineSentence(const Analysis& analysis);
    // A rate as a percent: one decimal below 10 % ("5.4%"), none from there ("25%").
    static QString percentText(double rate);
};

}  // namespace orv
