/*
 * Turns Markdown text into styled blocks in two passes. The line pass in blocks() collects lines
 * until it meets a pipe table outside a fence, hands the collected stretch to md4c through
 * parseChunk(), then adds the table itself, so the output keeps the source order. ChunkWalker
 * receives the parser's callbacks, tracks the open lists, items, quotes and spans, and builds one
 * text block at a time. inlineRuns() sends a single line down the same path after escaping what
 * would read as block syntax, and cardBlocks() flattens the result of both into rows. State lives
 * in locals and in one walker per chunk.
 */
#include "app/Models/Common/MarkdownRenderer.h"

#include <md4c.h>

#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace orv {

namespace {

// A thematic break is rendered as text: startBlock writes this many rule characters in the
// separator colour.
constexpr int kRuleLength = 24;
constexpr QChar kRuleCharacter(0x2500);

// Indexed by int(MarkdownStyle) in metrics(), so the rows must stay in the order of that
// enumeration. The columns follow the fields of MarkdownStyleMetrics, with the three heading sizes
// in the inner braces.
const MarkdownStyleMetrics kMetrics[] = {
    {12.5, 0, 0, 0, 0, {18, 16, 14}, 12},    // chat
    {13, 10, 16, 6, 4, {24, 18, 15}, 12.5},  // document
    {13, 0, 8, 4, 0, {13, 13, 13}, 12.5},    // card
    {12, 0, 6, 3, 0, {12, 12, 12}, 11.5},    // compactCard
};

// ---- the line pass ----

int leadingSpaces(const QString& line) {
    // Tabs do not count as indentation here; the count stops at the first character that is not a
    // space.
    int n = 0;
    while (n < line.size() && line[n] == QLatin1Char(' ')) ++n;
    return n;
}

// The fence character of a fence line, or nothing.
std::optional<QChar> fenceOf(const QString& line) {
    const int indent = leadingSpaces(line);
    // Four spaces of indentation make a line indented code rather than a fence. The length test
    // also keeps line[indent] in range: "  ``" has indent 2 and size 4, and 2 + 3 > 4 gives
    // nothing.
    if (indent >= 4 || indent + 3 > line.size()) return std::nullopt;
    const QChar c = line[indent];
    if (c != QLatin1Char('`') && c != QLatin1Char('~')) return std::nullopt;
    int run = 0;
    while (indent + run < line.size() && line[indent + run] == c) ++run;
    if (run < 3) return std::nullopt;
    return c;
}

// Takes the cell by value because it strips one optional colon from each end before counting
// dashes. ":---:" leaves "---" and passes; ":--" leaves "--" and fails. The alignment the colons
// express is not kept.
bool isSeparatorCell(QString cell) {
    if (cell.startsWith(QLatin1Char(':'))) cell.remove(0, 1);
    if (cell.endsWith(QLatin1Char(':'))) cell.chop(1);
    return cell.size() >= 3 &&
           std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == QLatin1Char('-'); });
}

