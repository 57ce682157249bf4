#pragma once
// The renderer's output before it meets a text engine: blocks of styled runs and tables. Fonts and
// colours are named, not resolved: sizes are logical pixels of the system font, colours are roles
// that the views resolve for their appearance. Text blocks carry their paragraph style; a list item's
// text starts with its marker and a tab ("1.\t", "•\t").
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>

namespace orv {

enum class MarkdownWeight { regular, medium, semibold, bold };

// The colours rendered text uses; `wash` is the quaternary label colour at alpha 0.08 (code and table
// header backgrounds).
enum class MarkdownColor { label, secondaryLabel, separator, wash };

struct MarkdownFont {
    double size = 13;
    MarkdownWeight weight = MarkdownWeight::regular;
    bool italic = false;
    bool monospaced = false;

    bool operator==(const MarkdownFont&) const = default;
};

struct MarkdownRunStyle {
    MarkdownFont font;
    MarkdownColor foreground = MarkdownColor::label;
    std::optional<MarkdownColor> background;
    bool strikethrough = false;

    bool operator==(const MarkdownRunStyle&) const = default;
};

struct MarkdownRun {
    QString text;
    MarkdownRunStyle style;

    bool operator==(const MarkdownRun&) const = default;
};

// Lengths in logical pixels; indents from the text's left edge.
struct MarkdownParagraphStyle {
    double lineSpacing = 2;
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    // One left-aligned tab stop (list items and quotes), where the text after the marker begins.
    std::optional<double> tabStop;
    bool alignRight = false;

    bool operator==(const MarkdownParagraphStyle&) const = default;
};

struct MarkdownTextKind {
    enum Case { heading, paragraph, listItem, blockQuote, codeBlock, thematicBreak };
    Case kind = paragraph;
    int level = 0;  // 1...6 for a heading

    bool operator==(const MarkdownTextKind&) const = default;
};

struct MarkdownTextBlock {
    MarkdownTextKind kind;
    MarkdownParagraphStyle paragraph;
    QList<MarkdownRun> runs;

    QString text() const;
    bool operator==(const MarkdownTextBlock&) const = default;
};

// A pipe table: the raw inline Markdown of each cell, trimmed. A row may be shorter or longer than
// the header.
struct MarkdownTable {
    QStringList header;
    QList<QStringList> rows;

    bool operator==(const MarkdownTable&) const = default;
};

using MarkdownBlock = std::variant<MarkdownTextBlock, MarkdownTable>;

// One row of a card text: a paragraph, or a list item's marker and text. Runs keep font, colour,
// background and strikethrough; a run in the label colour takes the view's own text colour.
struct MarkdownCardBlock {
    bool isListItem = false;
    QList<MarkdownRun> marker;
    QList<MarkdownRun> text;

    bool operator==(const MarkdownCardBlock&) const = default;
};

}  // namespace orv
