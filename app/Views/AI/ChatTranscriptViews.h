#pragma once
// The pieces of the chat transcript: the user's question bubble, an answer (its Markdown blocks, each
// text block a QTextDocument and each table a grid of labels; when finished, a copy button and the
// disclaimer), and the question card an answer can end with.
//
// An answer being streamed is set again and again with the text so far; blocks already on screen that
// did not change are kept, only the changed tail is built again. Links in answers never open by
// themselves: only http and https links are reported, through linkActivated.
//
// Main thread.
#include <QFrame>
#include <QList>
#include <QPointer>

#include "app/Models/AI/AIChat.h"
#include "app/Models/Common/MarkdownBlock.h"

class QAbstractButton;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QTextBrowser;

namespace orv {

class ChatUserBubble : public QFrame {
    Q_OBJECT
public:
    explicit ChatUserBubble(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

class ChatAnswerView : public QWidget {
    Q_OBJECT
public:
    static constexpr int copiedMilliseconds = 1200;
    static constexpr const char* disclaimerText =
        "Orvenna AI can make mistakes. Please double-check its findings.";

    explicit ChatAnswerView(QWidget* parent = nullptr);

    // The visible Markdown so far (blocks of the reply taken out by the caller).
    void setMarkdown(const QString& markdown);
    // Adds the "Review Changes…" button of a listing-change proposal under the answer's text; call it
    // before finish().
    QPushButton* addListingFixButton();
    // Adds the copy button and the disclaimer under the answer.
    void finish(bool withDisclaimer);
    void removeDisclaimer();
    QString markdown() const { return m_markdown; }

    // How many block views the last setMarkdown built anew (the rest were kept).
    int lastBuiltBlocks() const { return m_lastBuilt; }
    QList<QWidget*> blockViews() const { return m_views; }
    QToolButton* copyButton() const { return m_copy; }
    QPushButton* listingFixButton() const { return m_listingFix; }
    QLabel* disclaimer() const { return m_disclaimer; }

Q_SIGNALS:
    // The user clicked a link to open; only http and https links are reported.
    void linkActivated(const QUrl& url);

protected:
    void changeEvent(QEvent* event) override;

private:
    QWidget* makeBlockView(const MarkdownBlock& block);
    void copy();

    QString m_markdown;
    QList<MarkdownBlock> m_blocks;
    QList<QWidget*> m_views;
    QVBoxLayout* m_blocksLayout;
    QVBoxLayout* m_layout;
    QToolButton* m_copy = nullptr;
    QPushButton* m_listingFix = nullptr;
    QLabel* m_disclaimer = nullptr;
    int m_lastBuilt = 0;
};

// A question the assistant asks: the question and 2 to 4 option rows (buttons named "label, detail",
// their texts wrapping to the card's width). Choosing one marks it chosen, turns the card into an
// answered card and emits chosen() once.
class ChatQuestionCard : public QFrame {
    Q_OBJECT
public:
    explicit ChatQuestionCard(const AIChatQuestion& question, QWidget* parent = nullptr);

    // Shows the card as answered with `answer` (an option's label or a typed text); no signal.
    void markAnswered(const QString& answer);
    bool isAnswered() const { return m_answered; }
    QList<QAbstractButton*> optionButtons() const { return m_options; }

Q_SIGNALS:
    void chosen(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AIChatQuestion m_question;
    QList<QAbstractButton*> m_options;
    QLabel* m_hint;
    bool m_answered = false;
};

}  // namespace orv