// An empty line counts as blank, since all_of holds for an empty range.
bool isBlank(const QString& line) {
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

// The text without the characters `strip` accepts at either end.
template <class Predicate>
QString trimmedOf(const QString& text, Predicate strip) {
    // If every character is stripped, start reaches end, the second loop does not run, and the
    // result is an empty string.
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && strip(text[start])) ++start;
    while (end > start && strip(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QString trimmedSpacesAndTabs(const QString& text) {
    return trimmedOf(text, [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); });
}

// Strips line breaks but not spaces, so the indentation of a chunk's first line reaches the
// parser, where it can mean indented code.
QString trimmedLineBreaks(const QString& text) {
    return trimmedOf(text, [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); });
}

// ---- styles ----

MarkdownFont baseFont(const MarkdownStyleMetrics& m) {
    return MarkdownFont{m.baseSize, MarkdownWeight::regular, false, false};
}

// One pixel smaller than the surrounding text, so 13 gives 12. Weight and italics are reset rather
// than inherited; callers that want them must set them afterwards.
MarkdownFont codeFont(double size) {
    return MarkdownFont{size - 1, MarkdownWeight::regular, false, true};
}

// Step 4: a run's inline flags applied to the block's font.
MarkdownRunStyle inlineStyle(MarkdownRunStyle style, bool code, bool strong, bool emphasis, bool struck) {
    // Code comes first because codeFont replaces the whole font; applied after strong or emphasis
    // it would wipe out bold and italic.
    if (code) {
        style.font = codeFont(style.font.size);
        style.background = MarkdownColor::wash;
    }
    if (struck) style.strikethrough = true;
    if (strong) {
        style.font.weight = MarkdownWeight::bold;
        if (emphasis) style.font.italic = true;
    } else if (emphasis) {
        style.font.italic = true;
    }
    return style;
}

QString decodeEntity(const QString& entity) {
    static const QHash<QString, QString> named = {
        {QStringLiteral("amp"), QStringLiteral("&")},      {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},       {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},     {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},    {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("trade"), QString(QChar(0x2122))}, {QStringLiteral("mdash"), QString(QChar(0x2014))},
        {QStringLiteral("ndash"), QString(QChar(0x2013))}, {QStringLiteral("hellip"), QString(QChar(0x2026))},
        {QStringLiteral("rarr"), QString(QChar(0x2192))},  {QStringLiteral("larr"), QString(QChar(0x2190))},
        {QStringLiteral("uarr"), QString(QChar(0x2191))},  {QStringLiteral("darr"), QString(QChar(0x2193))},
        {QStringLiteral("times"), QString(QChar(0xD7))},   {QStringLiteral("middot"), QString(QChar(0xB7))},
        {QStringLiteral("euro"), QString(QChar(0x20AC))},  {QStringLiteral("pound"), QString(QChar(0xA3))},
        {QStringLiteral("deg"), QString(QChar(0xB0))},     {QStringLiteral("plusmn"), QString(QChar(0xB1))},
    };
    // Text that is not of the form "&...;" is handed back untouched.
    if (!entity.startsWith(QLatin1Char('&')) || !entity.endsWith(QLatin1Char(';'))) return entity;
    const QString body = entity.mid(1, entity.size() - 2);
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // "&#x41;" has the body "#x41", so "41" is read as hexadecimal and gives 65, the letter A;
        // "&#65;" takes the decimal branch to the same character.
        const uint code = body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'))
                              ? body.mid(2).toUInt(&ok, 16)
                              : body.mid(1).toUInt(&ok, 10);
        // Unparsable numbers, zero, values above the Unicode range and surrogate halves become the
        // replacement character, because none of them is a character that can be shown.
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        // A code point above 0xFFFF needs two QChars, so the conversion goes through UCS-4 rather
        // than a single QChar.
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    // Names are case-sensitive, and one that is not in the table stays in the text as it was
    // written.
    return named.value(body, entity);
}

// ---- one chunk through the parser ----

class ChunkWalker {
public:
    // Both arguments are kept as references, so the metrics and the output list must outlive the
    // walker.
    ChunkWalker(const MarkdownStyleMetrics& metrics, QList<MarkdownBlock>& out) : m(metrics), m_out(out) {}

    // md4c is a C library that takes plain function pointers, so these static functions cast the
    // user pointer given to md_parse back to the walker. Returning 0 lets parsing go on; any other
    // value would abort it.
    static int enterBlock(MD_BLOCKTYPE type, void* detail, void* self) {
        static_cast<ChunkWalker*>(self)->onEnterBlock(type, detail);
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void*, void* self) {
        static_cast<ChunkWalker*>(self)->onLeaveBlock(type);
        return 0;
    }
    // Entering and leaving a span share one handler that differs only in the sign of the step.
    static int enterSpan(MD_SPANTYPE type, void*, void* self) {
        static_cast<ChunkWalker*>(self)->onSpan(type, +1);
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void*, void* self) {
        static_cast<ChunkWalker*>(self)->onSpan(type, -1);
        return 0;
    }
    // The parser's text is not null-terminated, so the size has to go along with the pointer.
    static int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
        static_cast<ChunkWalker*>(self)->onText(type, QString::fromUtf8(text, qsizetype(size)));
        return 0;
    }

    // Emits a block that is still open once the parser has returned; does nothing if there is
    // none.
    void finish() { finishBlock(); }

private:
    // An open list. `next` is the ordinal its next item will take.
    struct List {
        bool ordered;
        unsigned next;
    };
    // The block being built: `style` is the base style onText starts from for each piece of text,
    // and `text` is the part that goes to the output.
    struct Block {
        MarkdownTextKind kind;
        MarkdownRunStyle style;
        MarkdownTextBlock text;
    };

    void onEnterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
            case MD_BLOCK_UL:
                // In a tight list an item's text has no paragraph events of its own. For "- a"
                // with a nested "- b", the block holding "a" is still open here and must be
                // emitted before the nested list begins.
                finishBlock();
                m_lists.push_back({false, 1});
                break;
            case MD_BLOCK_OL:
                finishBlock();
                // The counter begins at the number written in the source: a list that starts with
                // "3." numbers its items 3, 4, 5.
                m_lists.push_back({true, static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start});
                break;
            case MD_BLOCK_LI:
                finishBlock();
                // The item keeps its own copy of the ordinal while the list's counter moves on, so
                // items of a nested list, which have their own counter, do not disturb it.
                m_items.push_back(m_lists.empty() ? 1 : m_lists.back().next++);
                break;
            case MD_BLOCK_QUOTE:
                finishBlock();
                ++m_quotes;
                break;
            case MD_BLOCK_H:
                startBlock({MarkdownTextKind::heading, int(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level)});
                break;
            case MD_BLOCK_CODE:
                startBlock({MarkdownTextKind::codeBlock, 0});
                break;
            case MD_BLOCK_HR:
                startBlock({MarkdownTextKind::thematicBreak, 0});
                break;
            case MD_BLOCK_P:
            case MD_BLOCK_HTML:
                startBlock({contextKind(), 0});
                break;
            default:
                break;
        }
    }

    void onLeaveBlock(MD_BLOCKTYPE type) {
        switch (type) {
            case MD_BLOCK_UL:
            case MD_BLOCK_OL:
                finishBlock();
                if (!m_lists.empty()) m_lists.pop_back();
                break;
            case MD_BLOCK_LI:
                finishBlock();
                if (!m_items.empty()) m_items.pop_back();
                break;
            case MD_BLOCK_QUOTE:
                finishBlock();
                --m_quotes;
                break;
            case MD_BLOCK_H:
            case MD_BLOCK_CODE:
            case MD_BLOCK_HR:
            case MD_BLOCK_P:
            case MD_BLOCK_HTML:
                finishBlock();
                break;
            default:
                break;
        }
    }

    // Counters rather than flags, because spans can nest: in "**a __b__ c**" leaving the inner
    // span lowers m_strong from 2 to 1, and "c" stays bold.
    void onSpan(MD_SPANTYPE type, int delta) {
        switch (type) {
            case MD_SPAN_EM:
                m_emphasis += delta;
                break;
            case MD_SPAN_STRONG:
                m_strong += delta;
                break;
            case MD_SPAN_CODE:
                m_code += delta;
                break;
            case MD_SPAN_DEL:
                m_struck += delta;
                break;
            default:  // links and images: their text only
                break;
        }
    }

    void onText(MD_TEXTTYPE type, QString text) {
        switch (type) {
            case MD_TEXT_BR:
                // A hard break stays inside the current block as a line feed, while a soft break
                // becomes a space, so wrapped source lines flow together.
                text = QStringLiteral("\n");
                break;
            case MD_TEXT_SOFTBR:
                text = QStringLiteral(" ");
                break;
            case MD_TEXT_NULLCHAR:
                text = QString(QChar(0xFFFD));
                break;
            case MD_TEXT_ENTITY:
                text = decodeEntity(text);
                break;
            default:
                break;
        }
        // Text straight inside a list item (a tight list) is that item's paragraph.
        if (!m_block) startBlock({contextKind(), 0});
        // The rule's characters were already written by startBlock, and an empty piece would only
        // add an empty run.
        if (m_block->kind.kind == MarkdownTextKind::thematicBreak || text.isEmpty()) return;
        const bool inCodeBlock = m_block->kind.kind == MarkdownTextKind::codeBlock;
        // Inside a code block the block's own style is used as it is. Applying the inline code
        // style on top would shrink the font a second time.
        const MarkdownRunStyle style =
            inCodeBlock ? m_block->style
                        : inlineStyle(m_block->style, m_code > 0, m_strong > 0, m_emphasis > 0, m_struck > 0);
        append(text, style);
    }

    // An open item takes precedence over a quote, so quoted text inside a list item is still a
    // list item. Its colour comes from m_quotes separately, in startBlock.
    MarkdownTextKind::Case contextKind() const {
        if (!m_items.empty()) return MarkdownTextKind::listItem;
        if (m_quotes > 0) return MarkdownTextKind::blockQuote;
        return MarkdownTextKind::paragraph;
    }

    // Closes the block before it, so at most one is open. Indents, colour and marker are read from
    // m_lists, m_items and m_quotes at this moment, so the containers must be pushed before the
    // block starts.
    void startBlock(MarkdownTextKind kind) {
        finishBlock();
        Block block;
        block.kind = kind;
        block.text.kind = kind;

        // Step 3: the block's paragraph style, font and colours.
        MarkdownParagraphStyle& p = block.text.paragraph;
        p.lineSpacing = 2;
        p.paragraphSpacing = m.paragraphSpacing;
        if (kind.kind == MarkdownTextKind::heading) {
            // A level 1 heading gets at most 4 pixels above it: the document style's 16 becomes 4,
            // while the chat style's 0 stays 0.
            p.paragraphSpacingBefore =
                kind.level == 1 ? std::min(m.headingSpacingBefore, 4.0) : m.headingSpacingBefore;
            p.paragraphSpacing = m.headingSpacingAfter;
        }
        const int depth = int(m_lists.size());
        if (depth > 0 || m_quotes > 0) {
            // Each list level indents by 22, and a quote outside a list counts as one level. At
            // depth 2 the text begins at 44 and the marker at 26.
            const double n = std::max(depth, 1) * 22.0;
            p.firstLineHeadIndent = n - 18;
            p.headIndent = n;
            // Replaces the spacing set above, including a heading's, for every block inside a list
            // or quote.
            p.paragraphSpacing = m.listSpacing;
            p.tabStop = n;
        }
        MarkdownRunStyle& s = block.style;
        if (kind.kind == MarkdownTextKind::heading) {
            // The table holds sizes for levels 1 to 3, indexed from 0; the test keeps deeper
            // levels from reading past its end.
            s.font.size = kind.level <= 3 ? m.headingSizes[kind.level - 1] : m.baseSize;
            s.font.weight = kind.level == 1 ? MarkdownWeight::bold : MarkdownWeight::semibold;
        } else if (kind.kind == MarkdownTextKind::codeBlock) {
            s.font = codeFont(m.baseSize);
            s.background = MarkdownColor::wash;
        } else {
            s.font = baseFont(m);
        }
        s.foreground = m_quotes > 0 ? MarkdownColor::secondaryLabel : MarkdownColor::label;
        // Comes after the quote colour so that a rule inside a quote keeps the separator colour.
        if (kind.kind == MarkdownTextKind::thematicBreak) s.foreground = MarkdownColor::separator;
        // Must happen before the appends below, since append writes into m_block. The reference
        // `s` still points at the local copy, which stays valid to the end of the function.
        m_block = block;

        if (kind.kind == MarkdownTextKind::thematicBreak) append(QString(kRuleLength, kRuleCharacter), s);
        if (kind.kind == MarkdownTextKind::listItem) {
            const bool numbered =
                std::any_of(m_lists.begin(), m_lists.end(), [](const List& list) { return list.ordered; });
            const unsigned ordinal = m_items.empty() ? 1 : m_items.back();
            MarkdownRunStyle markerStyle = s;
            markerStyle.background.reset();
            // The tab lines the text up with the paragraph's tab stop, and cardBlocks looks for it
            // to separate the marker from the text. Changing it means changing both.
            append(numbered ? QString::number(ordinal) + QStringLiteral(".\t") : QStringLiteral("•\t"),
                   markerStyle);
        }
    }

    // Needs an open block. Neighbouring runs of equal style are merged, so a marker and the plain
    // text after it usually end up in one run, such as "•\tMilk".
    void append(const QString& text, const MarkdownRunStyle& style) {
        QList<MarkdownRun>& runs = m_block->text.runs;
        if (!runs.isEmpty() && runs.back().style == style)
            runs.back().text += text;
        else
            runs.append({text, style});
    }

    // May be called with no block open, which lets the container events call it unconditionally.
    void finishBlock() {
        if (!m_block) return;
        MarkdownTextBlock block = std::move(m_block->text);
        m_block.reset();
        // A code block's text ends with the line feed of its last line.
        if (block.kind.kind == MarkdownTextKind::codeBlock && !block.runs.isEmpty() &&
            block.runs.back().text.endsWith(QLatin1Char('\n')))
            block.runs.back().text.chop(1);
        // Removing the final line feed can leave a run empty, for instance when it held nothing
        // else. The block itself is emitted even if no runs remain.
        block.runs.removeIf([](const MarkdownRun& run) { return run.text.isEmpty(); });
        m_out.append(block);
    }

    const MarkdownStyleMetrics& m;
    QList<MarkdownBlock>& m_out;
    std::vector<List> m_lists;
    std::vector<unsigned> m_items;
    int m_quotes = 0;
    int m_emphasis = 0;
    int m_strong = 0;
    int m_code = 0;
    int m_struck = 0;
    std::optional<Block> m_block;
};

