#pragma once
// Markdown to styled blocks, in one of four typographic styles. A line pass finds fenced code and
// pipe tables first (tables are the renderer's own: the parser never sees them); the stretches between
// tables go to the CommonMark parser (md4c, with strikethrough), whose blocks and spans become text
// blocks of styled runs. Links keep only their text and images their description; nothing is loaded.
// Raw HTML is shown as text.
//
// Pure functions of their input; safe on any thread.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "app/Models/Common/MarkdownBlock.h"

namespace orv {

enum class MarkdownStyle { chat, document, card, compactCard };

struct MarkdownStyleMetrics {
    double baseSize;
    double paragraphSpacing;
    double headingSpacingBefore;
    double headingSpacingAfter;
    double listSpacing;
    double headingSizes[3];  // levels 1, 2, 3; deeper levels use the base size
    double tableCellSize;
};

class MarkdownRenderer {
public:
    MarkdownRenderer() = delete;

    static const MarkdownStyleMetrics& metrics(MarkdownStyle style);

    // The blocks of a text; blank text gives none.
    static QList<MarkdownBlock> blocks(const QString& markdown, MarkdownStyle style);
    // One line of inline Markdown in a font (the colour is always the label colour), whitespace kept.
    static QList<MarkdownRun> inlineRuns(const QString& markdown, const MarkdownFont& font);
    // Whether a column's cells are numbers: empty cells are dropped (none left: no); every other cell,
    // without any of "$%,~≈ +→↑↓", must read wholly as a C-locale decimal number.
    static bool isNumericColumn(const QStringList& cells);
    // The rows of a card text (tables as comma-joined lines, the header semibold).
    static QList<MarkdownCardBlock> cardBlocks(const QString& markdown, bool isCompact);

    // The cells of a table line (outer pipes and blanks trimmed).
    static QStringList tableCells(const QString& line);
    // A table starting at `lines[index]` and the index of the first line after it.
    static std::optional<std::pair<MarkdownTable, qsizetype>> tableAt(const QStringList& lines,
                                                                      qsizetype index);
};

}  // namespace orv
