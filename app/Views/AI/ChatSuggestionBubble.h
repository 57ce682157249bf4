#pragma once
// A question the chat offers: its text in a rounded bubble with a dashed outline, tinted with the
// accent colour, stronger while the pointer is over it or it is pressed. A button: it takes focus
// (Tab, then Space or Return), fires on a release inside, names itself with its text and shows the
// whole text as its tooltip. The text wraps to the bubble's width.
//
// Main thread.
#include <QAbstractButton>

namespace orv {

class ChatSuggestionBubble : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 9;

    // `fontSize` is the bubble's size; its text is drawn half a point smaller.
    explicit ChatSuggestionBubble(const QString& text, qreal fontSize = 12.5, QWidget* parent = nullptr);

    // Hovered, or pressed with the pointer inside.
    bool isHighlighted() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect textRect(const QRect& bounds) const;
};

}  // namespace orv
