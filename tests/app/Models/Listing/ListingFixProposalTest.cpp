/*
 * Exercises three pieces in turn: parsing JSON with proposed field changes into cleaned items,
 * expanding those items into requests against the shared fixture listing, and diffing an old text
 * against a new one. The first test feeds the result of parse straight into requests, so a parsing
 * error also shows up in the request targets. The diff tests work on plain strings and need no
 * listing.
 */
#include <gtest/gtest.h>

#include "app/Models/Listing/ListingFixDiff.h"
#include "app/Models/Listing/ListingFixFixture.h"
#include "app/Models/Listing/ListingFixProposal.h"

using namespace orv;
using namespace orvtest;
using Field = ListingFix::Field;
using Segment = ListingFixDiff::Segment;

TEST(ListingFixProposal, ParseAndRequests) {
    // Nine changes go in and six items come out. The unknown field "title", the name with an empty
    // locale and the name with no text are left out without failing the rest.
    const auto proposal = ListingFixProposal::parse(R"({"changes":[
        {"field":"title","locale":"en-US","text":"x"},
        {"field":"subtitle","locale":"de-DE","platform":"IOS","text":"Zwei\nZeilen"},
        {"field":"keywords","locale":"en-US","text":" photo , recipe ,baking"},
        {"field":"description","locale":"en-US","platform":"ios","text":"A\nB"},
        {"field":"description","locale":"en-US","platform":"WATCH_OS","text":"W"},
        {"field":"promotionalText","locale":"en-US","text":"first"},
        {"field":"promotionalText","locale":"en-US","text":"second"},
        {"field":"name","locale":"","text":"x"},
        {"field":"name","locale":"en-US"}]})");
    ASSERT_TRUE(proposal.has_value());
    EXPECT_EQ(proposal->appID, std::nullopt);
    ASSERT_EQ(proposal->items.size(), 6);
    // The platform "IOS" is gone because a subtitle is not tied to one, and the line break has
    // become a space. The description further down keeps its break.
    EXPECT_EQ(proposal->items[0],
              (ListingFixProposal::Item{Field::subtitle, "de-DE", std::nullopt, "Zwei Zeilen"}));
    EXPECT_EQ(proposal->items[1].text, "photo,recipe,baking");
    EXPECT_EQ(proposal->items[2].text, "A\nB");

    const auto requests = proposal->requests(listingSource());
    QStringList targets;
    for (const auto& r : requests)
        targets.append(ListingFix::rawValue(r.target.field) + "|" + r.target.platform.value_or("-") + "|" +
                       r.edit.text);
    // Six items become seven requests. Keywords and promotional text name no platform, so each
    // goes to both IOS and MAC_OS, while the two promotional texts collapse into the later one.
    EXPECT_EQ(targets, (QStringList{"subtitle|-|Zwei Zeilen", "keywords|IOS|photo,recipe,baking",
                                    "keywords|MAC_OS|photo,recipe,baking", "description|IOS|A\nB",
                                    "description|WATCH_OS|W", "promotionalText|IOS|second",
                                    "promotionalText|MAC_OS|second"}));
    // An empty change list counts as no proposal at all, even with an app ID beside it.
    EXPECT_EQ(ListingFixProposal::parse(R"({"appId":"1","changes":[]})"), std::nullopt);
    EXPECT_EQ(ListingFixProposal::parse("not json"), std::nullopt);
    // Locales that differ only in case stay two separate targets here, so the second change does
    // not replace the first.
    EXPECT_EQ(
        ListingFixProposal::parse(R"({"appId":"42","changes":[{"field":"name","locale":"de-DE","text":"A"},)"
                                  R"({"field":"name","locale":"de-de","text":"B"}]})")
            ->requests(listingSource())
            .size(),
        2);
}

TEST(ListingFixDiff, WordSegments) {
    // Letters, digits and the curly apostrophe stay together in one word, while the space and each
    // punctuation mark stand alone.
    EXPECT_EQ(ListingFixDiff::words("don’t stop, 2x!").join("|"), "don’t| |stop|, |2x|!");
    struct Case {
        QString before, after;
        QList<Segment> beforeSegments, afterSegments;
    };
    // A space or comma shared between two changed words is swallowed into the changed run, but a
    // shared line break still splits it. An empty text has no segments.
    const QList<Case> cases{
        {"Bake bread daily",
         "Bake bread weekly",
         {{"Bake bread ", false}, {"daily", true}},
         {{"Bake bread ", false}, {"weekly", true}}},
        {"make bread", "bake cake", {{"make bread", true}}, {{"bake cake", true}}},
        {"make, bread", "bake, cake", {{"make, bread", true}}, {{"bake, cake", true}}},
        {"make\nbread",
         "bake\ncake",
         {{"make", true}, {"\n", false}, {"bread", true}},
         {{"bake", true}, {"\n", false}, {"cake", true}}},
        {"same", "same", {{"same", false}}, {{"same", false}}},
        {"", "new", {}, {{"new", true}}},
    };
    for (const Case& c : cases) {
        const auto [a, b] = ListingFixDiff::segments(c.before, c.after);
        EXPECT_EQ(a, c.beforeSegments) << c.before.toStdString();
        EXPECT_EQ(b, c.afterSegments) << c.after.toStdString();
    }
    // Each side is one 4000-letter word, so the whole new text comes back as a single changed
    // segment.
    const QString a(4000, u'a'), b(4000, u'b');
    EXPECT_EQ(ListingFixDiff::segments(a, b).second, (QList<Segment>{{b, true}}));
}

TEST(ListingFixDiff, ChangedLines) {
    // Lines are paired by position, which needs the same number of lines on both sides. A single
    // line or an unchanged text also gives nothing.
    const auto pairs = ListingFixDiff::changedLines("one\ntwo\nthree", "one\nTWO\nthree");
    ASSERT_TRUE(pairs.has_value());
    EXPECT_EQ(*pairs, (QList<std::pair<QString, QString>>{{"two", "TWO"}}));
    EXPECT_EQ(ListingFixDiff::changedLines("one\ntwo", "one\ntwo\nthree"), std::nullopt);
    EXPECT_EQ(ListingFixDiff::changedLines("one", "two"), std::nullopt);
    EXPECT_EQ(ListingFixDiff::changedLines("a\nb", "a\nb"), std::nullopt);
}
