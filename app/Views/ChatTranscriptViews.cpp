/*
 * Builds the pieces of a chat transcript: the user's bubble, an answer made of text blocks and
 * tables, and a question card with options to pick. An answer is parsed into blocks, each with its
 * own view at the same index, so an update replaces the views from the first changed block on. The
 * copy button, the disclaimer and the listing button go into an outer layout under the blocks.
 * Clicks on web links and options leave as signals for the owner to act on.
 */
#include "app/Views/ChatTranscriptViews.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/Models/MarkdownRenderer.h"
#include "app/Views/ColorRoles.h"
#include "app/Views/MarkdownDocument.h"
#include "app/Views/SymbolIcons.h"
#include "app/Views/Typography.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// One text block of an answer: a read-only document as tall as its text at the offered width.
class ChatTextBlockView : public QTextBrowser {
public:
    // The view is built without a parent and gets one when the answer adds it to its layout. The
    // owner is passed separately, for its linkActivated signal.
    ChatTextBlockView(MarkdownTextBlock block, ChatAnswerView* owner) : m_block(std::move(block)) {
        setFrameShape(QFrame::NoFrame);
        setOpenLinks(false);
        setOpenExternalLinks(false);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
        QPointer<ChatAnswerView> answer(owner);
        connect(this, &QTextBrowser::highlighted, this,
                [this](const QUrl& url) { setToolTip(qsw::plainToolTip(url.toString())); });
        connect(this, &QTextBrowser::anchorClicked, this, [answer](const QUrl& url) {
            // A relative link has an empty scheme and is ignored, as are links such as mailto.
            const QString scheme = url.scheme().toLower();
            if (answer && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
                Q_EMIT answer->linkActivated(url);
        });
        render();
    }
    // Rebuilds the document from the stored block. The appearance goes into the inserted text, so
    // a palette change needs a full rebuild rather than a repaint.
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
        // ParentChange matters because the constructor rendered before the view had a parent, when
        // the appearance could differ from that of the window it ends up in.
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) render();
    }

private:
    void fitHeight() {
        // Before the first layout the viewport may have no width yet, so 260 stands in to get a
        // usable height.
        document()->setTextWidth(viewport()->width() > 0 ? viewport()->width() : 260);
        // Rounded up, 40.2 to 41, because with the scroll bars off a lost fraction could cut the
        // last line.
        const int height = int(std::ceil(document()->size().height()));
        // Setting the height causes another resize event and so another call; the comparison ends
        // that cycle once the height is right.
        if (this->height() != height) setFixedHeight(height);
    }
    MarkdownTextBlock m_block;
};

QString cellText(const QString& markdown) {
    QString text;
    for (const MarkdownRun& run :
         MarkdownRenderer::inlineRuns(markdown, MarkdownFont{12, MarkdownWeight::regular}))
        text += run.text;
    return text;
}

// A table as a grid of labels, a header row in semibold and numeric columns right-aligned.
class ChatTableView : public QFrame {
public:
    explicit ChatTableView(const MarkdownTable& table) {
        setObjectName(QStringLiteral("AIChatTable"));
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(8, 6, 8, 6);
        grid->setHorizontalSpacing(12);
        grid->setVerticalSpacing(4);
        // The header sets the column count. value(c) gives an empty cell where a row is short, so
        // two cells under three headers leave the third blank; cells past the header are not
        // shown.
        const int columns = int(table.header.size());
        QStringList accessible;
        for (int c = 0; c < columns; ++c) {
            QStringList body;
            for (const QStringList& row : table.rows) body.append(row.value(c));
            const bool numeric = MarkdownRenderer::isNumericColumn(body);
            const Qt::Alignment align = (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            auto* header = qsw::plainLabel(cellText(table.header[c]), this);
            header->setFont(uiFont(11.5, QFont::DemiBold));
            grid->addWidget(header, 0, c, align);
            for (int r = 0; r < table.rows.size(); ++r) {
                auto* cell = qsw::plainLabel(cellText(table.rows[r].value(c)), this);
                cell->setFont(uiFont(11.5));
                cell->setTextInteractionFlags(Qt::TextSelectableByMouse);
                grid->addWidget(cell, r + 1, c, align);
            }
            accessible.append(cellText(table.header[c]));
        }
        setAccessibleName(accessible.join(QStringLiteral(", ")));
    }

protected:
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
};

}  // namespace

