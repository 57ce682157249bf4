#pragma once
// The chat's question field: plain text in a rounded, bordered box with a placeholder, one line high
// when empty, growing a line at a time up to `maxLines` lines, then scrolling. Return emits
// submitted() and inserts nothing; Shift+Return inserts a new line. Tab moves the focus on. A
// disabled field neither edits nor selects and is drawn at half opacity. The panel reads and clears
// the text itself.
//
// Main thread.
#include <QPlainTextEdit>

namespace orv {

class ChatInputView : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int insetV = 6;

    explicit ChatInputView(QWidget* parent = nullptr);

    int maxLines() const { return m_maxLines; }
    void setMaxLines(int lines);
    void setInputEnabled(bool enabled);
    bool isInputEnabled() const { return m_enabled; }
    // Height for the current text: between one line and `maxLines` lines (plus the insets).
    void updateHeight();
    int lineHeight() const;

Q_SIGNALS:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int m_maxLines = 5;
    bool m_enabled = true;
};

}  // namespace orv
