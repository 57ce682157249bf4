#pragma once
// A long read-only text wrapped at word boundaries (anywhere inside a word wider than the box) in
// the widget's font and foreground colour, with optional ranges drawn in their own format (a diff's
// inserted and deleted words). Unlike a word-wrapping QLabel it lays its text out once per width:
// heights asked for are remembered until the text or font changes, and painting draws the layout
// of the current width. Optionally selectable with the mouse (and the keyboard's Copy and Select
// All); assistive technology reads the whole text.
#include <QHash>
#include <QSize>
#include <QTextLayout>
#include <QWidget>
#include <memory>
#include <utility>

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
    // The layout at `width` (kept for painting).
    const QTextLayout& layoutAt(int width) const;
    // The height of the text wrapped at `width`, from the widths of its words (each word of a font
    // is shaped once per process, so asking for another width costs no layout).
    int measure(int width) const;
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
    int m_anchor = 0;
    int m_cursor = 0;
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable int m_layoutWidth = -1;
    mutable QHash<int, int> m_heights;
    mutable QSize m_sizeHint;
    // Per line of the text: the widths of the chunks between its break opportunities (without and
    // of their trailing spaces); and the space's width and the line height, for the current font.
    mutable QList<QList<std::pair<qreal, qreal>>> m_words;
    mutable qreal m_space = 0;
    mutable qreal m_lineHeight = 0;
};

}  // namespace orv
