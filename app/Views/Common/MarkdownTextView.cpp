/*
 * Shows Markdown as a column of QLabel rows, whose runs html() turns into styled spans. The
 * constructor, setMarkdown() and palette changes all lead to rebuild(), which throws away the old
 * rows and makes new ones from the renderer's card blocks. Colours are written into each label's
 * HTML, so a new appearance needs new rows.
 */
#include "app/Views/Common/MarkdownTextView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/Models/Common/MarkdownRenderer.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/Typography.h"

namespace orv {

namespace {

// Writes the alpha as a fraction with three decimals, so 0.08 becomes 0.080.
QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alphaF(), 0, 'f', 3);
}

// Runs as rich text; a run in the label colour takes the label's own text colour.
QString html(const QList<MarkdownRun>& runs, Appearance appearance) {
    QString out;
    for (const MarkdownRun& run : runs) {
        const MarkdownRunStyle& s = run.style;
        // The size is written in points, so uiFont() has to give a font sized in points:
        // pointSizeF() is -1 for one sized in pixels.
        QString css = QStringLiteral("font-size:%1pt;").arg(uiFont(s.font.size).pointSizeF(), 0, 'f', 2);
        const int weight = s.font.weight == MarkdownWeight::bold       ? 700
                           : s.font.weight == MarkdownWeight::semibold ? 600
                           : s.font.weight == MarkdownWeight::medium   ? 500
                                                                       : 400;
        css += QStringLiteral("font-weight:%1;").arg(weight);
        if (s.font.italic) css += QStringLiteral("font-style:italic;");
        if (s.font.monospaced) css += QStringLiteral("font-family:monospace;");
        if (s.foreground != MarkdownColor::label)
            css +=
                QStringLiteral("color:%1;").arg(cssColor(MarkdownDocument::color(s.foreground, appearance)));
        if (s.background)
            css += QStringLiteral("background-color:%1;")
                       .arg(cssColor(MarkdownDocument::color(*s.background, appearance)));
        if (s.strikethrough) css += QStringLiteral("text-decoration:line-through;");
        // Escaping comes before the line breaks are replaced; the other way round, the <br> tags
        // would be escaped and show up as text.
        QString text = run.text.toHtmlEscaped();
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        out += QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text);
    }
    return out;
}

QLabel* rowLabel(const QList<MarkdownRun>& runs, Appearance appearance, QWidget* parent) {
    auto* label = new QLabel(html(runs, appearance), parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without text interaction the label ignores mouse presses, so they go on to its parent
    // widgets.
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

}  // namespace

MarkdownTextView::MarkdownTextView(const QString& markdown, bool isCompact, QWidget* parent)
    : QWidget(parent), m_markdown(markdown), m_compact(isCompact) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // The vertical Maximum policy keeps the view from growing past the height its rows ask for.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    rebuild();
}

void MarkdownTextView::setMarkdown(const QString& markdown, bool isCompact) {
    // Both values must match to skip the work, as the compact flag alone can change the rows.
    if (markdown == m_markdown && isCompact == m_compact) return;
    m_markdown = markdown;
    m_compact = isCompact;
    rebuild();
}

int MarkdownTextView::rowCount() const {
    // rebuild() adds one holder widget per card block and nothing else, so the layout's count is
    // the number of rows.
    return m_layout->count();
}

void MarkdownTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) rebuild();
    QWidget::changeEvent(event);
}

void MarkdownTextView::rebuild() {
    // takeAt() only detaches the item, and a layout item does not own its widget, so both are
    // deleted, the widget first because it is reached through the item. Deleting the holder also
    // deletes its labels and its inner layout.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const QList<MarkdownCardBlock> rows = MarkdownRenderer::cardBlocks(m_markdown, m_compact);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const MarkdownCardBlock& row = rows[i];
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        // The gap is the row's own top margin, as the outer layout has no spacing. A paragraph,
        // two list items and a paragraph get 0, 4, 4 and 8.
        const int top = i == 0 ? 0 : (row.isListItem ? 4 : 8);
        line->setContentsMargins(0, top, 0, 0);
        line->setSpacing(5);
        if (row.isListItem) {
            QLabel* marker = rowLabel(row.marker, appearance, holder);
            // The marker stays on one line at its natural width, and the text beside it has the
            // stretch and wraps in what is left.
            marker->setWordWrap(false);
            marker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            line->addWidget(marker, 0, Qt::AlignTop);
        }
        line->addWidget(rowLabel(row.text, appearance, holder), 1, Qt::AlignTop);
        m_layout->addWidget(holder);
    }
}

}  // namespace orv
