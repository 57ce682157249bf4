#pragma once
// The chat control at the right end of a main window's toolbar: a segment "Chat" that opens the AI
// chat panel, and, while the panel is open, a segment "Chat History" that shows the saved chats.
// With the panel closed nothing is selected and the control acts as a button; with it open the
// segment of what the panel shows is selected. Each click emits activated() with the segment
// selected by that click.
//
// Main thread.
#include <QWidget>

class QToolButton;

namespace orv {

class AIModeControl : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* toolTipText = "Chat with an AI about this app’s data";

    explicit AIModeControl(QWidget* parent = nullptr);

    // `available`: the chat panel is open; `showingHistory`: it shows the saved chats.
    void update(bool available, bool showingHistory, bool animated);
    // 0 chat, 1 history, -1 none.
    int selectedSegment() const { return m_selected; }

Q_SIGNALS:
    void activated();

protected:
    void changeEvent(QEvent* event) override;

private:
    void select(int segment);
    void updateIcons();

    QToolButton* m_chat;
    QToolButton* m_history;
    bool m_available = false;
    int m_selected = -1;
};

}  // namespace orv
