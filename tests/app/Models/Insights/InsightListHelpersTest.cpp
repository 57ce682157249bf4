// Gathering, filtering, sorting and marking an app's insights over a real data folder.
#include <gtest/gtest.h>

#include "Model/Notices/HelpCard.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Insights/InsightListHelpers.h"
#include "support/DataStoreTestSupport.h"
#include "utils/UserDefaults.h"

using namespace orv;

namespace {

// The day is when the insight was observed, the other date when it was created; the sorting tests
// need to set them apart. Without a subject argument the one from makeInsight stays, which shows
// up as "123" in the expected lists.
Insight insight(const char* kind, const char* day, const QDateTime& created,
                Insight::Severity severity = Insight::Severity::info, const char* subject = nullptr) {
    Insight i = orvtest::makeInsight(kind, day);
    i.createdAt = created;
    i.severity = severity;
    if (subject) i.subject = QString::fromLatin1(subject);
    return i;
}

QDateTime at(int day, int hour = 12) {
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), Qt::UTC);
}

// Turns a list into short strings for comparison, "firstSale:123" with a subject and the bare kind
// without one. The raw kind is used, so kinds unknown to the app remain readable.
QStringList kinds(const QList<Insight>& list) {
    QStringList out;
    for (const Insight& i : list) out.append(i.rawKind + (i.subject ? ":" + *i.subject : QString()));
    return out;
}

// The fixture runs the helpers on a real data store but replaces the clock, the error cards and
// the signal sender with its own functions, so dates are fixed and signals can be read back. The
// seen state and the help card dates live outside the helpers object, which is why tests can build
// a new one at any point.
class InsightListHelpersTest : public orvtest::DataStoreFixture {
protected:
    // Member initialisers run before this body, so the tracked app can be used here although it is
    // declared further down.
    InsightListHelpersTest() {
        app().addApp(tracked);
        app().storedInsights().setWriter(true, nullptr);
        // The lambda reads the member on each call, so a test moves the clock by assigning to it.
        sources.now = [this] { return now; };
        // The card ignores which app was asked for and keeps subject "123", so the same entry also
        // appears in the list of app 456.
        sources.errorCards = [](const QString&) {
            return QList<Insight>{insight("errorAccountSetup", "2024-01-02", at(1))};
        };
        // A signal is flattened to name, kind, category and demo flag, such as "Insight.shown
        // firstSale milestones false".
        sources.sendSignal = [this](const QString& name, const QMap<QString, QString>& p) {
            signals_ << name + " " + p.value("kind") + " " + p.value("category") + " " + p.value("demo");
        };
    }
    void storeInsights(const QList<Insight>& list) {
        app().storedInsights().save(InsightsFile(list), tracked.id);
    }
    // Hands over the sources as they are at this moment, so a test replaces a source before
    // calling this.
    InsightListHelpers helpers() { return InsightListHelpers(app(), uiState, defaults, sources); }

    TrackedApp tracked = orvtest::makeApp("123", QUuid::createUuid());
    qsw::UserDefaults defaults{logDir.file("app.defaults.json")};
    orv::UIStateChanges uiState;
    InsightListHelpers::Sources sources;
    QDateTime now = at(5);
    // The underscore avoids Qt's "signals" keyword macro.
    QStringList signals_;
};

}  // namespace