void parseChunk(const QString& chunk, const MarkdownStyleMetrics& metrics, QList<MarkdownBlock>& out) {
    const QByteArray utf8 = chunk.toUtf8();
    // Blocks are gathered in a separate list so that a parser failure half way leaves nothing
    // partial in `out`, and the plain paragraph below does not repeat text.
    QList<MarkdownBlock> parsed;
    ChunkWalker walker(metrics, parsed);
    // Zero-initialised so that the callbacks not set here are null.
    MD_PARSER parser{};
    parser.abi_version = 0;
    // NOHTML makes the parser deliver tags as ordinary text. Its table extension stays off, since
    // tables are recognised by the line pass.
    parser.flags = MD_FLAG_STRIKETHROUGH | MD_FLAG_NOHTML;
    parser.enter_block = &ChunkWalker::enterBlock;
    parser.leave_block = &ChunkWalker::leaveBlock;
    parser.enter_span = &ChunkWalker::enterSpan;
    parser.leave_span = &ChunkWalker::leaveSpan;
    parser.text = &ChunkWalker::text;
    if (md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &walker) != 0) {
        // The parser gave up: the whole chunk as one plain paragraph.
        MarkdownTextBlock plain;
        plain.paragraph.paragraphSpacing = metrics.paragraphSpacing;
        MarkdownRunStyle plainStyle;
        plainStyle.font = baseFont(metrics);
        plain.runs.append({chunk, plainStyle});
        out.append(plain);
        return;
    }
    // Has to run before the list is copied to `out`, or a block still open would be lost.
    walker.finish();
    out.append(parsed);
}

