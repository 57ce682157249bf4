/*
 * Shows long wrapped text whose height comes from cached word widths, so a QTextLayout is built
 * only for blocks that are painted or hit by the mouse. Size queries run through measure() and
 * blockHeight(), which add up chunks gathered by measureWords(). Painting and mouse positions run
 * through layoutOf(), which records a block's real height where it differs from the measured one.
 * These caches are filled from const methods, so forget() has to run whenever text, font,
 * direction or paragraph spacing changes. The selection is two positions in m_text, with the
 * anchor fixed and the cursor moving.
 */
#include "app/Views/Common/WrappedText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace orv {

namespace {

// Of `ranges`, what falls within the block at `start` of `length` characters, counted from its start.
QList<QTextLayout::FormatRange> rangesInBlock(const QList<QTextLayout::FormatRange>& ranges, int start,
                                              int length) {
    QList<QTextLayout::FormatRange> inside;
    for (QTextLayout::FormatRange range : ranges) {
        // Clips the range to the block, then shifts it: a range at 8 of length 6 against a block
        // at 10 of length 20 gives 10 to 14, stored as start 0, length 4.
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, start + length);
        // A range that lies outside the block or merely touches its edge is left out.
        if (to <= from) continue;
        range.start = from - start;
        range.length = to - from;
        inside.append(range);
    }
    return inside;
}

}  // namespace

WrappedText::WrappedText(const QString& text, const QList<QTextLayout::FormatRange>& formats, QWidget* parent)
    : QWidget(parent), m_text(text), m_laidOutText(text), m_formats(formats) {
    // QTextLayout starts a new line at a line separator but not at "\n". One character replaces
    // one character, so positions in m_text and m_laidOutText stay the same.
    m_laidOutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
    splitBlocks();
}

WrappedText::~WrappedText() = default;

void WrappedText::setText(const QString& text) {
    // With formats present the same text still goes through, because the call also has to drop
    // them.
    if (text == m_text && m_formats.isEmpty()) return;
    m_text = text;
    m_laidOutText = text;
    m_laidOutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_formats.clear();
    m_anchor = m_cursor = 0;
    setAccessibleName(text);
    // Has to come with the new split: blockHeight() indexes m_words by line number, and words of
    // the old text would give wrong or missing lines.
    forget();
    splitBlocks();
    updateGeometry();
    update();
}

void WrappedText::setParagraphSpacing(int spacing) {
    // An unset spacing differs from 0, so a first call with 0 goes on and splits the text into
    // paragraphs.
    if (m_paragraphSpacing == spacing) return;
    m_paragraphSpacing = spacing;
    forget();
    splitBlocks();
    updateGeometry();
    update();
}

void WrappedText::setSelectable(bool selectable, bool keyboard) {
    m_selectable = selectable;
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    // Key events need the focus, so even without `keyboard` a click gives it and Copy works after
    // a mouse selection.
    setFocusPolicy(!selectable ? Qt::NoFocus : keyboard ? Qt::StrongFocus : Qt::ClickFocus);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (!selectable) m_anchor = m_cursor = 0;
}

QString WrappedText::selectedText() const {
    // The cursor lies before the anchor after a backward drag: anchor 9 and cursor 4 give 5
    // characters from 4.
    const int from = std::min(m_anchor, m_cursor);
    return m_text.mid(from, std::abs(m_cursor - m_anchor));
}

// Drops what depends on font, width or words but keeps the bounds of the blocks; a change of text
// or spacing needs splitBlocks() as well.
void WrappedText::forget() {
    for (Block& block : m_blocks) {
        block.layout.reset();
        block.layoutWidth = -1;
        block.laidOutHeights.clear();
    }
    m_heights.clear();
    m_sizeHint = QSize();
    m_words.clear();
}

void WrappedText::splitBlocks() {
    m_blocks.clear();
    const auto add = [this](int start, int length, int firstLine, int lineCount) {
        Block& block = m_blocks.emplace_back();
        block.start = start;
        block.length = length;
        block.firstLine = firstLine;
        block.lineCount = lineCount;
    };
    // Tests whether a spacing is set, not its value. Without one, a single block holds every line,
    // and its line count is the number of breaks plus one.
    if (!m_paragraphSpacing) {
        add(0, int(m_text.size()), 0, int(m_text.count(QLatin1Char('\n'))) + 1);
        return;
    }
    int start = 0;
    // "a\n\nbc" gives blocks (0, 1), (2, 0) and (3, 2) as start and length. Empty lines and the
    // end after a trailing break get a block too, so there is at least one block and the numbering
    // matches the split in measureWords().
    for (int line = 0;; ++line) {
        const qsizetype end = m_text.indexOf(QLatin1Char('\n'), start);
        const int stop = end < 0 ? int(m_text.size()) : int(end);
        add(start, stop - start, line, 1);
        if (end < 0) break;
        start = stop + 1;
    }
}

