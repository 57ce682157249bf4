/*
 * Builds the parts of a chat transcript: the user's question, the answer, and a card that asks the
 * user something. Answer text goes through setMarkdown(), which parses it into blocks, keeps the
 * widgets of the unchanged leading blocks and rebuilds the rest as text documents or table grids.
 * m_blocks and m_views run in parallel, one widget per block, and the next comparison depends on
 * that. The controls of a finished answer go into an outer layout, below the blocks' own. A card
 * takes one answer, then locks its rows.
 */
#include "app/Views/AI/ChatTranscriptViews.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QEnterEvent>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/Common/MarkdownRenderer.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/MarkdownDocument.h"
#include "app/Views/Common/SymbolIcons.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Common/WrappedText.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// One text block of an answer: a read-only document as tall as its text at the offered width.
class ChatTextBlockView : public QTextBrowser {
public:
    // Wires the links, then renders once at a provisional width. No parent is passed to the base
    // class, so the view belongs to nobody until the answer's layout adopts it.
    ChatTextBlockView(MarkdownTextBlock block, ChatAnswerView* owner) : m_block(std::move(block)) {
        setFrameShape(QFrame::NoFrame);
        // The browser must not navigate by itself, which would replace the answer's text; clicks
        // arrive through anchorClicked instead.
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        // Becomes null when the answer is destroyed, so a late click finds nothing to emit from.
        QPointer<ChatAnswerView> answer(owner);
        // Qt also sends this signal with an empty URL when the pointer leaves a link, so the
        // tooltip follows the link under the pointer.
        connect(this, &QTextBrowser::highlighted, this,
                [this](const QUrl& url) { setToolTip(qsw::plainToolTip(url.toString())); });
        connect(this, &QTextBrowser::anchorClicked, this, [answer](const QUrl& url) {
            // Web links alone are passed on; a click on a file: or mailto: link does nothing.
            const QString scheme = url.scheme().toLower();
            if (answer && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                Q_EMIT answer->linkActivated(url);
        });
        render();
    }
    // Rebuilds the document from m_block. The appearance is passed in as the text is inserted, so
    // a new theme needs a fresh insertion, not just a repaint; that is why the block is kept.
    void render() {
        document()->clear();
        document()->setDocumentMargin(0);
        QTextCursor cursor(document());
        MarkdownDocument::insertTextBlock(cursor, m_block, ColorRoles::appearanceOf(this));
        setAccessibleName(m_block.text());
        fitHeight();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QTextBrowser::resizeEvent(event);
        fitHeight();
    }
    void changeEvent(QEvent* event) override {
        QTextBrowser::changeEvent(event);
        // Joining the answer changes the parent, and with it perhaps the appearance the first
        // render used, so the text is inserted again.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) render();
    }

private:
    void fitHeight() {
        // Before the viewport has a width, 260 stands in so that the text still wraps at a finite
        // width; the first real resize measures again.
        document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 260);
        // Rounded up, so a text 40.2 high gets 41 pixels and its last line is not cropped.
        const int height = int(std::ceil(document()->size().height()));
        // Fixing the height triggers another resize, which calls back here; the comparison stops
        // the cycle.
        if (this->height() != height) setFixedHeight(height);
    }
    MarkdownTextBlock m_block;
};

// Joins the text of the inline runs and drops their styling, so a cell appears in its label's own
// font.
QString cellText(const QString& markdown) {
    QString text;
    for (const MarkdownRun& run :
         MarkdownRenderer::inlineRuns(markdown, MarkdownFont{12, MarkdownWeight::regular}))
        text += run.text;
    return text;
}

// A table as a grid of labels in a box of its own: a header row in semibold, numeric columns
// right-aligned, a cell of more than 14 characters with a space wrapping at 150 pixels, every other
// cell on one line. The box is as wide as the grid, at most as wide as the answer: a wider grid
// scrolls sideways inside it, so a long unbroken cell never pushes the transcript past its window.
class ChatTableView : public QFrame {
public:
    static constexpr int wrapWidth = 150;

