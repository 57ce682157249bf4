#pragma once
// A hand-written scanner over a QString: a cursor (`loc`) into `str` with operations that peek at,
// take and skip characters, runs of characters from a set, anchored strings, text up to a
// terminator, integers, and the pieces of a Markdown-style link definition (a bracketed label, a
// destination, a title).
//
// Positions and counts are UTF-16 code units: a "character" is the one unit at `loc`, and a unit
// in the surrogate range is never a member of any set. The scanner is meant for text of the Basic
// Multilingual Plane. Several operations back up by one unit when they run out of input, so that
// the last unit they took is read again by the next operation; that is part of the contract.
//
// The three fields are public and may be set by hand. `length` is taken when the scanner is made
// and is not updated when `str` is replaced; the operations that say "stored length" compare `loc`
// with it, the others with the current length of `str`. `loc` may stand one past the end after
// scanUpToCharacter(..., stepPastEnd = true); every operation treats any position at or past the
// end as the end. Not shared between threads; takes no lock.
#include <QChar>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "utils/CharacterSet.h"

namespace qsw {

class SimpleNSStringParser {
public:
    qint64 loc = 0;     // the cursor, in UTF-16 units into `str`
    qint64 length = 0;  // the UTF-16 length of `str` when the scanner was made
    QString str;

    explicit SimpleNSStringParser(QString str);

    // loc < length (stored length).
    bool hasMore() const;
    // The unit at `loc`, and `loc` + 1; absent at the end (stored length).
    std::optional<char16_t> nextUnichar();
    std::optional<QChar> nextCharacter();
    // Takes the unit at `loc` only when it belongs to `set` (stored length).
    std::optional<QChar> scanCharacter(const CharacterSet& set);
    // As scanCharacter but `loc` never moves.
    std::optional<QChar> peekCharacter(const CharacterSet& set) const;

    // Collects units up to the unit `character` or, with `stopAtNewline`, a line feed. Unless
    // `consumeTerminator` is set, or nothing was read, `loc` backs up by one afterwards, also when
    // the input ran out. Absent when nothing was collected; the terminator and the line feed are
    // never part of it. (The text overload below is a different scan: mind the argument type.)
    std::optional<QString> scanUpTo(QChar character, bool stopAtNewline, bool consumeTerminator);
    // A run of the one-unit text `of`, at most `max` of them (a negative max counts as 0); when the
    // run reaches the end of the input `loc` backs up onto its last unit.
    std::optional<QString> scanRun(const QString& of, qint64 max);
    // scanRun of one unit with no practical limit; absent for a surrogate unit.
    std::optional<QString> scanRun(char16_t ofUnichar);
    // Skips members of `set`, at most `max`. Answers the first non-member and how many were skipped;
    // (absent, 0) when the end or the maximum stopped it, or at a surrogate unit (which is reported
    // as a bad character on stderr).
    std::pair<std::optional<QChar>, qint64> skipCharacters(const CharacterSet& set, qint64 max);
    // Members of `set` from `loc`, at most `max`; a non-member at once gives the empty text, the end
    // at once (or max < 1) gives absent.
    std::optional<QString> scanCharacters(const CharacterSet& set, qint64 max);
    // The units before the first member of `set` (surrogate units are skipped and dropped). The
    // member found is stored in `found` (when given) and not consumed. When the input runs out and
    // `stepPastEnd` is set, `loc` ends one past the end. Absent only when it starts at the end.
    std::optional<QString> scanUpToCharacter(const CharacterSet& set, std::optional<QString>* found,
                                             bool stepPastEnd);
    // Takes `text` when `str` continues with it at `loc` (literal comparison); never the empty text.
    std::optional<QString> skip(const QString& text);
    // The first text of the list that skip() takes.
    std::optional<QString> skipAny(const QStringList& of);
    // The text before the terminator `string`; with `consumeTerminator` `loc` ends past it, else on
    // it. The terminator is found and cut by UTF-16 units, so the text before it and the terminator
    // together are exactly the units consumed, even where they join into one character ("\r\n"). Without a
    // terminator the rest is answered; with `stopAtNewline` the text through the first line feed. The empty
    // text at the end (stored length).
    QString scanUpTo(const QString& string, bool stopAtNewline, bool consumeTerminator);
    // The text through `string` (terminator included); absent, with `loc` at the end, when the
    // terminator never comes.
    std::optional<QString> scanThrough(const QString& string);
    // The text from `loc` to the end, `loc` unchanged.
    QString remainingText() const;
    // A run of Unicode numerals read as a decimal integer. The numerals stay consumed even when the
    // reading fails (a numeral other than ASCII 0 to 9, or more than 64 bits). Absent for an empty `str`.
    std::optional<qint64> scanInteger();
    // The first text of `in` that the rest of the current line starts with; `loc` unchanged. The
    // line is taken with `loc` read as a character offset.
    std::optional<QString> peekPrefix(const QStringList& in) const;
    // Skips spaces and tabs, at most `max`; answers how many.
    qint64 skipSpacesAndTabs(qint64 max);

    // ---- Link definitions ----
    // "[label]" (optionally after up to three whitespace characters), trimmed; absent without "["
    // or when nothing stands before "]" or the end.
    std::optional<QString> scanLinkLabel(bool skipIndent);
    // As scanLinkLabel, and the label must hold a character of nonBlankCharacters.
    std::optional<QString> scanNonBlankLinkLabel(bool skipIndent);
    // "<dest>" or "(dest)" trimmed, or a run of linkDestinationCharacters.
    std::optional<QString> scanLinkDestination();
    // After spaces and tabs, a title in double quotes, single quotes or parentheses, untrimmed.
    std::optional<QString> scanLinkTitle();
    // Every character except controls and the space, with "/" added.
    static const CharacterSet& linkDestinationCharacters();

private:
    std::optional<QString> scanRawLinkLabel(bool skipIndent);
    // The unit at `index`, absent outside the current text.
    std::optional<char16_t> unitAt(qint64 index) const;
    bool atStoredEnd() const { return loc >= length || loc >= str.size() || loc < 0; }
    bool atCurrentEnd() const { return loc >= str.size() || loc < 0; }
};

}  // namespace qsw