TEST_F(InsightListHelpersTest, GathersErrorsHelpCardsAndTheFile) {
    storeInsights({insight("firstSale", "2025-03-02", at(2))});
    const auto all = helpers().allInsights(tracked);
    // The groups come in a fixed order: errors, then the four help cards, then the insights from
    // the file. The help cards have no subject, so they appear without a suffix.
    EXPECT_EQ(kinds(all), QStringList({"errorAccountSetup:123", "helpDataTiming", "helpInsightsTiming",
                                       "helpReportsTiming", "helpCrashData", "firstSale:123"}));
    // The help cards are dated from the first time they were asked for, which is kept.
    EXPECT_EQ(all[1].createdAt, at(5));
    // Four days later a newly built helpers object still reports March 5, so the date does not
    // depend on the object that first asked for it.
    now = at(9);
    EXPECT_EQ(helpers().allInsights(tracked)[1].createdAt, at(5));

    // A dismissed help card stays hidden in every app; a missing file still gives errors and help.
    app().dismissNotices({Notice::Kind::helpDataCollection}, tracked.id);
    TrackedApp other = orvtest::makeApp("456", tracked.accountID);
    app().addApp(other);
    // The dismissal was made for app 123 and still hides helpDataTiming for 456; the notice kind
    // and the card's kind have different names. No insights were stored for this app, so nothing
    // follows the help cards.
    EXPECT_EQ(kinds(helpers().allInsights(other)), QStringList({"errorAccountSetup:123", "helpInsightsTiming",
                                                                "helpReportsTiming", "helpCrashData"}));

    // The demo app gets its own list and nothing else.
    other.isDemo = true;
    sources.demoInsights = [](const QString&) {
        return QList<Insight>{insight("firstRating", "2025-03-01", at(1))};
    };
    // The error source is still in place, yet neither its card nor the help cards show up, because
    // the demo list replaces all groups.
    EXPECT_EQ(kinds(helpers().allInsights(other)), QStringList({"firstRating:123"}));
}

TEST_F(InsightListHelpersTest, SwitchedOffKindsAreLeftOutButNeverErrors) {
    storeInsights({insight("firstSale", "2025-03-02", at(2))});
    SyncSettings settings = app().settings();
    // The list names an error kind on purpose: hiding must have no effect on it.
    settings.hiddenInsightKinds = {"firstSale", "errorAccountSetup"};
    app().updateSettings(settings);
    const auto visible = helpers().visibleInsights(tracked);
    EXPECT_FALSE(kinds(visible).contains("firstSale:123"));
    EXPECT_TRUE(kinds(visible).contains("errorAccountSetup:123"));
    // The filter belongs to visibleInsights; allInsights still returns the switched-off kind.
    EXPECT_TRUE(kinds(helpers().allInsights(tracked)).contains("firstSale:123"));
    EXPECT_TRUE(helpers().visibleInsightsIncludeErrors(tracked));
}

TEST_F(InsightListHelpersTest, UnseenUntilMarkedAndASignalPerNewlySeenInsight) {
    // Without an error source the list is down to the four help cards and the sale, which makes
    // the signal count below exact.
    sources.errorCards = nullptr;
    storeInsights({insight("firstSale", "2025-03-02", at(2))});
    auto h = helpers();
    EXPECT_TRUE(h.hasUnseenInsights(tracked));
    EXPECT_TRUE(h.markInsightsSeen(tracked));
    EXPECT_EQ(signals_.size(), 5);  // four help cards and the sale
    EXPECT_TRUE(signals_.contains("Insight.shown firstSale milestones false"));
    EXPECT_TRUE(signals_.contains("Insight.shown helpDataTiming notices false"));
    EXPECT_FALSE(h.hasUnseenInsights(tracked));
    signals_.clear();
    // The return value tells whether anything was newly seen, so a second call right after the
    // first gives false and sends no signal.
    EXPECT_FALSE(h.markInsightsSeen(tracked));
    EXPECT_TRUE(signals_.isEmpty());

    // An insight created exactly at the seen-through date counts as seen; a later one does not.
    storeInsights({insight("firstSale", "2025-03-02", at(2)), insight("firstRating", "2025-03-03", at(5))});
    // The first marking ended at March 5, 12:00: the help cards carry the clock's date and were
    // the newest entries. A rating from that very moment is not after it and so counts as seen.
    EXPECT_FALSE(h.hasUnseenInsights(tracked));
    storeInsights({insight("firstSale", "2025-03-02", at(2)), insight("firstRating", "2025-03-03", at(6))});
    EXPECT_TRUE(h.hasUnseenInsights(tracked));
    EXPECT_TRUE(h.markInsightsSeen(tracked));
    // Just the rating is reported; the sale and the help cards lie before the previous date and
    // are not signalled again.
    EXPECT_EQ(signals_, QStringList({"Insight.shown firstRating ratings false"}));
}