// ---- inline Markdown of one line ----

// Keeps a cell's text from being read as a block: a heading, a quote, a list item, a thematic break
// or a fence. Inline markers that begin the text (emphasis, strikethrough, code spans) stay.
QString asInlineSource(const QString& text) {
    QString source = text;
    if (source.isEmpty()) return source;
    const QChar first = source[0];
    const auto followedBySpaceOrEnd = [&](qsizetype at) {
        return at >= source.size() || source[at].isSpace();
    };
    qsizetype run = 0;
    while (run < source.size() && source[run] == first) ++run;
    // One to six "#" count only when a space or the end follows: "# x" is escaped, "#1" is left
    // alone.
    const bool heading = first == QLatin1Char('#') && run <= 6 && followedBySpaceOrEnd(run);
    const bool quote = first == QLatin1Char('>');
    const bool bullet =
        (first == QLatin1Char('-') || first == QLatin1Char('+') || first == QLatin1Char('*')) &&
        followedBySpaceOrEnd(1);
    QString compact = source;
    compact.remove(QLatin1Char(' '));
    // Spaces are ignored, as a thematic break may contain them: "* * *" compacts to "***" and
    // matches, while "**bold**" holds other characters and does not.
    const bool rule = (first == QLatin1Char('-') || first == QLatin1Char('*') || first == QLatin1Char('_')) &&
                      compact.size() >= 3 && compact.count(first) == compact.size();
    const bool fence = (first == QLatin1Char('`') || first == QLatin1Char('~')) && run >= 3;
    // One backslash is enough: it makes the first character literal, and the parser drops the
    // backslash from the text.
    if (heading || quote || bullet || rule || fence) return QLatin1Char('\\') + source;
    qsizetype digits = 0;
    while (digits < source.size() && source[digits].isDigit()) ++digits;
    // A digit cannot be escaped, so the backslash goes before the delimiter: "1. x" becomes "1\.
    // x". "3.14" is untouched because no space follows the dot. More than nine digits do not form
    // a list marker in CommonMark.
    if (digits > 0 && digits <= 9 && digits < source.size() &&
        (source[digits] == QLatin1Char('.') || source[digits] == QLatin1Char(')')) &&
        followedBySpaceOrEnd(digits + 1))
        source.insert(digits, QLatin1Char('\\'));
    return source;
}

}  // namespace

