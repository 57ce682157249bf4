#pragma once
// One insight card about one app: "Your best revenue day in eight months", "Keywords missing", "A
// country went quiet". Detectors in the agent raise them, the insights file keeps them (merging new
// ones in by identity), the Insights tab shows, filters and dismisses them and the MCP server reads
// them. The same record behaves the same in all three programs.
//
// The kind is kept as its raw text so a kind written by a later version survives reading and
// rewriting; `kind()` looks it up and treats an unknown text as `unknown`.
//
// JSON: every field under its own name except rawKind ("kind") and recordRun ("downloadRecordRun").
// Required: "kind", "severity", "day", "title", "detail", "createdAt". A severity text that names no
// severity reads as info. A presentation or waiting fix that cannot be read leaves that field absent
// and keeps the rest; any other bad value fails the insight. Absent optionals are left out; an
// empty list is written as an empty array and reads back empty. Date-times take the enclosing
// file's form (the insights file: ISO-8601, whole seconds, "Z").
//
// A plain value with no shared state; every operation is pure.
#include <QDateTime>
#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <string_view>

#include "Catalog/ReportCadence.h"
#include "Model/Insights/InsightPresentation.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Listing/ListingAICheck.h"
#include "platform/DayMath.h"
#include "platform/JsonCoding.h"
#include "platform/TextEnum.h"

namespace orv {

struct CustomerReview;
struct ReviewFilterRequest;

struct Insight {
    // The texts of the three enumerations below are their case names.
    class Category : public TextEnum<Category> {
    public:
        enum Value {
            discovery,
            conversion,
            revenue,
            ratings,
            markets,
            retention,
            milestones,
            reports,
            notices,
            errors
        };
        static constexpr int count = errors + 1;
        static constexpr auto kRawValues =
            enumTexts<count>(u"discovery", u"conversion", u"revenue", u"ratings", u"markets", u"retention",
                             u"milestones", u"reports", u"notices", u"errors");
        constexpr Category() = default;
        constexpr Category(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // "Discovery" ... "Errors"; `notices` is "Notice".
        QString title() const;

    private:
        Value m_value = discovery;
    };

    class Kind : public TextEnum<Kind> {
    public:
        // The detector kinds come first (the only ones with a title, and the ones a user can hide),
        // then the report cards, the report offer, the explanatory notices, the error cards, and
        // `unknown` for any text that names no kind. A new kind is its case here and its row in
        // Insight.cpp, at the same place: the build refuses a kind without its row, a row out of
        // place, and a row that breaks the rules written beside the rows. A detector kind is also
        // declared by the one detector that raises it and has its card in the demo (tests ask for both).
        enum Value {
            appStoreLaunch,
            firstSale,
            firstRating,
            lowStarReviewsUnanswered,
            downloadsMilestone,
            ratingsMilestone,
            weeklyDownloadGrowth,
            bestDownloadDayInMonths,
            bestDownloadMonth,
            bestRevenueDayInMonths,
            bestRevenueMonth,
            territoryWentQuiet,
            newTerritory,
            firstCountryDownload,
            ratingVelocityCollapsed,
            ratingVelocityRose,
            ratingsDroppedAfterVersion,
            lowStarReviewWave,
            averageRatingReached,
            averageRatingFell,
            engagementChangedAfterVersion,
            conversionRateDropped,
            conversionRateRose,
            appFeatured,
            featuringEnded,
            pressCoverage,
            appReferralSurge,
            deviceDownloadsDropped,
            deviceDownloadsSurged,
            deviceVisibilityDropped,
            refundsSpiked,
            deletionsSurged,
            crashingDevicesIncreased,
            tapThroughDroppedFromMix,
            sourceTapThroughDropped,
            tapThroughRoseFromMix,
            sourceTapThroughRose,
            searchImpressionsDropped,
            impressionsDropped,
            downloadsDropped,
            repeatedListingKeywords,
            subtitleRepeatsTitle,
            keywordFieldHasRoom,
            keywordsMissing,
            keywordSpaces,
            wastedKeywords,
            subtitleHasRoom,
            subtitleMissing,
            descriptionShort,
            subtitleUntranslated,
            titleUntranslated,
            descriptionTypos,
            titleCouldBeStronger,
            subtitleCouldBeStronger,
            commissionRateChanged,
            proceedsDropped,
            proceedsRose,
            territoryConversionDropped,
            territoryConvertsAboveAverage,
            weeklyReport,
            monthlyReport,
            annualReport,
            reportOffer,
            helpDataTiming,
            helpInsightsTiming,
            helpReportsTiming,
            helpCrashData,
            errorBackgroundAgentUnavailable,
            errorHistoricalBackfillFailed,
            errorAnalyticsRefreshFailed,
            errorAICredentialsExpired,
            errorAccountSetup,
            errorReportGeneration,
            errorVersionHistoryImport,
            errorRatingsCollection,
            errorSalesReports,
            errorAnalyticsDatabaseCorrupt,
            errorAnalyticsDatabaseUnreadable,
            errorAnalyticsDatabaseBusy,
            errorAnalyticsDatabaseTooNew,
            unknown,
        };
        static constexpr int count = unknown + 1;
        // From the kinds' rows (Insight.cpp), beside the kinds' other facts.
        static const std::array<std::u16string_view, count> kRawValues;

