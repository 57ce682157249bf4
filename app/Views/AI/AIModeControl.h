#pragma once
// The chat control at the right end of a main window's toolbar: a segment "Chat" that opens the AI
// chat panel, and, while the panel is open, a segment "Chat History" that shows the saved chats.
// With the panel closed nothing is selected and the control acts as a button; with it open the
// segment of what the panel shows is selected. Each click emits activated() with the segment
// selected by that click. The history segment grows in (and shrinks away) over 0.25 s with a
// smoothstep ease, fading with it; it takes clicks only once fully shown.
//
// Main thread.
#include <QWidget>

class QToolButton;
class QVariantAnimation;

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
    // 0: the chat segment alone; 1: the history segment fully shown.
    double progress() const { return m_progress; }
    QToolButton* historySegment() const { return m_history; }
    // t in 0...1 eased: t² (3 − 2t).
    static double smoothstep(double t);

Q_SIGNALS:
    void activated();

protected:
    void changeEvent(QEvent* event) override;

private:
    void select(int segment);
    void updateIcons();
    void apply(double progress);

    QToolButton* m_chat;
    QToolButton* m_history;
    bool m_available = false;
    int m_selected = -1;
    double m_progress = 0;
    double m_from = 0;
    double m_to = 0;
    int m_historyWidth = 0;
    QVariantAnimation* m_animation;
};

}  // namespace orv
