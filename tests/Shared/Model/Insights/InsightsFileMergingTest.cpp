/*
 * Feeds fresh cards and a MergeInputs into an InsightsFile that already holds stored cards, then
 * compares three results: the cards returned as news, the cards left in file.insights, and
 * bookkeeping such as reported conflicts, watermarks and reading dates. Small builders make the
 * cards. Day strings and runs decide which cards belong together, while kT0, kT1 and kT2 order
 * creation, dismissal and readings. Several tests merge into the same file repeatedly, so later
 * expectations rest on the state left by earlier calls. The rest covers applyConflictReading,
 * dismiss and visibleInsights, which work on the same stored list.
 */
#include <gtest/gtest.h>

#include "Model/Insights/InsightsFile.h"
#include "Model/Insights/ListingInsightTexts.h"
#include "support/InsightBuilders.h"

using namespace orv;

namespace {

using Severity = Insight::Severity;
using Conflict = ListingCheck::Conflict;
using Measurement = ListingCheck::Measurement;
using Finding = ListingAICheck::Finding;
using Span = DayMath::DateSpan;
using Inputs = InsightsFile::MergeInputs;

// Three instants one day apart, in UTC so that results do not depend on the machine's time zone.
// Stored cards are mostly created at kT0 and dismissed at kT1, and kT2 stands for whatever comes
// last. The other two are computed from this one, so it has to stay above them.
const QDateTime kT0(QDate(2025, 3, 1), QTime(8, 0), Qt::UTC);
const QDateTime kT1 = kT0.addDays(1);
const QDateTime kT2 = kT0.addDays(2);

// The defaults suit a fresh card: severity problem, created at kT1, no subject. Stored cards pass
// kT0 so that a creation date kept from the store differs from one taken over. A missing subject
// leaves an empty middle part in the id, as in "proceedsRose||2025-03-20".
Insight card(const QString& kind, const QString& day, std::optional<QString> subject = {},
             const QDateTime& created = kT1) {
    return orvtest::InsightCard(kind, day).subject(subject).severity(Severity::problem).created(created);
}

// The card comes in by value, so the caller's copy is untouched and calls can be nested in an
// initializer list. An empty list still sets the field, which differs from a card that carries no
// conflicts at all.
Insight withConflicts(Insight insight, QList<Conflict> conflicts) {
    insight.listingConflicts = conflicts;
    return insight;
}

Insight withMeasurements(Insight insight, QList<Measurement> measurements) {
    insight.listingMeasurements = measurements;
    return insight;
}

// Conflicts are compared by a key of locale, fields and word in which locale and word are
// normalised: word("Free") becomes "en-us|wastedKeyword|free". The default fields value goes into
// the key, whatever the kind of the card that carries the conflict.
Conflict word(const QString& w, const QString& locale = "en-US",
              Conflict::Fields fields = Conflict::Fields::wastedKeyword) {
    return {locale, w, fields, {}};
}

// The matching key keeps the platform's case and lowers the locale, so keywordLength("de-DE", 0)
// is looked up as "IOS|de-de|keywordLength". The value is not part of the key.
Measurement keywordLength(const QString& locale, qint64 value) {
    return {"IOS", locale, Measurement::Field::keywordLength, value};
}

// Marks every rebuilt card so a test can tell a rebuild from an untouched card.
class MarkingTexts : public ListingInsightTexts {
public:
    // The base class does the real rebuild first and one text is then overwritten with the count.
    // A detail of "1 conflicts" therefore proves both that a rebuild took place and that it was
    // given the shortened list.
    Insight rebuilt(const Insight& i, const QList<Conflict>& conflicts) const override {
        Insight r = ListingInsightTexts::rebuilt(i, conflicts);
        r.detail = QStringLiteral("%1 conflicts").arg(conflicts.size());
        return r;
    }
    Insight rebuilt(const Insight& i, const QList<Measurement>& measurements) const override {
        Insight r = ListingInsightTexts::rebuilt(i, measurements);
        r.detail = QStringLiteral("%1 measurements").arg(measurements.size());
        return r;
    }
    // Findings leave their mark in the title, unlike the two overloads above, so tests on judged
    // texts have to look at title and not at detail.
    Insight rebuilt(const Insight& i, const QList<Finding>& findings) const override {
        Insight r = ListingInsightTexts::rebuilt(i, findings);
        r.title = QStringLiteral("%1 findings").arg(findings.size());
        return r;
    }
};
// Inputs keeps just a pointer to this object, so it must outlive each merge. Static storage
// ensures that.
const MarkingTexts kTexts;

// Fields not set here keep their defaults, so a merge with plain inputs() brings no measurements,
// drafts, conflict reading or review date. Tests then set the field they are about, which keeps
// the other rules out of the result.
Inputs inputs() {
    Inputs in;
    in.listingTexts = &kTexts;
    return in;
}

// Keeps the list's order, so comparing two results checks the sequence of cards as well as their
// identity.
QStringList ids(const QList<Insight>& insights) {
    QStringList list;
    for (const Insight& i : insights) list << i.id();
    return list;
}

TEST(InsightsFileMerging, SameIdentityRefreshesTheStoredCard) {
    // Both cards have kind newTerritory, subject FR and the same day, hence the same id. The shown
    // content (title, detail, severity, presentation) comes from the fresh card, while createdAt,
    // dismissedAt and reviewIDs stay as stored. If the dismissal were not kept, a refreshed card
    // would come back after the user had put it away.
    Insight stored = card("newTerritory", "2025-03-04", "FR", kT0);
    stored.dismissedAt = kT1;
    // A recognisable old presentation is needed here: the fresh card has none, and the merge must
    // clear the field instead of treating a missing value as "no change".
    stored.presentation = InsightPresentation{"old", {}, {}, {}, {}, {}};
    stored.reviewIDs = QStringList{"keep"};
    InsightsFile file({stored});

    Insight fresh = card("newTerritory", "2025-03-04", "FR", kT2);
    fresh.severity = Severity::celebration;
    fresh.title = "New title";
    fresh.detail = "New detail";
    EXPECT_TRUE(file.merging({fresh}, inputs()).isEmpty());
    ASSERT_EQ(file.insights.size(), 1);
    const Insight& now = file.insights[0];
    EXPECT_EQ(now.title, "New title");
    EXPECT_EQ(now.detail, "New detail");
    EXPECT_EQ(now.severity, Severity::celebration);
    EXPECT_FALSE(now.presentation);  // absent replaces present
    EXPECT_EQ(now.createdAt, kT0);
    EXPECT_EQ(now.dismissedAt, kT1);
    EXPECT_EQ(now.reviewIDs, QStringList{"keep"});
}

TEST(InsightsFileMerging, AddsNewCardsOnceAndOnlyKnownKinds) {
    InsightsFile file;
    // Of four cards two survive: futureKind is not a known kind and the second FR card repeats the
    // first within the same batch. The rest keep their order of arrival, FR before DE, in the
    // returned list and in the file alike.
    const auto added =
        file.merging({card("newTerritory", "2025-03-04", "FR"), card("futureKind", "2025-03-04"),
                      card("newTerritory", "2025-03-04", "FR"), card("newTerritory", "2025-03-04", "DE")},
                     inputs());
    EXPECT_EQ(ids(added), (QStringList{"newTerritory|FR|2025-03-04", "newTerritory|DE|2025-03-04"}));
    EXPECT_EQ(ids(file.insights), ids(added));
    EXPECT_TRUE(file.merging({}, inputs()).isEmpty());
}

TEST(InsightsFileMerging, RecurringChangesTakeTheNearbyStoredDay) {
    // The stored day is 1 March and the fresh one 11 March, ten days apart. The fresh card takes
    // over the stored day, gets the same id and so becomes a refresh. The dismissal survives,
    // which is why visibleInsights is empty afterwards.
    Insight stored = card("downloadsDropped", "2025-03-01", "FR", kT0);
    stored.dismissedAt = kT1;
    InsightsFile file({stored});
    EXPECT_TRUE(file.merging({card("downloadsDropped", "2025-03-11", "FR")}, inputs()).isEmpty());
    ASSERT_EQ(file.insights.size(), 1);
    EXPECT_EQ(file.insights[0].dismissedAt, kT1);
    EXPECT_TRUE(file.visibleInsights().isEmpty());

    // Another subject, or four weeks on, is a new story.
    EXPECT_EQ(file.merging({card("downloadsDropped", "2025-03-11", "DE")}, inputs()).size(), 1);
    // 31 March is 30 days after the stored card of 1 March, too far to join it, so the new card
    // keeps its own day. The DE card added just before does not matter, as its subject differs.
    const auto later = file.merging({card("downloadsDropped", "2025-03-31", "FR")}, inputs());
    ASSERT_EQ(later.size(), 1);
    EXPECT_EQ(later[0].day, "2025-03-31");

    // Two new cards that would land on the same stored day: the nearer one takes it.
    InsightsFile two({card("proceedsRose", "2025-03-01", {}, kT0)});
    // The distances to 1 March are 19 days for the first card and 4 for the second. The nearer one
    // wins although it comes later in the batch, so arrival order must not decide. The other card
    // then stays a story of its own with its own day.
    const auto both = two.merging(
        {card("proceedsRose", "2025-03-20", {}), card("proceedsRose", "2025-03-05", {})}, inputs());
    EXPECT_EQ(ids(both), QStringList{"proceedsRose||2025-03-20"});
}

TEST(InsightsFileMerging, OverlappingRunsStayOneCard) {
    // The fresh run of 9 to 20 February overlaps both stored runs, 1 to 10 and 8 to 15. Each
    // matched card is widened to the union, 1 to 20 February, and the dismissal on the late card
    // spreads to the early one. Neither card is removed: they end up sharing one run.
    Insight early = card("conversionRateDropped", "2025-02-01", "product", kT0);
    early.pageConversionRun = Span{"2025-02-01", "2025-02-10"};
    Insight late = card("conversionRateDropped", "2025-02-08", "product", kT0);
    late.pageConversionRun = Span{"2025-02-08", "2025-02-15"};
    late.dismissedAt = kT1;
    // Same kind, day and run as the late card but another subject. It shows that overlap joins
    // runs within one subject, so neither the wider run nor the dismissal may reach it.
    Insight other = card("conversionRateDropped", "2025-02-08", "other", kT0);
    other.pageConversionRun = Span{"2025-02-08", "2025-02-15"};
    InsightsFile file({early, late, other});

    Insight fresh = card("conversionRateDropped", "2025-02-09", "product", kT2);
    fresh.pageConversionRun = Span{"2025-02-09", "2025-02-20"};
    fresh.title = "Still dropping";
    EXPECT_TRUE(file.merging({fresh}, inputs()).isEmpty());
    ASSERT_EQ(file.insights.size(), 3);
    for (int i : {0, 1}) {
        EXPECT_EQ(file.insights[i].pageConversionRun, (Span{"2025-02-01", "2025-02-20"}));
        EXPECT_EQ(file.insights[i].dismissedAt, kT1);
    }
    EXPECT_EQ(file.insights[0].title, "Still dropping");  // the new card took the earlier card's day
    EXPECT_EQ(file.insights[2].pageConversionRun, other.pageConversionRun);
    EXPECT_FALSE(file.insights[2].dismissedAt);
}

TEST(InsightsFileMerging, RecordStreaksAndNearbyEpisodes) {
    // The stored cards sit at indexes 0, 1 and 2, and a joined card updates its entry in place, so
    // the checks below can address them by position.
    Insight record = card("bestDownloadDayInMonths", "2025-03-01", "8", kT0);
    record.recordRun = Span{"2025-03-01", "2025-03-02"};
    Insight velocity = card("ratingVelocityRose", "2025-03-01", {}, kT0);
    Insight wave = card("lowStarReviewWave", "2025-03-01", "a", kT0);
    InsightsFile file({record, velocity, wave});

    Insight streak = card("bestDownloadDayInMonths", "2025-03-05", "9");
    streak.recordRun = Span{"2025-03-04", "2025-03-05"};
    Insight wave2 = card("lowStarReviewWave", "2025-03-08", "b");
    wave2.title = "Wave continues";
    // Distances are measured from the stored card, not from neighbours in the batch. The velocity
    // card of 30 March is one day after that of 29 March, yet it is new because it lies 29 days
    // from 1 March. In the same way the wave of 9 March is new while that of 8 March, 7 days on,
    // joins.
    const auto added =
        file.merging({streak, card("ratingVelocityRose", "2025-03-29"), wave2,
                      card("ratingVelocityRose", "2025-03-30"), card("lowStarReviewWave", "2025-03-09")},
                     inputs());
    // The stored run ends on 2 March and the new one starts on the 4th, close enough to join. The
    // run grows to 5 March but the record keeps its first subject, "8", in contrast to the wave
    // below.
    EXPECT_EQ(file.insights[0].recordRun, (Span{"2025-03-01", "2025-03-05"}));
    EXPECT_EQ(file.insights[0].subject, "8");
    EXPECT_EQ(file.insights[2].subject, "b");  // the wave's card takes the new subject
    EXPECT_EQ(file.insights[2].title, "Wave continues");
    // 28 days from the stored velocity card joins it, 29 does not; a wave 8 days on is new.
    EXPECT_EQ(ids(added), (QStringList{"ratingVelocityRose||2025-03-30", "lowStarReviewWave||2025-03-09"}));
}

TEST(InsightsFileMerging, RecordStreaksJoinAcrossAGapOfTwoDays) {
    struct Row {
        const char* name;
        // Without a run the card's own day serves as a run of one day when the gap is measured.
        std::optional<Span> storedRun;  // absent: the stored record's own day, 2025-03-01
        Span newRun;
        std::optional<Span> joined;  // absent: a streak of its own
    };
    // The gap is the difference between the end of one run and the start of the other. From 2 to 4
    // March is 2 and joins, from 2 to 5 March is 3 and does not. The rows before the stored run
    // cross the end of February, which has 28 days in 2025: 27 February to 1 March is 2.
    const Row rows[] = {
        {"two days after", Span{"2025-03-01", "2025-03-02"}, Span{"2025-03-04", "2025-03-05"},
         Span{"2025-03-01", "2025-03-05"}},
        {"three days after", Span{"2025-03-01", "2025-03-02"}, Span{"2025-03-05", "2025-03-06"}, {}},
        {"two days before", Span{"2025-03-01", "2025-03-02"}, Span{"2025-02-26", "2025-02-27"},
         Span{"2025-02-26", "2025-03-02"}},
        {"three days before", Span{"2025-03-01", "2025-03-02"}, Span{"2025-02-25", "2025-02-26"}, {}},
        {"day alone, two after", {}, Span{"2025-03-03", "2025-03-03"}, Span{"2025-03-01", "2025-03-03"}},
        {"day alone, three after", {}, Span{"2025-03-04", "2025-03-04"}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Insight stored = card("bestRevenueDayInMonths", "2025-03-01", "8", kT0);
        stored.recordRun = row.storedRun;
        InsightsFile file({stored});
        // The fresh card is dated on the last day of its run.
        Insight fresh = card("bestRevenueDayInMonths", row.newRun.end, "9");
        fresh.recordRun = row.newRun;
        const auto added = file.merging({fresh}, inputs());
        // A joined streak is not news, so the returned list is empty exactly in the rows that
        // expect a joined run.
        EXPECT_EQ(added.isEmpty(), row.joined.has_value());
        // The stored card stays at index 0 in both outcomes. When nothing joins, its run must be
        // unchanged, including a run that was absent: the merge does not fill in the card's day.
        EXPECT_EQ(file.insights[0].recordRun, row.joined ? row.joined : row.storedRun);
    }
}

TEST(InsightsFileMerging, ContinuedStoriesKeepTheEarliestDismissal) {
    // A stored card of a story with its run, dismissed at `dismissed` when given.
    auto storyCard = [](const QString& kind, const QString& day, const QString& subject, const Span& run,
                        std::optional<QDateTime> dismissed) {
        // Record kinds hold their run in recordRun, and other kinds go through setConversionRun.
        // The kinds beginning with "best" are the records among those used here.
        Insight insight = card(kind, day, subject, kT0);
        if (kind.startsWith("best"))
            insight.recordRun = run;
        else
            insight.setConversionRun(run);
        insight.dismissedAt = dismissed;
        return insight;
    };

    // Runs: every matched card takes the earliest dismissal, the later one moved back too.
    const QString opportunity = "territoryConvertsAboveAverage";
    // The first card was dismissed at kT2 and the second at kT1. The new run, 9 to 12 February,
    // overlaps both, so both end with kT1. Taking the first match's date would leave kT2 on one of
    // them.
    InsightsFile runs({storyCard(opportunity, "2025-02-01", "FR", {"2025-02-01", "2025-02-10"}, kT2),
                       storyCard(opportunity, "2025-02-08", "FR", {"2025-02-08", "2025-02-15"}, kT1)});
    const Insight continued = storyCard(opportunity, "2025-02-09", "FR", {"2025-02-09", "2025-02-12"}, {});
    EXPECT_TRUE(runs.merging({continued}, inputs()).isEmpty());
    for (const Insight& stored : runs.insights) EXPECT_EQ(stored.dismissedAt, kT1);

    // Record streaks: only the story's card (the earliest day) takes it.
    const QString best = "bestDownloadDayInMonths";
    // The earliest card is deliberately not first in the list, so the story's card has to be found
    // by day and not by position. The new streak of 3 to 8 March touches the run ending on the
    // 2nd, contains the 6th and touches the 9th, which gives 1 to 9 March for all three.
    InsightsFile records({storyCard(best, "2025-03-06", "9", {"2025-03-06", "2025-03-06"}, kT1),
                          storyCard(best, "2025-03-01", "8", {"2025-03-01", "2025-03-02"}, kT2),
                          storyCard(best, "2025-03-09", "10", {"2025-03-09", "2025-03-09"}, {})});
    const Insight streak = storyCard(best, "2025-03-08", "11", {"2025-03-03", "2025-03-08"}, {});
    EXPECT_TRUE(records.merging({streak}, inputs()).isEmpty());
    ASSERT_EQ(records.insights.size(), 3);
    for (const Insight& stored : records.insights)
        EXPECT_EQ(stored.recordRun, (Span{"2025-03-01", "2025-03-09"}));
    // Moved back from kT2 to kT1, the earliest dismissal among the matched cards. The card of 9
    // March stays undismissed, since for records the dismissal goes to the story's card alone.
    EXPECT_EQ(records.insights[1].dismissedAt, kT1);  // the story's card
    EXPECT_EQ(records.insights[0].dismissedAt, kT1);
    EXPECT_FALSE(records.insights[2].dismissedAt);
}

TEST(InsightsFileMerging, ConflictsAreToldOnce) {
    // The constructor records the stored card's conflict as already told, so "free" is known
    // before the first merge.
    InsightsFile file({withConflicts(card("wastedKeywords", "2025-03-01"), {word("free")})});
    // The first card loses "Free" and keeps "best". The second then has nothing left, since "Best"
    // was told a moment earlier in the same batch. In the third, "tops" normalises to "top" and
    // counts as a repeat. The last carries no conflict, so it is dropped as well.
    const auto added =
        file.merging({withConflicts(card("wastedKeywords", "2025-03-04"), {word("Free"), word("best")}),
                      withConflicts(card("repeatedListingKeywords", "2025-03-04"), {word("Best")}),
                      withConflicts(card("wastedKeywords", "2025-03-04", {}), {word("top"), word("tops")}),
                      withConflicts(card("subtitleRepeatsTitle", "2025-03-04"), {})},
                     inputs());
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(*added[0].listingConflicts, QList<Conflict>{word("best")});
    EXPECT_EQ(added[0].detail, "1 conflicts");
    // This card has the same kind, subject and day as the first one added, yet it is added as a
    // card of its own.
    EXPECT_EQ(*added[1].listingConflicts, QList<Conflict>{word("top")});
    EXPECT_EQ(file.reportedListingConflicts,
              (std::set<QString>{"en-us|wastedKeyword|best", "en-us|wastedKeyword|free",
                                 "en-us|wastedKeyword|top"}));
}

TEST(InsightsFileMerging, MeasurementsReportOnlyWhatGotWorse) {
    InsightsFile file;
    // The values last seen decide what is news. en-US was already at 0 and is still at 0, so
    // nothing got worse, while de-DE fell from 12 to 0.
    file.listingMeasurementsSeen = {{"IOS|en-us|keywordLength", 0}, {"IOS|de-de|keywordLength", 12}};
    Inputs in = inputs();
    in.listingMeasurements =
        QMap<QString, qint64>{{"IOS|en-us|keywordLength", 0}, {"IOS|de-de|keywordLength", 0}};
    // The first card is narrowed to de-DE and rebuilt. The second has just the unchanged en-US
    // value, so nothing remains and it is not added.
    auto added =
        file.merging({withMeasurements(card("keywordsMissing", "2025-03-04"),
                                       {keywordLength("en-US", 0), keywordLength("de-DE", 0)}),
                      withMeasurements(card("keywordsMissing", "2025-03-04"), {keywordLength("en-US", 0)})},
                     in);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(*added[0].listingMeasurements, QList<Measurement>{keywordLength("de-DE", 0)});
    EXPECT_EQ(added[0].detail, "1 measurements");
    // The seen value moves from 12 to 0, so the same reading would not count as worse another
    // time.
    EXPECT_EQ(file.listingMeasurementsSeen.value("IOS|de-de|keywordLength"), 0);

    // Next run: de-DE now has 35 keyword characters, so its card retires.
    in.listingMeasurements = QMap<QString, qint64>{{"IOS|de-de|keywordLength", 35}};
    // No fresh card is needed for this: the new reading alone is checked against the stored cards.
    // de-DE was the card's one measurement, and a card with none left is removed.
    EXPECT_TRUE(file.merging({}, in).isEmpty());
    EXPECT_TRUE(file.insights.isEmpty());
}

TEST(InsightsFileMerging, StoredMeasurementCardsNarrowAndRetire) {
    // en-US rises from 40 to 95 and is dropped from the card. fr-FR does not appear in the reading
    // below, so it cannot be judged and stays. A missing key must not be taken for a solved
    // problem.
    Insight twoLocales = withMeasurements(card("keywordFieldHasRoom", "2025-03-01", {}, kT0),
                                          {keywordLength("en-US", 40), keywordLength("fr-FR", 50)});
    // The reading gives it-IT 99, a value that would retire a standing card. Dismissed cards are
    // left exactly as they are, since they still record what the user has put away.
    Insight dismissed =
        withMeasurements(card("keywordFieldHasRoom", "2025-02-01", {}, kT0), {keywordLength("it-IT", 30)});
    dismissed.dismissedAt = kT1;
    Insight spaces = withMeasurements(card("keywordSpaces", "2025-03-01", {}, kT0),
                                      {{"IOS", "en-US", Measurement::Field::spacesBesideCommas, 2}});
    InsightsFile file({twoLocales, dismissed, spaces});
    Inputs in = inputs();
    in.listingMeasurements = QMap<QString, qint64>{{"IOS|en-us|keywordLength", 95},
                                                   {"IOS|it-it|keywordLength", 99},
                                                   {"IOS|en-us|spacesBesideCommas", 1}};
    file.merging({}, in);
    ASSERT_EQ(file.insights.size(), 3);
    EXPECT_EQ(*file.insights[0].listingMeasurements, QList<Measurement>{keywordLength("fr-FR", 50)});
    EXPECT_EQ(file.insights[0].detail, "1 measurements");
    EXPECT_EQ(file.insights[1], dismissed);
    // The count fell from 2 to 1 but the card still says 2: a measurement that still holds is
    // neither updated nor rebuilt.
    EXPECT_EQ(file.insights[2], spaces);  // one space left is still a problem

    // Drafts mark the standing cards whose fix waits in a version not live yet.
    Inputs drafts = inputs();
    // The draft's value is judged like a live one: 97 characters would settle fr-FR, so the card
    // is marked with version 2.1, whereas 60 further down would not. The other two cards have no
    // draft under their keys. These inputs carry no measurements, so the merge cannot retire
    // anything.
    drafts.listingDrafts = QMap<QString, ListingCheck::Draft>{{"IOS|fr-fr|keywordLength", {97, "2.1"}}};
    file.merging({}, drafts);
    EXPECT_EQ(file.insights[0].listingFixWaiting, ListingCheck::WaitingFix{{"2.1"}});
    EXPECT_FALSE(file.insights[1].listingFixWaiting);
    EXPECT_FALSE(file.insights[2].listingFixWaiting);
    // Once no draft fixes it (the version went live, or its texts changed), the mark goes.
    drafts.listingDrafts = QMap<QString, ListingCheck::Draft>{{"IOS|fr-fr|keywordLength", {60, "2.1"}}};
    file.merging({}, drafts);
    EXPECT_FALSE(file.insights[0].listingFixWaiting);
    // The merge before has cleared the mark, so it is set by hand to check that an empty map of
    // drafts clears it too.
    file.insights[0].listingFixWaiting = ListingCheck::WaitingFix{{"2.1"}};
    drafts.listingDrafts = QMap<QString, ListingCheck::Draft>{};
    file.merging({}, drafts);
    EXPECT_FALSE(file.insights[0].listingFixWaiting);
}

TEST(InsightsFileMerging, ConflictReadings) {
    // One conflict lies within the keywords, the other between keywords and title. The second also
    // needs the app information, so a reading of the keywords alone can clear "photo" but not
    // "light".
    Insight mixed = withConflicts(card("repeatedListingKeywords", "2025-03-01", {}, kT0),
                                  {word("photo", "en-US", Conflict::Fields::keywords),
                                   word("light", "en-US", Conflict::Fields::keywordsTitle)});
    Insight untranslated = withConflicts(card("titleUntranslated", "2025-03-01", {}, kT0),
                                         {word("Lumen", "de-DE", Conflict::Fields::untranslatedTitle)});
    Insight dismissed = withConflicts(card("wastedKeywords", "2025-03-01", {}, kT0), {word("free")});
    dismissed.dismissedAt = kT1;
    InsightsFile file({mixed, untranslated, dismissed});

    // Keywords read but not the app information: only the keyword-only conflict can be judged.
    file.applyConflictReading({true, false, {}, kT2}, kTexts);
    ASSERT_EQ(file.insights.size(), 3);
    EXPECT_EQ(*file.insights[0].listingConflicts,
              QList<Conflict>{word("light", "en-US", Conflict::Fields::keywordsTitle)});
    EXPECT_EQ(file.insights[0].detail, "1 conflicts");
    EXPECT_EQ(file.insights[2], dismissed);
    EXPECT_EQ(file.listingConflictsReadAt, kT2);

    // An older reading changes nothing.
    file.applyConflictReading({true, true, {}, kT1}, kTexts);
    // That reading claims to have seen everything and found nothing, which would have retired both
    // undismissed cards. It is ignored because kT1 lies before the recorded kT2.
    EXPECT_EQ(file.insights.size(), 3);

    // Everything read, only the untranslated title still holds.
    Inputs in = inputs();
    // This reading has the same time as the one already recorded and is still applied, so just
    // strictly older ones are skipped. "light" is not among its keys, which empties the mixed card
    // and removes it. The dismissed card stays although its conflict is not listed either.
    in.listingConflictReading =
        ListingCheck::ConflictReading{true, true, {"de-de|untranslatedTitle|lumen"}, kT2};
    file.merging({}, in);
    EXPECT_EQ(ids(file.insights), (QStringList{untranslated.id(), dismissed.id()}));
    EXPECT_EQ(file.insights[0], untranslated);
}

TEST(InsightsFileMerging, JudgedListingTexts) {
    // The findings differ in their key alone, as the key is what tells whether a text was judged
    // before.
    auto finding = [](const QString& key) {
        return Finding{ListingAICheck::Field::title, "en-US", key, {}, "Lumen", {}, "unclear", "Lumen Light"};
    };
    InsightsFile file;
    file.listingTextsJudged = {"k1"};
    Insight typos = card("titleCouldBeStronger", "2025-03-04");
    typos.listingJudgments = QList<Finding>{finding("k1"), finding("k2")};
    Insight judged = card("subtitleCouldBeStronger", "2025-03-04");
    judged.listingJudgments = QList<Finding>{finding("k1")};
    Insight whole = card("descriptionTypos", "2025-03-04");
    whole.listingJudgments = QList<Finding>{finding("k3")};
    Inputs in = inputs();
    // k2 is listed here and is still news below. Findings are filtered against the file's earlier
    // set, {k1}, and the new keys are added afterwards; in the reverse order k2 and k3 would
    // suppress their own cards.
    in.listingTextsJudged = QStringList{"k2", "k3"};
    const auto added = file.merging({typos, judged, whole}, in);
    ASSERT_EQ(added.size(), 2);
    // k1 is dropped and the card rebuilt around k2, as the title shows. The second card held
    // nothing but k1 and is not added.
    EXPECT_EQ(*added[0].listingJudgments, QList<Finding>{finding("k2")});
    EXPECT_EQ(added[0].title, "1 findings");
    EXPECT_EQ(added[1], whole);  // nothing dropped: unchanged
    EXPECT_EQ(file.listingTextsJudged, (std::set<QString>{"k1", "k2", "k3"}));
}

TEST(InsightsFileMerging, UnansweredReviews) {
    auto unanswered = [](const QString& day, QStringList reviews, const QDateTime& created) {
        Insight i = card("lowStarReviewsUnanswered", day, {}, created);
        i.reviewIDs = reviews;
        return i;
    };
    // A dismissed card also stands for the reviews it lists: while r1 and r2 are on it, a new card
    // about r2 is no news.
    Insight dismissedSet = unanswered("2025-03-01", {"r1", "r2"}, kT0);
    dismissedSet.dismissedAt = kT1;
    Insight answered = unanswered("2025-03-02", {"r3"}, kT0);
    InsightsFile file({dismissedSet, answered});
    // This date decides whether a reading counts. kT0 below is older and is ignored together with
    // its card, while kT2 is newer and replaces it.
    file.unansweredReviewsReadAt = kT1;

    // An older reading adds and removes nothing.
    Inputs older = inputs();
    older.unansweredReviewsReadAt = kT0;
    EXPECT_TRUE(file.merging({unanswered("2025-03-05", {"r9"}, kT2)}, older).isEmpty());
    EXPECT_EQ(file.insights.size(), 2);

    // A newer one: r2 is part of the dismissed set (stays dismissed), r3 was answered, r8 is new.
    Inputs newer = inputs();
    newer.unansweredReviewsReadAt = kT2;
    const auto added =
        file.merging({unanswered("2025-03-05", {"r2"}, kT2), unanswered("2025-03-05", {"r8"}, kT2)}, newer);
    EXPECT_EQ(ids(added), QStringList{"lowStarReviewsUnanswered||2025-03-05"});
    // The stored card for r3 goes because the newer reading brings no card with that review. The
    // dismissed card stays although r1 is missing from the reading.
    EXPECT_EQ(ids(file.insights), (QStringList{dismissedSet.id(), added[0].id()}));
    EXPECT_EQ(file.insights[0].dismissedAt, kT1);
    EXPECT_EQ(file.unansweredReviewsReadAt, kT2);
}

TEST(InsightsFileMerging, MilestonesLaunchesAndRecoveredDrops) {
    // The second constructor argument is the highest milestone already told. A card for 10000 does
    // not exceed it, and the lower mark of 5000 from the inputs must not pull it down.
    InsightsFile file({}, 10000);
    Inputs in = inputs();
    in.downloadMilestoneHighWatermark = 5000;
    EXPECT_TRUE(file.merging({card("downloadsMilestone", "2025-03-04", "10000")}, in).isEmpty());
    EXPECT_EQ(file.downloadMilestoneHighWatermark, 10000);
    InsightsFile lower({}, 5000);
    in.downloadMilestoneHighWatermark = 10000;
    // The card is judged against the file's own mark of 5000, before the 10000 from the inputs is
    // taken over. Raising the mark first would swallow the card.
    EXPECT_EQ(lower.merging({card("downloadsMilestone", "2025-03-04", "10000")}, in).size(), 1);
    EXPECT_EQ(lower.downloadMilestoneHighWatermark, 10000);
    // The subject "lots" is not a number and cannot be compared with the mark, so the card is let
    // through instead of being lost.
    EXPECT_EQ(file.merging({card("downloadsMilestone", "2025-03-04", "lots")}, inputs()).size(), 1);

    // Launch cards wait until the launched platforms are known.
    InsightsFile launches;
    // A new file starts with an empty list, meaning that no platform was reported. Resetting it
    // makes the platforms unknown, the state in which launch cards are held back.
    launches.appStoreLaunchReportedPlatforms.reset();
    const Insight ios = card("appStoreLaunch", "2025-03-04", "platform:IOS");
    const Insight mac = card("appStoreLaunch", "2025-03-04", "platform:MAC_OS");
    EXPECT_TRUE(launches.merging({ios}, inputs()).isEmpty());
    // The flag is set although the card was held back and the platforms are still unknown.
    EXPECT_TRUE(launches.appStoreLaunchReported);
    ListingVersion live;
    live.id = "1";
    live.state = "READY_FOR_SALE";
    live.platform = "IOS";
    // A live version beyond 1.0 shows that iOS launched earlier, so the iOS card is old news and
    // just the Mac card is returned.
    live.versionString = "1.3";
    Inputs withListing = inputs();
    withListing.listing = ListingSnapshot();
    withListing.listing->versions = {live};
    withListing.settledLaunchPlatforms = {"VISION_OS"};
    EXPECT_EQ(ids(launches.merging({ios, mac}, withListing)), QStringList{mac.id()});
    // Combines the platform found in the listing, the one just told and the settled one, sorted by
    // name. From here on the list is known.
    EXPECT_EQ(launches.appStoreLaunchReportedPlatforms, (QStringList{"IOS", "MAC_OS", "VISION_OS"}));

    // Recovered rating drops retire their standing cards.
    Insight drop = card("ratingsDroppedAfterVersion", "2025-03-01", "2.0", kT0);
    Insight dismissedDrop = card("ratingsDroppedAfterVersion", "2025-03-01", "1.9", kT0);
    dismissedDrop.dismissedAt = kT1;
    // 2.0 recovered and its card goes. 1.9 recovered too but is dismissed and therefore stays, and
    // 2.1 is not in the recovered set. The ids of this kind carry the version and no day.
    InsightsFile drops({drop, dismissedDrop, card("ratingsDroppedAfterVersion", "2025-03-01", "2.1", kT0)});
    Inputs recovered = inputs();
    recovered.recoveredRatingDrops = {"2.0", "1.9"};
    drops.merging({}, recovered);
    EXPECT_EQ(ids(drops.insights),
              (QStringList{"ratingsDroppedAfterVersion|1.9", "ratingsDroppedAfterVersion|2.1"}));
}

TEST(InsightsFileMerging, Bookkeeping) {
    InsightsFile file;
    file.reviewedListingVersionIDs = {"v1"};
    file.reviewedAppInfoTexts = {{"en-US", "old"}};
    Inputs in = inputs();
    // The repeated "weekly" and the order are deliberate: cadences are stored sorted and without
    // repeats. Version ids behave differently below, where known ones keep their place and new
    // ones are appended in order.
    in.eligibleReportOfferCadences = QStringList{"weekly", "annual", "weekly"};
    in.reviewedListingVersionIDs = QStringList{"v2", "v1", "v3"};
    in.reviewedAppInfoTexts = QMap<QString, QString>{{"en-US", "lumen|light"}, {"fr-FR", "a|b"}};
    Insight report = card("monthlyReport", "2025-03-31", {}, kT2);
    file.merging({report}, in);
    EXPECT_EQ(file.eligibleReportOfferCadences, (QStringList{"annual", "weekly"}));
    EXPECT_EQ(file.reviewedListingVersionIDs, (QStringList{"v1", "v2", "v3"}));
    EXPECT_EQ(file.reviewedAppInfoTexts,
              (QMap<QString, QString>{{"en-US", "lumen|light"}, {"fr-FR", "a|b"}}));
    // The date comes from the report card's createdAt, kT2, not from its day.
    EXPECT_EQ(file.reportGeneratedAt.value("monthly"), kT2);
    EXPECT_FALSE(file.downloadMilestoneHighWatermark);
}

TEST(InsightsFileMerging, DismissByIdentity) {
    InsightsFile file({card("newTerritory", "2025-03-04", "FR"), card("newTerritory", "2025-03-04", "DE")});
    file.insights[1].dismissedAt = kT0;
    const QString fr = file.insights[0].id();
    const QString de = file.insights[1].id();
    // Unknown ids and the repeated one are passed over, and the DE card already has a date. The
    // result therefore names just the card whose state changed, and dismissing again never moves
    // the first date.
    EXPECT_EQ(file.dismiss({fr, "nothing", fr, de}, kT2), QStringList{fr});
    EXPECT_EQ(file.insights[0].dismissedAt, kT2);
    EXPECT_EQ(file.insights[1].dismissedAt, kT0);
    EXPECT_TRUE(file.dismiss({fr}, kT2.addDays(1)).isEmpty());
    EXPECT_EQ(file.insights[0].dismissedAt, kT2);
}

TEST(InsightsFileMerging, VisibleInsights) {
    Insight olderMissing =
        withMeasurements(card("keywordsMissing", "2025-03-01", {}, kT0), {keywordLength("en-US", 0)});
    // Covers en-US from the older card and adds de-DE, so the older card has nothing of its own to
    // show and is hidden.
    Insight newerMissing = withMeasurements(card("keywordsMissing", "2025-03-02", {}, kT1),
                                            {keywordLength("en-US", 0), keywordLength("de-DE", 0)});
    Insight decline = card("territoryConversionDropped", "2025-03-01", "FR", kT0);
    decline.territoryDeclineRun = Span{"2025-03-01", "2025-03-10"};
    // Hides the decline card for the same country, whose run of 1 to 10 March includes 5 March. It
    // is dismissed itself, so neither of the two appears.
    Insight quiet = card("territoryWentQuiet", "2025-03-05", "FR", kT0);
    quiet.dismissedAt = kT1;  // dismissed cards still hide others
    Insight growth = card("weeklyDownloadGrowth", "2025-03-03", "2025-02-24", kT0);
    Insight growthLater = card("weeklyDownloadGrowth", "2025-03-10", "2025-03-03", kT0);
    // The velocity cards are six days apart and count as one episode although one has a subject
    // and the other has none. The later one is shown.
    Insight velocity = card("ratingVelocityRose", "2025-03-01", {}, kT0);
    Insight velocityWithSubject = card("ratingVelocityRose", "2025-03-07", "4.5", kT0);
    Insight record = card("bestRevenueDayInMonths", "2025-03-01", {}, kT0);
    record.recordRun = Span{"2025-03-01", "2025-03-02"};
    Insight recordLater = card("bestRevenueDayInMonths", "2025-03-02", {}, kT0);
    // Equal runs are what merging leaves behind on joined cards. For the records here and the
    // conversion runs below, the card with the later day represents the story.
    recordLater.recordRun = record.recordRun;
    Insight run = card("conversionRateRose", "2025-03-01", "p", kT0);
    run.pageConversionRun = Span{"2025-03-01", "2025-03-05"};
    Insight runLater = card("conversionRateRose", "2025-03-03", "p", kT0);
    runLater.pageConversionRun = run.pageConversionRun;
    Insight celebration = card("firstSale", "2025-03-10", {}, kT0);
    celebration.severity = Severity::celebration;
    const InsightsFile file({olderMissing, newerMissing, decline, quiet, growth, growthLater, velocity,
                             velocityWithSubject, record, recordLater, run, runLater, celebration,
                             card("futureKind", "2025-03-20", {}, kT0)});
    // Latest day first. On 10 March the problem card precedes the celebration, and on 2 March the
    // record precedes the keyword card although it comes later in the file. futureKind has the
    // latest day of all and is left out as an unknown kind.
    EXPECT_EQ(ids(file.visibleInsights()),
              (QStringList{growthLater.id(), celebration.id(), velocityWithSubject.id(), runLater.id(),
                           recordLater.id(), newerMissing.id()}));
}

TEST(InsightsFileMerging, HiddenCountryDropsAreNotRecorded) {
    Insight quiet = card("territoryWentQuiet", "2025-03-05", "FR", kT0);
    InsightsFile file({quiet});
    Insight decline = card("territoryConversionDropped", "2025-03-01", "FR");
    // The stored card of 5 March lies within this run and has the same country, so the new card
    // would be hidden at once. DE has the same run but no such card, which makes it news.
    decline.territoryDeclineRun = Span{"2025-03-01", "2025-03-10"};
    Insight elsewhere = card("territoryConversionDropped", "2025-03-01", "DE");
    elsewhere.territoryDeclineRun = decline.territoryDeclineRun;
    const auto added = file.merging({decline, elsewhere}, inputs());
    EXPECT_EQ(ids(added), QStringList{elsewhere.id()});
    EXPECT_EQ(file.insights.size(), 3);  // stored, but not news
}

}  // namespace
