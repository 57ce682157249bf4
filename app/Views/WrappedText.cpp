/*
 * Shows word-wrapped text whose height for a width is found by adding up cached word widths, so
 * that layout passes need no full text layout. The real QTextLayout is built when painting or when
 * the mouse needs a text position, and painting corrects the cached height if the two disagree.
 * The selection is a pair of positions, anchor and cursor, that mouse, keyboard and menu all
 * change. A change of text, font or direction must drop the caches through forget() before
 * anything measures again.
 */
#include "app/Views/WrappedText.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <cmath>

namespace orv {

WrappedText::WrappedText(const QString& text, const QList<QTextLayout::FormatRange>& formats, QWidget* parent)
    : QWidget(parent), m_text(text), m_laidOutText(text), m_formats(formats) {
    // One character replaces one character, so a position in the layout is also a position in
    // m_text. The layout needs the separator to break a line inside one paragraph.
    m_laidOutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(text);
}

WrappedText::~WrappedText() = default;

void WrappedText::setText(const QString& text) {
    // The same text still goes through when there are formats, because setting text also removes
    // them.
    if (text == m_text && m_formats.isEmpty()) return;
    m_text = text;
    m_laidOutText = text;
    m_laidOutText.replace(QLatin1Char('\n'), QChar::LineSeparator);
    m_formats.clear();
    m_anchor = m_cursor = 0;
    setAccessibleName(text);
    forget();
    updateGeometry();
    update();
}

// With `keyboard` the Tab key reaches the text as well as a click; without it only a click gives
// focus. Turning selection off also collapses any selection, and leaves context menus to the
// parent widget.
void WrappedText::setSelectable(bool selectable, bool keyboard) {
    m_selectable = selectable;
    setCursor(selectable ? Qt::IBeamCursor : Qt::ArrowCursor);
    setFocusPolicy(!selectable ? Qt::NoFocus : keyboard ? Qt::StrongFocus : Qt::ClickFocus);
    setContextMenuPolicy(selectable ? Qt::DefaultContextMenu : Qt::NoContextMenu);
    if (!selectable) m_anchor = m_cursor = 0;
}

QString WrappedText::selectedText() const {
    const int from = std::min(m_anchor, m_cursor);
    return m_text.mid(from, std::abs(m_cursor - m_anchor));
}

// The empty m_words makes the next measure() split and measure the text afresh, and the invalid
// m_sizeHint does the same for sizeHint(). They go together since all depend on the text and font.
void WrappedText::forget() {
    m_layout.reset();
    m_layoutWidth = -1;
    m_heights.clear();
    m_sizeHint = QSize();
    m_words.clear();
}

// Keeps one layout, for the last width asked for. The returned reference holds until a call with
// another width or forget(), so callers use it at once and do not store it.
const QTextLayout& WrappedText::layoutAt(int width) const {
    width = std::max(1, width);
    if (m_layout && m_layoutWidth == width) return *m_layout;
    m_layout = std::make_unique<QTextLayout>(m_laidOutText, font());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(layoutDirection());
    m_layout->setTextOption(option);
    m_layout->setFormats(m_formats);
    m_layout->setCacheEnabled(true);
    qreal y = 0;
    m_layout->beginLayout();
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_layoutWidth = width;
    return *m_layout;
}

// Counts lines from word widths and keeps the height per width. The words are measured once after
// each forget(); further widths cost only the counting loop. Margins are not included here.
int WrappedText::measure(int width) const {
    width = std::max(1, width);
    if (const auto known = m_heights.constFind(width); known != m_heights.cend()) return *known;
    if (m_words.isEmpty()) {
        // Shaping dominates a layout; words repeat within and across texts, so their widths are
        // kept per font for the whole run.
        static QHash<QString, QHash<QString, qreal>> widthsByFont;
        // Shared by all instances, so a word measured in one text is free in the next one with the
        // same font. The table of a font is emptied once it passes 100000 entries.
        QHash<QString, qreal>& widths = widthsByFont[font().key()];
        if (widths.size() > 100000) widths.clear();
        const QFontMetricsF metrics(font());
        m_space = metrics.horizontalAdvance(QLatin1Char(' '));
        // A one-letter layout gives the line height with leading, the same way layoutAt() sets its
        // lines, so both heights are built from the same unit.
        QTextLayout sample(QStringLiteral("x"), font());
        sample.beginLayout();
        QTextLine line = sample.createLine();
        line.setLeadingIncluded(true);
        sample.endLayout();
        m_lineHeight = line.height();
        for (QStringView text : QStringView(m_text).split(QLatin1Char('\n'))) {
            // The chunks between the places a line may break (after spaces, slashes, hyphens…).
            QList<std::pair<qreal, qreal>> chunks;
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text.data(), int(text.size()));
            qsizetype from = 0;
            while (from < text.size()) {
                qsizetype to = breaks.toNextBoundary();
                // The finder returns -1 when it has no further boundary; taking the rest of the
                // text then keeps the loop moving forward.
                if (to <= from) to = text.size();
                QStringView chunk = text.mid(from, to - from);
                qsizetype spaces = 0;
                // Trailing spaces are kept apart from the word, since they count only when another
                // word follows on the same line.
                while (spaces < chunk.size() && chunk[chunk.size() - 1 - spaces] == QLatin1Char(' '))
                    ++spaces;
                chunk.chop(spaces);
                qreal width = 0;
                if (!chunk.isEmpty()) {
                    // The lookup borrows the characters without copying; the insert below makes
                    // its own copy, because the key outlives this text.
                    auto known = widths.constFind(QString::fromRawData(chunk.data(), chunk.size()));
                    if (known == widths.cend())
                        known = widths.insert(chunk.toString(), metrics.horizontalAdvance(chunk.toString()));
                    width = *known;
                }
                chunks.append({width, qreal(spaces) * m_space});
                from = to;
            }
            m_words.append(chunks);
        }
    }
    // Greedy breaking as the layout does: spaces at a line's end hang, and a chunk wider than the
    // line breaks anywhere.
    int lines = 0;
    for (const QList<std::pair<qreal, qreal>>& chunks : std::as_const(m_words)) {
        ++lines;
        qreal x = 0;
        bool empty = true;
        for (const auto& [chunk, spaces] : chunks) {
            if (!empty && x + chunk <= width) {
                x += chunk + spaces;
                continue;
            }
            if (!empty) ++lines;
            x = chunk;
            while (x > width) {
                ++lines;
                x -= width;
            }
            x += spaces;
            empty = false;
        }
    }
    const int height = int(std::ceil(lines * m_lineHeight));
    m_heights.insert(width, height);
    return height;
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
    // Called for its side effect: it fills m_words, which the loop below reads.
    measure(preferred);
    qreal widest = 0;
    for (const QList<std::pair<qreal, qreal>>& chunks : std::as_const(m_words)) {
        // Starting at minus the last spaces cancels them out, so trailing spaces do not widen the
        // hint.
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

// Can shrink to ten average characters across and a single line high, or narrower when the text
// itself is.
QSize WrappedText::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), fontMetrics().averageCharWidth() * 10),
            fontMetrics().lineSpacing() + contentsMargins().top() + contentsMargins().bottom()};
}

