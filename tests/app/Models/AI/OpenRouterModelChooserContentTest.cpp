// The OpenRouter model chooser's rows without widgets: the three groups and when each is left out,
// repeated ids, search and its order, the count texts, the first selection, and the recent list.
#include <gtest/gtest.h>

#include "app/Models/AI/OpenRouterModelChooserContent.h"

namespace {

using orv::AIModelChoice;
using Content = orv::OpenRouterModelChooserContent;

AIModelChoice model(const QString& id, const QString& name) {
    AIModelChoice choice;
    choice.id = id;
    choice.displayName = name;
    return choice;
}

// A catalogue as OpenRouter names it ("Name  —  id"), the auto router first.
AIModelChoice listed(const QString& id, const QString& name) {
    return model(id, name + QStringLiteral("  \u2014  ") + id);
}

// "# Heading" for a heading row, the id for a model row.
QStringList shown(const QList<Content::Row>& rows) {
    QStringList texts;
    for (const Content::Row& row : rows) {
        if (const auto* heading = std::get_if<Content::Heading>(&row))
            texts << "# " + heading->text;
        else
            texts << std::get<AIModelChoice>(row).id;
    }
    return texts;
}

const QList<AIModelChoice> kCatalogue = {
    listed("openrouter/auto", "Auto Router"),
    listed("v/m10", "Model 10"),
    listed("b/bee", "bee"),
    listed("v/m9", "Model 9"),
    listed("a/alpha", "Alpha"),
    listed("z/same", "Same"),
    listed("y/same", "Same"),
    listed("b/bee", "Bee again"),
    listed("c/caf", "Caf\u00E9"),
};

TEST(OpenRouterModelChooserContent, BrowseGroupsTheModelInUseTheRecentOnesAndTheRest) {
    // The recent list names the model in use again and an id the catalogue lacks: both skipped.
    EXPECT_EQ(shown(Content::rows(kCatalogue, "", "openrouter/auto", {"b/bee", "openrouter/auto", "x/gone"})),
              (QStringList{"# Current", "openrouter/auto", "# Recently Used", "b/bee", "# All Models",
                           // Alpha, Café, Model 9, Model 10, Same (y), Same (z)
                           "a/alpha", "c/caf", "v/m9", "v/m10", "y/same", "z/same"}));

    struct Case {
        const char* name;
        QString selectedID;
        QStringList recentIDs;
        QStringList expected;
    };
    const QList<AIModelChoice> three = {model("a", "A"), model("b", "B"), model("c", "C")};
    const Case cases[] = {
        {"model in use not in the catalogue", "x", {"b"}, {"# Recently Used", "b", "# All Models", "a", "c"}},
        {"no recent ids", "b", {}, {"# Current", "b", "# All Models", "a", "c"}},
        {"every model current or recent",
         "a",
         {"c", "b", "c"},
         {"# Current", "a", "# Recently Used", "c", "b"}},
        {"recent ids all unknown", "", {"x", "y"}, {"# All Models", "a", "b", "c"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shown(Content::rows(three, "", c.selectedID, c.recentIDs)), c.expected) << c.name;

    // A repeated id shows its first model once; the count still counts every entry.
    const QList<Content::Row> rows = Content::rows(kCatalogue, "", "", {});
    EXPECT_EQ(shown(rows).count("b/bee"), 1);
    EXPECT_EQ(Content::model(rows, shown(rows).indexOf("b/bee"))->menuTitle(), "bee");
    EXPECT_EQ(Content::countText("", rows, kCatalogue.size()), "9 models");
    EXPECT_EQ(Content::countText("", Content::rows({model("a", "A")}, "", "", {}), 1), "1 models");
}

TEST(OpenRouterModelChooserContent, SearchMatchesTitlesAndIdsWithoutHeadings) {
    struct Case {
        QString query;
        QStringList expected;
        QString count;
    };
    const Case cases[] = {
        {"MODEL", {"v/m9", "v/m10"}, "2 of 9"},          // capitals match lower case, sorted by value
        {" \n same\t", {"y/same", "z/same"}, "2 of 9"},  // trimmed; equal titles by id
        {"V/M1", {"v/m10"}, "1 of 9"},                   // the id counts too
        {"Auto", {"openrouter/auto"}, "1 of 9"},
        {"cafe", {}, "0 of 9"},  // an accent still counts
        {"caf\u00E9", {"c/caf"}, "1 of 9"},
        {"again", {}, "0 of 9"},  // the repeated id's second name is gone
    };
    for (const Case& c : cases) {
        const QList<Content::Row> rows = Content::rows(kCatalogue, c.query, "v/m9", {"a/alpha"});
        EXPECT_EQ(shown(rows), c.expected) << c.query.toStdString();
        EXPECT_EQ(Content::countText(c.query, rows, kCatalogue.size()), c.count) << c.query.toStdString();
    }
    // Spaces alone: the browse rows, but the count's "of" form.
    const QList<Content::Row> browse = Content::rows(kCatalogue, "   ", "v/m9", {});
    EXPECT_EQ(shown(browse).first(), "# Current");
    EXPECT_EQ(Content::countText("   ", browse, kCatalogue.size()), "8 of 9");
}

TEST(OpenRouterModelChooserContent, TheFirstSelectionAndTheRowsThatHoldAModel) {
    const QList<AIModelChoice> three = {model("a", "A"), model("b", "B"), model("c", "C")};
    const QList<Content::Row> browse = Content::rows(three, "", "b", {"c"});  // # b # c # a
    EXPECT_EQ(Content::initialSelection(browse, "b"), 1);
    const QList<Content::Row> found = Content::rows(three, "c", "b", {});
    EXPECT_EQ(Content::initialSelection(found, "b"), 0);  // the model in use is not among them
    EXPECT_EQ(Content::initialSelection({}, "b"), std::nullopt);
    EXPECT_EQ(Content::initialSelection({Content::Heading{"Current"}}, "b"), std::nullopt);
    for (const qsizetype index : {qsizetype(-1), qsizetype(0), qsizetype(2), browse.size()})
        EXPECT_FALSE(Content::model(browse, index).has_value()) << index;
    EXPECT_EQ(Content::model(browse, 3)->id, "c");
    // Rows compare by kind and content.
    EXPECT_EQ(Content::Row(Content::Heading{"a"}), Content::Row(Content::Heading{"a"}));
    EXPECT_NE(Content::Row(Content::Heading{"a"}), Content::Row(model("a", "a")));
}

TEST(OpenRouterModelChooserContent, TheRecentList) {
    struct Case {
        QString choosing;
        QStringList recent;
        QStringList expected;
    };
    const Case cases[] = {
        {"a", {}, {"a"}},
        {"a", {"b", "a", "c"}, {"a", "b", "c"}},                              // a repeat moves up
        {"a", {"auto", "b"}, {"a", "b"}},                                     // the default never stays
        {"c", {"auto", "c", "d", "e", "f", "g"}, {"c", "d", "e", "f", "g"}},  // kept to the limit
        {"f", {"a", "b", "c", "d", "e"}, {"f", "a", "b", "c", "d"}},
        {"a", {"b", "c", "b"}, {"a", "b", "c", "b"}},  // other repeats stay
        {"auto", {"auto", "b"}, {"b"}},                // the default only goes
        {"auto", {"a", "b", "c", "auto", "d", "e", "f"}, {"a", "b", "c", "d", "e", "f"}},  // not cut
    };
    for (const Case& c : cases)
        EXPECT_EQ(Content::updatedRecentIDs(c.choosing, c.recent, "auto", 5), c.expected)
            << c.choosing.toStdString() << " " << c.recent.join(',').toStdString();
}

TEST(OpenRouterModelChooserContent, MenuTitles) {
    EXPECT_EQ(model("openrouter/auto", "Anything").menuTitle(), "OpenRouter Auto");
    EXPECT_EQ(model("a/b", "Bee  \u2014  a/b").menuTitle(), "Bee");
    for (const QString& unchanged : {QStringLiteral("Bee"), QStringLiteral("Bee \u2014 a/b"),
                                     QStringLiteral("Bee - a/b"), QStringLiteral("Bee  \u2014  a/c")})
        EXPECT_EQ(model("a/b", unchanged).menuTitle(), unchanged);
}

}  // namespace
