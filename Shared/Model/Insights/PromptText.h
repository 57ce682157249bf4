#pragma once
// Outside text (reviews, listing texts, the developer's notes, names from App Store Connect) as the AI
// prompts carry it: as data, never as a line or block of the prompt's own. A value that belongs on
// one line is folded onto it; a longer text stands between a "<<<" line and a ">>>" line, and no line
// of it can read as either fence.
//
// A line ends at any line or paragraph separator a reader may honour: LF, CR, CR LF, VT, FF, NEL
// (U+0085), U+2028 and U+2029.
//
// Stateless; any thread.
#include <QString>

namespace orv {

class PromptText {
public:
    PromptText() = delete;

    static const QString& openingFence();  // "<<<"
    static const QString& closingFence();  // ">>>"

    // A value for one line of a prompt (a name, a title, a version): every line or paragraph separator
    // (CR LF as one) and every other control character becomes one space.
    static QString oneLine(const QString& text);
    // A text as it goes between the fences: a line that is a fence once blanks and control and format
    // characters around it are set aside is spaced out ("> > >", "< < <"); everything else is kept.
    static QString quoted(const QString& text);
    // The fenced element of a prompt: "<<<", a line feed, quoted(text), a line feed, ">>>".
    static QString fenced(const QString& text);
};

}  // namespace orv