    // Fills the grid column by column, since a column's alignment depends on the cells below its
    // header. The header sets the number of columns, so surplus cells in a longer row are not
    // shown.
    explicit ChatTableView(const MarkdownTable& table) {
        setObjectName(QStringLiteral("AIChatTable"));
        m_grid = new QWidget;
        m_grid->setAutoFillBackground(false);
        auto* grid = new QGridLayout(m_grid);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        // Holds the grid at its preferred size, so a wide table overflows into the scroll area
        // instead of being squeezed.
        grid->setSizeConstraint(QLayout::SetFixedSize);
        const int columns = int(table.header.size());
        QStringList accessible;
        for (int c = 0; c < columns; ++c) {
            QStringList body;
            // value() returns an empty string past the end of a short row, so uneven rows give
            // blank cells rather than an out-of-range access.
            for (const QStringList& row : table.rows) body.append(row.value(c));
            // Judged on the body cells alone: a worded header over numbers does not stop the
            // column from being numeric, and the header then takes the same alignment.
            const bool numeric = MarkdownRenderer::isNumericColumn(body);
            const Qt::Alignment align = (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            grid->addWidget(cell(cellText(table.header[c]), true), 0, c, align);
            for (int r = 0; r < table.rows.size(); ++r)
                grid->addWidget(cell(cellText(table.rows[r].value(c)), false), r + 1, c, align);
            accessible.append(cellText(table.header[c]));
        }
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(false);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        m_scroll->setFocusPolicy(Qt::NoFocus);
        m_scroll->viewport()->setAutoFillBackground(false);
        m_scroll->setWidget(m_grid);
        // QScrollArea::setWidget() turns the widget's background fill on, so it has to be cleared
        // again after that call.
        m_grid->setAutoFillBackground(false);
        m_scroll->setAccessibleName(accessible.join(QStringLiteral(", ")));
        // Maximum keeps the box from growing wider than its hint, while a narrower answer can
        // still shrink it.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        setAccessibleName(m_scroll->accessibleName());
        fit();
    }

    QScrollArea* scrollArea() const { return m_scroll; }

    // The width comes from the grid but the height is the box's current one, so the hint is right
    // only once fit() has set that height.
    QSize sizeHint() const override { return {m_grid->sizeHint().width(), height()}; }
    // At most about four characters wide, which lets a narrow answer shrink the box until it
    // scrolls.
    QSize minimumSizeHint() const override {
        return {std::min(m_grid->sizeHint().width(), 4 * fontMetrics().averageCharWidth()), height()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        fit();
    }
    bool event(QEvent* event) override {
        // A cell's font or text settled: the grid has a new size.
        if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::FontChange) fit();
        return QFrame::event(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const qreal hairline = ColorRoles::hairlineWidth(this);
        painter.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), hairline));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(
            QRectF(rect()).adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2), 6, 6);
    }

private:
    QLabel* cell(const QString& text, bool header) {
        auto* label = qsw::plainLabel(text, m_grid);
        label->setFont(uiFont(11.5, header ? QFont::DemiBold : QFont::Normal));
        if (!header) label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Wrapping needs a space to break at: "Keyword ranking", 15 characters, may wrap, while a
        // 20-character identifier without spaces stays on one line and widens the grid.
        if (text.size() > 14 && text.contains(QLatin1Char(' '))) {
            label->setWordWrap(true);
            label->setMaximumWidth(wrapWidth);
        }
        return label;
    }
    // The grid at its own size, and the box as high as the grid plus the scroll bar when it scrolls.
    // The scroll area fills the box at once: left to a layout it kept its old height until the next
    // pass, and the bar covered the grid's last row.
    void fit() {
        // Covers an event that arrives before the constructor has made the scroll area.
        if (!m_scroll) return;
        m_grid->adjustSize();
        // A grid 420 wide and 90 high in a box 300 wide scrolls; with a bar 15 high the box
        // becomes 105 high.
        const bool scrolls = m_grid->width() > width();
        const int high =
            m_grid->height() + (scrolls ? m_scroll->horizontalScrollBar()->sizeHint().height() : 0);
        // A table that fits has nothing to scroll, so Tab passes it by.
        m_scroll->setFocusPolicy(scrolls ? Qt::StrongFocus : Qt::NoFocus);
        if (height() != high) setFixedHeight(high);
        if (m_scroll->geometry() != rect()) m_scroll->setGeometry(rect());
        // Tells the parent layout only when the preferred width changed, because a new layout pass
        // can resize the box and lead back here. The initial -1 makes the first call report.
        if (sizeHint().width() != m_hintWidth) {
            m_hintWidth = sizeHint().width();
            updateGeometry();
        }
    }

    QWidget* m_grid;
    QScrollArea* m_scroll = nullptr;
    int m_hintWidth = -1;
};

