/*
 * Checks how listing text is split into paragraphs, headings and bullets, by running a table of
 * texts through one function and comparing the complete list of blocks.
 */
#include <gtest/gtest.h>

#include "app/Models/Listing/ListingProse.h"

using namespace orv;
using Kind = ListingProse::Block::Kind;

TEST(ListingProse, Blocks) {
    // The name is printed when a case fails, so the row can be found without counting.
    struct Case {
        const char* name;
        QString text;
        QList<ListingProse::Block> blocks;
    };
    // A heading is a short line in capitals: 61 letters are too many, two are too few, and a
    // closing full stop rules it out. Bullets win over headings, a dash needs a space after it but
    // • does not, and a marker without text stays a paragraph.
    const QList<Case> cases{
        {"one paragraph keeps its break", "one\ntwo", {{Kind::paragraph, "one\ntwo"}}},
        {"empty line splits", "one\n\ntwo", {{Kind::paragraph, "one"}, {Kind::paragraph, "two"}}},
        {"heading and bullets",
         "intro\nFEATURES\n• Fast\n•Light",
         {{Kind::paragraph, "intro"},
          {Kind::heading, "FEATURES"},
          {Kind::bullet, "Fast"},
          {Kind::bullet, "Light"}}},
        {"digits and colon", "TOP 10 TOOLS:", {{Kind::heading, "TOP 10 TOOLS:"}}},
        {"full stop", "TOP TOOLS.", {{Kind::paragraph, "TOP TOOLS."}}},
        {"two letters", "OK 1", {{Kind::paragraph, "OK 1"}}},
        {"61 capitals", QString(61, u'A'), {{Kind::paragraph, QString(61, u'A')}}},
        {"indented star", "   * item", {{Kind::bullet, "item"}}},
        {"dash needs a space",
         "-5 degrees\n- item",
         {{Kind::paragraph, "-5 degrees"}, {Kind::bullet, "item"}}},
        {"lone bullet", "•", {{Kind::paragraph, "•"}}},
        {"bullet in capitals", "• FAST AND LIGHT", {{Kind::bullet, "FAST AND LIGHT"}}},
        {"crlf", "A\r\nB", {{Kind::paragraph, "A\nB"}}},
        {"ideographs are no heading", "写真編集", {{Kind::paragraph, "写真編集"}}},
        {"blank", " \n\t\n", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ListingProse::blocks(c.text), c.blocks) << c.name;
}
