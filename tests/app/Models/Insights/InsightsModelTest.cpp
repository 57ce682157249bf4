// The Insights tab's model: the stored sort, the filter pills and their fallback, notice cards under
// every category, demo-mode error cards, reveal requests and the chat-context sentence.
#include <gtest/gtest.h>

#include "app/Models/Common/UIState.h"
#include "app/Models/Insights/InsightsModel.h"
#include "support/InsightBuilders.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::Insight;
using orv::InsightsModel;
using orv::InsightSort;
using Category = Insight::Category;
using Filter = Insight::Filter;

// The day goes into both the date string, padded so that 4 becomes "2025-03-04", and the creation
// time. Cards of one kind can thus differ by day. The title doubles as the subject.
Insight card(const char* kind, Insight::Severity severity = Insight::Severity::info, const char* title = "T",
             int day = 4) {
    return orvtest::InsightCard(kind, QStringLiteral("2025-03-%1").arg(day, 2, 10, QLatin1Char('0')))
        .severity(severity)
        .subject(title)
        .texts(title, "D")
        .created(QDateTime(QDate(2025, 3, day), QTime(12, 0), Qt::UTC));
}

// GoogleTest builds a new fixture for each test, so stored defaults don't leak between them. The
// member order matters: the model is built from the defaults, which need the folder, and
// destruction runs the other way round. The counter records how often the model reports a changed
// chat context.
class InsightsModelTest : public ::testing::Test {
protected:
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    std::unique_ptr<InsightsModel> model = std::make_unique<InsightsModel>(defaults);
    int contexts = 0;

    void SetUp() override {
        QObject::connect(model.get(), &InsightsModel::contextDidChange, [this] { ++contexts; });
    }
};

TEST_F(InsightsModelTest, SortComesFromTheUIStateAndIsStoredOnChange) {
    // An unknown stored name and a missing one both end in the latest sort.
    for (const auto& [stored, expected] :
         {std::pair{std::optional<QString>("severity"), InsightSort::severity},
          std::pair{std::optional<QString>("sideways"), InsightSort::latest},
          std::pair{std::optional<QString>(), InsightSort::latest}}) {
        orv::UIState state;
        state.insightSort = stored;
        state.save(defaults);
        // A new model is built for each row because the fixture's own was created before these
        // states were saved.
        EXPECT_EQ(InsightsModel(defaults).sort(), expected);
    }
    // Setting the sort already in force must not raise the signal, so the counter stays at 0 until
    // a real change.
    model->setSort(InsightSort::latest);
    EXPECT_EQ(contexts, 0);
    model->setSort(InsightSort::category);
    EXPECT_EQ(contexts, 1);
    // Read back through a fresh load, which shows that the change reached the defaults and not
    // just the model.
    EXPECT_EQ(orv::UIState::load(defaults).insightSort, "category");
}

TEST_F(InsightsModelTest, PillsInCategoryOrderWithProblemsAndErrorsLast) {
    // Ratings come first in the list, yet the revenue pill leads. The help card adds no pill of
    // its own.
    model->setInsights({card("averageRatingReached"), card("helpDataTiming"), card("proceedsRose")});
    EXPECT_EQ(model->availableFilters(),
              (QList<Filter>{Filter(Filter::Case::all), Filter(Category(Category::revenue)),
                             Filter(Category(Category::ratings))}));
    // One dropped-downloads card yields two pills, its category and Problems. The unknown kind
    // adds none and can be reached through All.
    model->setInsights({card("downloadsDropped", Insight::Severity::problem),
                        card("errorAnalyticsRefreshFailed"), card("somethingNew")});
    EXPECT_EQ(model->availableFilters(),
              (QList<Filter>{Filter(Filter::Case::all), Filter(Category(Category::conversion)),
                             Filter(Filter::Case::problems), Filter(Category(Category::errors))}));
}

TEST_F(InsightsModelTest, NoticesShowUnderEveryCategoryAndUnknownKindsUnderNone) {
    const Insight help = card("helpDataTiming");
    const Insight unknown = card("somethingNew", Insight::Severity::problem);
    // The loop walks the categories by their integer values, so it relies on discovery being the
    // first, errors the last and the values between them having no holes.
    for (int c = Category::discovery; c <= Category::errors; ++c) {
        EXPECT_TRUE(model->matches(help, Filter(Category(Category::Value(c)))));
        EXPECT_FALSE(model->matches(unknown, Filter(Category(Category::Value(c)))));
    }
    // Problems goes by severity, not by category: the help card is merely info and stays out,
    // while the unknown kind with problem severity gets in.
    EXPECT_FALSE(model->matches(help, Filter(Filter::Case::problems)));
    EXPECT_TRUE(model->matches(unknown, Filter(Filter::Case::problems)));
}

