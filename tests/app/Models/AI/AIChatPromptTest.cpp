/*
 * Pins the text that the AI chat hands to a model or shows to the user: the context block, the
 * suggested questions, the system prompt and the daily CSV. Small builders make an app, a surface
 * or a table of days, and the tests pass them to the functions under test and compare the
 * resulting strings. Most expectations are literal, so a change of wording in the app has to be
 * repeated here. The CSV test also changes the process-wide C locale and must put it back before
 * it compares anything.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <clocale>

#include "Catalog/ReportSpec.h"
#include "app/Models/AI/AIContext.h"
#include "app/Models/AI/AIDataExportFormat.h"
#include "app/Models/AI/ChatSuggestions.h"
#include "app/Models/AI/ChatSystemPrompt.h"
#include "support/DailyMetricsBuilders.h"
#include "support/TestSupport.h"

namespace {

using orv::AIBackend;
using orv::AIContext;
using orv::AISurface;
using orv::ChatSuggestions;
using orv::ChatSystemPrompt;
using orv::GraphableColumn;
using orv::GraphGranularity;
using orv::MetricKey;
using orv::TimelineMode;
using orv::TimelineSection;

// Sets the kind and leaves the other fields at their defaults. That is enough for the listing and
// territories surfaces; graph and overview surfaces have their own builders below.
AISurface surfaceOf(AISurface::Kind kind) {
    AISurface surface;
    surface.kind = kind;
    return surface;
}

// The id and currency are fixed because the expected context blocks spell out "123", "EUR" and the
// file path 123/daily.csv.
orv::TrackedApp app(const char* name = "Foo") {
    orv::TrackedApp a;
    a.id = "123";
    a.name = QString::fromUtf8(name);
    a.currency = "EUR";
    return a;
}

using orvtest::utc;

TEST(AIContextBlock, LinesForAppsWithAndWithoutData) {
    AIContext context{app(), "Dashboard", std::nullopt, true};
    // Comparing the whole block pins the order of its lines, the curly quotes and the missing line
    // break after the closing tag. The time is the last second of 1 May in UTC.
    EXPECT_EQ(context.block(utc("2025-05-01T23:59:59Z")),
              QString::fromUtf8(
                  "<context>\nSelected app: \u201CFoo\u201D (app ID 123, currency EUR)\nIts daily "
                  "analytics: 123/daily.csv\nCurrent view: Dashboard\nToday (UTC): 2025-05-01\n</context>"));
    // One second later than the time above, so the two checks sit on either side of midnight. In
    // the check below, 01:00 at +02:00 is 23:00 UTC the evening before, hence 1 May again.
    EXPECT_TRUE(context.block(utc("2025-05-02T00:00:00Z")).contains("Today (UTC): 2025-05-02\n"));
    // The day is UTC's whatever the offset the time was given in.
    EXPECT_TRUE(context.block(utc("2025-05-02T01:00:00+02:00")).contains("Today (UTC): 2025-05-01\n"));

    context.hasData = false;
    // Without data the block keeps its six lines: opening tag, app, data, view, date, closing tag.
    // Index 2 is therefore the data line, and the size is asserted first because the list is
    // indexed next.
    const QStringList noData = context.block(utc("2025-05-01T12:00:00Z")).split('\n');
    ASSERT_EQ(noData.size(), 6);
    EXPECT_TRUE(noData[2].startsWith("It has no analytics or sales data yet"));
    EXPECT_FALSE(noData[2].contains("123/daily.csv"));

    context.app = app("A \"B\"\nC");
    EXPECT_TRUE(context.block().contains(QString::fromUtf8("\u201CA \"B\"\nC\u201D")));

    // With no app the data line goes too, although hasData is true here, and the block shrinks to
    // five lines.
    const AIContext none{std::nullopt, "Unknown", std::nullopt, true};
    EXPECT_EQ(none.block(utc("2025-05-01T12:00:00Z")),
              "<context>\nNo app is selected.\nCurrent view: Unknown\nToday (UTC): 2025-05-01\n</context>");
}

AISurface graphSurface(GraphableColumn column, GraphGranularity granularity) {
    AISurface s;
    s.kind = AISurface::Kind::graph;
    s.column = column;
    s.granularity = granularity;
    return s;
}

// The number of selected sets changes the questions: the test below uses 0 for the general ones, 1
// for a question about the selection and 2 for a comparison.
AISurface overviewSurface(TimelineSection section, TimelineMode mode, int selected) {
    AISurface s;
    s.kind = AISurface::Kind::overview;
    s.section = section;
    s.mode = mode;
    s.selectedSets = selected;
    return s;
}

TEST(ChatSuggestionsTest, PerSurface) {
    // Holds the app and the view name constant so that a call varies just the surface and the data
    // flag. The surface is optional so that a call can also stand for a screen without one.
    const auto suggestions = [](std::optional<AISurface> surface, bool hasData = true) {
        return ChatSuggestions::forContext(AIContext{app(), "v", surface, hasData});
    };
    // An empty context has no app to name, so the question is about all the apps; with an app but
    // no surface, the next check expects the app's name in it.
    EXPECT_EQ(ChatSuggestions::forContext(AIContext{}).first(), "Which of my apps is growing fastest?");
    EXPECT_EQ(suggestions(std::nullopt).first(), "How is Foo trending lately?");
    // No data: the listing questions whatever the screen.
    const QStringList listing = suggestions(surfaceOf(AISurface::Kind::listing));
    // This list is the baseline for the next check, where a graph surface without data must give
    // exactly the same questions.
    EXPECT_EQ(listing.size(), 5);
    EXPECT_EQ(
        suggestions(graphSurface(GraphableColumn(MetricKey::impressions), GraphGranularity::day), false),
        listing);

    EXPECT_EQ(suggestions(overviewSurface(TimelineSection::sales, TimelineMode::monthly, 0)),
              (QStringList{"Explain this timeline to me", "Any unusual months in this data?",
                           "Which month was the best for sales?", "How steady is my revenue?"}));
    EXPECT_EQ(suggestions(overviewSurface(TimelineSection::appStore, TimelineMode::byEvent, 1))[2],
              "What stands out about the selected periods?");
    EXPECT_EQ(suggestions(overviewSurface(TimelineSection::usage, TimelineMode::daily, 2))[0],
              "Compare the two selected periods");

    const QStringList dailyImpressions =
        suggestions(graphSurface(GraphableColumn(MetricKey::impressions), GraphGranularity::day));
    // The countries question expected last below makes sense only for a column that splits by
    // territory. Asserting that first makes a changed column definition fail here and not as a
    // puzzling list mismatch.
    ASSERT_TRUE(GraphableColumn(MetricKey::impressions)
                    .breakdownDimensions()
                    .contains(orv::BreakdownDimension::territory));
    EXPECT_EQ(dailyImpressions,
              (QStringList{"Explain this graph to me",
                           QString::fromUtf8("What\u2019s driving the trend in impressions?"),
                           "Was there a sharp increase, and where did it come from?",
                           "Is there a day-of-week pattern?", "Which countries contribute most here?"}));
    // A column without a territory split, weekly.
    const GraphableColumn crashes = GraphableColumn::derived(GraphableColumn::Case::crashes);
    // The opposite precondition: with no territory split, the last question is the comparison with
    // the previous period, worded for the granularity, here a week.
    ASSERT_FALSE(crashes.breakdownDimensions().contains(orv::BreakdownDimension::territory));
    EXPECT_EQ(suggestions(graphSurface(crashes, GraphGranularity::week)).last(),
              "How does this compare with the previous week?");
    // Every column has its two questions.
    for (const GraphableColumn& column : GraphableColumn::allCases())
        EXPECT_GE(ChatSuggestions::graph(column, GraphGranularity::month).size(), 4)
            << column.description().toStdString();
    EXPECT_EQ(suggestions(surfaceOf(AISurface::Kind::territories)).size(), 4);
}

TEST(ChatSuggestionsTest, PerInsightKind) {
    orv::Insight insight;
    // Captures the insight by reference and overwrites just its kind, so a title or severity set
    // between calls stays in force for the later ones. The order of the statements below matters
    // for that reason.
    const auto questions = [&](const char* kind) {
        insight.rawKind = kind;
        return ChatSuggestions::forInsight(insight);
    };
    EXPECT_EQ(questions("firstRating"),
              (QStringList{"Explain this insight to me.", "How can I get more ratings?",
                           "When should my app ask people to rate it?"}));
    // A kind without questions and a kind nobody knows both give an empty list, not an error.
    EXPECT_TRUE(questions("weeklyReport").isEmpty());
    EXPECT_TRUE(questions("noSuchKind").isEmpty());
    EXPECT_TRUE(questions("unknown").isEmpty());
    // For this kind the title decides the story: "LOWER" must be recognised in capitals and leads
    // to the recovery question, while "rose" leads to the neutral one.
    insight.title = "Sessions were LOWER after 2.0";
    EXPECT_EQ(questions("engagementChangedAfterVersion")[1], "How do I bring engagement back up?");
    insight.title = "Sessions rose after 2.0";
    EXPECT_EQ(questions("engagementChangedAfterVersion")[1], "How did engagement change after this release?");
    // For this kind the severity decides instead: a problem asks how to bring the rate down, and
    // plain information asks about the effect on proceeds.
    insight.severity = orv::Insight::Severity::problem;
    EXPECT_EQ(questions("commissionRateChanged")[1], "How do I bring my commission rate back down?");
    insight.severity = orv::Insight::Severity::info;
    EXPECT_EQ(questions("commissionRateChanged")[2], "How much did this affect my proceeds?");
    // Every kind whose cards offer the chat has its three questions, in both of its stories;
    // apostrophes are typographic in every question.
    for (const orv::Insight::Kind kind : orv::Insight::Kind::allCases()) {
        insight.rawKind = kind.rawValue();
        // Two severities times two titles give four combinations for each kind, which covers both
        // ways of choosing a story seen above.
        for (const auto severity : {orv::Insight::Severity::problem, orv::Insight::Severity::opportunity}) {
            insight.severity = severity;
            for (const char* title : {"Lower", "Higher"}) {
                insight.title = title;
                const QStringList asked = ChatSuggestions::forInsight(insight);
                // Ties the questions to supportsChat: a kind that offers the chat must have
                // exactly three, and one that does not must have none.
                EXPECT_EQ(asked.size(), insight.supportsChat() ? 3 : 0) << kind.rawValue().toStdString();
                for (const QString& q : asked) {
                    EXPECT_FALSE(q.isEmpty()) << kind.rawValue().toStdString();
                    EXPECT_FALSE(q.contains('\'')) << q.toStdString();
                }
            }
        }
    }
}

TEST(ChatSystemPromptTest, ToolsAndBackends) {
    // The second argument says whether the analytics tools are on offer. With true the prompt
    // lists them and explains both reply blocks; with false, tested below, it says they are
    // unavailable.
    const QString claude = ChatSystemPrompt::text(AIBackend::claude, true);
    EXPECT_TRUE(
        claude.startsWith(QString::fromUtf8("You are \u201CChat\u201D, an assistant embedded in Orvenna")));
    EXPECT_TRUE(claude.contains("\n- list_apps \u2014"));
    EXPECT_TRUE(claude.contains(ChatSystemPrompt::listingChangeInstruction()));
    EXPECT_TRUE(claude.contains(ChatSystemPrompt::questionInstruction()));
    // Matches the end of one passage together with the start of the next, so the joint between
    // them is checked as well.
    EXPECT_TRUE(claude.contains("these are your only tools. Never narrate your own mechanics"));
    EXPECT_TRUE(claude.contains("APP STORE AND ASO PRIOR KNOWLEDGE"));
    EXPECT_TRUE(claude.contains("ORVENNA ANALYTICS CORE"));
    EXPECT_TRUE(claude.endsWith("is clearly necessary."));
    // The contains() checks above would also pass for an empty or cut-off instruction, since they
    // compare the prompt with the same function's result. Pinning the endings closes that gap.
    EXPECT_TRUE(ChatSystemPrompt::listingChangeInstruction().endsWith("so say so."));
    EXPECT_TRUE(ChatSystemPrompt::questionInstruction().endsWith("valid JSON."));

    // Without tools the listing-change block must disappear, but the question block stays.
    for (AIBackend backend : {AIBackend::codex, AIBackend::openRouter}) {
        const QString shell = ChatSystemPrompt::text(backend, false);
        EXPECT_TRUE(shell.contains("Orvenna's analytics tools are unavailable in this session"));
        EXPECT_FALSE(shell.contains("- list_apps"));
        EXPECT_FALSE(shell.contains("orvenna-listing-changes"));
        EXPECT_TRUE(shell.contains(ChatSystemPrompt::questionInstruction()));
        EXPECT_TRUE(shell.contains("but never try to write or edit anything. Never narrate"));
    }
    const QStringList& columns = ChatSystemPrompt::dailyColumns();
    EXPECT_EQ(columns.first(), "date");
    // A set drops repeats, so equal sizes mean that no column name occurs twice.
    EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()).size(), columns.size());
    EXPECT_FALSE(columns.contains("installationsExcludingUpdates"));
    // The prompt must list the same columns in the same order as dailyColumns().
    EXPECT_TRUE(claude.contains("Columns: " + columns.join(", ") + ".\n\n"));
}

// The whole knowledge text is bundled: the analytics rules, the notes on App Store Connect's
// analytics and the nine-section guide, each with all of its lines.
TEST(ChatSystemPromptTest, KnowledgeTextIsWhole) {
    const QString knowledge = ChatSystemPrompt::knowledge();
    EXPECT_TRUE(knowledge.startsWith("ORVENNA ANALYTICS CORE\n\n- "));
    EXPECT_TRUE(knowledge.endsWith(".\n\n"));
    // The knowledge text ends in its own blank line and the prompt adds another, so four line
    // breaks stand before the next paragraph.
    EXPECT_TRUE(ChatSystemPrompt::text(AIBackend::codex, false)
                    .contains("from the daily totals.\n\n" + knowledge + "\n\nEach user message begins"));

    // The two headings cut the text into three stretches, which are counted separately below.
    const qsizetype store = knowledge.indexOf("\n\nAPP STORE AND ASO PRIOR KNOWLEDGE\n");
    const qsizetype guide = knowledge.indexOf("\nASO GUIDE\n");
    // indexOf gives -1 for a missing heading, and left(-1) would return the whole text, so the
    // counts below mean something only once both positions are known to be found and in order.
    ASSERT_GT(store, 0);
    ASSERT_GT(guide, store);
    // Counts the bullets that start a line. Adding or removing one in the text means updating
    // these numbers.
    EXPECT_EQ(knowledge.left(store).count("\n- "), 30);
    EXPECT_EQ(knowledge.mid(guide).count("\n- "), 172);
    // A lower bound on the length notices lost prose, which the bullet counts would miss.
    EXPECT_GT(knowledge.size(), 30000);
    for (const char* heading :
         {"Search ranking and the conversion funnel:", "Source types:", "Page types and the funnel:",
          "Territory and localization:", "Peer group benchmarks:", "Product page optimization:",
          "Custom product pages:", "In-app events:", "PLATFORM SCOPE",
          "9. MEASUREMENT AND PRIORITIES: DECIDE WHAT TO WORK ON NEXT"})
        EXPECT_TRUE(knowledge.mid(store).contains(QString("\n") + heading + "\n")) << heading;
}

// The fixture day of the committed daily.csv.
orv::DailyMetricsByDay fixtureDays() {
    // The days are added out of date order, with 30 April last, while the CSV is expected to run
    // by date.
    orv::DailyMetricsByDay daily;
    daily["2025-05-01"] = orvtest::dayMetrics({{"impressions", 3.0}, {"proceeds", 2.5}, {"sales", 1234.567}});
    orv::DailyMetrics pending =
        orvtest::dayMetrics({{"impressions", 40}, {"units", 7}, {"installations", 12}});
    // Naming the report that impressions come from as pending must leave that cell empty, so the
    // 40 set above does not reach the CSV.
    pending.pendingReports = QStringList{orv::ReportSpec::reportNameByMetricKey().value("impressions")};
    pending.salesReportMetrics = QSet<QString>{"units"};
    daily["2025-05-02"] = pending;
    // The false marks a day without report data: its 0 impressions must become an empty cell and
    // not a zero, while the -3 crashes, an optional column, are still written.
    daily["2025-04-30"] =
        orvtest::dayMetrics({{"impressions", 0}, {"ratingCount", 9}, {"crashes", -3}}, false);
    return daily;
}

TEST(AIDataExportFormatTest, DailyCSVMatchesTheFixtureInACommaDecimalLocale) {
    // A German locale, generated into a private folder (the machine need not have it).
    orvtest::TempDir locales;
    // execute returns the exit code, or a negative number if the program cannot start or crashes,
    // so only 0 means that the locale was built.
    const int made =
        QProcess::execute("localedef", {"-i", "de_DE", "-f", "UTF-8", locales.file("de_DE.UTF-8")});
    // Has to be set before setlocale below, because the C library looks in this folder for the
    // locale.
    orvtest::ScopedEnv locpath("LOCPATH", locales.path().toUtf8());
    // A null locale only asks for the current one. The answer is copied because a later setlocale
    // call may overwrite the buffer it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool german = made == 0 && std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    if (german) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%.2f", 2.5);
        EXPECT_STREQ(buffer, "2,50");  // the locale is really in force
    }
    // Runs while the comma locale is in force: a number formatted through it would come out as
    // 2,50 and split into two cells. The locale is restored before the checks and the file read
    // that follow.
    const QString csv = orv::AIDataExportFormat::dailyCSV(fixtureDays());
    std::setlocale(LC_ALL, saved.c_str());
    // Without the locale the comparison below could pass and prove nothing, so its absence is a
    // failure.
    EXPECT_TRUE(german) << "could not make the German locale";
    EXPECT_EQ(csv, QString::fromUtf8(orvtest::readFile(ORV_TEST_FIXTURES "/ai-chat/daily.csv")));

    const QStringList lines = csv.split('\n');
    EXPECT_TRUE(lines[0].startsWith("date,impressions,uniqueImpressions,pageViews,firstTimeDownloads,"));
    EXPECT_TRUE(lines[0].contains(",payingUsers,installations,"));
    // Index 0 is the header and the rows follow by date, so index 2 is 1 May. Metrics not set for
    // that day are 0, whole numbers have no decimals and others have two: 2.5 becomes 2.50 and
    // 1234.567 becomes 1234.57.
    EXPECT_TRUE(lines[2].startsWith("2025-05-01,3,0,0,0,0,0,0,0,0,0,2.50,1234.57,0,0,0,"));
    EXPECT_TRUE(lines[2].endsWith(",,,,"));
    // No report data: empty required cells, optional ones still written.
    EXPECT_TRUE(lines[1].startsWith("2025-04-30,,,,,,,,,,,,,,,,"));
    EXPECT_TRUE(lines[1].contains(",-3,"));
    // Pending impressions are empty, the sales-filled units written.
    EXPECT_TRUE(lines[3].startsWith("2025-05-02,,"));
    EXPECT_TRUE(lines[3].contains(",7,0,0,0,0,0,12,"));
    EXPECT_TRUE(csv.endsWith('\n'));
    // No days still gives the header line with its line break.
    EXPECT_EQ(orv::AIDataExportFormat::dailyCSV({}), lines[0] + "\n");
    EXPECT_EQ(orv::AIDataExportFormat::number(std::nan("")), "nan");
    EXPECT_EQ(orv::AIDataExportFormat::number(-0.333), "-0.33");
}

}  // namespace