// For a list item the result includes the marker and its tab.
QString MarkdownTextBlock::text() const {
    QString all;
    for (const MarkdownRun& run : runs) all += run.text;
    return all;
}

const MarkdownStyleMetrics& MarkdownRenderer::metrics(MarkdownStyle style) {
    // Refers to a static table, so the reference stays valid for the whole run of the program.
    return kMetrics[int(style)];
}

// At most one pipe is removed from each end, so "| a | b |" gives "a" and "b", and an empty cell
// in the middle is kept as an empty string. An empty line gives one empty cell.
QStringList MarkdownRenderer::tableCells(const QString& line) {
    QString body = trimmedSpacesAndTabs(line);
    if (body.startsWith(QLatin1Char('|'))) body.remove(0, 1);
    if (body.endsWith(QLatin1Char('|'))) body.chop(1);
    QStringList cells = body.split(QLatin1Char('|'));
    for (QString& cell : cells) cell = trimmedSpacesAndTabs(cell);
    return cells;
}

std::optional<std::pair<MarkdownTable, qsizetype>> MarkdownRenderer::tableAt(const QStringList& lines,
                                                                             qsizetype index) {
    // A table needs a header and a separator line, so the last line cannot start one; this also
    // keeps lines[index + 1] in range.
    if (index + 1 >= lines.size()) return std::nullopt;
    const QString& head = lines[index];
    const QString& separator = lines[index + 1];
    if (!head.contains(QLatin1Char('|'))) return std::nullopt;
    // Four or more spaces make either line indented code, which belongs to the parser.
    if (leadingSpaces(head) > 3 || leadingSpaces(separator) > 3) return std::nullopt;
    const QStringList header = tableCells(head);
    const QStringList marks = tableCells(separator);
    // The separator must have as many cells as the header: "a | b" over "--- | ---" is a table, "a
    // | b" over "---" is not.
    if (header.isEmpty() || header.size() != marks.size()) return std::nullopt;
    if (!std::all_of(marks.begin(), marks.end(), isSeparatorCell)) return std::nullopt;
    MarkdownTable table{header, {}};
    // Body rows run until a line without a pipe or the end of the text. They may be absent
    // altogether, and their cells are not matched to the header's count.
    qsizetype next = index + 2;
    while (next < lines.size() && lines[next].contains(QLatin1Char('|')) && !isBlank(lines[next])) {
        table.rows.append(tableCells(lines[next]));
        ++next;
    }
    return std::make_pair(table, next);
}