// One answer of a question card: its label and, under it, its detail, both wrapping to the row's
// width, on a rounded frame; a button for the mouse and the keyboard (Space), named "label, detail".
class ChatOptionRow : public QAbstractButton {
public:
    ChatOptionRow(const AIChatQuestion::Option& option, QWidget* parent)
        : QAbstractButton(parent), m_label(option.label) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // A button keeps its preferred width by default; this one wraps its texts instead.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        setAccessibleName(option.detail ? option.label + QStringLiteral(", ") + *option.detail
                                        : option.label);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 10, 6);
        row->setSpacing(8);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(text(option.label, uiFont(12, QFont::Medium), false));
        if (option.detail) texts->addWidget(text(*option.detail, uiFont(11), true));
        row->addLayout(texts, 1);
        // Made along with the row but hidden; markChosen() reveals it.
        m_mark = qsw::plainLabel(QStringLiteral("\u2713 Chosen"), this);
        m_mark->setFont(uiFont(11, QFont::Medium));
        m_mark->hide();
        row->addWidget(m_mark, 0, Qt::AlignTop);
    }
    QString label() const { return m_label; }
    void markChosen() {
        m_mark->show();
        // Gives assistive tools what the visible mark tells the eye.
        setAccessibleDescription(QStringLiteral("Chosen"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = ColorRoles::appearanceOf(this);
        const qreal hairline = ColorRoles::hairlineWidth(this);
        QColor fill = palette().color(QPalette::Highlight);
        // Pressed wins over hovered, and a disabled row shows no hover tint, so an answered card
        // stops reacting to the pointer.
        fill.setAlphaF(isDown() ? 0.18f : underMouse() && isEnabled() ? 0.10f : 0.0f);
        QColor border = hasFocus() ? palette().color(QPalette::Highlight)
                                   : ColorRoles::color(ColorRole::separator, appearance);
        painter.setBrush(fill);
        painter.setPen(QPen(border, hasFocus() ? 2 * hairline : hairline));
        // Inset by a whole hairline, half the width of the doubled focus border, so that the
        // thicker line also stays inside the row.
        painter.drawRoundedRect(QRectF(rect()).adjusted(hairline, hairline, -hairline, -hairline), 8, 8);
    }
    void enterEvent(QEnterEvent* event) override {
        QAbstractButton::enterEvent(event);
        // The tint depends on underMouse(), so the row is repainted when the pointer enters, and
        // again when it leaves.
        update();
    }
    void leaveEvent(QEvent* event) override {
        QAbstractButton::leaveEvent(event);
        update();
    }

private:
    WrappedText* text(const QString& value, const QFont& font, bool secondary) {
        auto* view = new WrappedText(value, {}, this);
        view->setFont(font);
        // Clicks on the texts choose the row.
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (secondary) view->setForegroundRole(QPalette::PlaceholderText);
        return view;
    }

    QString m_label;
    QLabel* m_mark;
};

}  // namespace

ChatUserBubble::ChatUserBubble(const QString& text, QWidget* parent) : QFrame(parent), m_text(text) {
    setObjectName(QStringLiteral("AIChatUserBubble"));
    // As wide as the question up to the room there is; long words break rather than widen it.
    auto* label = new WrappedText(text, {}, this);
    label->setFont(uiFont(12.5));
    label->setSelectable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(label);
    setAccessibleName(text);
}

void ChatUserBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Looked up at each paint, so the bubble follows a change of the accent colour.
    QColor fill = palette().color(QPalette::Highlight);
    fill.setAlphaF(0.16f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

ChatAnswerView::ChatAnswerView(QWidget* parent)
    : QWidget(parent), m_blocksLayout(new QVBoxLayout), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("AIChatAnswer"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    m_blocksLayout->setContentsMargins(0, 0, 0, 0);
    m_blocksLayout->setSpacing(6);
    // Added first, so the blocks stay above whatever is appended to the outer layout later, even
    // when new Markdown adds more of them.
    m_layout->addLayout(m_blocksLayout);
}

// Any block that isn't a table is taken to be text; std::get would throw for another kind, so a
// new block type needs its own branch here. The caller puts the result into the layout, which
// gives it its parent.
QWidget* ChatAnswerView::makeBlockView(const MarkdownBlock& block) {
    if (const auto* table = std::get_if<MarkdownTable>(&block)) return new ChatTableView(*table);
    return new ChatTextBlockView(std::get<MarkdownTextBlock>(block), this);
}

// Shows new Markdown while rebuilding as little as possible. With blocks A, B, C on show and A, B,
// D, E coming in, the first two match, C's widget goes, and D and E are built, so m_lastBuilt is
// 2. The widgets that stay keep their state, such as a text selection. A change in an early block
// rebuilds everything after it.
void ChatAnswerView::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    const QList<MarkdownBlock> blocks = MarkdownRenderer::blocks(markdown, MarkdownStyle::chat);
    qsizetype same = 0;
    while (same < blocks.size() && same < m_blocks.size() && blocks[same] == m_blocks[same]) ++same;
    // Removing from the end keeps each remaining view at the index of its block.
    while (m_views.size() > same) {
        QWidget* view = m_views.takeLast();
        m_blocksLayout->removeWidget(view);
        // Deletion waits for the event loop, so a view may still be inside one of its own signals
        // when this runs.
        view->deleteLater();
    }
    m_lastBuilt = 0;
    for (qsizetype i = same; i < blocks.size(); ++i) {
        QWidget* view = makeBlockView(blocks[i]);
        // A table hugs its grid on the leading side; text blocks take the answer's width.
        m_blocksLayout->addWidget(
            view, 0, std::holds_alternative<MarkdownTable>(blocks[i]) ? Qt::AlignLeft : Qt::Alignment());
        m_views.append(view);
        ++m_lastBuilt;
    }
    // Stored after the comparison, which needed the previous list.
    m_blocks = blocks;
    // What it shows, without the Markdown's marks: each text block's text, each table's rows.
    QStringList shown;
    for (const MarkdownBlock& block : blocks) {
        if (const auto* table = std::get_if<MarkdownTable>(&block)) {
            // The header is treated as one more row: a header A, B over a row 1, 2 reads as "A, B"
            // and then "1, 2".
            for (const QStringList& row : QList<QStringList>{table->header} + table->rows) {
                QStringList cells;
                for (const QString& cell : row) cells << cellText(cell);
                shown << cells.join(QStringLiteral(", "));
            }
        } else {
            shown << std::get<MarkdownTextBlock>(block).text();
        }
    }
    setAccessibleName(shown.join(u'\n'));
}

// Makes the button on the first call and returns that same one afterwards. The click is left for
// the caller to connect, so connecting on each call would run the handler more than once.
QPushButton* ChatAnswerView::addListingFixButton() {
    if (m_listingFix) return m_listingFix;
    m_listingFix = new QPushButton(QStringLiteral("Review Changes\u2026"), this);
    m_listingFix->setObjectName(QStringLiteral("AIListingFixButton"));
    m_listingFix->setFont(uiFont(11));
    m_listingFix->setToolTip(
        QStringLiteral("Review these changes before they\u2019re saved to App Store Connect"));
    m_listingFix->setAccessibleName(QStringLiteral("Review Changes"));
    // In a dialog, a push button can otherwise become the one that Return presses.
    m_listingFix->setAutoDefault(false);
    m_layout->addWidget(m_listingFix, 0, Qt::AlignLeft);
    return m_listingFix;
}

// May be called again: each part is created once, so finish(true) after finish(false) adds just
// the disclaimer. An answer that is blank after trimming gets no copy button. The parts appear in
// the order they were added.
void ChatAnswerView::finish(bool withDisclaimer) {
    if (!m_copy && !m_markdown.trimmed().isEmpty()) {
        m_copy = new QToolButton(this);
        m_copy->setObjectName(QStringLiteral("AIResponseCopyButton"));
        m_copy->setAutoRaise(true);
        m_copy->setIconSize(QSize(14, 14));
        m_copy->setIcon(
            SymbolIcons::tintedIcon(QStringLiteral("doc.on.doc"), 14, ColorRole::secondaryLabel, this));
        m_copy->setToolTip(QStringLiteral("Copy response"));
        m_copy->setAccessibleName(QStringLiteral("Copy response"));
        connect(m_copy, &QToolButton::clicked, this, &ChatAnswerView::copy);
        m_layout->addWidget(m_copy, 0, Qt::AlignLeft);
    }
    if (withDisclaimer && !m_disclaimer) {
        m_disclaimer = qsw::plainLabel(QString::fromUtf8(disclaimerText), this);
        m_disclaimer->setObjectName(QStringLiteral("AIResponseDisclaimer"));
        m_disclaimer->setWordWrap(true);
        m_disclaimer->setFont(uiFont(10.5));
        // The colour is written into the label's own palette, so it does not follow a theme
        // change; changeEvent() sets it again.
        QPalette palette = m_disclaimer->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::tertiaryLabel, this));
        m_disclaimer->setPalette(palette);
        m_layout->addWidget(m_disclaimer);
    }
}

