#pragma once
// One tracked app's insights and the bookkeeping that keeps the detectors from telling the same
// thing twice, kept as "insights/<appID>.json". The agent is the only writer (its insights store
// loads, merges and saves the file together); the application and the MCP server read it with this
// same record.
//
// JSON: every field under its own name; dates ISO-8601 in whole seconds with "Z". Missing keys take
// the defaults below and never fail; a present key of the wrong type, or an insight that fails,
// fails the whole file. Reading migrates older files (report dates raised to the report cards
// present, the launch flag and platforms derived from launch cards, conflict keys derived from the
// cards and from old title/subtitle findings); writing runs no migration. Sets are written as
// sorted arrays. A file that fails to read throws DecodingError: the caller must treat it as
// unreadable, never as a missing file (which is InsightsFile() with no insights).
//
// A plain value; the merge and the other operations are pure (no clock, no file) and take no lock.
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>

#include "Model/Insights/Insight.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Listing/ListingSnapshot.h"
#include "platform/JsonCoding.h"

namespace orv {

class ListingInsightTexts;

struct InsightsFile {
    // What one detector, report or listing review run hands the merge besides its insights. An
    // absent input changes nothing of its own.
    struct MergeInputs {
        // The highest download milestone the run saw; the file keeps the larger value.
        std::optional<qint64> downloadMilestoneHighWatermark;
        std::optional<QStringList> reviewedListingVersionIDs;
        // Per locale: "title words|subtitle words" as the listing checks reviewed them.
        std::optional<QMap<QString, QString>> reviewedAppInfoTexts;
        // By measurement key: the values measured in this run.
        std::optional<QMap<QString, qint64>> listingMeasurements;
        // By measurement key: measurements of texts not live yet.
        std::optional<QMap<QString, ListingCheck::Draft>> listingDrafts;
        std::optional<ListingCheck::ConflictReading> listingConflictReading;
        // Keys of the listing texts the AI wording check judged in this run.
        std::optional<QStringList> listingTextsJudged;
        // The app's cached listing, for the launched platforms.
        std::optional<ListingSnapshot> listing;
        // Platforms whose launch the launch detector considers settled.
        QStringList settledLaunchPlatforms;
        std::optional<QStringList> eligibleReportOfferCadences;
        // When the reviews behind this run's unanswered-reviews cards were read.
        std::optional<QDateTime> unansweredReviewsReadAt;
        // Subjects of lower-ratings-after-a-release cards whose drop has recovered.
        QStringList recoveredRatingDrops;
        // The wording of rebuilt listing cards; ListingInsightTexts::standard() when null.
        const ListingInsightTexts* listingTexts = nullptr;
    };

    QList<Insight> insights;  // stored order, dismissed ones included
    // "weekly", "monthly", "annual" -> when the latest report of that cadence was made.
    QMap<QString, QDateTime> reportGeneratedAt;
    // Absent: no list was recorded, every report offer may stand.
    std::optional<QStringList> eligibleReportOfferCadences;
    std::optional<qint64> downloadMilestoneHighWatermark;
    bool appStoreLaunchReported = false;
    // Absent: the launch was reported without platform detail.
    std::optional<QStringList> appStoreLaunchReportedPlatforms = QStringList();
    QStringList reviewedListingVersionIDs;
    QMap<QString, QString> reviewedAppInfoTexts;
    std::set<QString> reportedListingConflicts;     // conflict keys already told
    QMap<QString, qint64> listingMeasurementsSeen;  // by measurement key, the last value seen
    std::set<QString> listingTextsJudged;
    std::optional<QDateTime> unansweredReviewsReadAt;
    // Conflict readings older than this are ignored.
    std::optional<QDateTime> listingConflictsReadAt;

    // The file of an app that has none yet: no insights, no mark, launch not reported.
    InsightsFile() = default;
    explicit InsightsFile(QList<Insight> insights, std::optional<qint64> downloadMilestoneHighWatermark = {},
                          bool appStoreLaunchReported = false);

    // All 13 fields; insights by their own equality, sets and maps by content.
    bool operator==(const InsightsFile&) const = default;

    // ---- derived answers ----
    // Raises each cadence's report date to the report cards present.
    void raiseReportDates();
    // Fills appStoreLaunchReportedPlatforms from the launch cards (absent when the launch was
    // reported without any platform).
    void deriveLaunchReportedPlatforms();
    // The platforms the app has launched on, or nothing when that cannot be decided yet.
    std::optional<std::set<QString>> launchedPlatforms(const std::optional<ListingSnapshot>& listing) const;
    bool hasReport(const QString& cadence) const;
    // Not dismissed, of a known kind, and for a report offer still wanted.
    bool isCurrent(const Insight& insight) const;

    // The 180-day rule (see Insight::isFresh): raises the report dates to the report cards present
    // (so a cadence keeps its date when its card goes), then takes out every card that is not fresh
    // for `cutoffDay`; returns them in file order.
    QList<Insight> removeStale(const QString& cutoffDay);

    // ---- merging ----
    // Merges one run's insights into the file and returns those recorded as new (for logging and
    // notifications): stored cards are refreshed by identity, dismissals kept, continuing stories
    // kept as one card, listing findings told once and retired when fixed.
    QList<Insight> merging(const QList<Insight>& insights);
    QList<Insight> merging(const QList<Insight>& insights, const MergeInputs& inputs);
    // Dismisses the first card of each identity that is not dismissed yet; returns the identities
    // dismissed, in the order given. A dismissal date is never moved.
    QStringList dismiss(const QStringList& ids, const QDateTime& at);
    // The cards to show, in list order. Does not change the file.
    QList<Insight> visibleInsights() const;

    // Passes of the merge, callable on their own.
    void recheckListingMeasurements();
    void recheckListingMeasurements(const ListingInsightTexts& texts);
    void applyConflictReading(const ListingCheck::ConflictReading& reading);
    void applyConflictReading(const ListingCheck::ConflictReading& reading, const ListingInsightTexts& texts);
    QList<Insight> regroupUnansweredReviews(QList<Insight> insights) const;
    QList<Insight> redateRecurringChanges(QList<Insight> insights) const;

    static InsightsFile fromJson(const json::Object& object, json::DateForm dates = json::DateForm::iso8601);
    QJsonObject toJson(json::DateForm dates = json::DateForm::iso8601) const;
};

}  // namespace orv