QList<MarkdownBlock> MarkdownRenderer::blocks(const QString& markdown, MarkdownStyle style) {
    const MarkdownStyleMetrics& m = metrics(style);
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    QList<MarkdownBlock> out;
    QStringList pending;
    // The open fence's character; 0 while no fence is open.
    char16_t fence = 0;
    // Parses the lines collected so far and empties the list. Stretches made up only of line
    // breaks are dropped here.
    const auto flush = [&] {
        const QString chunk = trimmedLineBreaks(pending.join(QLatin1Char('\n')));
        pending.clear();
        if (!chunk.isEmpty()) parseChunk(chunk, m, out);
    };
    for (qsizetype i = 0; i < lines.size();) {
        const QString& line = lines[i];
        // Fence lines are only tracked here; they still go into the chunk, because the parser
        // builds the code block from them. A "~~~" line inside a "```" block leaves the state as
        // it is.
        if (const auto f = fenceOf(line)) {
            if (!fence)
                fence = f->unicode();
            else if (fence == f->unicode())
                fence = 0;
            pending.append(line);
            ++i;
            continue;
        }
        // Lines inside an open fence are code even when they look like a table.
        if (!fence) {
            if (const auto table = tableAt(lines, i)) {
                // The text before the table must be parsed first, or the table would come out
                // ahead of it.
                flush();
                out.append(table->first);
                i = table->second;
                continue;
            }
        }
        pending.append(line);
        ++i;
    }
    flush();
    return out;
}