        // Which of subject and day a card's identity carries (the listing findings and a launch
        // platform come first, whatever the kind).
        enum class Identity {
            subjectAndDay,  // one card per subject and day
            subject,        // one card per subject, whatever the day
            kindAlone,      // one card per app
            day,            // one card per day; a new subject for the day updates the same card
        };
        // Whether a card of the kind offers the AI chat.
        enum class Chat {
            never,       // errors, notices, reports, unknown kinds
            unlessInfo,  // when the card's severity is other than info
            always,      // info cards too
        };
        // The continuing story the merge keeps a new card in, so that it grows one card instead of
        // raising a new one every day. Cards with a conversion run continue by the run whatever
        // their kind, so no story names them.
        enum class Story {
            none,
            // Best-day records: a run of record days that a short gap does not end.
            recordStreak,
            // A new card takes the day of the nearest stored card of its kind within the window.
            nearbyEpisode,
            // The same, only between cards without subject.
            subjectlessEpisode,
            // A change that recurs for one subject takes the day of the nearest stored card of
            // that subject within the window, unless that day makes it another card of the run.
            recurringChange,
        };
        // The run field the kind's conversion run lives in.
        enum class RunField { territoryOpportunity, territoryDecline, pageConversion };

        // The two questions the chat offers after "Explain this insight to me." on a card of the kind.
        // A kind whose cards can tell two stories asks the second pair when `when` holds for the card.
        struct ChatQuestions {
            enum class When {
                never,
                titleSaysLower,  // the card's title says "lower" (in any case)
                problem,         // the card's severity is problem
            };
            constexpr ChatQuestions(std::u16string_view second, std::u16string_view third)
                : second(second), third(third) {}
            constexpr ChatQuestions(std::u16string_view second, std::u16string_view third, When when,
                                    std::u16string_view otherSecond, std::u16string_view otherThird)
                : second(second),
                  third(third),
                  when(when),
                  otherSecond(otherSecond),
                  otherThird(otherThird) {}

            std::u16string_view second;
            std::u16string_view third;
            When when = When::never;
            std::u16string_view otherSecond;
            std::u16string_view otherThird;
        };

        // Everything that behaves differently from kind to kind, kept in the kind's one row.
        struct Policy {
            Identity identity = Identity::subjectAndDay;
            Chat chat = Chat::unlessInfo;
            // The subject names a territory (see territoryCode()).
            bool territorySubject = false;
            Story story = Story::none;
            // For the nearby-episode and recurring-change stories: a stored card fewer than this
            // many days away continues the story.
            int nearbyDays = 0;
            RunField runField = RunField::territoryOpportunity;
        };

        constexpr Kind() = default;
        constexpr Kind(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

        // fromRawValue: an exact match of a kind's text ("unknown" included).
        // Nothing for `unknown`.
        std::optional<Category> category() const;
        // Only the detector kinds have one.
        std::optional<QString> title() const;
        // `unknown`: identity by subject and day, no chat, no story.
        const Policy& policy() const;
        // Exactly the kinds whose cards can offer the chat have them.
        std::optional<ChatQuestions> chatQuestions() const;
        // The listing checks' kinds: the findings the listing fix can rewrite.
        bool offersFix() const;
        // The cadence of a report card's report; nothing for the other kinds.
        std::optional<ReportCadence> reportCadence() const;

    private:
        Value m_value = unknown;
    };