void ChatAnswerView::removeDisclaimer() {
    if (!m_disclaimer) return;
    m_layout->removeWidget(m_disclaimer);
    m_disclaimer->deleteLater();
    // Cleared at once, although the label is deleted later: finish() can then make a new one, and
    // changeEvent() leaves the old one alone.
    m_disclaimer = nullptr;
}

// Copies the Markdown source, marks included, rather than the text as displayed. The button is
// used without a check, so finish() must have created it first.
void ChatAnswerView::copy() {
    QGuiApplication::clipboard()->setText(m_markdown);
    m_copy->setIcon(
        SymbolIcons::tintedIcon(QStringLiteral("checkmark"), 14, ColorRole::secondaryLabel, this));
    m_copy->setToolTip(QStringLiteral("Response copied"));
    m_copy->setAccessibleName(QStringLiteral("Response copied"));
    QPointer<QToolButton> button(m_copy);
    // The view is the timer's context, so destroying the view cancels the callback; the guarded
    // pointer covers the button going away on its own.
    QTimer::singleShot(copiedMilliseconds, this, [this, button] {
        if (!button) return;
        button->setIcon(
            SymbolIcons::tintedIcon(QStringLiteral("doc.on.doc"), 14, ColorRole::secondaryLabel, this));
        button->setToolTip(QStringLiteral("Copy response"));
        button->setAccessibleName(QStringLiteral("Copy response"));
    });
}

void ChatAnswerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Setting the label's palette notifies the label, not this view, so the handler does not call
    // itself.
    if (event->type() == QEvent::PaletteChange && m_disclaimer) {
        QPalette palette = m_disclaimer->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::tertiaryLabel, this));
        m_disclaimer->setPalette(palette);
    }
}

// Lays out the caption, the question, a row for each option in the given order, and the hint. A
// card without options still shows the question and the hint.
ChatQuestionCard::ChatQuestionCard(const AIChatQuestion& question, QWidget* parent)
    : QFrame(parent),
      m_question(question),
      m_hint(qsw::plainLabel(QStringLiteral("Or type a different answer below."))) {
    setObjectName(QStringLiteral("AIChatQuestion"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(6);
    auto* caption = qsw::plainLabel(QStringLiteral("Chat is asking"), this);
    caption->setFont(uiFont(10.5, QFont::DemiBold));
    layout->addWidget(caption);
    auto* text = new WrappedText(question.question, {}, this);
    text->setFont(uiFont(12.5, QFont::DemiBold));
    text->setSelectable(true);
    layout->addWidget(text);
    for (const AIChatQuestion::Option& option : question.options) {
        auto* row = new ChatOptionRow(option, this);
        // The click handler keeps its own copy, because the loop's reference is gone by the time a
        // click comes.
        const QString label = option.label;
        connect(row, &QAbstractButton::clicked, this, [this, label] {
            if (m_answered) return;
            // The card locks before the signal goes out, so a receiver sees it already answered
            // and a second click can't send another answer.
            markAnswered(label);
            Q_EMIT chosen(label);
        });
        layout->addWidget(row);
        m_options.append(row);
    }
    m_hint->setParent(this);
    m_hint->setFont(uiFont(10.5));
    m_hint->setWordWrap(true);
    layout->addWidget(m_hint);
    setAccessibleName(question.question);
}

// Serves clicks and answers given in other ways. The text is trimmed and must then equal a label
// exactly: " Yes " marks the row "Yes", while "yes" marks none. The rows are disabled in either
// case.
void ChatQuestionCard::markAnswered(const QString& answer) {
    m_answered = true;
    m_hint->hide();
    for (QAbstractButton* button : m_options) {
        // The cast holds because the constructor adds nothing but ChatOptionRow objects to
        // m_options; keep it so.
        auto* row = static_cast<ChatOptionRow*>(button);
        row->setEnabled(false);
        if (row->label() == answer.trimmed()) row->markChosen();
    }
    // The fill depends on m_answered, so the card itself needs a repaint too.
    update();
}

void ChatQuestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const qreal hairline = ColorRoles::hairlineWidth(this);
    QColor fill = palette().color(QPalette::Highlight);
    // An answered card fades to half the tint, which sets it apart from one still waiting.
    fill.setAlphaF(m_answered ? 0.04f : 0.08f);
    painter.setBrush(fill);
    painter.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), hairline));
    painter.drawRoundedRect(QRectF(rect()).adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2),
                            8, 8);
}

}  // namespace orv