TEST_F(InsightListHelpersTest, SeenThroughDates) {
    // With no insights the earlier date is kept, and with no earlier date either there is none to
    // return.
    EXPECT_EQ(InsightListHelpers::newSeenThroughDate({}, at(3)), at(3));
    EXPECT_FALSE(InsightListHelpers::newSeenThroughDate({}, std::nullopt));
    const QList<Insight> list = {insight("firstSale", "2025-03-02", at(2)),
                                 insight("firstRating", "2025-03-02", at(4))};
    EXPECT_EQ(InsightListHelpers::newSeenThroughDate(list, std::nullopt), at(4));
    // The date never moves back: the newest insight is from March 4, but March 7 was already
    // reached.
    EXPECT_EQ(InsightListHelpers::newSeenThroughDate(list, at(7)), at(7));
}

TEST(InsightSorting, ErrorsThenNoticesThenTheChosenOrder) {
    const QTimeZone utc = QTimeZone::utc();
    // The list is shuffled and its error is the oldest entry by a year, so finding it on top shows
    // that groups come before dates.
    const QList<Insight> list = {
        insight("firstSale", "2025-03-01", at(1)),
        insight("errorAccountSetup", "2024-03-01", QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC)),
        insight("firstRating", "2025-03-04", at(4), Insight::Severity::celebration),
        insight("helpDataTiming", "2025-03-04", at(5)),
        insight("firstRating", "2025-03-02", at(4), Insight::Severity::problem, "x"),
        insight("unheardOfKind", "2025-03-03", at(3)),
    };
    // Both ratings were created on March 4, so the observation day decides: March 4 comes before
    // March 2 when the latest goes first. The subject "x" tells the two apart.
    EXPECT_EQ(kinds(InsightListHelpers::sortedInsights(list, InsightSort::latest, utc)),
              QStringList({"errorAccountSetup:123", "helpDataTiming:123", "firstRating:123", "firstRating:x",
                           "unheardOfKind:123", "firstSale:123"}));
    // Same creation day: the earlier observation day first.
    EXPECT_EQ(kinds(InsightListHelpers::sortedInsights(list, InsightSort::oldest, utc)).mid(2),
              QStringList({"firstSale:123", "unheardOfKind:123", "firstRating:x", "firstRating:123"}));
    // The first two entries are skipped because errors and notices lead under every order. The
    // problem comes next, then unheardOfKind, the newer of the two plain insights; the celebration
    // is not placed ahead of it.
    EXPECT_EQ(kinds(InsightListHelpers::sortedInsights(list, InsightSort::severity, utc)).mid(2, 2),
              QStringList({"firstRating:x", "unheardOfKind:123"}));
    // By category: ratings before milestones, latest first within one; no category last.
    EXPECT_EQ(kinds(InsightListHelpers::sortedInsights(list, InsightSort::category, utc)).mid(2),
              QStringList({"firstRating:123", "firstRating:x", "firstSale:123", "unheardOfKind:123"}));

    // Help cards of one day keep their order under every sort.
    const auto help = HelpCard::helpCards(at(3));
    // The input is reversed so that a stable sort can't pass by leaving it alone; the order has to
    // come from the comparison itself.
    QList<Insight> reversed(help.rbegin(), help.rend());
    for (InsightSort sort : InsightSort::allCases()) {
        const auto sorted = InsightListHelpers::sortedInsights(reversed, sort, utc);
        for (qsizetype i = 0; i < sorted.size(); ++i) EXPECT_EQ(sorted[i].kind(), help[i].kind());
    }
}

TEST_F(InsightListHelpersTest, Reports) {
    Insight weekly = insight("weeklyReport", "2025-03-09", at(10));
    // Weekly reports here belong to no single app. The subject has to go before id() is called,
    // since the report period is read from that id.
    weekly.subject.reset();
    const auto period = ReportPeriod::fromReportInsightID(weekly.id());
    EXPECT_FALSE(helpers().loadReport(weekly, tracked));  // no document
    // An insight that is not a report yields nothing.
    EXPECT_FALSE(helpers().loadReport(insight("firstSale", "2025-03-02", at(2)), tracked));
    // For a demo app the text comes from the demoReport source, so no stored document is needed.
    tracked.isDemo = true;
    sources.demoReport = [](const ReportPeriod& p) { return std::optional<QString>("# Week of " + p.start); };
    ASSERT_TRUE(period);
    // The heading repeats the start date it was given, which shows that the source received the
    // same period as the one read from the id.
    EXPECT_EQ(helpers().loadReport(weekly, tracked), "# Week of " + period->start);
}