    class Severity : public TextEnum<Severity> {
    public:
        // Declared order is the sort order of insight lists.
        enum Value { problem, opportunity, info, celebration };
        static constexpr int count = celebration + 1;
        static constexpr auto kRawValues =
            enumTexts<count>(u"problem", u"opportunity", u"info", u"celebration");
        constexpr Severity() = default;
        constexpr Severity(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = info;
    };

    // The filter of the Insights list: one category, all cards, or the problems. A category filter
    // is made from its category; Filter(Case::category) without one is taken as `all`.
    class Filter {
    public:
        enum class Case { category, all, problems };
        constexpr Filter(Case which = Case::all) : m_case(which == Case::category ? Case::all : which) {}
        constexpr Filter(Category category) : m_case(Case::category), m_category(category) {}

        Case which() const { return m_case; }
        // The carried category of a `category` filter.
        std::optional<Category> category() const;
        // The category's title, "All" or "Problems".
        QString title() const;

        bool operator==(const Filter& other) const;

    private:
        Case m_case;
        Category m_category;
    };

    QString rawKind;
    Severity severity = Severity::info;
    QString day;  // "yyyy-MM-dd", the day the observation is about
    // Within the kind: a territory code, "platform:<code>" for a launch, a milestone number, a
    // report cadence...
    std::optional<QString> subject;
    QString title;
    QString detail;
    std::optional<InsightPresentation> presentation;
    QDateTime createdAt;
    std::optional<QDateTime> dismissedAt;
    // The run of days of a best-day record.
    std::optional<DayMath::DateSpan> recordRun;
    // The other runs are reached through conversionRun(), which picks the one of the kind.
    std::optional<DayMath::DateSpan> territoryDeclineRun;
    std::optional<DayMath::DateSpan> pageConversionRun;
    std::optional<DayMath::DateSpan> territoryOpportunityRun;
    std::optional<QList<ListingCheck::Conflict>> listingConflicts;
    std::optional<QList<ListingCheck::Measurement>> listingMeasurements;
    std::optional<QList<ListingAICheck::Finding>> listingJudgments;
    std::optional<QStringList> reviewIDs;
    std::optional<ListingCheck::WaitingFix> listingFixWaiting;

    // All 18 fields; texts by canonical equivalence, dates as instants. The identity takes no part.
    bool operator==(const Insight& other) const;

    Kind kind() const;
    // The card's identity in all three programs, from kind, subject, day and listing findings;
    // computed, never stored. Merging, dismissing and revealing go by it.
    QString id() const;
    bool isError() const;
    bool supportsChat() const;
    // For the territory kinds: the subject, as stored, when it is a known two-letter region code in
    // either case.
    std::optional<QString> territoryCode() const;
    // For an App Store launch: the platform code after "platform:" in the subject.
    std::optional<QString> launchPlatform() const;
    // The Reviews tab filter an "Open Reviews" action applies; none for kinds without one.
    std::optional<ReviewFilterRequest> reviewFilter() const;

    // Whether the insights file keeps the card at `cutoffDay` ("yyyy-MM-dd"; the writers pass today
    // minus 180 UTC days): help cards always; a card whose day is on or after the cut-off; a report or
    // launch card also while the UTC day of its creation is.
    bool isFresh(const QString& cutoffDay) const;

    // Newest day first, then problem before opportunity before info before celebration, then the
    // smaller identity.
    bool sortsBefore(const Insight& other) const;

    // The run that belongs to the kind: pageConversionRun for the page conversion kinds,
    // territoryDeclineRun for territoryConversionDropped, territoryOpportunityRun otherwise.
    std::optional<DayMath::DateSpan> conversionRun() const;
    void setConversionRun(const std::optional<DayMath::DateSpan>& run);

    // The hidden first messages of an AI chat opened from a card.
    QString chatOpeningPrompt(const QString& appName) const;
    // Review texts are customer-written: they are quoted as data the AI tool must not obey.
    QString reviewsChatOpeningPrompt(const QString& appName, const QList<CustomerReview>& reviews) const;
    QString reportChatOpeningPrompt(const QString& appName, const QString& report) const;

    static Insight fromJson(const json::Object& object, json::DateForm dates = json::DateForm::iso8601);
    QJsonObject toJson(json::DateForm dates = json::DateForm::iso8601) const;
};

size_t qHash(const Insight::Filter& filter, size_t seed = 0);

}  // namespace orv