const QTextLayout& WrappedText::layoutOf(size_t index, int width) const {
    width = std::max(1, width);
    Block& block = m_blocks[index];
    // One layout is kept per block, for the last width asked; another width replaces it.
    if (block.layout && block.layoutWidth == width) return *block.layout;
    block.layout = std::make_unique<QTextLayout>(m_laidOutText.mid(block.start, block.length), font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    block.layout->setTextOption(option);
    // The formats are positioned in the whole text, while this layout counts from the start of its
    // block.
    block.layout->setFormats(rangesInBlock(m_formats, block.start, block.length));
    block.layout->setCacheEnabled(true);
    qreal y = 0;
    block.layout->beginLayout();
    for (QTextLine line = block.layout->createLine(); line.isValid(); line = block.layout->createLine()) {
        // Leading is included here as in the sample line of measureWords(); otherwise the measured
        // heights would differ from the laid out ones.
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    block.layout->endLayout();
    block.layoutWidth = width;
    // Should the measured height be off (a break the words alone do not show), the layout's wins.
    if (block.layout->lineCount() > 0) {
        const QTextLine last = block.layout->lineAt(block.layout->lineCount() - 1);
        const int height = int(std::ceil(last.y() + last.height()));
        // blockHeight() looks at recorded heights first, so after one correction the next layout
        // at this width agrees and does not ask for new geometry again.
        if (height != blockHeight(block, width)) {
            block.laidOutHeights.insert(width, height);
            // The total for this width and the size hint were summed from the old height, so both
            // are dropped; totals for other widths stand.
            m_heights.remove(width);
            m_sizeHint = QSize();
            const_cast<WrappedText*>(this)->updateGeometry();
        }
    }
    return *block.layout;
}

int WrappedText::measure(int width) const {
    width = std::max(1, width);
    if (const auto known = m_heights.constFind(width); known != m_heights.cend()) return *known;
    int height = 0;
    for (const Block& block : m_blocks) height += blockHeight(block, width);
    // The spacing goes between blocks only: three blocks 8 apart add 16.
    height += m_paragraphSpacing.value_or(0) * int(m_blocks.size() - 1);
    m_heights.insert(width, height);
    return height;
}

void WrappedText::measureWords() const {
    // An empty list means not yet measured. Once filled it holds at least one entry, since even an
    // empty text splits into one line.
    if (!m_words.isEmpty()) return;
    // Shaping dominates a layout; words repeat within and across texts, so their widths are
    // kept per font for the whole run.
    static QHash<QString, QHash<QString, qreal>> widthsByFont;
    QHash<QString, qreal>& widths = widthsByFont[font().key()];
    // Bounds the memory of a cache that lives as long as the process; dropped words are simply
    // measured again.
    if (widths.size() > 100000) widths.clear();
    const QFontMetricsF metrics(font());
    m_space = metrics.horizontalAdvance(QLatin1Char(' '));
    QTextLayout sample(QStringLiteral("x"), font());
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    sample.endLayout();
    m_lineHeight = line.height();
    // So are the chunks of whole lines: the same lines come back (a description on two platforms,
    // a card or a page made again).
    struct Lines {
        QHash<QString, QList<std::pair<qreal, qreal>>> chunks;
        qsizetype characters = 0;
    };
    static QHash<QString, Lines> linesByFont;
    Lines& lines = linesByFont[font().key()];
    for (QStringView text : QStringView(m_text).split(QLatin1Char('\n'))) {
        // The key borrows the characters of m_text to look up without copying. It must not be
        // stored, which is why the inserts below use toString().
        const auto known = lines.chunks.constFind(QString::fromRawData(text.data(), text.size()));
        if (known != lines.chunks.cend()) {
            m_words.append(*known);
            continue;
        }
        // The chunks between the places a line may break (after spaces, slashes, hyphens…).
        QList<std::pair<qreal, qreal>> chunks;
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), int(text.size()));
        qsizetype from = 0;
        while (from < text.size()) {
            qsizetype to = breaks.toNextBoundary();
            // The finder returns -1 when no boundary is left; taking the rest of the line then
            // keeps the loop moving forward.
            if (to <= from) to = text.size();
            QStringView chunk = text.mid(from, to - from);
            qsizetype spaces = 0;
            while (spaces < chunk.size() && chunk[chunk.size() - 1 - spaces] == QLatin1Char(' ')) ++spaces;
            // Trailing spaces are measured apart from the chunk because they count between words
            // but not at the end of a line: "foo bar" gives "foo" with one space and "bar" with
            // none.
            chunk.chop(spaces);
            qreal width = 0;
            if (!chunk.isEmpty()) {
                auto known = widths.constFind(QString::fromRawData(chunk.data(), chunk.size()));
                if (known == widths.cend())
                    known = widths.insert(chunk.toString(), metrics.horizontalAdvance(chunk.toString()));
                width = *known;
            }
            chunks.append({width, qreal(spaces) * m_space});
            from = to;
        }
        m_words.append(chunks);
        // Starts the cache over past two million characters. m_words already has its own copy of
        // the chunks, so nothing in use is lost.
        if (lines.characters > 2'000'000) lines = {};
        lines.characters += text.size();
        lines.chunks.insert(text.toString(), chunks);
    }
}