QList<MarkdownRun> MarkdownRenderer::inlineRuns(const QString& markdown, const MarkdownFont& font) {
    MarkdownRunStyle base;
    base.font = font;
    // Whitespace around the text is kept as it is; the parser would drop it.
    qsizetype start = 0;
    qsizetype end = markdown.size();
    while (start < end && markdown[start].isSpace()) ++start;
    while (end > start && markdown[end - 1].isSpace()) --end;
    QList<MarkdownRun> runs;
    if (start > 0) runs.append({markdown.left(start), base});
    if (end > start) {
        // Every size is the given font's and every spacing is 0, so whatever block the parser
        // makes has that size as its base.
        MarkdownStyleMetrics metrics{font.size, 0, 0, 0, 0, {font.size, font.size, font.size}, font.size};
        QList<MarkdownBlock> parsed;
        parseChunk(asInlineSource(markdown.mid(start, end - start)), metrics, parsed);
        for (const MarkdownBlock& block : parsed) {
            const auto* text = std::get_if<MarkdownTextBlock>(&block);
            if (!text) continue;
            for (MarkdownRun run : text->runs) {
                // Base attributes are the given font; the inline flags change it as in a block.
                const MarkdownFont parsedFont = run.style.font;
                // The parsed font serves only as a set of flags. Starting again from the caller's
                // font keeps its weight on plain text, so a semibold header cell stays semibold,
                // while a code run takes the regular code font.
                run.style.font = font;
                if (parsedFont.monospaced) run.style.font = codeFont(font.size);
                if (parsedFont.weight == MarkdownWeight::bold) run.style.font.weight = MarkdownWeight::bold;
                if (parsedFont.italic) run.style.font.italic = true;
                run.style.foreground = MarkdownColor::label;
                // Plain text has the same style as the leading whitespace added above, so the two
                // join into one run.
                if (!runs.isEmpty() && runs.back().style == run.style)
                    runs.back().text += run.text;
                else
                    runs.append(run);
            }
        }
    }
    // For text that is all whitespace, start and end both equal its size: the first run already
    // holds everything and no tail is added.
    if (end < markdown.size()) {
        const MarkdownRun tail{markdown.mid(end), base};
        if (!runs.isEmpty() && runs.back().style == base)
            runs.back().text += tail.text;
        else
            runs.append(tail);
    }
    return runs;
}

