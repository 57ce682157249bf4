/*
 * Checks how the UI state is stored as one JSON text under the key "uiState" and how its static
 * setters load, change and save that record. Each test works on its own defaults file in a
 * temporary directory, and the fixture can read or write the raw text to get around UIState.
 * Writes are detected with a marker key that a save drops, and notifications are counted through
 * the signals of UIStateChanges. The last test also covers the separate preference for events in
 * tables, which posts through the same object.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "app/Models/Common/UIState.h"
#include "app/Models/Common/UIStateChanges.h"
#include "app/Models/Dashboard/EventsInTablesPreference.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::UIState;

// Stored dates are seconds counted from this instant, in UTC.
const QDateTime kEpoch2001(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);

class UIStateTest : public ::testing::Test {
protected:
    // Must be declared before defaults, whose path is built from it: members are initialised in
    // declaration order and destroyed in reverse, so the directory also outlives the defaults
    // object.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file(QStringLiteral("app.defaults.json"))};
    orv::UIStateChanges changes;
    // Counts both signals together, while postedApps collects app IDs from the insight signal
    // only.
    int posts = 0;
    QStringList postedApps;

    void SetUp() override {
        QObject::connect(&changes, &orv::UIStateChanges::insightSeenStateDidChange, &changes,
                         [this](const QString& appID) {
                             ++posts;
                             postedApps.append(appID);
                         });
        QObject::connect(&changes, &orv::UIStateChanges::eventsInTablesPreferenceDidChange, &changes,
                         [this] { ++posts; });
    }

    // The stored record as a JSON object (empty when nothing is stored).
    QJsonObject stored() const {
        const auto value = defaults.value(QStringLiteral("uiState"));
        if (!value) return {};
        // The record is held as a string that contains JSON, not as a nested object.
        EXPECT_TRUE(value->isString());
        return QJsonDocument::fromJson(value->toString().toUtf8()).object();
    }
    void store(const QByteArray& json) {
        defaults.setValue(QStringLiteral("uiState"), QString::fromUtf8(json));
    }
    // Counts writes by watching the stored text change... and by a marker that a save would drop.
    void markUnsaved() {
        // UIState does not know this key, so a setter that saves rewrites the record without it,
        // and one that returns early leaves it in place.
        QJsonObject o = stored();
        o.insert(QStringLiteral("marker"), true);
        store(QJsonDocument(o).toJson(QJsonDocument::Compact));
    }
    // Also true when nothing is stored, so it only means something after markUnsaved().
    bool savedSinceMark() const { return !stored().contains(QStringLiteral("marker")); }
};

TEST_F(UIStateTest, FirstSetterWritesTabsAndOnlyItsField) {
    EXPECT_TRUE(UIState::load(defaults).tabs.isEmpty());
    UIState::setTerritoryRange(orv::TerritoryReport::Range::last30, defaults);
    const QJsonObject o = stored();
    // QJsonObject returns its keys sorted, so this list must be alphabetical. "tabs" is written
    // even when empty, and fields that were not set are left out.
    EXPECT_EQ(o.keys(), (QStringList{QStringLiteral("tabs"), QStringLiteral("territoryRange")}));
    EXPECT_EQ(o.value(QStringLiteral("tabs")).toArray().size(), 0);
    EXPECT_EQ(o.value(QStringLiteral("territoryRange")).toString(), QStringLiteral("last30"));
    // Compact text.
    EXPECT_FALSE(defaults.value(QStringLiteral("uiState"))->toString().contains(QLatin1Char('\n')));
}

TEST_F(UIStateTest, AnUnreadablePartSpoilsTheWholeRecord) {
    // A well-formed graph tab, loaded first to show that the failures below come from the content
    // and not from the wrapping. Its granularity 3 reads as day.
    const QByteArray graph =
        R"({"graph":{"appID":"1","column":{"tag":"metric","metric":"impressions"},"start":"2025-01-01",)"
        R"("end":"2025-01-31","granularity":3,"fromSelection":false}})";
    store(R"({"selectedAppID":"1","tabs":[)" + graph + "]}");
    ASSERT_EQ(UIState::load(defaults).tabs.size(), 1);
    EXPECT_EQ(UIState::load(defaults).tabs[0].graph()->granularity, orv::GraphGranularity::day);

    // One unreadable part discards everything, including fields that would decode on their own,
    // such as the selectedAppID in the first record. The long graph tabs carry, in turn, an
    // unknown column tag, a granularity of 4 and no end.
    const QByteArray broken[] = {
        R"({"selectedAppID":"1"})",                    // no tabs
        R"({"tabs":[{"graph":{},"comparison":{}}]})",  // a tab with two keys
        R"({"tabs":[{}]})",                            // a tab with no key
        R"({"tabs":[{"chart":{}}]})",                  // unknown case
        R"({"tabs":[{"graph":{"appID":"1","column":{"tag":"bogus"},"start":"a","end":"b","granularity":0,"fromSelection":true}}]})",
        R"({"tabs":[{"graph":{"appID":"1","column":{"tag":"arpu"},"start":"a","end":"b","granularity":4,"fromSelection":true}}]})",
        R"({"tabs":[{"graph":{"appID":"1","column":{"tag":"arpu"},"start":"a","granularity":0,"fromSelection":true}}]})",
        R"({"tabs":[],"timelineModeByApp":{"1":5}})",                   // mode outside 0...4
        R"({"tabs":[],"insightSeenThroughByApp":{"1":"2025-01-01"}})",  // a date as text
        "not json",
    };
    for (const QByteArray& json : broken) {
        store(json);
        const UIState s = UIState::load(defaults);
        EXPECT_FALSE(s.selectedAppID.has_value()) << json.toStdString();
        EXPECT_TRUE(s.tabs.isEmpty()) << json.toStdString();
        EXPECT_FALSE(s.timelineModeByApp.has_value()) << json.toStdString();
    }
    // A value of another kind under the key counts as missing.
    defaults.setValue(QStringLiteral("uiState"), QJsonObject{{QStringLiteral("tabs"), QJsonArray()}});
    // The value is a JSON object where a string is expected, so loading falls back to an empty
    // state instead of failing.
    EXPECT_FALSE(UIState::load(defaults).insightSort.has_value());
}

TEST_F(UIStateTest, RoundTripsEveryFieldWithDatesSince2001) {
    UIState s;
    s.selectedAppID = QStringLiteral("42");
    orv::RestorableTab::Graph graph{
        QStringLiteral("42"),
        orv::GraphableColumn::derived(orv::GraphableColumn::Case::payingUsersPerDay),
        QStringLiteral("2025-01-01"),
        QStringLiteral("2025-03-31"),
        orv::GraphGranularity::month,
        true};
    orv::ComparisonSnapshot snapshot;
    snapshot.id = 2;
    snapshot.mode = orv::TimelineMode::byEvent;
    snapshot.appID = QStringLiteral("42");
    snapshot.appName = QStringLiteral("Levenry");
    snapshot.before.start = QStringLiteral("2025-01-01");
    snapshot.before.end = QStringLiteral("2025-01-07");
    snapshot.after.start = QStringLiteral("2025-02-01");
    snapshot.after.end = QStringLiteral("2025-02-07");
    // One tab of each kind, so both forms of RestorableTab pass through the encoder and the
    // decoder.
    s.tabs = {orv::RestorableTab{graph}, orv::RestorableTab{snapshot}};
    s.collapsedNavigationGroups = QStringList{QStringLiteral("a")};
    s.sidebarWidth = 240.5;
    s.timelineModeByApp =
        std::map<QString, orv::TimelineMode>{{QStringLiteral("42"), orv::TimelineMode::daily}};
    s.headerHighlightsBySection = std::map<QString, QList<orv::HeaderHighlightPreference>>{
        {QStringLiteral("sales"), {{QStringLiteral("proceeds"), -1}}}};
    s.hiddenHeaderBadges = QStringList{QStringLiteral("x")};
    s.nextHeaderHighlightColorIndex = 3;
    s.insightSeenThroughByApp = UIState::Dates{{QStringLiteral("42"), kEpoch2001.addMSecs(1500)}};
    s.save(defaults);

    const QJsonObject o = stored();
    // 1500 ms after the start of 2001 is stored as 1.5, so fractions of a second survive.
    EXPECT_DOUBLE_EQ(
        o.value(QStringLiteral("insightSeenThroughByApp")).toObject().value(QStringLiteral("42")).toDouble(),
        1.5);
    const QJsonObject tab = o.value(QStringLiteral("tabs")).toArray().at(0).toObject();
    // The column is written with its storage tag, which differs from the enumerator name
    // payingUsersPerDay.
    EXPECT_EQ(tab.value(QStringLiteral("graph"))
                  .toObject()
                  .value(QStringLiteral("column"))
                  .toObject()
                  .value(QStringLiteral("tag"))
                  .toString(),
              QStringLiteral("payingUsers"));
    // A comparison is wrapped one level deeper than a graph, under the key "_0". Its mode is
    // stored as a number, 3 for byEvent, so renumbering the modes would change the meaning of
    // saved records.
    const QJsonObject comparison = o.value(QStringLiteral("tabs")).toArray().at(1).toObject();
    EXPECT_EQ(comparison.value(QStringLiteral("comparison"))
                  .toObject()
                  .value(QStringLiteral("_0"))
                  .toObject()
                  .value(QStringLiteral("mode"))
                  .toInt(),
              3);

    const UIState back = UIState::load(defaults);
    ASSERT_EQ(back.tabs.size(), 2);
    EXPECT_EQ(back.tabs[0].graph()->column, graph.column);
    EXPECT_TRUE(back.tabs[0].graph()->fromSelection);
    EXPECT_EQ(back.tabs[1].comparison()->appName, QStringLiteral("Levenry"));
    EXPECT_EQ(back.tabs[1].comparison()->after.end, QStringLiteral("2025-02-07"));
    EXPECT_EQ(back.insightSeenThroughByApp->at(QStringLiteral("42")), kEpoch2001.addMSecs(1500));
    EXPECT_EQ(back.headerHighlightsBySection, s.headerHighlightsBySection);
    EXPECT_EQ(back.hiddenHeaderBadges, s.hiddenHeaderBadges);
    EXPECT_EQ(back.nextHeaderHighlightColorIndex, 3);
    // Comparing the encoded forms also covers the encoded fields that are not checked one by one
    // above.
    EXPECT_EQ(back.encode(), s.encode());

    // A width that is not a finite number cannot be encoded: nothing is written.
    s.sidebarWidth = std::nan("");
    s.save(defaults);
    EXPECT_DOUBLE_EQ(UIState::load(defaults).sidebarWidth.value(), 240.5);
}

TEST_F(UIStateTest, SaveRulesOfTheSetters) {
    // Widths are rounded to the nearest half: 248.3 doubled is 496.6, which rounds to 497 and
    // gives 248.5. The comparison with the stored width uses the rounded value, so 248.4 further
    // down causes no write.
    UIState::setSidebarWidth(248.3, defaults);
    EXPECT_DOUBLE_EQ(stored().value(QStringLiteral("sidebarWidth")).toDouble(), 248.5);
    markUnsaved();
    UIState::setSidebarWidth(248.4, defaults);  // also 248.5
    EXPECT_FALSE(savedSinceMark());
    // Just under the midpoint: 600.48 rounds to 600 and gives 300.0, while 300.25 doubles to
    // 600.5, rounds up to 601 and gives 300.5.
    UIState::setSidebarWidth(300.24, defaults);
    EXPECT_DOUBLE_EQ(UIState::load(defaults).sidebarWidth.value(), 300.0);
    UIState::setSidebarWidth(300.25, defaults);
    EXPECT_DOUBLE_EQ(UIState::load(defaults).sidebarWidth.value(), 300.5);

    // Groups are stored sorted, so the order passed in does not matter.
    UIState::setCollapsedNavigationGroups({QStringLiteral("b"), QStringLiteral("a")}, defaults);
    EXPECT_EQ(UIState::load(defaults).collapsedNavigationGroups,
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    markUnsaved();
    UIState::setCollapsedNavigationGroups({QStringLiteral("a"), QStringLiteral("b")}, defaults);
    EXPECT_TRUE(savedSinceMark());  // always saves

    UIState::setIgnoredListingFindings({QStringLiteral("z"), QStringLiteral("k")}, QStringLiteral("1"),
                                       defaults);
    EXPECT_EQ(UIState::ignoredListingFindings(QStringLiteral("1"), defaults).size(), 2);
    // An empty set removes the app's entry, and since no other app has one, the whole key
    // disappears from the record.
    UIState::setIgnoredListingFindings({}, QStringLiteral("1"), defaults);
    EXPECT_FALSE(stored().contains(QStringLiteral("ignoredListingFindingsByApp")));

    using orv::TimelineSection;
    const UIState::Widths widths{{QStringLiteral("impressions"), 90}, {QStringLiteral("crashes"), 70.5}};
    UIState::setTimelineColumnWidths(widths, TimelineSection::appStore, defaults);
    markUnsaved();
    UIState::setTimelineColumnWidths(widths, TimelineSection::appStore, defaults);
    EXPECT_FALSE(savedSinceMark());
    UIState::Widths more = widths;
    more[QStringLiteral("sessions")] = 80;
    // A map that differs in one added column is saved and replaces the section's widths; the sales
    // section stays without widths.
    UIState::setTimelineColumnWidths(more, TimelineSection::appStore, defaults);
    EXPECT_EQ(UIState::timelineColumnWidths(TimelineSection::appStore, defaults), more);
    EXPECT_TRUE(UIState::timelineColumnWidths(TimelineSection::sales, defaults).empty());

    markUnsaved();
    // Neither reset finds anything to remove: usage has no stored widths and no column is called
    // "nowhere". The record is therefore not written.
    UIState::resetTimelineColumnWidths(TimelineSection::usage, defaults);
    UIState::resetColumnWidthsForSourceTags({QStringLiteral("nowhere")}, defaults);
    EXPECT_FALSE(savedSinceMark());
    // Resetting by source tag and resetting a section differ in what they leave behind: this call
    // takes out the columns one by one and keeps the section's key, while
    // resetTimelineColumnWidths() below removes the key too.
    UIState::resetColumnWidthsForSourceTags(
        {QStringLiteral("impressions"), QStringLiteral("crashes"), QStringLiteral("sessions")}, defaults);
    // The section keeps an empty map.
    EXPECT_TRUE(stored()
                    .value(QStringLiteral("timelineColumnWidthsBySection"))
                    .toObject()
                    .contains(QStringLiteral("appStore")));
    UIState::resetTimelineColumnWidths(TimelineSection::appStore, defaults);
    EXPECT_FALSE(stored()
                     .value(QStringLiteral("timelineColumnWidthsBySection"))
                     .toObject()
                     .contains(QStringLiteral("appStore")));

    UIState::setTimelineMode(orv::TimelineMode::monthly, QStringLiteral("1"), defaults);
    markUnsaved();
    UIState::setTimelineMode(orv::TimelineMode::monthly, QStringLiteral("1"), defaults);
    UIState::setInsightSort(orv::InsightSort::severity, defaults);
    // Marks the record again because the first setInsightSort() saved and dropped the earlier
    // marker; the check below then sees only the repeated call.
    markUnsaved();
    UIState::setInsightSort(orv::InsightSort::severity, defaults);
    EXPECT_FALSE(savedSinceMark());
    // Modes are stored as numbers per app ID, with monthly as 1.
    EXPECT_EQ(
        stored().value(QStringLiteral("timelineModeByApp")).toObject().value(QStringLiteral("1")).toInt(), 1);
}

TEST_F(UIStateTest, InsightsSeenThroughAdvancesOnlyForward) {
    const auto insight = [](QDateTime created) {
        orv::Insight i;
        i.createdAt = created;
        return i;
    };
    const QDateTime t = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    // With no insights there is no date to advance to, so the call returns false and posts
    // nothing.
    EXPECT_FALSE(UIState::markInsightsSeen({}, QStringLiteral("1"), changes, defaults));
    // The newest creation date in the list becomes the mark, here t and not t minus 60 seconds.
    // The return value tells whether the mark moved, and the signal is posted only when it did.
    EXPECT_TRUE(UIState::markInsightsSeen({insight(t.addSecs(-60)), insight(t)}, QStringLiteral("1"), changes,
                                          defaults));
    EXPECT_EQ(UIState::insightSeenThrough(QStringLiteral("1"), defaults), t);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(postedApps, QStringList{QStringLiteral("1")});
    // An older insight must not pull the mark back, or insights already seen would count as unseen
    // again.
    EXPECT_FALSE(UIState::markInsightsSeen({insight(t.addDays(-1))}, QStringLiteral("1"), changes, defaults));
    EXPECT_FALSE(UIState::markInsightsSeen({}, QStringLiteral("1"), changes, defaults));
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(UIState::markInsightsSeen({insight(t.addSecs(1))}, QStringLiteral("1"), changes, defaults));
    EXPECT_EQ(UIState::insightSeenThrough(QStringLiteral("1"), defaults), t.addSecs(1));
    EXPECT_EQ(posts, 2);
}

TEST_F(UIStateTest, ConfettiOncePerHourAndHelpCardStart) {
    const QDateTime t = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);
    EXPECT_TRUE(UIState::claimConfetti(QStringLiteral("1"), t, defaults));
    EXPECT_TRUE(UIState::claimConfetti(QStringLiteral("2"), t.addSecs(10), defaults));
    // The hour is counted per app and its end is inclusive: 3599 seconds after the first grant is
    // refused and 3600 is granted. App 2 has its own entry and is not held up by app 1.
    EXPECT_FALSE(UIState::claimConfetti(QStringLiteral("1"), t.addSecs(3599), defaults));
    EXPECT_TRUE(UIState::claimConfetti(QStringLiteral("1"), t.addSecs(3600), defaults));
    // That grant dropped app 1's hour-old entry and kept app 2's (3590 s old); a later grant drops both.
    EXPECT_EQ(UIState::load(defaults).insightConfettiShownAt->size(), 2u);
    // At 7300 seconds app 1's entry is 3700 seconds old and app 2's is 7290, so both go and only
    // the new one for app 3 remains.
    EXPECT_TRUE(UIState::claimConfetti(QStringLiteral("3"), t.addSecs(7300), defaults));
    EXPECT_EQ(UIState::load(defaults).insightConfettiShownAt->size(), 1u);

    const QDateTime requested = t.addDays(-3);
    // With nothing stored, a requested date is returned as it is and not saved.
    EXPECT_EQ(UIState::helpCardStart(QStringLiteral("9"), requested, t, defaults), requested);
    EXPECT_FALSE(UIState::load(defaults).helpCardStartByApp.has_value());
    // Without a requested date the current time becomes the start and is saved. From then on the
    // saved start wins, over a requested date as well as over a later current time, which the next
    // line checks.
    EXPECT_EQ(UIState::helpCardStart(QStringLiteral("9"), std::nullopt, t, defaults), t);
    EXPECT_EQ(UIState::helpCardStart(QStringLiteral("9"), requested, t.addDays(2), defaults), t);
}

TEST_F(UIStateTest, EventsPreferenceAndTimelineModes) {
    using P = orv::EventsInTablesPreference;
    EXPECT_TRUE(P::showEventsInTables(defaults));
    // The preference already reads as true by default, but nothing is stored yet, so this first
    // call still writes the value and posts. Repeating it finds the stored value equal and does
    // neither.
    P::setShowEventsInTables(true, &changes, defaults);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(defaults.boolean(QStringLiteral("showEventsInTables")), true);
    P::setShowEventsInTables(true, &changes, defaults);
    EXPECT_EQ(posts, 1);
    P::setShowEventsInTables(false, &changes, defaults);
    EXPECT_FALSE(P::showEventsInTables(defaults));
    EXPECT_EQ(posts, 2);
    defaults.setValue(QStringLiteral("showEventsInTables"), QStringLiteral("no"));
    // A stored value that is not a boolean falls back to the default, even if its text says "no".
    EXPECT_TRUE(P::showEventsInTables(defaults));

    for (const orv::TimelineMode mode : orv::TimelineMode::allCases()) {
        // The argument has no effect on two modes: byEvent shows events even with false, and
        // yearly hides them even with true.
        EXPECT_EQ(mode.showsEvents(false), mode == orv::TimelineMode::byEvent);
        EXPECT_EQ(mode.showsEvents(true), mode != orv::TimelineMode::yearly);
    }
}

}  // namespace