int WrappedText::blockHeight(const Block& block, int width) const {
    // A height taken from a real layout wins over the estimate from the words.
    if (const auto laidOut = block.laidOutHeights.constFind(width); laidOut != block.laidOutHeights.cend())
        return *laidOut;
    measureWords();
    // Greedy breaking as the layout does: spaces at a line's end hang, and a chunk wider than the
    // line breaks anywhere.
    int lines = 0;
    for (int index = block.firstLine; index < block.firstLine + block.lineCount; ++index) {
        const QList<std::pair<qreal, qreal>>& chunks = m_words.at(index);
        // Each line of the text takes at least one line, even when it has no chunks.
        ++lines;
        qreal x = 0;
        bool empty = true;
        for (const auto& [chunk, spaces] : chunks) {
            // Only the chunk has to fit, not the spaces after it. At width 84, two chunks of 40
            // with spaces of 4 share a line: 44 + 40 is 84, and the last 4 hang over.
            if (!empty && x + chunk <= width) {
                x += chunk + spaces;
                continue;
            }
            if (!empty) ++lines;
            x = chunk;
            // A chunk of 250 at width 100 goes 250, 150, 50: two extra lines, with the next chunk
            // going on after the remaining 50.
            while (x > width) {
                ++lines;
                x -= width;
            }
            x += spaces;
            empty = false;
        }
    }
    // Rounds the sum rather than each line, as layoutOf() does: three lines of 15.4 give 47, not
    // 48.
    return int(std::ceil(lines * m_lineHeight));
}

int WrappedText::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return measure(width - margins.left() - margins.right()) + margins.top() + margins.bottom();
}

QSize WrappedText::sizeHint() const {
    if (m_sizeHint.isValid()) return m_sizeHint;
    // Like a word-wrapping label: about 80 average characters wide, or as wide as the text when
    // narrower.
    const int preferred = fontMetrics().averageCharWidth() * 80;
    measureWords();
    qreal widest = 0;
    for (const QList<std::pair<qreal, qreal>>& chunks : std::as_const(m_words)) {
        // Starts below zero by the last chunk's spaces, so they do not widen the hint: chunks 30
        // and 20 with spaces of 4 each give -4 + 34 + 24 = 54.
        qreal line = chunks.isEmpty() ? 0 : -chunks.last().second;
        for (const auto& [chunk, spaces] : chunks) line += chunk + spaces;
        widest = std::max(widest, line);
    }
    const int width = std::min(preferred, int(std::ceil(widest)));
    const QMargins margins = contentsMargins();
    m_sizeHint =
        QSize(width + margins.left() + margins.right(), measure(width) + margins.top() + margins.bottom());
    return m_sizeHint;
}

