#pragma once
// A long read-only text wrapped at word boundaries (anywhere inside a word wider than the box) in
// the widget's font and foreground colour, with optional ranges drawn in their own format (a diff's
// inserted and deleted words). Unlike a word-wrapping QLabel it lays its text out once per width:
// heights asked for are remembered until the text or font changes, and painting draws the layout
// of the current width. Optionally selectable with the mouse (and the keyboard's Copy and Select
// All); assistive technology reads the whole text.
//
// With a paragraph spacing, each line of the text (at "\n") stands as a paragraph of its own, that
// many pixels below the one before and from a whole pixel, as a column of one such view per line
// would; a paragraph is laid out only once some of it is painted, so a long column costs its
// visible part.
#include <QHash>
#include <QSize>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

class WrappedText : public QWidget {
    Q_OBJECT

public:
    explicit WrappedText(const QString& text, const QList<QTextLayout::FormatRange>& formats = {},
                         QWidget* parent = nullptr);
    ~WrappedText() override;

    QString text() const { return m_text; }
    // Replaces the text (and drops the formats and any selection).
    void setText(const QString& text);
    // Mouse selection; `keyboard` also takes the focus with Tab, for Copy and Select All.
    void setSelectable(bool selectable, bool keyboard = false);
    QString selectedText() const;
    void setParagraphSpacing(int spacing);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A run of the text laid out as one: the whole text, or with a paragraph spacing one line of it.
    struct Block {
        int start = 0;
        int length = 0;
        // Its lines of the text (m_words).
        int firstLine = 0;
        int lineCount = 1;
        std::unique_ptr<QTextLayout> layout;
        int layoutWidth = -1;
        // Width -> height, where the layout's height differs from the one its words give.
        QHash<int, int> laidOutHeights;
    };

    void splitBlocks();
    // The layout of block `index` at `width` (kept for painting).
    const QTextLayout& layoutOf(size_t index, int width) const;
    // The height of the text wrapped at `width`, from the widths of its words (each word of a font
    // is shaped once per process, so asking for another width costs no layout).
    int measure(int width) const;
    int blockHeight(const Block& block, int width) const;
    void measureWords() const;
    // Where the text's first line starts.
    QPointF origin() const;
    int positionAt(const QPoint& point) const;
    void copySelection() const;
    void forget();

    QString m_text;
    // The text as laid out: line breaks as line separators.
    QString m_laidOutText;
    QList<QTextLayout::FormatRange> m_formats;
    bool m_selectable = false;
    std::optional<int> m_paragraphSpacing;
    int m_anchor = 0;
    int m_cursor = 0;
    mutable std::vector<Block> m_blocks;
    mutable QHash<int, int> m_heights;
    mutable QSize m_sizeHint;
    // Per line of the text: the widths of the chunks between its break opportunities (without and
    // of their trailing spaces); and the space's width and the line height, for the current font.
    mutable QList<QList<std::pair<qreal, qreal>>> m_words;
    mutable qreal m_space = 0;
    mutable qreal m_lineHeight = 0;
};

}  // namespace orv