bool MarkdownRenderer::isNumericColumn(const QStringList& cells) {
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    // Characters that may surround or group a number are removed before matching: "$1,200" is read
    // as "1200" and "≈ 12 %" as "12".
    static const QString ignored = QStringLiteral("$%,~\u2248 +\u2192\u2191\u2193");
    bool any = false;
    for (const QString& cell : cells) {
        if (cell.isEmpty()) continue;
        any = true;
        QString stripped;
        for (const QChar c : cell)
            if (!ignored.contains(c)) stripped.append(c);
        // A cell made only of ignored characters, such as a lone arrow, is not a number, and one
        // such cell settles the whole column.
        if (stripped.isEmpty() || !number.match(stripped).hasMatch()) return false;
    }
    return any;
}

QList<MarkdownCardBlock> MarkdownRenderer::cardBlocks(const QString& markdown, bool isCompact) {
    const MarkdownStyle style = isCompact ? MarkdownStyle::compactCard : MarkdownStyle::card;
    // Equal to tableCellSize of the two card styles in kMetrics; a change to one needs the same
    // change to the other.
    const double tableSize = isCompact ? 11.5 : 12.5;
    QList<MarkdownCardBlock> rows;
    const auto tableRow = [&](const QStringList& cells, MarkdownWeight weight) {
        const MarkdownFont font{tableSize, weight, false, false};
        MarkdownCardBlock row;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            // An empty cell adds no runs but still gets its comma, so the later cells keep their
            // position in the line.
            if (i > 0) row.text.append(inlineRuns(QStringLiteral(", "), font));
            row.text.append(inlineRuns(cells[i], font));
        }
        rows.append(row);
    };
    for (const MarkdownBlock& block : blocks(markdown, style)) {
        if (const auto* table = std::get_if<MarkdownTable>(&block)) {
            tableRow(table->header, MarkdownWeight::semibold);
            for (const QStringList& cells : table->rows) tableRow(cells, MarkdownWeight::regular);
            continue;
        }
        const auto& text = std::get<MarkdownTextBlock>(block);
        // Only the runs are carried over; the block's paragraph style and heading level have no
        // place in a card row.
        MarkdownCardBlock row;
        row.text = text.runs;
        if (text.kind.kind == MarkdownTextKind::listItem) {
            // Split at the first tab: the marker, then the item's text.
            QList<MarkdownRun> marker, rest;
            bool split = false;
            for (const MarkdownRun& run : text.runs) {
                // Only the first tab divides the item; once split, later tabs stay in the text.
                const qsizetype tab = split ? -1 : run.text.indexOf(QLatin1Char('\t'));
                if (split) {
                    rest.append(run);
                } else if (tab < 0) {
                    marker.append(run);
                } else {
                    split = true;
                    // Marker and text may share a run: "1.\tMilk" has its tab at 2 and becomes
                    // "1." and "Milk", both in the run's style, with the tab itself dropped.
                    if (tab > 0) marker.append({run.text.left(tab), run.style});
                    if (tab + 1 < run.text.size()) rest.append({run.text.mid(tab + 1), run.style});
                }
            }
            if (split) row = MarkdownCardBlock{true, marker, rest};
        }
        rows.append(row);
    }
    return rows;
}

}  // namespace orv