QSize WrappedText::minimumSizeHint() const {
    // Allows shrinking to about ten average characters and a single line; the height really needed
    // comes from heightForWidth().
    const QSize hint = sizeHint();
    return {std::min(hint.width(), fontMetrics().averageCharWidth() * 10),
            fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        // The text is unchanged, so the blocks keep their bounds and only the measurements go.
        forget();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void WrappedText::paintEvent(QPaintEvent* event) {
    const QRect box = contentsRect();
    const int width = std::max(1, box.width());
    const int spacing = m_paragraphSpacing.value_or(0);
    // The blocks shown are laid out first: a layout that corrects its height moves the ones below.
    const auto shown = [&](const auto& each) {
        // Worked out again on each pass, since heights corrected by the first pass can also move
        // the vertical centring.
        const QPointF at = origin();
        int top = 0;
        for (size_t index = 0; index < m_blocks.size(); ++index) {
            const int height = blockHeight(m_blocks[index], width);
            const QRectF area(box.left(), at.y() + top, box.width(), height);
            if (area.intersects(event->rect())) each(index, QPointF(at.x(), at.y() + top));
            top += height + spacing;
        }
    };
    shown([&](size_t index, QPointF) { layoutOf(index, width); });
    QPainter painter(this);
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange selection;
        selection.start = std::min(m_anchor, m_cursor);
        selection.length = std::abs(m_cursor - m_anchor);
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        selections.append(selection);
    }
    shown([&](size_t index, QPointF at) {
        const Block& block = m_blocks[index];
        // The selection is handed over at drawing time, cut to this block, so selecting text needs
        // no new layout.
        layoutOf(index, width)
            .draw(&painter, at, rangesInBlock(selections, block.start, block.length), event->rect());
    });
}

QPointF WrappedText::origin() const {
    // Centred vertically in a taller box, as a label's text is.
    const QRect box = contentsRect();
    const int spare = box.height() - measure(box.width());
    // Text of 60 in a box of 100 starts 20 down; text taller than the box starts at its top
    // instead of above it.
    return QPointF(box.left(), box.top() + std::max(0, spare / 2));
}

int WrappedText::positionAt(const QPoint& point) const {
    const int width = std::max(1, contentsRect().width());
    const QPointF at = QPointF(point) - origin();
    if (at.y() < 0) return 0;
    int top = 0;
    for (size_t index = 0; index < m_blocks.size(); ++index) {
        // For the first block top is 0 and y is not negative, so the test below cannot reach for a
        // block before it.
        const Block& block = m_blocks[index];
        // Between two paragraphs: the end of the one above.
        if (at.y() < top) return m_blocks[index - 1].start + m_blocks[index - 1].length;
        const QTextLayout& layout = layoutOf(index, width);
        if (layout.lineCount() == 0) return block.start;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // xToCursor() counts from the start of the block: cursor 7 in a block starting at 120
            // is position 127 of the text. A point below a line's bottom goes on to the next line.
            if (at.y() - top < line.y() + line.height()) return block.start + line.xToCursor(at.x());
        }
        // Read after layoutOf(), so a height it has just corrected is the one added.
        top += blockHeight(block, width) + m_paragraphSpacing.value_or(0);
    }
    // A point below the last line stands for the end of the text.
    return int(m_text.size());
}

void WrappedText::mousePressEvent(QMouseEvent* event) {
    if (!m_selectable || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    // With Shift the anchor stays, so the click extends the selection from where it began.
    if (!(event->modifiers() & Qt::ShiftModifier)) m_anchor = m_cursor;
    update();
}

void WrappedText::mouseMoveEvent(QMouseEvent* event) {
    if (!m_selectable || !(event->buttons() & Qt::LeftButton)) return QWidget::mouseMoveEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    update();
}

void WrappedText::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_selectable || event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    const int at = positionAt(event->position().toPoint());
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, m_text);
    words.setPosition(at);
    // A position at the start of a word is kept; otherwise the finder steps back. In "open file",
    // a double click at 7 goes back to 5 and on to 9, selecting "file". A result of -1 becomes 0.
    m_anchor = words.isAtBoundary() && words.boundaryReasons() & QTextBoundaryFinder::StartOfItem
                   ? at
                   : int(std::max<qsizetype>(0, words.toPreviousBoundary()));
    // toPreviousBoundary() may have moved the finder, so the search for the end has to start from
    // the click again.
    words.setPosition(at);
    const qsizetype end = words.toNextBoundary();
    m_cursor = end < 0 ? int(m_text.size()) : int(end);
    update();
}

void WrappedText::keyPressEvent(QKeyEvent* event) {
    if (m_selectable && event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (m_selectable && event->matches(QKeySequence::SelectAll)) {
        m_anchor = 0;
        m_cursor = int(m_text.size());
        update();
        return;
    }
    QWidget::keyPressEvent(event);
}

void WrappedText::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_selectable) return QWidget::contextMenuEvent(event);
    // exec() blocks until the menu closes, so the menu can live on the stack while its actions
    // run.
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this] { copySelection(); });
    copy->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), this, [this] {
        m_anchor = 0;
        m_cursor = int(m_text.size());
        update();
    });
    menu.exec(event->globalPos());
}

void WrappedText::copySelection() const {
    // Without a selection the clipboard keeps its content. The copy is taken from m_text, so it
    // has "\n" and not line separators.
    if (m_anchor != m_cursor) QApplication::clipboard()->setText(selectedText());
}

}  // namespace orv