void WrappedText::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange) {
        forget();
        updateGeometry();
    }
    QWidget::changeEvent(event);
}

void WrappedText::paintEvent(QPaintEvent* event) {
    const QRect box = contentsRect();
    const QTextLayout& layout = layoutAt(box.width());
    // Should the measured height be off (a break the words alone do not show), the layout's wins.
    if (layout.lineCount() > 0) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        const int height = int(std::ceil(last.y() + last.height()));
        if (height != measure(box.width())) {
            // Stored under the same clamped width that measure() looks up, so the next paint finds
            // the heights equal and does not ask for a new geometry again.
            m_heights.insert(std::max(1, box.width()), height);
            m_sizeHint = QSize();
            updateGeometry();
        }
    }
    QPainter painter(this);
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    painter.setPen(palette().color(group, foregroundRole()));
    QList<QTextLayout::FormatRange> selections;
    if (m_anchor != m_cursor) {
        QTextLayout::FormatRange selection;
        // The anchor lies after the cursor when the drag went backwards, hence the minimum and the
        // absolute length.
        selection.start = std::min(m_anchor, m_cursor);
        selection.length = std::abs(m_cursor - m_anchor);
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        selections.append(selection);
    }
    layout.draw(&painter, origin(), selections, event->rect());
}

QPointF WrappedText::origin() const {
    // Centred vertically in a taller box, as a label's text is.
    const QRect box = contentsRect();
    const int spare = box.height() - measure(box.width());
    // A box of 50 around text of 30 starts it 10 lower; a box too short keeps the first line at
    // the top and lets the end be cut.
    return QPointF(box.left(), box.top() + std::max(0, spare / 2));
}

// Takes widget coordinates. A point above the text gives the start, one below the last line gives
// the end, and otherwise the first line whose bottom lies below the point decides.
int WrappedText::positionAt(const QPoint& point) const {
    const QRect box = contentsRect();
    const QTextLayout& layout = layoutAt(box.width());
    const QPointF at = QPointF(point) - origin();
    if (layout.lineCount() == 0) return 0;
    if (at.y() < 0) return 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (at.y() < line.y() + line.height()) return line.xToCursor(at.x());
    }
    return int(m_text.size());
}

void WrappedText::mousePressEvent(QMouseEvent* event) {
    if (!m_selectable || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    // With Shift the anchor stays put, so the click extends the selection; a plain click collapses
    // it.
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
    // In "one two", position 5 goes back to 4 and position 4 stays, being the start of a word
    // already. The finder has moved by then, so it is set to `at` again before looking for the
    // end, here 7.
    m_anchor = words.isAtBoundary() && words.boundaryReasons() & QTextBoundaryFinder::StartOfItem
                   ? at
                   : int(std::max<qsizetype>(0, words.toPreviousBoundary()));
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
    // Other keys go to the base class, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

void WrappedText::contextMenuEvent(QContextMenuEvent* event) {
    if (!m_selectable) return QWidget::contextMenuEvent(event);
    QMenu menu(this);
    QAction* copy = menu.addAction(tr("&Copy"), this, [this] { copySelection(); });
    copy->setEnabled(m_anchor != m_cursor);
    menu.addAction(tr("Select All"), this, [this] {
        m_anchor = 0;
        m_cursor = int(m_text.size());
        update();
    });
    // Blocks until the menu closes, so the menu can live on the stack.
    menu.exec(event->globalPos());
}

void WrappedText::copySelection() const {
    // An empty selection leaves the clipboard as it was. The copy comes from m_text and so carries
    // ordinary newlines instead of the layout's separators.
    if (m_anchor != m_cursor) QApplication::clipboard()->setText(selectedText());
}

}  // namespace orv
