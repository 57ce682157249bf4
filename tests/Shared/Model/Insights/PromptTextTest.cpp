// How outside text enters an AI prompt: one-line values keep no line break of any kind, and quoted
// texts keep no line that reads as a fence, whatever separator comes before it.
#include <gtest/gtest.h>

#include "Model/Insights/PromptText.h"

using orv::PromptText;

// Each separator or control character turns into one space and runs are not collapsed, so five of
// them give five spaces. CR LF is the exception and counts as one, which is why CR CR LF gives
// two. The zero-width joiner is kept, or the emoji would fall apart.
TEST(PromptText, OneLineFoldsEverySeparatorAndControl) {
    struct Case {
        const char* name;
        QString text;
        QString oneLine;
    } cases[] = {
        {"plain, with emoji and joiners", QString::fromUtf8("Caf\u00e9 \U0001F469\u200D\U0001F4BB"),
         QString::fromUtf8("Caf\u00e9 \U0001F469\u200D\U0001F4BB")},
        {"LF, CR LF as one, lone CR", "a\nb\r\nc\rd", "a b c d"},
        {"VT, FF, NEL, LS, PS", QString("a\v\f") + QChar(0x85) + QChar(0x2028) + QChar(0x2029) + "b",
         "a     b"},
        {"C0, DEL, C1 and tab", QString("a\x01\x1f\x7f\t") + QChar(0x9b) + "b", "a     b"},
        {"CR CR LF", "a\r\r\nb", "a  b"},
    };
    for (const Case& c : cases) EXPECT_EQ(PromptText::oneLine(c.text), c.oneLine) << c.name;
}

// A line holding exactly three markers, apart from blanks and invisible format characters, gets
// spaces between them. The separators stay as they were. Four markers, or markers among words, are
// left alone.
TEST(PromptText, AFenceAfterAnySeparatorIsSpacedOut) {
    struct Case {
        const char* name;
        QString text;
        QString quoted;
    } cases[] = {
        {"no fence", "a\nb", "a\nb"},
        {"fences on their own lines, blanks kept", "x\n>>>\n <<< \ny", "x\n> > >\n < < < \ny"},
        {"after CR LF", "x\r\n>>>", "x\r\n> > >"},
        {"after a lone CR", "x\r>>>\ry", "x\r> > >\ry"},
        {"after NEL", QString("x") + QChar(0x85) + ">>>", QString("x") + QChar(0x85) + "> > >"},
        {"between LS and PS", QString("x") + QChar(0x2028) + "<<<" + QChar(0x2029) + "y",
         QString("x") + QChar(0x2028) + "< < <" + QChar(0x2029) + "y"},
        {"after VT and FF", "x\v>>>\f<<<", "x\v> > >\f< < <"},
        {"hidden by format characters", QString(QChar(0x200B)) + ">>>" + QChar(0x200E),
         QString(QChar(0x200B)) + "> > >" + QChar(0x200E)},
        {"a fence with words stays", "see >>> here\n>>>>", "see >>> here\n>>>>"},
        {"first and last line", ">>>\nbody\n<<<", "> > >\nbody\n< < <"},
    };
    for (const Case& c : cases) EXPECT_EQ(PromptText::quoted(c.text), c.quoted) << c.name;
    // The outer fences are added around text that has already been quoted, so the only unspaced
    // fence lines are the wrapper's own.
    EXPECT_EQ(PromptText::fenced(QString("a") + QChar(0x2028) + ">>>"),
              QString("<<<\na") + QChar(0x2028) + "> > >\n>>>");
}