ChatUserBubble::ChatUserBubble(const QString& text, QWidget* parent) : QFrame(parent), m_text(text) {
    setObjectName(QStringLiteral("AIChatUserBubble"));
    auto* label = qsw::plainLabel(text, this);
    label->setWordWrap(true);
    label->setFont(uiFont(12.5));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Short questions stay on one line; long ones wrap at a comfortable width.
    int widest = 0;
    // Measured line by line, and after the font is set. A longest line of 100 pixels gives a
    // minimum width of 102; one of 400 gives 230 and may wrap.
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, label->fontMetrics().horizontalAdvance(line));
    label->setMinimumWidth(std::min(widest + 2, 230));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(label);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

void ChatUserBubble::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
    // The blocks have a layout of their own at the top, so blocks added later still land above the
    // buttons and the disclaimer.
    m_layout->addLayout(m_blocksLayout);
}

QWidget* ChatAnswerView::makeBlockView(const MarkdownBlock& block) {
    // A block is a table or a text block; std::get would throw for any other kind, so a new kind
    // needs a branch here.
    if (const auto* table = std::get_if<MarkdownTable>(&block)) return new ChatTableView(*table);
    return new ChatTextBlockView(std::get<MarkdownTextBlock>(block), this);
}

void ChatAnswerView::setMarkdown(const QString& markdown) {
    m_markdown = markdown;
    const QList<MarkdownBlock> blocks = MarkdownRenderer::blocks(markdown, MarkdownStyle::chat);
    // Views of the unchanged leading blocks are kept. If A B C becomes A B D E, same is 2, the
    // view of C goes and two are built, so m_lastBuilt is 2. m_views and m_blocks must stay equal
    // in length and order for this to hold.
    qsizetype same = 0;
    while (same < blocks.size() && same < m_blocks.size() && blocks[same] == m_blocks[same]) ++same;
    while (m_views.size() > same) {
        QWidget* view = m_views.takeLast();
        m_blocksLayout->removeWidget(view);
        view->deleteLater();
    }
    m_lastBuilt = 0;
    for (qsizetype i = same; i < blocks.size(); ++i) {
        QWidget* view = makeBlockView(blocks[i]);
        m_blocksLayout->addWidget(view);
        m_views.append(view);
        ++m_lastBuilt;
    }
    m_blocks = blocks;
    setAccessibleName(markdown);
}

QPushButton* ChatAnswerView::addListingFixButton() {
    // Repeated calls return the same button. No click handler is connected here, so that is left
    // to the caller.
    if (m_listingFix) return m_listingFix;
    m_listingFix = new QPushButton(QStringLiteral("Review Changes\u2026"), this);
    m_listingFix->setObjectName(QStringLiteral("AIListingFixButton"));
    m_listingFix->setFont(uiFont(11));
    m_listingFix->setToolTip(
        QStringLiteral("Review these changes before they\u2019re saved to App Store Connect"));
    m_listingFix->setAccessibleName(QStringLiteral("Review Changes"));
    m_listingFix->setAutoDefault(false);
    m_layout->addWidget(m_listingFix, 0, Qt::AlignLeft);
    return m_listingFix;
}