TEST_F(InsightsModelTest, DemoErrorCardsShowOnlyUnderErrors) {
    model->setDemo(true);
    const Insight error = card("errorAnalyticsRefreshFailed", Insight::Severity::problem);
    model->setInsights({error, card("proceedsRose")});
    // The error has problem severity, but in demo mode no Problems pill appears for it.
    EXPECT_EQ(model->availableFilters(),
              (QList<Filter>{Filter(Filter::Case::all), Filter(Category(Category::revenue)),
                             Filter(Category(Category::errors))}));
    EXPECT_FALSE(model->matches(error, Filter(Filter::Case::all)));
    EXPECT_FALSE(model->matches(error, Filter(Filter::Case::problems)));
    EXPECT_TRUE(model->matches(error, Filter(Category(Category::errors))));
}

TEST_F(InsightsModelTest, FilterFallsBackToAllWhenItsPillGoes) {
    model->setInsights({card("downloadsDropped", Insight::Severity::problem)});
    model->setFilter(Filter(Filter::Case::problems));
    model->setInsights(model->insights());  // same list: still offered, nothing happens
    // Neither setting the list nor choosing a filter by hand has raised the signal so far, so the
    // single count below comes from the fallback alone.
    EXPECT_EQ(contexts, 0);
    model->setInsights({card("proceedsRose")});
    EXPECT_EQ(model->filter(), Filter(Filter::Case::all));
    EXPECT_EQ(contexts, 1);
}

TEST_F(InsightsModelTest, RevealRaisesNewRequestsAndShowsHiddenCards) {
    const Insight rating = card("averageRatingReached", Insight::Severity::info, "R");
    const Insight revenue = card("proceedsRose", Insight::Severity::info, "P");
    model->setInsights({rating, revenue});
    model->setFilter(Filter(Category(Category::ratings)));
    QList<InsightsModel::RevealRequest> requests;
    // The lambda writes to a local list by reference while the connection lasts as long as the
    // model, so no reveal may happen after this test body ends.
    QObject::connect(model.get(), &InsightsModel::revealRequested,
                     [&](const InsightsModel::RevealRequest& request) { requests.append(request); });
    // The card already shows under Ratings, so the filter stays. The revenue card is hidden there,
    // which resets the filter to All and changes the context once.
    model->reveal(rating.id());
    EXPECT_EQ(model->filter(), Filter(Category(Category::ratings)));
    model->reveal(revenue.id());
    EXPECT_EQ(model->filter(), Filter(Filter::Case::all));
    EXPECT_EQ(contexts, 1);
    // An unknown id still raises a request and uses up a serial number. The rising serial lets a
    // listener tell two requests for the same card apart.
    model->reveal("no-such-card");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0], (InsightsModel::RevealRequest{rating.id(), 1}));
    EXPECT_EQ(requests[1].serial, 2);
    EXPECT_EQ(requests[2], (InsightsModel::RevealRequest{"no-such-card", 3}));
}

TEST_F(InsightsModelTest, ChatContextSentence) {
    EXPECT_EQ(model->chatContext(), "Insights tab, no app selected");
    model->setAppID(QString("123"));
    EXPECT_EQ(model->chatContext(), "Insights tab, 0 insights showing, all categories, sorted by latest");
    // The revenue card is filtered out below, leaving 2 showing. In severity order the info card
    // "A" is named before the celebration "B".
    model->setInsights({card("averageRatingReached", Insight::Severity::info, "A", 5),
                        card("ratingsMilestone", Insight::Severity::celebration, "B", 4),
                        card("proceedsRose")});
    model->setFilter(Filter(Category(Category::ratings)));
    model->setSort(InsightSort::severity);
    EXPECT_EQ(model->chatContext(),
              "Insights tab, 2 insights showing, filtered to Ratings, sorted by severity. Showing: “A”, “B”");
    QList<Insight> nine;
    for (int i = 1; i <= 9; ++i) nine.append(card("proceedsRose", Insight::Severity::info, "X", i));
    // The filter was still Ratings, and a list without rating cards makes it fall back to All, so
    // the nine cards do show. The sentence names no more than eight of them.
    model->setInsights(nine);
    EXPECT_EQ(model->chatContext().count("“X”"), 8);
}

}  // namespace