void ChatAnswerView::finish(bool withDisclaimer) {
    // Parts that exist are not built again, so finish() may be repeated: a blank answer gets no
    // copy button until a later call finds text. Passing false does not take away a disclaimer
    // already there; removeDisclaimer() does.
    if (!m_copy && !m_markdown.trimmed().isEmpty()) {
        m_copy = new QToolButton(this);
        m_copy->setObjectName(QStringLiteral("AIResponseCopyButton"));
        m_copy->setAutoRaise(true);
        m_copy->setIconSize(QSize(14, 14));
        m_copy->setIcon(SymbolIcons::tintedIcon(QStringLiteral("doc.on.doc"), 14,
                                                ColorRoles::color(ColorRole::secondaryLabel, this)));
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
    // Cleared at once, as the label lives on until its deferred deletion; a later finish(true) can
    // then build a new one.
    m_disclaimer = nullptr;
}

void ChatAnswerView::copy() {
    // The clipboard gets the markdown source, not the rendered text. m_copy is used unchecked
    // below, so finish() must have created it first.
    QGuiApplication::clipboard()->setText(m_markdown);
    const QColor tint = ColorRoles::color(ColorRole::secondaryLabel, this);
    m_copy->setIcon(SymbolIcons::tintedIcon(QStringLiteral("checkmark"), 14, tint));
    m_copy->setToolTip(QStringLiteral("Response copied"));
    m_copy->setAccessibleName(QStringLiteral("Response copied"));
    QPointer<QToolButton> button(m_copy);
    // The view is the timer's context, so the callback is dropped if the view goes first; the
    // QPointer covers the button going alone.
    QTimer::singleShot(copiedMilliseconds, this, [button, tint] {
        if (!button) return;
        button->setIcon(SymbolIcons::tintedIcon(QStringLiteral("doc.on.doc"), 14, tint));
        button->setToolTip(QStringLiteral("Copy response"));
        button->setAccessibleName(QStringLiteral("Copy response"));
    });
}

void ChatAnswerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label carries its own palette with an explicit text colour, which does not follow the
    // theme and has to be set again.
    if (event->type() == QEvent::PaletteChange && m_disclaimer) {
        QPalette palette = m_disclaimer->palette();
        palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::tertiaryLabel, this));
        m_disclaimer->setPalette(palette);
    }
}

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
    auto* text = qsw::plainLabel(question.question, this);
    text->setWordWrap(true);
    text->setFont(uiFont(12.5, QFont::DemiBold));
    layout->addWidget(text);
    for (const AIChatQuestion::Option& option : question.options) {
        auto* row = new QToolButton(this);
        row->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->setText(option.detail ? option.label + QStringLiteral("\n") + *option.detail : option.label);
        // markAnswered() finds the picked row by this name, so the order of label, comma, space
        // and detail must stay as it is there.
        row->setAccessibleName(option.detail ? option.label + QStringLiteral(", ") + *option.detail
                                             : option.label);
        row->setFocusPolicy(Qt::StrongFocus);
        row->setFont(uiFont(12));
        // Copied because the click comes after the loop, when the reference to the option may no
        // longer be valid.
        const QString label = option.label;
        connect(row, &QToolButton::clicked, this, [this, label] {
            if (m_answered) return;
            // Marked before the signal so that its receivers find the card already answered.
            markAnswered(label);
            Q_EMIT chosen(label);
        });
        layout->addWidget(row);
        m_options.append(row);
    }
    m_hint->setParent(this);
    m_hint->setFont(uiFont(10.5));
    layout->addWidget(m_hint);
    setAccessibleName(question.question);
}

void ChatQuestionCard::markAnswered(const QString& answer) {
    m_answered = true;
    m_hint->hide();
    for (QToolButton* row : m_options) {
        // A row named "Weekly, Seven days" matches the answer "Weekly"; the comma and space in the
        // prefix keep the answer "Week" from matching it. A typed answer that fits no option
        // disables the rows and marks none.
        const bool picked = row->accessibleName() == answer ||
                            row->accessibleName().startsWith(answer + QStringLiteral(", "));
        row->setEnabled(false);
        if (picked) row->setText(row->text() + QStringLiteral("  \u2713 Chosen"));
    }
    update();
}

void ChatQuestionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Appearance appearance = ColorRoles::appearanceOf(this);
    const qreal hairline = ColorRoles::hairlineWidth(this);
    QColor fill = palette().color(QPalette::Highlight);
    // The fill drops to half its strength once answered, which is why markAnswered() ends with
    // update().
    fill.setAlphaF(m_answered ? 0.04f : 0.08f);
    painter.setBrush(fill);
    painter.setPen(QPen(ColorRoles::color(ColorRole::separator, appearance), hairline));
    painter.drawRoundedRect(QRectF(rect()).adjusted(hairline / 2, hairline / 2, -hairline / 2, -hairline / 2),
                            8, 8);
}

}  // namespace orv
